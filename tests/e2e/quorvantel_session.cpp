#include "e2e/harness/quorvantel_session.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace e2e {

namespace {

constexpr std::string_view kFarewell = "Thanks for using QUORVANTEL!";

bool RowBlank(const TerminalSession& session, int row, int fromCol) {
  return session.Text(fromCol, row, session.Columns() - fromCol + 1) ==
         std::string(static_cast<size_t>(session.Columns() - fromCol + 1), ' ');
}

}  // namespace

namespace xterm {

namespace {

// The SGR form of a mouse report. The last byte alone tells a press from a release: button 0 at
// column 5, row 3 gives ESC[<0;5;3M and then ESC[<0;5;3m.
std::string MouseReport(int code, int col, int row, char end) {
  return "\x1b[<" + std::to_string(code) + ";" + std::to_string(col) + ";" + std::to_string(row) +
         end;
}

}  // namespace

std::string MouseMotion(int col, int row) {
  // 32 marks motion, 3 that no button is down.
  return MouseReport(35, col, row, 'M');
}

std::string MousePress(int button, int col, int row) {
  return MouseReport(button, col, row, 'M');
}

std::string MouseRelease(int button, int col, int row) {
  return MouseReport(button, col, row, 'm');
}

}  // namespace xterm

// Below 25 rows, screen row 24 is left out and row 25 moves up to 24. Below 24 rows, row 2 goes
// too and all under it moves up by one: on 23 rows, screen row 3 is at 2 and row 25 at 23. Returns
// 0 for a row that the terminal does not show.
int TerminalRowOf(const TerminalSession& session, int screenRow) {
  int row = screenRow;
  if (session.Rows() < 25) {
    if (screenRow == 24) return 0;
    if (screenRow == 25) row = 24;
  }
  if (session.Rows() < 24) {
    if (screenRow == 2) return 0;
    if (screenRow > 2) --row;
  }
  return row <= session.Rows() ? row : 0;
}

// Undoes TerminalRowOf by trying each screen row: on 24 rows, terminal row 24 gives 25. Terminal
// rows past the 25th keep their number.
int ScreenRowOn(const TerminalSession& session, int terminalRow) {
  for (int row = 1; row <= 25; ++row) {
    if (TerminalRowOf(session, row) == terminalRow) return row;
  }
  return terminalRow;
}

// Walks the cells of shown and looks each up in full, so rows that shown leaves out are not
// compared. A place outside full counts as a default cell, and a cell without text as a blank.
testing::AssertionResult SamePicture(const TerminalSession& full, const TerminalSession& shown) {
  for (int row = 1; row <= shown.Rows(); ++row) {
    const int screenRow = ScreenRowOn(shown, row);
    for (int col = 1; col <= shown.Columns(); ++col) {
      const CellInfo a =
          Seen(screenRow <= full.Rows() && col <= full.Columns() ? full.Cell(col, screenRow)
                                                                 : CellInfo{});
      const CellInfo b = Seen(shown.Cell(col, row));
      if ((a.text.empty() ? " " : a.text) != (b.text.empty() ? " " : b.text) ||
          a.foreground != b.foreground || a.background != b.background || a.bold != b.bold ||
          a.underline != b.underline || a.blink != b.blink || a.reverse != b.reverse) {
        return testing::AssertionFailure()
               << "column " << col << " row " << row << ": \"" << b.text << "\" " << b.foreground
               << " on " << b.background << " where screen row " << screenRow << " has \"" << a.text
               << "\" " << a.foreground << " on " << a.background << "\n"
               << full.ScreenDump() << shown.ScreenDump();
      }
    }
  }
  // A cursor on a row that shown leaves out has nowhere to be, so it is expected to be hidden
  // there.
  const bool fullCursor = full.CursorVisible() && TerminalRowOf(shown, full.Cursor().row) != 0;
  if (fullCursor != shown.CursorVisible() ||
      (fullCursor &&
       !(shown.Cursor() ==
         CursorPosition{full.Cursor().col, TerminalRowOf(shown, full.Cursor().row)}))) {
    return testing::AssertionFailure()
           << "the cursor differs: " << full.Cursor() << " " << full.CursorVisible() << " against "
           << shown.Cursor() << " " << shown.CursorVisible();
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult ColoursIn(const TerminalSession& session, int fromCol, int toCol, int row,
                                   int foreground, int background) {
  for (int col = fromCol; col <= toCol; ++col) {
    CellInfo cell = session.Cell(col, row);
    if (!LooksIn(cell, foreground, background)) {
      return testing::AssertionFailure()
             << "column " << col << ", row " << row << " (\"" << cell.text << "\") has "
             << cell.foreground << " on " << cell.background << ", not " << foreground << " on "
             << background << "\n"
             << session.ScreenDump();
    }
  }
  return testing::AssertionSuccess();
}

std::ostream& operator<<(std::ostream& out, const Bar& bar) {
  return out << "the bar at column " << bar.col << ", row " << bar.row << " reading \"" << bar.text
             << "\"";
}

// The bar is one unbroken run of black on cyan in a single row. The first such cell starts it, and
// each later one has to stand right after the last; a second run anywhere gives nullopt, the same
// as no bar at all.
std::optional<Bar> FindBar(const TerminalSession& session) {
  std::optional<Bar> found;
  int nextCol = 0;  // where the run found so far would go on
  for (int row = 1; row <= session.Rows(); ++row) {
    for (int col = 1; col <= session.Columns(); ++col) {
      CellInfo cell = session.Cell(col, row);
      if (!LooksIn(cell, palette::kBlack, palette::kCyan)) continue;
      if (found && !(found->row == row && nextCol == col)) return std::nullopt;
      if (!found) found = Bar{col, row, ""};
      found->text += cell.text;
      nextCol = col + 1;
    }
  }
  return found;
}

testing::AssertionResult WaitForBar(TerminalSession& session, const Bar& bar) {
  std::ostringstream what;
  what << bar;
  return session.WaitFor([&] { return FindBar(session) == bar; }, what.str());
}

// The text is always 14 cells wide: ALPHA gets one blank before it and eight after it, and a name
// longer than 13 characters is cut.
Bar ShortViewBar(int col, int row, std::string_view name) {
  std::string text = " " + std::string(name);
  text.resize(14, ' ');
  return Bar{col, row, text};
}

SessionOptions QuorvantelOptions(const std::string& workingDirectory, RunOptions run) {
  SessionOptions options;
  options.program = QV_BINARY;
  options.arguments = std::move(run.arguments);
  options.setEnvironment = std::move(run.setEnvironment);
  options.unsetEnvironment = std::move(run.unsetEnvironment);
  options.workingDirectory = workingDirectory;
  options.columns = run.columns;
  options.rows = run.rows;
  options.standardError = run.standardError;
  return options;
}

ErrorFile::ErrorFile() {
  const std::string path = directory_.AddFile("stderr");
  // O_APPEND puts each write at the end of the file, whoever shares the descriptor, and O_CLOEXEC
  // keeps this number from staying open in programs started later.
  fd_ = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd_ < 0) ADD_FAILURE() << path << ": " << std::strerror(errno);
}

ErrorFile::~ErrorFile() {
  if (fd_ >= 0) close(fd_);
}

std::string ErrorFile::Text() const {
  return directory_.Contents("stderr").value_or("");
}

void FillMaskedList(const ScratchDirectory& directory) {
  directory.AddDirectory("ALPHA");
  for (int n = 3; n <= 11; ++n) directory.AddFile(MaskedListEntry(n), "text\n");
  directory.AddDirectory("VIEWERS");
  // This viewer writes each of its arguments on a line of its own in LIST.LOG, where a test can
  // read what it was called with.
  directory.AddProgram("VIEWERS/LIST.COM", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" +
                                               directory.Path() + "/VIEWERS/LIST.LOG'\n");
}

// Entries 1 and 2 are the directories, so files start at 3 with F01.TXT. The 0 is fixed, so 11 is
// the last n that keeps two digits, with F09.TXT.
std::string MaskedListEntry(int n) {
  if (n == 1) return "ALPHA";
  if (n == 2) return "VIEWERS";
  return "F0" + std::to_string(n - 2) + ".TXT";
}

std::string NoLetterLeft(const std::string& root) {
  std::string items;
  for (char letter = 'E'; letter <= 'Y'; ++letter) items += std::string(";") + letter + ":" + root;
  return items;
}

// The script only creates an empty file by redirection: for the name EDIT, an EDIT.RAN in root
// shows that it was run.
std::string Marker(const std::string& root, const std::string& name) {
  return "#!/bin/sh\n: > '" + root + "/" + name + ".RAN'\n";
}

bool TitleShown(const TerminalSession& session) {
  return session.Text(36, 1, 10) == "Quorvantel";
}

// All other cells have to be blank too, so a screen that still holds part of the list does not
// pass.
bool FarewellShown(const TerminalSession& session) {
  if (session.Text(1, 1, static_cast<int>(kFarewell.size())) != kFarewell ||
      !RowBlank(session, 1, static_cast<int>(kFarewell.size()) + 1)) {
    return false;
  }
  for (int row = 2; row <= session.Rows(); ++row) {
    if (!RowBlank(session, row, 1)) return false;
  }
  return true;
}

// Checks the frame's corners, the ends of its dividing line and the label, but no entries. None of
// these rows is one that a terminal of 23 or 24 rows leaves out.
bool ListWindowShown(const TerminalSession& session) {
  const auto row = [&session](int screenRow) { return TerminalRowOf(session, screenRow); };
  return session.CellText(5, row(3)) == "┌" && session.CellText(76, row(3)) == "┐" &&
         session.CellText(5, row(7)) == "├" && session.CellText(76, row(7)) == "┤" &&
         session.CellText(5, row(23)) == "└" && session.CellText(76, row(23)) == "┘" &&
         session.Text(7, row(6), 16) == "Matching files: ";
}

// Each text is compared with one blank after it, so that a longer one does not pass: for 1 file, a
// count of 12 reads "12" and not "1 ".
bool ListingShown(const TerminalSession& session, std::string_view pathTitle, int files) {
  const std::string count = std::to_string(files);
  const int width = static_cast<int>(pathTitle.size());
  return ListWindowShown(session) &&
         session.Text(7, TerminalRowOf(session, 5), width + 1) == std::string(pathTitle) + " " &&
         session.Text(23, TerminalRowOf(session, 6), static_cast<int>(count.size()) + 1) ==
             count + " ";
}

bool DialogShown(const TerminalSession& session) {
  return session.Text(22, TerminalRowOf(session, 3), 22) == "  Directory of Files  ";
}

bool KeyPromptShown(const TerminalSession& session) {
  return session.RowText(TerminalRowOf(session, 25)) ==
         " Press a key to continue " + std::string(55, ' ');
}

long Bells(const TerminalSession& session) {
  return std::count(session.RawOutput().begin(), session.RawOutput().end(), '\a');
}

testing::AssertionResult WaitForTitle(TerminalSession& session) {
  return session.WaitFor([&] { return TitleShown(session); }, "the title screen");
}

testing::AssertionResult WaitForListing(TerminalSession& session, std::string_view pathTitle,
                                        int files) {
  std::ostringstream what;
  what << "the list of " << pathTitle << " with " << files << " matching files";
  auto shown = session.WaitFor([&] { return ListingShown(session, pathTitle, files); }, what.str());
  if (!shown) return shown;
  // The title and the count can be there before the rest is drawn, so the output has to settle
  // before a test sends keys.
  return session.WaitForIdle();
}

// The farewell may be up already, and only an open list needs the Escape. The exit is waited for
// as well, since the farewell on the screen does not prove that the program has ended.
testing::AssertionResult QuitToFarewell(TerminalSession& session) {
  auto shown = session.WaitFor([&] { return FarewellShown(session) || ListWindowShown(session); },
                               "the farewell or the list window");
  if (!shown) return shown;
  if (ListWindowShown(session)) {
    session.Send("\x1b");
    shown = session.WaitFor([&] { return FarewellShown(session); }, "the farewell");
    if (!shown) return shown;
  }
  if (!session.WaitExit()) {
    return testing::AssertionFailure() << "the program did not end after the farewell\n"
                                       << session.ScreenDump();
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult TerminalAsFound(const TerminalSession& session) {
  auto failure = testing::AssertionFailure();
  bool failed = false;
  if (session.TermiosNow() != session.TermiosAtStart()) {
    failure << "termios " << session.TermiosNow() << " instead of " << session.TermiosAtStart()
            << "\n";
    failed = true;
  }
  if (!session.CursorVisible()) {
    failure << "the cursor is hidden\n";
    failed = true;
  }
  if (session.MouseTracking() || session.PrivateMode(1006).value_or(false)) {
    failure << "mouse reports are still on\n";
    failed = true;
  }
  if (!session.AutoWrap()) {
    failure << "auto-wrap is off\n";
    failed = true;
  }
  if (!failed) return testing::AssertionSuccess();
  return failure << session.ScreenDump();
}

// try_emplace leaves alone a QUORVANTEL_DRIVES that the test has set itself.
testing::AssertionResult QuorvantelTest::Run(RunOptions run) {
  // As drive D: the scratch directory has a short DOS path that no other test's files change.
  run.setEnvironment.try_emplace("QUORVANTEL_DRIVES", "D:" + directory_.Path());
  session_ =
      std::make_unique<TerminalSession>(QuorvantelOptions(directory_.Path(), std::move(run)));
  return session_->Start();
}

testing::AssertionResult QuorvantelTest::RunToList(RunOptions run) {
  auto started = Run(std::move(run));
  if (!started) return started;
  auto shown = session_->WaitFor([&] { return ListWindowShown(*session_); }, "the list window");
  if (!shown) return shown;
  return session_->WaitForIdle();
}

}  // namespace e2e
