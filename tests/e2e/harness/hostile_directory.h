#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "e2e/harness/quorvantel_session.h"
#include "e2e/harness/terminal_session.h"

// Host entries that no DOS directory could hold, a viewer that records what it was handed, and
// checks of what reached the terminal: the means of the tests that feed the program a hostile
// file system.

namespace e2e {

// Entries made with plain system calls, so that any byte but '/' and NUL may stand in a name.
// Each reports a failure of its own when the host refuses.
void MakeHostFile(const std::string& directory, std::string_view name,
                  std::string_view content = "");
void MakeHostProgram(const std::string& directory, std::string_view name, std::string_view content);
void MakeHostDirectory(const std::string& directory, std::string_view name);
void MakeHostLink(const std::string& directory, std::string_view name, std::string_view target);
void MakeHostFifo(const std::string& directory, std::string_view name);

struct HostileFile {
  std::string hostName;
  std::string content;  // different for every file, so that a run shows which one it got
};

// Regular files whose names hold newlines, ESC and other control bytes, invalid UTF-8, the
// characters DOS forbids, shell syntax that would run `touch PWNED`, 255 bytes, and case twins;
// besides them a link loop, a broken link and a FIFO. Returns the regular files made.
std::vector<HostileFile> FillHostileDirectory(const std::string& directory);

// A drive of its own holding the real COMMAND.COM and a LIST.COM that records, for every run,
// the number of its arguments, its first argument and the contents of the file it names.
class RecordingViewer {
 public:
  static constexpr char kDrive = 'R';

  RecordingViewer();

  // COMSPEC on this drive, the recorder's place, and this drive added to QUORVANTEL_DRIVES
  // (which must already name the drives the test wants; D: is the fixture's own).
  void AddTo(RunOptions& run) const;
  const std::string& Path() const { return drive_.Path(); }

  struct Record {
    int argumentCount = 0;
    std::string argument;
    std::string content;
  };
  // The runs recorded since the last call.
  std::vector<Record> TakeRecords();

 private:
  ScratchDirectory drive_;
  ScratchDirectory records_;
};

// Every byte of `raw` that is neither text (valid UTF-8 without C1 controls) nor CR, LF, BS, BEL
// nor part of a CSI sequence or of the few others the program sends when it puts modes back
// (ESC >, ESC ( B, SI, ESC 7, ESC 8) or scrolls (ESC D, ESC M), which is all the program itself
// sends; each with its offset.
std::vector<std::string> StrayTerminalBytes(std::string_view raw);

// The names in the slots of the shell's short view (five of 14 columns from column 6, rows 8 to
// 22), in list order, up to the first empty slot.
std::vector<std::string> ShortViewNames(const TerminalSession& session);

// Moves the bar of the short view onto the entry `name` of the page shown, with Right or Left,
// and waits until the program has drawn it.
testing::AssertionResult MoveBarTo(TerminalSession& session, std::string_view name);

// Paths of the entries named `name` anywhere under `root`, links not followed.
std::vector<std::string> EntriesNamed(const std::string& root, std::string_view name);

// Rewrites `options` to run the program as the user nobody through setpriv, and lets nobody
// into `directories`. Where nobody cannot reach the program, it runs a copy (with its drive Z:)
// in a directory of its own. False, with nothing changed, when setpriv is missing or no copy
// could be made where nobody reaches it.
bool RunAsNobody(SessionOptions& options, const std::vector<std::string>& directories);

// "SET NAME=" and "SET FULLNAME=" lines for `dosName` as COMMAND.COM's echo writes them.
std::string FdataFor(std::string_view dosName);

}  // namespace e2e
