/*
 * Checks the DOS search, current directory and program start services against real files in a
 * scratch directory that stands in for drive C:. The fixture maps that directory and makes C:\WORK
 * current, so a test can compare what a DOS path gives with the host path behind it. Results come
 * back through DosErrorCode, which both searches and RunChild set, and through what the machine
 * records in runs and consoleLines. Since these outlast a call, loops over cases clear what they
 * are about to check. The last two tests need no drives: they call RunHostProgram directly with
 * host paths.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "dosfs/child_process.h"
#include "platform/dos_services.h"
#include "support/host_helpers.h"
#include "support/test_program.h"

namespace {

// Writes each argument it gets on a line of its own, beside itself.
constexpr const char* kRecorder =
    "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n";

// The scratch directory is declared before the machine, so it is destroyed after it and drive C:
// has its host directory for as long as the machine exists. WORK must exist on the host before it
// can be made current, hence the order inside SetUp.
class DosFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartTestPlatform(machine);
    machine.fs.MapDrive('C', temp.Path());
    temp.AddFile("WORK/README.TXT", "readme");
    temp.AddFile("WORK/notes.txt", "notes!");
    temp.AddDirectory("WORK/SUB");
    ASSERT_TRUE(machine.fs.SetCurrentDirectory("C:\\WORK"));
  }

  // Collects names until DosErrorCode stops being kDosOk. The error that ended the walk is
  // dropped, so a missing directory and a mask without matches both give an empty list; a test
  // that must tell them apart checks the error itself.
  std::vector<std::string> Found(const std::string& pathWithMask, std::uint8_t attr) {
    std::vector<std::string> names;
    FoundEntry found;
    for (FindFirstEntry(pathWithMask, attr, found); DosErrorCode == kDosOk; FindNextEntry(found)) {
      names.push_back(found.Name);
    }
    return names;
  }

  std::string Host(const std::string& relative) const { return temp.Path() + "/" + relative; }

  ScratchDirectory temp;
  TestMachine machine;
};

TEST_F(DosFilesTest, FindFirstAndNextWalkASearch) {
  FoundEntry found;
  FindFirstEntry("C:\\WORK\\*.*", kAttrDirectory, found);
  ASSERT_EQ(DosErrorCode, kDosOk);
  EXPECT_EQ(found.Name, ".");
  EXPECT_EQ(found.Attributes, kAttrDirectory);
  FindNextEntry(found);
  EXPECT_EQ(found.Name, "..");
  FindNextEntry(found);
  // After the two dot entries the names are ordered without regard to case: notes.txt comes before
  // README.TXT, where plain byte order would put the capital R first.
  EXPECT_EQ(found.Name, "notes.txt");
  EXPECT_EQ(found.Size, 6);
  EXPECT_EQ(found.Attributes, kAttrArchive);
  FindNextEntry(found);
  EXPECT_EQ(found.Name, "README.TXT");
  FindNextEntry(found);
  EXPECT_EQ(found.Name, "SUB");
  FindNextEntry(found);
  EXPECT_EQ(DosErrorCode, kDosNoMoreFiles);
  // Going on past the end is allowed and repeats the same error.
  FindNextEntry(found);
  EXPECT_EQ(DosErrorCode, kDosNoMoreFiles);
}

TEST_F(DosFilesTest, SearchErrors) {
  struct Case {
    std::string path;
    std::uint16_t error;
  };
  const std::vector<Case> cases = {
      {"C:\\WORK\\*.DOC", kDosNoMoreFiles},
      {"C:\\NOSUCH\\*.*", kDosPathNotFound},
      {"Q:\\*.*", kDosInvalidDrive},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FoundEntry found;
    FindFirstEntry(c.path, 0, found);
    EXPECT_EQ(DosErrorCode, c.error);
    // A failed first search leaves nothing to continue, so the next call reports no more files
    // whichever error the first one gave.
    FindNextEntry(found);
    EXPECT_EQ(DosErrorCode, kDosNoMoreFiles);
  }
}

TEST_F(DosFilesTest, SearchTakesTheFirst79CharactersOfThePath) {
  temp.AddFile("A.TX");
  temp.AddFile("A.TXT");
  std::string path = "C:\\";
  for (int i = 0; i < 36; ++i) path += ".\\";
  path += "A.TXT";
  ASSERT_EQ(path.size(), 80u);
  EXPECT_EQ(Found(path, 0), std::vector<std::string>{"A.TX"});
}

// The cut falls in the mask while the directory fits in 79 characters; a directory that does not
// is not found, where a cut would search its parent for an entry named like it.
TEST_F(DosFilesTest, SearchOfADirectoryLongerThan79CharactersFindsNothing) {
  temp.AddFile("A.TXT");
  struct Case {
    std::string path;
    std::uint16_t error;
    std::vector<std::string> names;
  };
  std::string dots = "C:\\";
  for (int i = 0; i < 36; ++i) dots += ".\\";
  const std::vector<Case> cases = {
      {dots + ".\\*.*", kDosOk, {"WORK"}},  // the mask cut to "*.", names without an extension
      {dots + ".\\.\\*.*", kDosNoMoreFiles, {}},  // cut to the directory: an empty mask
      {dots + "WORK\\*.*", kDosPathNotFound, {}},
      {dots + "WORK\\", kDosPathNotFound, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FoundEntry found;
    FindFirstEntry(c.path, kAttrDirectory, found);
    EXPECT_EQ(DosErrorCode, c.error);
    // The search runs a second time here, because the call above looks at the error of the first
    // step alone.
    EXPECT_EQ(Found(c.path, kAttrDirectory), c.names);
  }
}

TEST_F(DosFilesTest, CurrentDirectoryOfEachDrive) {
  // Set beforehand so that the check below shows that asking for an unreadable drive leaves the
  // error alone.
  DosErrorCode = kDosOk;
  // Drive 0 means the current one, 1 is A:, 2 is B: and 3 is C:. A root keeps its closing
  // backslash while a deeper directory has none.
  EXPECT_EQ(CurrentDirectory(0), "C:\\WORK");
  EXPECT_EQ(CurrentDirectory(3), "C:\\WORK");
  EXPECT_EQ(CurrentDirectory(2), "B:\\");  // a drive it cannot read: its root
  EXPECT_EQ(DosErrorCode, kDosOk);
  ASSERT_TRUE(machine.fs.SetCurrentDirectory("C:\\"));
  EXPECT_EQ(CurrentDirectory(0), "C:\\");
}

TEST_F(DosFilesTest, RunChildHandsOverTheTailWithHostPaths) {
  temp.AddProgram("BIN/RECORD.SH", kRecorder);
  // Makes the machine start the script as well as record the call, so the arguments can be checked
  // again from the file the script writes.
  machine.executeForReal = true;
  // The program path has 16 characters and 63 blanks fill it up to 79, so JUNK lies beyond the cut
  // and the blanks left at the end are dropped. In the tail, two blanks in a row separate words
  // without producing an empty one.
  RunChild("C:\\BIN\\RECORD.SH" + std::string(63, ' ') + "JUNK",
           "one  two C:\\WORK\\README.TXT c:\\work\\NOTES.TXT Q:\\X C:\\NOSUCH\\Y $(touch Z)");
  EXPECT_EQ(DosErrorCode, kDosOk);
  ASSERT_EQ(machine.runs.size(), 1u);
  EXPECT_EQ(machine.runs[0].hostPath, Host("BIN/RECORD.SH"));
  // Paths to nothing and to an unmapped drive stay as written. The shell syntax arrives as two
  // literal words, split at the blank like the rest of the tail.
  const std::vector<std::string> expected = {
      "one",     "two", Host("WORK/README.TXT"), Host("WORK/notes.txt"), "Q:\\X", "C:\\NOSUCH\\Y",
      "$(touch", "Z)"};
  EXPECT_EQ(machine.runs[0].arguments, expected);
  std::string lines;
  for (const auto& word : expected) lines += word + "\n";
  EXPECT_EQ(ReadHostFile(Host("BIN/RECORD.SH.args")), lines);
  EXPECT_FALSE(HostFileExists(Host("WORK/Z)")));
}

// A tail word reaches the child as its host path when it is written as a DOS path and names an
// entry, as DOS itself would find it from the drive's current directory; a plain word, a
// pattern and a path to nothing stay as they stand.
TEST_F(DosFilesTest, RunChildHandsOverEachFormOfDosPathAsItsHostPath) {
  temp.AddProgram("BIN/RECORD.SH", kRecorder);
  temp.AddFile("TOP.TXT", "top");
  temp.AddFile("WORK/SUB/DEEP.TXT", "deep");
  ScratchDirectory other;
  other.AddFile("ROOT.TXT", "root");
  other.AddFile("DATA/DATA.TXT", "data");
  machine.fs.MapDrive('D', other.Path());
  // D: gets its own current directory first and C:\WORK is set last. Words without a drive letter
  // are then looked up from C:\WORK, while D:DATA.TXT starts from D:\DATA.
  ASSERT_TRUE(machine.fs.SetCurrentDirectory("D:\\DATA"));
  ASSERT_TRUE(machine.fs.SetCurrentDirectory("C:\\WORK"));
  struct Case {
    std::string word;
    std::string handed;
  };
  const std::vector<Case> cases = {
      {"C:\\WORK\\README.TXT", Host("WORK/README.TXT")},
      {"c:\\work\\NOTES.TXT", Host("WORK/notes.txt")},
      {"D:\\ROOT.TXT", other.Path() + "/ROOT.TXT"},
      {"SUB\\DEEP.TXT", Host("WORK/SUB/DEEP.TXT")},
      {"sub\\deep.txt", Host("WORK/SUB/DEEP.TXT")},
      {".\\README.TXT", Host("WORK/README.TXT")},
      {"SUB\\", Host("WORK/SUB")},
      {"SUB\\..\\README.TXT", Host("WORK/README.TXT")},
      {"..\\TOP.TXT", Host("TOP.TXT")},
      {"..\\..\\..\\TOP.TXT", Host("TOP.TXT")},
      {"\\TOP.TXT", Host("TOP.TXT")},
      {"\\WORK\\SUB\\DEEP.TXT", Host("WORK/SUB/DEEP.TXT")},
      {"C:README.TXT", Host("WORK/README.TXT")},
      {"C:SUB\\DEEP.TXT", Host("WORK/SUB/DEEP.TXT")},
      {"D:DATA.TXT", other.Path() + "/DATA/DATA.TXT"},
      {"D:..\\ROOT.TXT", other.Path() + "/ROOT.TXT"},
      {"D:", other.Path() + "/DATA"},
      {"README.TXT", "README.TXT"},
      {"SUB", "SUB"},
      {"/C", "/C"},
      {"SUB\\NOSUCH.TXT", "SUB\\NOSUCH.TXT"},
      {"NOSUCH\\DEEP.TXT", "NOSUCH\\DEEP.TXT"},
      {"SUB\\*.*", "SUB\\*.*"},
      {"D:NOSUCH.TXT", "D:NOSUCH.TXT"},
      {"Q:README.TXT", "Q:README.TXT"},
      {"Q:\\X", "Q:\\X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    // Emptied for each word, so that the single run checked below belongs to this case.
    machine.runs.clear();
    RunChild("C:\\BIN\\RECORD.SH", c.word);
    EXPECT_EQ(DosErrorCode, kDosOk);
    ASSERT_EQ(machine.runs.size(), 1u);
    EXPECT_EQ(machine.runs[0].arguments, std::vector<std::string>{c.handed});
  }
}

TEST_F(DosFilesTest, RunChildCutsTheTailAt126Characters) {
  temp.AddProgram("BIN/RECORD.SH", kRecorder);
  // x, a blank and 124 times y fill the 126 characters exactly. The cut falls on the blank before
  // zz, between two words, so the program still runs and merely loses the last word.
  RunChild("C:\\BIN\\RECORD.SH", "x " + std::string(124, 'y') + " zz");
  ASSERT_EQ(machine.runs.size(), 1u);
  EXPECT_EQ(machine.runs[0].arguments, (std::vector<std::string>{"x", std::string(124, 'y')}));
  RunChild("C:\\BIN\\RECORD.SH", "");
  ASSERT_EQ(machine.runs.size(), 2u);
  // An empty tail gives no arguments at all, not one empty argument.
  EXPECT_TRUE(machine.runs[1].arguments.empty());
}

// A name cut short names another file: X.BA beside X.BAT, LONGNA~1.BA beside LONGNA~1.BAT.
TEST_F(DosFilesTest, RunChildRunsNothingWhenTheCutFallsInsideAWord) {
  std::string dos75 = "C:\\";
  std::string host;
  // Each directory adds eight letters and a backslash, so the root and eight levels make 3 + 8 * 9
  // = 75 characters. X.BA then ends exactly at 79 and X.BAT at 80.
  for (int i = 1; i <= 8; ++i) {
    dos75 += "DIR0000" + std::to_string(i) + "\\";
    host += "DIR0000" + std::to_string(i) + "/";
  }
  ASSERT_EQ(dos75.size(), 75u);
  for (const char* name : {"X.BA", "X.BAT", "Q/longname_x.ba", "Q/longname_x.bat"}) {
    temp.AddProgram(host + name, kRecorder);
  }
  const std::string dos77 = dos75 + "Q\\";
  // Searched past the 79 characters of FindFirstEntry.
  const auto names = [&](const std::string& mask) {
    std::uint16_t error = kDosOk;
    std::vector<std::string> found;
    for (const auto& result : machine.fs.Search(dos77 + mask, 0, error))
      found.push_back(result.name);
    return found;
  };
  // longname_x.bat does not fit a DOS name, so the search returns a short alias of 8 + 1 + 3 = 12
  // characters. It is read from the search instead of being spelled out here.
  const std::vector<std::string> bat = names("*.BAT");
  ASSERT_EQ(bat.size(), 1u);
  const std::string alias = bat[0];
  ASSERT_EQ(alias.size(), 12u);
  ASSERT_EQ(names(alias.substr(0, 11)).size(), 1u);  // the name cut short is another file

  struct Case {
    std::string program;
    std::string tail;
    std::uint16_t error;
  };
  // Padding with blanks may be cut away, so X.BA runs with 80 of them, but X.BAT loses its T and
  // is refused. The alias path has 77 + 12 = 89 characters. For tails the limit is 126: 47 + 1 +
  // 80 = 128 ends inside X.BAT and 200 times w inside its only word, while 126 times w just fits.
  const std::vector<Case> cases = {
      {dos75 + "X.BA", "", kDosOk},
      {dos75 + "X.BA" + std::string(80, ' '), "", kDosOk},
      {dos75 + "X.BAT", "", kDosPathNotFound},
      {dos75 + "X.BAT" + std::string(80, ' '), "", kDosPathNotFound},
      {dos77 + alias, "", kDosPathNotFound},
      {dos75 + "X.BA", std::string(47, 'w') + " " + dos75 + "X.BAT", kDosInvalidData},
      {dos75 + "X.BA", std::string(200, 'w'), kDosInvalidData},
      {dos75 + "X.BA", std::string(126, 'w'), kDosOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " | " + c.tail);
    machine.runs.clear();
    DosErrorCode = kDosOk;
    RunChild(c.program, c.tail);
    EXPECT_EQ(DosErrorCode, c.error);
    // A refusal must also leave no recorded run, as an error set after starting the wrong file
    // would come too late.
    EXPECT_EQ(machine.runs.size(), c.error == kDosOk ? 1u : 0u);
  }
}

// Each failure sets the DOS error and writes its reason where the program would have drawn,
// about the file the viewer was run for.
TEST_F(DosFilesTest, ProgramsThatCannotRunSetTheErrorAndSayWhy) {
  // Added as a plain file, not as a program, so it fails for lack of permission although its first
  // line names an interpreter.
  temp.AddFile("BIN/PLAIN.SH", "#!/bin/sh\n");
  // The length is passed because the text holds zero bytes; without it the string would end at the
  // first one.
  temp.AddProgram("BIN/DOS.EXE", std::string("MZ\x90\0\3\0", 6));
  temp.AddProgram("BIN/NOMAGIC.BAT", "echo hello\r\n");
  temp.AddProgram("BIN/EMPTY.COM", "");
  temp.AddProgram("BIN/TEXT.EXE", "hello\n");
  // The pipe has its execute bits set, so its refusal comes from the kind of file and not from its
  // permissions.
  ASSERT_EQ(mkfifo(Host("BIN/FIFO").c_str(), 0755), 0);
  struct Case {
    std::string program;
    std::uint16_t error;
    std::string line;
  };
  // Text in a .BAT counts as a DOS program, but an .EXE or .COM name alone does not make one: an
  // empty file and plain text are neither kind. A directory is reported like a missing file.
  const std::vector<Case> cases = {
      {"C:\\BIN\\MISSING.EXE", kDosFileNotFound, "README.TXT: not found: C:\\BIN\\MISSING.EXE"},
      {"C:\\NODIR\\X.EXE", kDosPathNotFound, "README.TXT: not found: C:\\NODIR\\X.EXE"},
      {"C:\\BIN", kDosFileNotFound, "README.TXT: not found: C:\\BIN"},
      {"C:\\BIN\\PLAIN.SH", kDosAccessDenied,
       "README.TXT: not executable: it lacks the permission to run"},
      {"C:\\BIN\\FIFO", kDosAccessDenied, "README.TXT: not a file a program runs from"},
      {"C:\\BIN\\DOS.EXE", kDosBadFormat,
       "README.TXT: a DOS program: install the package dosbox to run it"},
      {"C:\\BIN\\NOMAGIC.BAT", kDosBadFormat,
       "README.TXT: a DOS program: install the package dosbox to run it"},
      {"C:\\BIN\\EMPTY.COM", kDosBadFormat, "README.TXT: neither a DOS nor a Linux program"},
      {"C:\\BIN\\TEXT.EXE", kDosBadFormat, "README.TXT: neither a DOS nor a Linux program"},
      {"Q:\\X.EXE", kDosInvalidDrive, "README.TXT: there is no drive Q:"},
      {"", kDosFileNotFound, "README.TXT: not found: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    DosErrorCode = kDosOk;
    machine.consoleLines.clear();
    RunChild(c.program, "C:\\WORK\\README.TXT");
    EXPECT_EQ(DosErrorCode, c.error);
    EXPECT_EQ(machine.consoleLines, std::vector<std::string>{c.line});
  }
  // The loop never clears the runs, so this one check covers all the cases.
  EXPECT_TRUE(machine.runs.empty());
}

TEST(RunHostProgram, FailuresToStartAreDosErrors) {
  ScratchDirectory temp;
  temp.AddProgram("noshell.sh", "#!/nonexistent/sh\n");
  EXPECT_EQ(RunHostProgram(temp.Path() + "/missing", {}), kDosFileNotFound);
  // The script itself exists; it is the interpreter on its first line that is missing, and the
  // system reports that as a file not found too.
  EXPECT_EQ(RunHostProgram(temp.Path() + "/noshell.sh", {}), kDosFileNotFound);
  EXPECT_EQ(RunHostProgram(temp.Path(), {}), kDosAccessDenied);
  // A child's own failure is no failure to start.
  EXPECT_EQ(RunHostProgram("/bin/sh", {"-c", "exit 3"}), kDosOk);
}

TEST(RunHostProgram, InterruptsReachTheChildNotTheParent) {
  ScratchDirectory temp;
  const std::string survived = temp.Path() + "/survived";
  struct sigaction before = {};
  sigaction(SIGINT, nullptr, &before);
  // The parent, signalled while it waits, keeps going; the child's own Ctrl-C ends it.
  EXPECT_EQ(RunHostProgram("/bin/sh", {"-c",
                                       "kill -INT $PPID; kill -QUIT $PPID; kill -INT $$; "
                                       "echo x > \"$0\"",
                                       survived}),
            kDosOk);
  EXPECT_FALSE(HostFileExists(survived));
  struct sigaction after = {};
  sigaction(SIGINT, nullptr, &after);
  // The wait must put the earlier SIGINT handling back, or the program would stay deaf to Ctrl-C
  // afterwards.
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
