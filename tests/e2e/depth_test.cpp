#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/harness/hostile_directory.h"
#include "e2e/harness/quorvantel_session.h"
#include "e2e/harness/terminal_session.h"

// A working directory deeper than a DOS path is listed on a drive of its own, as DOS's SUBST
// makes one, and everything the program hands on names it by its true host path.

namespace e2e {
namespace {

// D:\HOME\...\TESTDATA is 85 characters. Its drive is rooted at D:\HOME\...\BILLING, from which
// its path is INTERNAL\HANDLERS\TESTDATA.
const std::string kStart =
    "HOME/ALICE/SRC/COMPANY/PRODUCT/BACKEND/SERVICES/BILLING/INTERNAL/HANDLERS/TESTDATA";
const std::string kBelowRoot = "\\INTERNAL\\HANDLERS\\TESTDATA";

class DepthTest : public QuorvantelTest {
 protected:
  void SetUp() override {
    directory_.AddFile(kStart + "/NOTES.TXT", "notes");
    directory_.AddDirectory(kStart + "/UNIT/CASES");
  }

  std::string Start() const { return directory_.Path() + "/" + kStart; }

  RunOptions Drives() const {
    return {.setEnvironment = {{"QUORVANTEL_DRIVES", "D:" + directory_.Path()}}};
  }

  testing::AssertionResult Begin(const RunOptions& run) {
    session_ = std::make_unique<TerminalSession>(QuorvantelOptions(Start(), run));
    if (!session_->Start()) return testing::AssertionFailure() << "the program did not start";
    return WaitForList(std::string(1, letter_) + ":" + kBelowRoot + "\\*.*",
                       {"..", "UNIT", "NOTES.TXT"});
  }

  // A new list: its title, its names and the bar on its first entry.
  testing::AssertionResult WaitForList(const std::string& title,
                                       const std::vector<std::string>& names) {
    return session_->WaitFor(
        [&] {
          return ListWindowShown(*session_) &&
                 session_->Text(7, 5, static_cast<int>(title.size()) + 1) == title + " " &&
                 ShortViewNames(*session_) == names &&
                 FindBar(*session_) == ShortViewBar(6, 8, names.front());
        },
        "the list of " + title);
  }

  char letter_ = 'E';  // the letter after D:, the one drive mapped
};

TEST_F(DepthTest, TheStartDirectoryIsPickedFromAndHandedOnByItsHostPath) {
  struct Case {
    const char* what;
    const char* option;
    std::string keys;
    std::string written;
  };
  const std::vector<Case> cases = {
      {"a file picked", "--choose-file=", std::string(xterm::kCtrlEnd) + std::string(xterm::kEnter),
       Start() + "/NOTES.TXT\n"},
      {"Escape in --choose-dir", "--choose-dir=", std::string(xterm::kEscape), Start() + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory out;
    RunOptions run = Drives();
    run.arguments = {c.option + out.Path() + "/choice"};
    ASSERT_TRUE(Begin(run));
    session_->Send(c.keys);
    EXPECT_EQ(session_->WaitExit(), ExitStatus::Exited(0));
    EXPECT_EQ(out.Contents("choice").value_or("(none)"), c.written);
    EXPECT_TRUE(TerminalAsFound(*session_));
  }
}

// A viewer gets the picked file's host path, COMMAND.COM writes FDATA.BAT where the program was
// started, a subdirectory is entered on the drive, ".." climbs to its root and no further, and
// the D box reaches the other drives and this one.
TEST_F(DepthTest, TheDriveIsListedEnteredAndClimbedLikeAnyOther) {
  RecordingViewer viewer;
  RunOptions run = Drives();
  run.arguments = {"#S", "LIST.COM"};
  viewer.AddTo(run);
  letter_ = 'S';  // after D: and the viewer's R:
  const std::string drive = std::string(1, letter_) + ":";
  ASSERT_TRUE(Begin(run));

  ASSERT_TRUE(MoveBarTo(*session_, "NOTES.TXT"));
  session_->Send(xterm::kEnter);
  ASSERT_TRUE(session_->WaitFor([&] { return KeyPromptShown(*session_); }, "the key prompt"));
  const std::vector<RecordingViewer::Record> records = viewer.TakeRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].argument, Start() + "/NOTES.TXT");
  EXPECT_EQ(records[0].content, "notes");
  EXPECT_EQ(directory_.Contents(kStart + "/FDATA.BAT"), FdataFor("NOTES.TXT"));
  session_->Send("x");
  const std::string title = drive + kBelowRoot + "\\*.*";
  ASSERT_TRUE(WaitForList(title, {"..", "UNIT", "FDATA.BAT", "NOTES.TXT"}));

  ASSERT_TRUE(MoveBarTo(*session_, "UNIT"));
  session_->Send(xterm::kEnter);
  ASSERT_TRUE(WaitForList(drive + kBelowRoot + "\\UNIT\\*.*", {"..", "CASES"}));
  ASSERT_TRUE(MoveBarTo(*session_, "CASES"));
  session_->Send(xterm::kEnter);
  ASSERT_TRUE(WaitForList(drive + kBelowRoot + "\\UNIT\\CASES\\*.*", {".."}));
  const std::vector<std::pair<std::string, std::vector<std::string>>> climb = {
      {kBelowRoot + "\\UNIT", {"..", "CASES"}},
      {kBelowRoot, {"..", "UNIT", "FDATA.BAT", "NOTES.TXT"}},
      {"\\INTERNAL\\HANDLERS", {"..", "TESTDATA"}},
      {"\\INTERNAL", {"..", "HANDLERS"}},
      {"", {"INTERNAL"}},
  };
  for (const auto& [below, names] : climb) {
    session_->Send(xterm::kEnter);  // on ".."
    ASSERT_TRUE(WaitForList(drive + below + "\\*.*", names));
  }
  const long bells = Bells(*session_);
  session_->Send("p");  // nothing above the root
  ASSERT_TRUE(session_->WaitForIdle());
  EXPECT_EQ(ShortViewNames(*session_), std::vector<std::string>{"INTERNAL"});
  EXPECT_EQ(Bells(*session_), bells);

  struct Typed {
    std::string text;
    std::string title;
    std::vector<std::string> names;
  };
  const std::vector<Typed> typed = {
      {"D:\\*.*", "D:\\*.*", {"HOME"}},
      {drive + "*.*", title, {"..", "UNIT", "FDATA.BAT", "NOTES.TXT"}},  // its start directory
  };
  for (const Typed& t : typed) {
    SCOPED_TRACE(t.text);
    session_->Send("d");
    ASSERT_TRUE(session_->WaitFor([&] { return DialogShown(*session_); }, "the D box"));
    session_->Send(xterm::kAltD);
    session_->Send(t.text + "\r");
    ASSERT_TRUE(WaitForList(t.title, t.names));
  }
  ASSERT_TRUE(QuitToFarewell(*session_));
  EXPECT_TRUE(TerminalAsFound(*session_));
}

// A child's own DOS machine (COMMAND.COM) knows the drive: QUORVANTEL_DRIVES holds it after the
// user's items.
TEST_F(DepthTest, AChildFindsTheDriveInItsSetting) {
  directory_.AddProgram(
      kStart + "/SETTING.BAT",
      "#!/bin/sh\nprintf '%s' \"$QUORVANTEL_DRIVES\" > '" + directory_.Path() + "/SETTING.OUT'\n");
  RunOptions run = Drives();
  run.arguments = {"#X"};
  session_ = std::make_unique<TerminalSession>(QuorvantelOptions(Start(), run));
  ASSERT_TRUE(session_->Start());
  ASSERT_TRUE(WaitForList("E:" + kBelowRoot + "\\*.*", {"..", "UNIT", "NOTES.TXT", "SETTING.BAT"}));
  ASSERT_TRUE(MoveBarTo(*session_, "SETTING.BAT"));
  session_->Send(xterm::kEnter);
  EXPECT_EQ(session_->WaitExit(), ExitStatus::Exited(1));
  const std::string root = kStart.substr(0, kStart.rfind("/INTERNAL"));
  EXPECT_EQ(directory_.Contents("SETTING.OUT"),
            "D:" + directory_.Path() + ";E:" + directory_.Path() + "/" + root);
}

}  // namespace
}  // namespace e2e
