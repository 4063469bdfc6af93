#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/harness/terminal_session.h"

// The real program in a terminal session: where it runs, what its screens look like from
// outside, and the ways to end it.

namespace e2e {

// A directory of its own under $TMPDIR (or /tmp), removed with everything in it at the end.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& Path() const { return path_; }
  // `name` is relative to the directory; parents must exist.
  void AddFile(std::string_view name, std::string_view content = "");
  void AddDirectory(std::string_view name);

 private:
  std::string path_;
};

struct RunOptions {
  std::vector<std::string> arguments;
  std::map<std::string, std::string> setEnvironment;
  std::vector<std::string> unsetEnvironment;
  int columns = 80;
  int rows = 25;
};

SessionOptions QuorvantelOptions(const std::string& workingDirectory, RunOptions run = {});

// The typed title stands whole. The version after it reaches the terminal only with the next
// screen the program waits on (the list), since the screen is written only before a wait.
bool TitleShown(const TerminalSession& session);
// "Thanks for using QUORVANTEL!" at the top left of an otherwise empty screen.
bool FarewellShown(const TerminalSession& session);
// The shell's list window: frame columns 5 to 76, rows 3 to 23, the help area above row 7.
bool ListWindowShown(const TerminalSession& session);

testing::AssertionResult WaitForTitle(TerminalSession& session);
// Ends the run the way a user does: Escape at the list, if the list is shown, then waits for the
// farewell and the end of the program.
testing::AssertionResult QuitToFarewell(TerminalSession& session);
// The terminal as it was before the program started: termios, cursor shown, mouse off, wrap on.
testing::AssertionResult TerminalAsFound(const TerminalSession& session);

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
