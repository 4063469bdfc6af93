#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/harness/terminal_session.h"
#include "support/scratch_directory.h"

// The real program in a terminal session: where it runs, what its screens look like from
// outside, and the ways to end it.

namespace e2e {

struct RunOptions {
  std::vector<std::string> arguments;
  std::map<std::string, std::string> setEnvironment;
  std::vector<std::string> unsetEnvironment;
  int columns = 80;
  int rows = 25;
  int standardError = -1;  // a descriptor for standard error in place of the terminal
};

// A scratch file that takes a run's standard error in place of the terminal.
class ErrorFile {
 public:
  ErrorFile();
  ~ErrorFile();
  ErrorFile(const ErrorFile&) = delete;
  ErrorFile& operator=(const ErrorFile&) = delete;

  int Descriptor() const { return fd_; }
  std::string Text() const;  // what was written so far

 private:
  ScratchDirectory directory_;
  int fd_ = -1;
};

// xterm palette indices of the PC colours the program uses.
namespace palette {
inline constexpr int kBlack = 0;
inline constexpr int kBlue = 4;
inline constexpr int kCyan = 6;
inline constexpr int kLightGrey = 7;
inline constexpr int kYellow = 11;
inline constexpr int kBrightWhite = 15;
}  // namespace palette

// What xterm sends for the keys the program knows, in its normal cursor mode.
namespace xterm {
inline constexpr std::string_view kUp = "\x1b[A";
inline constexpr std::string_view kDown = "\x1b[B";
inline constexpr std::string_view kRight = "\x1b[C";
inline constexpr std::string_view kLeft = "\x1b[D";
inline constexpr std::string_view kHome = "\x1b[H";
inline constexpr std::string_view kEnd = "\x1b[F";
inline constexpr std::string_view kCtrlHome = "\x1b[1;5H";
inline constexpr std::string_view kCtrlEnd = "\x1b[1;5F";
inline constexpr std::string_view kPgUp = "\x1b[5~";
inline constexpr std::string_view kPgDn = "\x1b[6~";
inline constexpr std::string_view kIns = "\x1b[2~";
inline constexpr std::string_view kAltD =
    "\x1b"
    "d";
inline constexpr std::string_view kEnter = "\r";
inline constexpr std::string_view kEscape = "\x1b";

// SGR mouse reports (?1006h) at a terminal cell counted from 1; buttons 0 left, 2 right.
std::string MouseMotion(int col, int row);
std::string MousePress(int button, int col, int row);
std::string MouseRelease(int button, int col, int row);
}  // namespace xterm

// The program's 25-row screen on a terminal of 24 rows leaves out row 24, on one of 23 rows or
// fewer row 2 too. For a run that started on at most 25 rows: the terminal's row that shows a row
// of the screen (0 for one left out, or below the terminal), and the screen's row that a terminal
// row shows.
int TerminalRowOf(const TerminalSession& session, int screenRow);
int ScreenRowOn(const TerminalSession& session, int terminalRow);

// Every cell of `shown` as `full` has it on the screen row it shows, text and colours as they
// look (Seen), and the cursor on the same cell: the same run on a terminal of another height or
// kind. Rows below the screen are blank in the default colours.
testing::AssertionResult SamePicture(const TerminalSession& full, const TerminalSession& shown);

// Every cell of columns fromCol..toCol on `row` looks in these palette colours (LooksIn).
testing::AssertionResult ColoursIn(const TerminalSession& session, int fromCol, int toCol, int row,
                                   int foreground, int background);

// The bar: the one run of cells in BarFore on BarBack (black on cyan) on the screen.
struct Bar {
  int col = 0;
  int row = 0;
  std::string text;
  bool operator==(const Bar&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Bar& bar);
// Nothing when no cell, or cells on more than one run, show the bar's colours.
std::optional<Bar> FindBar(const TerminalSession& session);
testing::AssertionResult WaitForBar(TerminalSession& session, const Bar& bar);
// The bar on an entry of the shell's short view: the entry's name in a slot of 14 columns.
Bar ShortViewBar(int col, int row, std::string_view name);

SessionOptions QuorvantelOptions(const std::string& workingDirectory, RunOptions run = {});

// QUORVANTEL_DRIVES items that map E: to Y: on root: with D: mapped too, a directory deeper
// than a DOS path has no drive of its own left and keeps its long path while it fits.
std::string NoLetterLeft(const std::string& root);

// A program that leaves an empty marker file NAME.RAN in `root` when it runs.
std::string Marker(const std::string& root, const std::string& name);

// The typed title stands whole. The version after it reaches the terminal only with the next
// screen the program waits on (the list), since the screen is written only before a wait.
bool TitleShown(const TerminalSession& session);
// "Thanks for using QUORVANTEL!" at the top left of an otherwise empty screen.
bool FarewellShown(const TerminalSession& session);
// The shell's list window: frame columns 5 to 76, rows 3 to 23, the help area above row 7 (on
// the terminal's rows that show them, as are the rows below).
bool ListWindowShown(const TerminalSession& session);
// The shell's list window listing `pathTitle` (its directory and mask) with `files` matching.
bool ListingShown(const TerminalSession& session, std::string_view pathTitle, int files);
// The D box, its title on row 3.
bool DialogShown(const TerminalSession& session);
// " Press a key to continue " on row 25 after a child program.
bool KeyPromptShown(const TerminalSession& session);
// The bells rung so far: the picker's refusal beep, the field editor's beep.
long Bells(const TerminalSession& session);

testing::AssertionResult WaitForTitle(TerminalSession& session);
// Waits for the listing, then until the program has drawn all of it and waits for a key.
testing::AssertionResult WaitForListing(TerminalSession& session, std::string_view pathTitle,
                                        int files);
// Ends the run the way a user does: Escape at the list, if the list is shown, then waits for the
// farewell and the end of the program.
testing::AssertionResult QuitToFarewell(TerminalSession& session);
// The terminal as it was before the program started: termios, cursor shown, mouse off, wrap on.
testing::AssertionResult TerminalAsFound(const TerminalSession& session);

// A directory that lists with the mask *.TXT: ALPHA and VIEWERS, then F01.TXT to F09.TXT, five a
// row from row 8 of the screen. VIEWERS/LIST.COM appends the words it is given to
// VIEWERS/LIST.LOG, one a line.
void FillMaskedList(const ScratchDirectory& directory);
// The entry `n` of that list, from 1.
std::string MaskedListEntry(int n);

// Runs the program in a scratch directory the test fills first; the directory is drive D:, so
// the list shows it as D:\.
class QuorvantelTest : public testing::Test {
 protected:
  testing::AssertionResult Run(RunOptions run = {});
  // Runs it and waits until the first list window is drawn and the program waits for a key.
  testing::AssertionResult RunToList(RunOptions run = {});

  ScratchDirectory directory_;
  std::unique_ptr<TerminalSession> session_;
};

}  // namespace e2e
