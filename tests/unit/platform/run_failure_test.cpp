#include "platform/run_failure.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/dos_services.h"
#include "platform/screen_kit.h"
#include "support/test_program.h"

namespace {

class RunFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartTestPlatform(machine);
    machine.fs.MapDrive('C', c);
    machine.fs.MapDrive('D', d);
    machine.fs.MapDrive('Z', z);
    temp.AddFile("d/VIEWERS/COMMAND.COM", "#!/bin/sh\n");
    temp.AddFile("c/WORK/README.TXT", "read me");
    ASSERT_TRUE(machine.fs.SetCurrentDirectory("C:\\WORK"));
  }

  ScratchDirectory temp;
  std::string c = temp.AddDirectory("c");
  std::string d = temp.AddDirectory("d");
  std::string z = temp.AddDirectory("z");
  TestMachine machine;
};

// What the launcher asks for when the viewer is missing, for the settings that lead there.
TEST_F(RunFailureTest, AMissingViewerIsNamedWithWhereItWasLookedFor) {
  struct Case {
    std::string comspec;  // empty: unset
    std::string program;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"", "Z:\\LIST.COM     ", "README.TXT: no viewer LIST.COM in Z:\\, the directory of COMSPEC"},
      {"D:\\VIEWERS\\COMMAND.COM", "D:\\VIEWERS\\Q.EXE        ",
       "README.TXT: no viewer Q.EXE in D:\\VIEWERS\\, the directory of COMSPEC"},
      // A class 0 file before any viewer was chosen.
      {"", "Z:\\", "README.TXT: no viewer for its kind of file"},
      // quorvantel /usr/share: the word was taken for a viewer name.
      {"", "Z:\\/usr/share",
       "README.TXT: no viewer /usr/share in Z:\\; a viewer is a file name there"},
      // COMSPEC naming a host shell leaves no directory of viewers.
      {"/bin/bash", "/bin/bashLIST.COM     ",
       "README.TXT: no viewer LIST.COM: COMSPEC=/bin/bash names no COMMAND.COM"},
      {"C:\\BIN\\BASH", "LIST.COM     ",
       "README.TXT: no viewer LIST.COM: COMSPEC=C:\\BIN\\BASH names no COMMAND.COM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    machine.options.environment.clear();
    if (!c.comspec.empty()) machine.options.environment["COMSPEC"] = c.comspec;
    machine.consoleLines.clear();
    RunChild(c.program, "C:\\WORK\\README.TXT");
    EXPECT_NE(DosErrorCode, kDosOk);
    EXPECT_EQ(machine.consoleLines, std::vector<std::string>{c.line});
  }
  EXPECT_TRUE(machine.runs.empty());
}

// The file a viewer is run for must still be there: passed as it stands, its DOS path would be
// a name under which the viewer could save a new file. Other words keep their rule.
TEST_F(RunFailureTest, AViewerRunsOnlyForAFileThatIsThere) {
  temp.AddProgram("z/LIST.COM", "#!/bin/sh\n");
  struct Case {
    std::string tail;
    std::vector<std::string> line;       // nothing when the viewer runs
    std::vector<std::string> arguments;  // the viewer's words when it runs
  };
  const std::vector<Case> cases = {
      {"C:\\WORK\\GONE.TXT", {"GONE.TXT: not found: C:\\WORK\\GONE.TXT"}, {}},
      {"C:\\NOWHERE\\GONE.TXT", {"GONE.TXT: not found: C:\\NOWHERE\\GONE.TXT"}, {}},
      {"C:\\WORK\\README.TXT C:\\WORK\\GONE.TXT",
       {},
       {c + "/WORK/README.TXT", "C:\\WORK\\GONE.TXT"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.tail);
    machine.consoleLines.clear();
    machine.runs.clear();
    RunChild("Z:\\LIST.COM     ", k.tail);
    EXPECT_EQ(machine.consoleLines, k.line);
    if (k.line.empty()) {
      EXPECT_EQ(DosErrorCode, kDosOk);
      ASSERT_EQ(machine.runs.size(), 1u);
      EXPECT_EQ(machine.runs[0].arguments, k.arguments);
    } else {
      EXPECT_NE(DosErrorCode, kDosOk);
      EXPECT_TRUE(machine.runs.empty());
    }
  }
}

TEST_F(RunFailureTest, AMissingZDirectoryIsNamedWithThePathLookedIn) {
  machine.fs.MapDrive('Z', temp.Path() + "/dos");
  RunChild("Z:\\COMMAND.COM", "/C echo SET NAME=README > FDATA.BAT");
  RunChild("Z:\\LIST.COM     ", "C:\\WORK\\README.TXT");
  const std::string missing = "Z: is missing, looked for at " + temp.Path() + "/dos";
  EXPECT_EQ(machine.consoleLines,
            (std::vector<std::string>{"COMMAND.COM: " + missing, "README.TXT: " + missing}));
}

TEST_F(RunFailureTest, APathTooLongToRunIsSaidSo) {
  const std::string path = "C:\\WORK\\" + std::string(66, 'A') + "\\X.BAT";
  ASSERT_EQ(path.size(), 80u);
  RunChild(path, "");
  EXPECT_NE(DosErrorCode, kDosOk);
  EXPECT_EQ(
      machine.consoleLines,
      std::vector<std::string>{"X.BAT: its path is too long to run (more than 79 characters)"});

  // Cut among the blanks that pad a name, the path kept is short: what it names is missing.
  machine.consoleLines.clear();
  RunChild("C:\\WORK\\GAME.EXE" + std::string(70, ' ') + "junk", "");
  EXPECT_EQ(machine.consoleLines,
            std::vector<std::string>{"GAME.EXE: not found: C:\\WORK\\GAME.EXE"});
}

TEST_F(RunFailureTest, ACommandTooLongToRunIsSaidSo) {
  temp.AddProgram("c/WORK/SHOW.SH", "#!/bin/sh\n");
  RunChild("C:\\WORK\\SHOW.SH", std::string(200, 'w'));
  EXPECT_EQ(DosErrorCode, kDosInvalidData);
  EXPECT_EQ(
      machine.consoleLines,
      std::vector<std::string>{"SHOW.SH: its command is too long to run (a word would be cut)"});
}

// The line stands on the child's screen at the cursor, as a program's first output would, and
// fits one row however long the names are.
TEST_F(RunFailureTest, TheLineIsWrittenOnTheScreenWithinOneRow) {
  ClearScreen();
  RunChild("C:\\WORK\\GAME.EXE", "");
  EXPECT_EQ(machine.RowText(1),
            "GAME.EXE: not found: C:\\WORK\\GAME.EXE" + std::string(80 - 37, ' '));
  EXPECT_EQ(Cursor().row, 2);
  const std::string longName(40, 'N');
  EXPECT_EQ(RunFailureLine("C:\\" + longName, "", "not found: C:\\" + longName),
            (longName + ": not found: C:\\" + longName).substr(0, 80));
}

}  // namespace
