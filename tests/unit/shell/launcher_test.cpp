/*
 * Checks how a chosen path is taken apart and what is then run for it. The first tests call the
 * text helpers alone; the others set ShellState, call OpenChosenFile and compare the name parts
 * and viewer it leaves there with the child runs that the test machine recorded. ShellState is
 * global and keeps its values from one pick to the next, so a case begins with Start, and a test
 * that picks twice after one Start sees what the first pick left behind.
 */
#include "shell/launcher.h"

#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/screen_kit.h"
#include "shell/shell_state.h"
#include "shell_test_machine.h"

namespace {

TEST(ExtensionClass, TakesTheLastThreeCharactersOfTheWholeText) {
  struct Case {
    const char* text;
    int cls;
  };
  // The key is compared without regard to case, as a.txt and a.gif show. NOTES.C has the key "S.C"
  // and A.TX the key ".TX"; neither is known, so both give 0, as does a text shorter than three
  // characters.
  const std::vector<Case> cases = {
      {"C:\\DOS\\EDIT.COM", 1},
      {"GO.BAT", 1},
      {"GAMEEXE", 1},  // no dot needed
      {"a.txt", 2},
      {"X.$$$", 2},
      {"READ.ME", 2},  // the dot is in the key
      {"UNIT.PAS", 3},
      {"PIC.PCX", 4},
      {"a.gif", 4},
      {"ANIM.FLI", 5},
      {"PROG.BAS", 6},
      {"SHAPE.SHP", 7},
      {"PACK.ZIP", 8},
      {"NOTES.C", 0},
      {"A.TX", 0},
      {"ME", 0},
      {"", 0},
      {"DATA.XYZ", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtensionClass(c.text), c.cls) << c.text;
  }
}

TEST(FileNameOf, IsWhatFollowsTheLastBackslash) {
  struct Case {
    const char* path;
    const char* name;
  };
  // A path that ends in a backslash names no file: the result is empty, not the directory's name.
  const std::vector<Case> cases = {
      {"C:\\WORK\\README.TXT", "README.TXT"},
      {"C:\\README.TXT", "README.TXT"},
      {"C:\\WORK\\", ""},
      {"AB:C:X.TXT", "X.TXT"},   // no backslash: after the last colon
      {"NAME.TXT", "NAME.TXT"},  // nor a colon: the whole text
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileNameOf(c.path), c.name) << c.path;
  }
}

TEST(ExtensionOf, LooksForADotAmongTheLastFourCharacters) {
  struct Case {
    const char* name;
    bool hasDot;
    const char* extension;
    const char* baseName;
  };
  // The last four characters are searched from the left and the first dot splits the name. A.B.C
  // ends in ".B.C", so the extension is "B.C" and the base name "A"; READ.ME ends in "D.ME", which
  // gives "ME". NOTES. and README both have an empty extension, and hasDot is what tells them
  // apart. Extension and base name come back in upper case.
  const std::vector<Case> cases = {
      {"README.TXT", true, "TXT", "README"},
      {"readme.txt", true, "TXT", "README"},
      {"READ.ME", true, "ME", "READ"},
      {"NOTES.C", true, "C", "NOTES"},
      {"NOTES.", true, "", "NOTES"},
      {"README", false, "", "README"},
      {"readtxt", false, "", "READTXT"},
      {"A.B.C", true, "B.C", "A"},  // the fourth-last character is tested first
      {"AB", false, "", "AB"},
      {"", false, "", ""},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of what is expected, so a call that leaves the flag unwritten fails.
    bool hasDot = !c.hasDot;
    EXPECT_EQ(ExtensionOf(c.name, hasDot), c.extension) << c.name;
    EXPECT_EQ(hasDot, c.hasDot) << c.name;
    EXPECT_EQ(BaseNameOf(c.name), c.baseName) << c.name;
  }
}

struct ExpectedRun {
  std::string program;  // ShellDrives::Host form
  std::vector<std::string> arguments;
};

// One pick: the path, the command-line viewer (empty for none) and the two FDATA flags go in; the
// fields from fileName on are what ShellState, the recorded runs and the screen must show
// afterwards.
struct LaunchCase {
  const char* label;
  const char* chosenPath;
  const char* paramViewer;
  bool writeFdata;
  bool fdataOnly;
  const char* fileName;
  const char* baseName;
  const char* viewer;
  std::vector<ExpectedRun> runs;
  bool cleared;
};

// The files on drive C are laid out once for a test, while Start replaces the machine, so a table
// of cases can share the files and still count its runs from zero.
class OpenChosenFileTest : public ::testing::Test {
 protected:
  OpenChosenFileTest() {
    for (const char* name : {"READTXT", "READ.ME", "NOTES.C", "PHOTO.GIF", "notes.txt"}) {
      drives.tmp.AddFile("c/WORK/" + std::string(name));
    }
    drives.Program("c/WORK/GAME.EXE");
    drives.Program("c/WORK/GO.BAT");
  }

  // A fresh machine and the state ShellMain leaves with COMSPEC at Z:\COMMAND.COM.
  WatchingMachine& Start(const char* paramViewer) {
    machine = std::make_unique<WatchingMachine>();
    drives.MapOn(*machine, "C:\\WORK");
    StartTestProgram(*machine);
    ShellState.Comspec = "Z:\\COMMAND.COM";
    ShellState.ComspecDir = "Z:\\";
    ShellState.Mask = "*.*";
    ShellState.ParamViewer = paramViewer;
    // The viewer in use begins as the command-line one. Left empty, it stays empty until a pick's
    // class supplies a viewer.
    ShellState.Viewer = paramViewer;
    // A clear of the screen wipes this text, so reading it back later tells whether one took
    // place.
    PutText(1, 1, 7, 0, "MARKER");
    return *machine;
  }

  // Resets nothing: a second call after the same Start meets the viewer and the recorded runs of
  // the first.
  void Open(const char* chosenPath) {
    ShellState.ChosenPath = chosenPath;
    OpenChosenFile();
  }

  // A wrong count leaves this helper before an index could pass the end of runs, but the calling
  // test goes on with its own checks.
  void ExpectRuns(const std::vector<ExpectedRun>& expected) {
    ASSERT_EQ(machine->runs.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE("run " + std::to_string(i));
      EXPECT_EQ(machine->runs[i].hostPath, drives.Host(expected[i].program));
      std::vector<std::string> arguments;
      // Arguments are mapped to host paths just as the program is, so a case can write
      // C/WORK/NOTES.C; the interpreter's own words, such as echo, pass through the same call.
      for (const std::string& a : expected[i].arguments) arguments.push_back(drives.Host(a));
      EXPECT_EQ(machine->runs[i].arguments, arguments);
      EXPECT_TRUE(machine->runViews[i].handedOver) << "children run with the console handed over";
    }
    EXPECT_FALSE(machine->consoleHandedOver) << "the swaps come in pairs";
  }

  // Declared before the machine and so destroyed after it: the mapped directories outlast the
  // machine that uses them.
  ShellDrives drives;
  std::unique_ptr<WatchingMachine> machine;
};

// The second line of FDATA.BAT. Its >> appends and is joined to the file name as one argument,
// while the first line passes > and the name as two and starts the file anew. The name keeps its
// lower case here, unlike NAME=NOTES.
const std::vector<std::string> kFullNameLine = {"/C", "echo", "SET", "FULLNAME=notes.txt",
                                                ">>FDATA.BAT"};

TEST_F(OpenChosenFileTest, OpensEachKindOfFile) {
  // A viewer found by class is held padded with blanks to 13 characters, as "LIST.COM     ", yet
  // the program run is plain Z/LIST.COM. A viewer from the command line is held as given. A
  // program or batch file runs with no arguments and becomes the viewer itself, unless the command
  // line named one: then MYVIEW.EXE stays in Viewer although GAME.EXE is what runs.
  const std::vector<LaunchCase> cases = {
      {"no dot: class from the last three letters",
       "C:\\WORK\\READTXT",
       "",
       false,
       false,
       "READTXT",
       "READTXT",
       "LIST.COM     ",
       {{"Z/LIST.COM", {"C/WORK/READTXT"}}},
       true},
      {".ME is class 2",
       "C:\\WORK\\READ.ME",
       "",
       false,
       false,
       "READ.ME",
       "READ",
       "LIST.COM     ",
       {{"Z/LIST.COM", {"C/WORK/READ.ME"}}},
       true},
      {"one-letter extension: no class, no viewer yet, nothing runs",
       "C:\\WORK\\NOTES.C",
       "",
       false,
       false,
       "NOTES.C",
       "NOTES",
       "",
       {},
       true},
      {"GIF goes to VPIC",
       "C:\\WORK\\PHOTO.GIF",
       "",
       false,
       false,
       "PHOTO.GIF",
       "PHOTO",
       "VPIC.EXE     ",
       {{"Z/VPIC.EXE", {"C/WORK/PHOTO.GIF"}}},
       true},
      {"a program runs itself",
       "C:\\WORK\\GAME.EXE",
       "",
       false,
       false,
       "GAME.EXE",
       "GAME",
       "C:\\WORK\\GAME.EXE",
       {{"C/WORK/GAME.EXE", {}}},
       true},
      {"a program runs itself despite a command-line viewer",
       "C:\\WORK\\GAME.EXE",
       "MYVIEW.EXE",
       false,
       false,
       "GAME.EXE",
       "GAME",
       "MYVIEW.EXE",
       {{"C/WORK/GAME.EXE", {}}},
       true},
      {"a batch file runs itself",
       "C:\\WORK\\GO.BAT",
       "",
       false,
       false,
       "GO.BAT",
       "GO",
       "C:\\WORK\\GO.BAT",
       {{"C/WORK/GO.BAT", {}}},
       true},
      {"a command-line viewer opens every other file",
       "C:\\WORK\\PHOTO.GIF",
       "MYVIEW.EXE",
       false,
       false,
       "PHOTO.GIF",
       "PHOTO",
       "MYVIEW.EXE",
       {{"Z/MYVIEW.EXE", {"C/WORK/PHOTO.GIF"}}},
       true},
      {"lower case: the base name upper-cased, the file name as it came",
       "C:\\WORK\\notes.txt",
       "",
       false,
       false,
       "notes.txt",
       "NOTES",
       "LIST.COM     ",
       {{"Z/LIST.COM", {"C/WORK/notes.txt"}}},
       true},
      {"FDATA.BAT only: two interpreter runs, no clear, nothing else",
       "C:\\WORK\\notes.txt",
       "",
       true,
       true,
       "notes.txt",
       "NOTES",
       "LIST.COM     ",
       {{"Z/COMMAND.COM", {"/C", "echo", "SET", "NAME=NOTES", ">", "FDATA.BAT"}},
        {"Z/COMMAND.COM", kFullNameLine}},
       false},
      {"FDATA.BAT, then the file opened",
       "C:\\WORK\\notes.txt",
       "",
       true,
       false,
       "notes.txt",
       "NOTES",
       "LIST.COM     ",
       {{"Z/COMMAND.COM", {"/C", "echo", "SET", "NAME=NOTES", ">", "FDATA.BAT"}},
        {"Z/COMMAND.COM", kFullNameLine},
        {"Z/LIST.COM", {"C/WORK/notes.txt"}}},
       true},
  };
  for (const LaunchCase& c : cases) {
    SCOPED_TRACE(c.label);
    Start(c.paramViewer);
    ShellState.WriteFdata = c.writeFdata;
    ShellState.FdataOnly = c.fdataOnly;
    Open(c.chosenPath);
    EXPECT_EQ(ShellState.FileName, c.fileName);
    EXPECT_EQ(ShellState.BaseName, c.baseName);
    EXPECT_EQ(ShellState.DirPrefix, "C:\\WORK\\");
    EXPECT_EQ(ShellState.Viewer, c.viewer);
    ExpectRuns(c.runs);
    // Tests both directions: the marker must be gone where a clear is due, even for NOTES.C, which
    // runs nothing, and must survive when only FDATA.BAT is written.
    EXPECT_EQ(machine->TextAt(1, 1, 6) == "MARKER", !c.cleared);
  }
}

TEST_F(OpenChosenFileTest, WritesFdataBeforeTheScreenIsCleared) {
  Start("");
  ShellState.WriteFdata = true;
  Open("C:\\WORK\\READ.ME");
  // Two interpreter runs write the file and the third is the viewer. Row 1 was noted at the moment
  // of each run, so the marker in the first two and 80 blanks in the third place the clear between
  // them.
  ASSERT_EQ(machine->runViews.size(), 3u);
  EXPECT_EQ(machine->runViews[0].row1.substr(0, 6), "MARKER");
  EXPECT_EQ(machine->runViews[1].row1.substr(0, 6), "MARKER");
  EXPECT_EQ(machine->runViews[2].row1, std::string(80, ' '));
}

// FDATA.BAT is whole or absent: a line the interpreter could not write ends the writing, the
// file goes, and the interpreter's messages stay until a key of the keyboard is pressed.
TEST_F(OpenChosenFileTest, FdataThatCannotBeWrittenIsDeletedAndThePickWaitsForAKey) {
  const ExpectedRun nameLine{"Z/COMMAND.COM",
                             {"/C", "echo", "SET", "NAME=NOTES", ">", "FDATA.BAT"}};
  const ExpectedRun fullNameLine{"Z/COMMAND.COM", kFullNameLine};
  const ExpectedRun viewer{"Z/LIST.COM", {"C/WORK/notes.txt"}};
  struct Case {
    const char* label;
    std::deque<std::uint8_t> exitCodes;
    bool fdataOnly;
    std::vector<ExpectedRun> runs;
    bool failed;
    std::string why;  // for the end of the run
  };
  const std::string denied =
      "FDATA.BAT could not be written in C:\\WORK: access denied; the directory must let you "
      "write, and FDATA.BAT be a plain file";
  const std::string full = "FDATA.BAT could not be written in C:\\WORK: the disk is full";
  // The exit codes go to the runs in order: {0, 39} lets the NAME line succeed and refuses the
  // FULLNAME line, while {5} ends the writing after one run. Codes 5 and 39 are put into words,
  // and 1 is reported by its number. A refusal does not keep the file from being opened when
  // fdataOnly is off.
  const std::vector<Case> cases = {
      {"both lines written", {0, 0}, true, {nameLine, fullNameLine}, false, ""},
      {"the first line refused", {5}, true, {nameLine}, true, denied},
      {"the second line refused", {0, 39}, true, {nameLine, fullNameLine}, true, full},
      {"the second line refused, then the file opened",
       {0, 39},
       false,
       {nameLine, fullNameLine, viewer},
       true,
       full},
      {"the interpreter ended otherwise",
       {1},
       true,
       {nameLine},
       true,
       "FDATA.BAT could not be written in C:\\WORK: COMMAND.COM ended with status 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Start("");
    // An older FDATA.BAT is there from the start, so a failure has something to delete; without it
    // the check for its absence could pass with nothing removed.
    drives.tmp.AddFile("c/WORK/FDATA.BAT", "SET NAME=OLD \r\n");
    ShellState.WriteFdata = true;
    ShellState.FdataOnly = c.fdataOnly;
    machine->exitCodes = c.exitCodes;
    // A key is queued just for the failures. After a success no prompt would take it, and the
    // check for an empty script below would fail.
    if (c.failed) machine->PressKey('x');
    Open("C:\\WORK\\notes.txt");
    ExpectRuns(c.runs);
    EXPECT_EQ(ShellState.FdataFailed, c.failed);
    if (c.failed) {
      EXPECT_EQ(ShellState.FdataWhy, c.why);
    }
    EXPECT_EQ(std::filesystem::exists(drives.c + "/WORK/FDATA.BAT"), !c.failed);
    EXPECT_TRUE(machine->ScriptEmpty()) << "the key prompt took its key";
    // When the file is opened after the failure, the screen is cleared for it and the prompt is
    // gone, so the screen is compared only where FDATA.BAT was all that was asked for.
    if (c.failed && c.fdataOnly) {
      EXPECT_EQ(machine->TextAt(1, 25, 25), " Press a key to continue ");
      EXPECT_EQ(machine->TextAt(1, 1, 6), "MARKER") << "nothing is cleared";
    }
  }
}

// NOTES.C has no class to choose a viewer by, so the padded LIST.COM left by READ.ME stays in
// place and opens it.
TEST_F(OpenChosenFileTest, TheViewerOfAnEarlierPassOpensAFileWithoutClass) {
  Start("");
  Open("C:\\WORK\\READ.ME");
  Open("C:\\WORK\\NOTES.C");
  EXPECT_EQ(ShellState.Viewer, "LIST.COM     ");
  ExpectRuns({{"Z/LIST.COM", {"C/WORK/READ.ME"}}, {"Z/LIST.COM", {"C/WORK/NOTES.C"}}});
}

// The viewer a program pick leaves is the program's own path, which names no viewer: behind a
// COMSPEC without a directory it would name the program again.
TEST_F(OpenChosenFileTest, AProgramAsEarlierViewerNeverRuns) {
  for (const char* comspec : {"Z:\\COMMAND.COM", "COMMAND.COM"}) {
    SCOPED_TRACE(comspec);
    Start("");
    machine->options.environment["COMSPEC"] = comspec;
    ShellState.Comspec = comspec;
    // COMMAND.COM has 11 characters: Z:\COMMAND.COM has 14, which leaves the 3 of Z:\, and the
    // bare name leaves an empty directory.
    ShellState.ComspecDir = std::string_view(comspec).substr(0, std::strlen(comspec) - 11);
    Open("C:\\WORK\\GAME.EXE");
    Open("C:\\WORK\\NOTES.C");
    EXPECT_EQ(ShellState.Viewer, "C:\\WORK\\GAME.EXE");
    // One run for two picks: NOTES.C starts nothing and gets a console line instead, though Viewer
    // still holds the program's path.
    ExpectRuns({{"C/WORK/GAME.EXE", {}}});
    EXPECT_EQ(machine->consoleLines,
              std::vector<std::string>{"NOTES.C: no viewer for its kind of file"});
  }
}

TEST_F(OpenChosenFileTest, LeavesTheChosenFilesDirectoryForTheNextListing) {
  drives.tmp.AddFile("c/WORK/SUB/DEEP/A.TXT");
  struct Case {
    const char* chosenPath;
    const char* dirPrefix;
  };
  // The prefix keeps its last backslash, at a root too, so a name or mask can follow directly.
  // This test creates no C:\A.TXT: the prefix is expected from the text of the path, whether or
  // not the file exists.
  const std::vector<Case> cases = {
      {"C:\\WORK\\SUB\\DEEP\\A.TXT", "C:\\WORK\\SUB\\DEEP\\"},
      {"C:\\A.TXT", "C:\\"},
      {"C:\\WORK\\", "C:\\WORK\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosenPath);
    Start("");
    Open(c.chosenPath);
    EXPECT_EQ(ShellState.DirPrefix, c.dirPrefix);
  }
}

}  // namespace
