#include "e2e/harness/quorvantel_session.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <system_error>

namespace e2e {

namespace {

constexpr std::string_view kFarewell = "Thanks for using QUORVANTEL!";

std::string TemporaryRoot() {
  const char* root = std::getenv("TMPDIR");
  return root != nullptr && root[0] != '\0' ? root : "/tmp";
}

bool RowBlank(const TerminalSession& session, int row, int fromCol) {
  return session.Text(fromCol, row, session.Columns() - fromCol + 1) ==
         std::string(static_cast<size_t>(session.Columns() - fromCol + 1), ' ');
}

}  // namespace

ScratchDirectory::ScratchDirectory() {
  std::string pattern = TemporaryRoot() + "/quorvantel-e2e-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp " << pattern << " failed";
    return;
  }
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void ScratchDirectory::AddFile(std::string_view name, std::string_view content) {
  std::ofstream file(std::filesystem::path(path_) / name, std::ios::binary);
  file << content;
  if (!file) ADD_FAILURE() << "cannot write " << name << " in " << path_;
}

void ScratchDirectory::AddDirectory(std::string_view name) {
  std::error_code error;
  std::filesystem::create_directory(std::filesystem::path(path_) / name, error);
  if (error) ADD_FAILURE() << "cannot make " << name << " in " << path_ << ": " << error.message();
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
  return options;
}

bool TitleShown(const TerminalSession& session) {
  return session.Text(36, 1, 10) == "Quorvantel";
}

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

bool ListWindowShown(const TerminalSession& session) {
  return session.CellText(5, 3) == "┌" && session.CellText(76, 3) == "┐" &&
         session.CellText(5, 7) == "├" && session.CellText(76, 7) == "┤" &&
         session.CellText(5, 23) == "└" && session.CellText(76, 23) == "┘" &&
         session.Text(7, 6, 16) == "Matching files: ";
}

testing::AssertionResult WaitForTitle(TerminalSession& session) {
  return session.WaitFor([&] { return TitleShown(session); }, "the title screen");
}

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
  return session_->WaitForQuiet();
}

}  // namespace e2e
