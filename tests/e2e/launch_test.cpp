#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/harness/hostile_directory.h"
#include "e2e/harness/quorvantel_session.h"
#include "e2e/harness/terminal_session.h"

namespace e2e {
namespace {

using palette::kBlue;
using palette::kBrightWhite;

// COMSPEC names D:\VIEWERS\COMMAND.COM, so viewers are looked for in D:\VIEWERS\. Its LIST.COM
// writes the words it was given into VIEWERS/LIST.LOG, one a line.
class LaunchTest : public QuorvantelTest {
 protected:
  void SetUp() override {
    directory_.AddDirectory("VIEWERS");
    directory_.AddProgram("VIEWERS/LIST.COM", Recorder("LIST.LOG"));
    directory_.AddFile("NOTES.TXT", "notes\n");
    directory_.AddFile("README.TXT", "read me\n");
  }

  // A script that appends its own path and each of its words to VIEWERS/`log`.
  std::string Recorder(std::string_view log) const {
    return "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" >> '" + directory_.Path() + "/VIEWERS/" +
           std::string(log) + "'\n";
  }

  RunOptions WithViewers(std::vector<std::string> arguments) const {
    return {.arguments = std::move(arguments),
            .setEnvironment = {{"COMSPEC", "D:\\VIEWERS\\COMMAND.COM"}}};
  }

  std::string Host(std::string_view name) const {
    return directory_.Path() + "/" + std::string(name);
  }

  testing::AssertionResult PickAt(std::string_view key, const Bar& bar) {
    session_->Send(key);
    auto moved = WaitForBar(*session_, bar);
    if (!moved) return moved;
    session_->Send(xterm::kEnter);
    auto prompted = session_->WaitFor([&] { return KeyPromptShown(*session_); }, "the key prompt");
    if (!prompted) return prompted;
    return session_->WaitForIdle();
  }
};

TEST_F(LaunchTest, TextFileGoesToTheViewerThenTheListComesBack) {
  ASSERT_TRUE(RunToList(WithViewers({"*.TXT"})));
  ASSERT_TRUE(ListingShown(*session_, "D:\\*.TXT", 2));

  ASSERT_TRUE(PickAt(xterm::kCtrlEnd, ShortViewBar(34, 8, "README.TXT")));
  EXPECT_EQ(directory_.Contents("VIEWERS/LIST.LOG"),
            Host("VIEWERS/LIST.COM") + "\n" + Host("README.TXT") + "\n");
  // The screen was cleared for the viewer, which drew nothing; the prompt is in the title colours.
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(session_->RowText(row), std::string(80, ' ')) << "row " << row;
  }
  EXPECT_TRUE(ColoursIn(*session_, 1, 80, 25, kBrightWhite, kBlue));

  session_->Send("x");
  ASSERT_TRUE(WaitForListing(*session_, "D:\\*.TXT", 2));
  EXPECT_EQ(FindBar(*session_), ShortViewBar(6, 8, "VIEWERS"));
  EXPECT_EQ(session_->Text(1, 25, 9), " ESC=exit");

  session_->Send(xterm::kEscape);
  ASSERT_TRUE(session_->WaitFor([&] { return FarewellShown(*session_); }, "the farewell"));
  EXPECT_EQ(session_->WaitExit(), ExitStatus::Exited(1));
  EXPECT_TRUE(TerminalAsFound(*session_));
}

TEST_F(LaunchTest, PictureGoesToTheImageViewerAsAHostPath) {
  directory_.AddProgram("VIEWERS/VPIC.EXE", Recorder("VPIC.LOG"));
  directory_.AddFile("PHOTO.GIF", "GIF89a");
  ASSERT_TRUE(RunToList(WithViewers({"*.GIF"})));
  ASSERT_TRUE(ListingShown(*session_, "D:\\*.GIF", 1));

  ASSERT_TRUE(PickAt(xterm::kCtrlEnd, ShortViewBar(20, 8, "PHOTO.GIF")));
  EXPECT_EQ(directory_.Contents("VIEWERS/VPIC.LOG"),
            Host("VIEWERS/VPIC.EXE") + "\n" + Host("PHOTO.GIF") + "\n");
  EXPECT_EQ(directory_.Contents("VIEWERS/LIST.LOG"), std::nullopt) << "the pager ran";
  session_->Send("x");
  ASSERT_TRUE(WaitForListing(*session_, "D:\\*.GIF", 1));
  ASSERT_TRUE(QuitToFarewell(*session_));
}

TEST_F(LaunchTest, NextPassListsTheDirectoryOfTheFileOpened) {
  directory_.AddDirectory("DOCS");
  directory_.AddFile("DOCS/GUIDE.TXT", "guide\n");
  ASSERT_TRUE(RunToList(WithViewers({"*.TXT"})));

  session_->Send(xterm::kEnter);
  ASSERT_TRUE(WaitForListing(*session_, "D:\\DOCS\\*.TXT", 1));
  ASSERT_TRUE(PickAt(xterm::kRight, ShortViewBar(20, 8, "GUIDE.TXT")));
  EXPECT_EQ(directory_.Contents("VIEWERS/LIST.LOG"),
            Host("VIEWERS/LIST.COM") + "\n" + Host("DOCS/GUIDE.TXT") + "\n");

  session_->Send("x");
  ASSERT_TRUE(WaitForListing(*session_, "D:\\DOCS\\*.TXT", 1));
  ASSERT_TRUE(QuitToFarewell(*session_));
}

TEST_F(LaunchTest, FdataOnlyWritesTheTwoLinesThroughCommandComAndEnds) {
  directory_.AddLink("VIEWERS/COMMAND.COM", QV_BUILD_DOS_DIR "/COMMAND.COM");
  ASSERT_TRUE(RunToList(WithViewers({"*.TXT", "#F"})));

  session_->Send(xterm::kCtrlEnd);
  ASSERT_TRUE(WaitForBar(*session_, ShortViewBar(34, 8, "README.TXT")));
  session_->Send(xterm::kEnter);
  ASSERT_TRUE(session_->WaitFor([&] { return FarewellShown(*session_); }, "the farewell"));
  EXPECT_EQ(session_->WaitExit(), ExitStatus::Exited(1));
  EXPECT_TRUE(TerminalAsFound(*session_));

  // Echo writes what stands before the redirection, its blank included.
  EXPECT_EQ(directory_.Contents("FDATA.BAT"), "SET NAME=README \r\nSET FULLNAME=README.TXT \r\n");
  EXPECT_EQ(directory_.Contents("VIEWERS/LIST.LOG"), std::nullopt) << "the viewer ran";
}

TEST_F(LaunchTest, ProgramsAndBatchFilesRunThemselvesEvenWithAViewerNamed) {
  for (const char* name : {"RUN.BAT", "RUN.COM", "RUN.EXE"}) {
    directory_.AddProgram(name, Recorder("RUN.LOG"));
  }
  ASSERT_TRUE(RunToList(WithViewers({"*.*", "LIST.COM"})));
  ASSERT_TRUE(ListingShown(*session_, "D:\\*.*", 5));

  struct Program {
    const char* name;
    int entry;  // after VIEWERS, NOTES.TXT and README.TXT
  };
  const std::vector<Program> programs = {{"RUN.BAT", 4}, {"RUN.COM", 5}, {"RUN.EXE", 6}};
  for (const Program& program : programs) {
    SCOPED_TRACE(program.name);
    std::string keys;
    for (int n = 1; n < program.entry; ++n) keys += xterm::kRight;
    const int slot = program.entry - 1;
    ASSERT_TRUE(PickAt(keys, ShortViewBar(slot % 5 * 14 + 6, slot / 5 + 8, program.name)));
    // Run with no words at all, and no viewer asked.
    EXPECT_EQ(directory_.Contents("VIEWERS/RUN.LOG"), Host(program.name) + "\n");
    EXPECT_EQ(directory_.Contents("VIEWERS/LIST.LOG"), std::nullopt);
    std::filesystem::remove(directory_.Path() + "/VIEWERS/RUN.LOG");
    session_->Send("x");
    ASSERT_TRUE(WaitForListing(*session_, "D:\\*.*", 5));
  }
  ASSERT_TRUE(QuitToFarewell(*session_));
}

// A path typed in the dialog relative to the current directory D:\WORK, to the drive's root or
// to a drive's current directory, as DOS takes it: the pick hands the viewer that DOS path, and
// the viewer gets the host file it names, whatever the case of the host names.
TEST_F(LaunchTest, RelativePathsTypedInTheDialogReachTheViewerAsHostPaths) {
  directory_.AddDirectory("WORK");
  directory_.AddDirectory("WORK/Docs");
  directory_.AddFile("WORK/Docs/x.txt", "x\n");
  directory_.AddFile("WORK/Y.TXT", "y\n");
  directory_.AddFile("TOP.TXT", "top\n");
  RunOptions run = WithViewers({});
  run.setEnvironment["QUORVANTEL_DRIVES"] = "D:" + directory_.Path();
  session_ = std::make_unique<TerminalSession>(QuorvantelOptions(Host("WORK"), run));
  ASSERT_TRUE(session_->Start());
  ASSERT_TRUE(WaitForListing(*session_, "D:\\WORK\\*.*", 1));

  struct Case {
    std::string typed;  // a directory and the mask of the one file picked in it
    std::string picked;
    std::string host;
  };
  const std::vector<Case> cases = {
      {"DOCS\\X.TXT", "x.txt", "WORK/Docs/x.txt"},   {"..\\TOP.TXT", "TOP.TXT", "TOP.TXT"},
      {"DOCS\\..\\Y.TXT", "Y.TXT", "WORK/Y.TXT"},    {"\\WORK\\Y.TXT", "Y.TXT", "WORK/Y.TXT"},
      {"D:DOCS\\X.TXT", "x.txt", "WORK/Docs/x.txt"}, {"D:..\\TOP.TXT", "TOP.TXT", "TOP.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    session_->Send("d");
    ASSERT_TRUE(session_->WaitForText(22, 3, "  Directory of Files  "));
    session_->Send(xterm::kAltD);
    session_->Send(c.typed);
    ASSERT_TRUE(session_->WaitForText(6, 4, c.typed + "·"));
    session_->Send(xterm::kEnter);
    ASSERT_TRUE(WaitForListing(*session_, c.typed, 1));
    ASSERT_TRUE(MoveBarTo(*session_, c.picked));
    session_->Send(xterm::kEnter);
    ASSERT_TRUE(session_->WaitFor([&] { return KeyPromptShown(*session_); }, "the key prompt"));
    EXPECT_EQ(directory_.Contents("VIEWERS/LIST.LOG"),
              Host("VIEWERS/LIST.COM") + "\n" + Host(c.host) + "\n");
    std::filesystem::remove(Host("VIEWERS/LIST.LOG"));

    // The next pass lists the picked file's directory, written as it was typed.
    const std::string next = c.typed.substr(0, c.typed.rfind('\\') + 1) + "*.* ";
    session_->Send("x");
    ASSERT_TRUE(session_->WaitFor(
        [&] { return ListWindowShown(*session_) && session_->Text(7, 5, next.size()) == next; },
        "the list of " + next));
  }
  ASSERT_TRUE(QuitToFarewell(*session_));
  EXPECT_TRUE(TerminalAsFound(*session_));
}

}  // namespace
}  // namespace e2e
