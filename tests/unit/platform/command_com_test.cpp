/*
 * Runs the built COMMAND.COM as a real process and checks an echo redirected into a file and the
 * start of another program. Run sends a DOS command tail through PrepareChild, which gives the
 * host path and the arguments, and starts the result with D: standing for the scratch directory.
 * The tests then read the exit status, the message and the files left there. Success is judged by
 * exact bytes, failure by a nonzero status and by what was not written.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "dosfs/dos_file_system.h"
#include "support/host_helpers.h"
#include "support/test_program.h"

namespace {

// The real COMMAND.COM of the build, given its tail as RunChild gives it: cut at blanks. It runs
// from a copy of its own that the unprivileged cases reach wherever the checkout stands.
class CommandComTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chmod(temp.Path().c_str(), 0755);
    chmod(zDrive.Path().c_str(), 0755);
    const std::string copy = zDrive.Path() + "/COMMAND.COM";
    std::filesystem::copy_file(QV_BUILD_DOS_DIR "/COMMAND.COM", copy);
    MakeExecutable(copy);
    dos.MapDrive('Z', zDrive.Path());
  }

  // Whether the unprivileged child can run the copy: not when the temporary directory lies
  // where others cannot pass.
  bool UnprivilegedReachesCommandCom() const {
    // Only root can become another user, so for an ordinary user there is nothing to ask.
    if (geteuid() != 0) return true;
    const std::string copy = zDrive.Path() + "/COMMAND.COM";
    // The probe runs as the other user, and its answer comes back as text.
    return AsUnprivileged([&] { return access(copy.c_str(), X_OK) == 0 ? "yes" : "no"; }) == "yes";
  }

  // EXPECT_TRUE with an early return stands in for ASSERT_TRUE, which cannot be used in a function
  // that returns a value.
  ProgramResult Run(const std::string& tail, const std::string& directory,
                    bool unprivileged = false, long fileSizeLimit = -1) {
    std::uint16_t error = 0;
    const auto command = dos.PrepareChild("Z:\\COMMAND.COM", tail, error);
    EXPECT_TRUE(command) << "DOS error " << error;
    if (!command) return {};
    return RunInDirectory(directory, command->hostPath, command->arguments,
                          {{"QUORVANTEL_DRIVES", "D:" + temp.Path()}}, unprivileged, fileSizeLimit);
  }
  ProgramResult Run(const std::string& tail) { return Run(tail, temp.Path()); }

  std::string Fdata() const { return ReadHostFile(temp.Path() + "/FDATA.BAT"); }

  // Unsorted, which suffices because the tests compare it with a single name or with an empty
  // directory.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(temp.Path())) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  ScratchDirectory temp;
  // Kept apart from temp, so that the program itself does not show up in Entries.
  ScratchDirectory zDrive;
  DosFileSystem dos;
};

// The blank before the arrow belongs to the echoed text, and the line ends in CR LF.
TEST_F(CommandComTest, WritesTheTwoFdataLinesByteForByte) {
  EXPECT_EQ(Run("/C echo SET NAME=README > FDATA.BAT").status, 0);
  EXPECT_EQ(Run("/C echo SET FULLNAME=README.TXT >>FDATA.BAT").status, 0);
  EXPECT_EQ(Fdata(), "SET NAME=README \r\nSET FULLNAME=README.TXT \r\n");
}

TEST_F(CommandComTest, OneArrowCreatesAnewTwoAppend) {
  temp.AddFile("FDATA.BAT", "old contents\r\n");
  EXPECT_EQ(Run("/C echo first > FDATA.BAT").status, 0);
  EXPECT_EQ(Fdata(), "first \r\n");
  EXPECT_EQ(Run("/C echo second >>FDATA.BAT").status, 0);
  // No blank stands before these arrows, so none reaches the file; the command and the file name
  // work in either case.
  EXPECT_EQ(Run("/C ECHO third>>fdata.bat").status, 0);
  EXPECT_EQ(Fdata(), "first \r\nsecond \r\nthird\r\n");
  EXPECT_EQ(Run("/c echo fourth>FDATA.BAT").status, 0);
  EXPECT_EQ(Fdata(), "fourth\r\n");
}

TEST_F(CommandComTest, AnExistingEntryOfTheDosNameIsWritten) {
  temp.AddFile("fdata.bat", "old");
  EXPECT_EQ(Run("/C echo SET NAME=X > FDATA.BAT").status, 0);
  EXPECT_EQ(ReadHostFile(temp.Path() + "/fdata.bat"), "SET NAME=X \r\n");
  // A second entry FDATA.BAT beside fdata.bat would show that the name had been matched by case.
  EXPECT_EQ(Entries(), std::vector<std::string>{"fdata.bat"});
}

TEST_F(CommandComTest, FileIsADosPathFromTheWorkingDirectory) {
  temp.AddDirectory("WORK/OUT");
  // The child starts inside WORK, so the path counts from there, and "out" has to find the
  // directory OUT.
  EXPECT_EQ(Run("/C echo x > out\\F.TXT", temp.Path() + "/WORK").status, 0);
  EXPECT_EQ(ReadHostFile(temp.Path() + "/WORK/OUT/F.TXT"), "x \r\n");
  EXPECT_EQ(Run("/C echo y > D:\\WORK\\G.TXT", temp.Path()).status, 0);
  EXPECT_EQ(ReadHostFile(temp.Path() + "/WORK/G.TXT"), "y \r\n");
}

TEST_F(CommandComTest, NamesReachFdataAsPlainText) {
  // Shell syntax that must stay text: substitutions, separators, wildcards, variables and even |
  // and <. A file made by one of the touch commands would show up in Entries.
  const std::vector<std::string> names = {
      "$(touch X)", "`touch Y`", "A;touch Z", "A&touch W", "100%PATH%",
      "A|touch V",  "\"q\"'s",   "*",         "$HOME",     "A^B<C",
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Run("/C echo SET NAME=" + name + " > FDATA.BAT").status, 0);
    EXPECT_EQ(Run("/C echo SET FULLNAME=" + name + ".TXT >>FDATA.BAT").status, 0);
    EXPECT_EQ(Fdata(), "SET NAME=" + name + " \r\nSET FULLNAME=" + name + ".TXT \r\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"FDATA.BAT"});  // nothing else was made
  }
}

TEST_F(CommandComTest, AnythingElseIsAnErrorWithAMessage) {
  temp.AddDirectory("RO");
  // File modes do not stop root, which is why the case that uses this directory runs unprivileged.
  chmod((temp.Path() + "/RO").c_str(), 0555);
  struct Case {
    std::string tail;
    std::string directory;
    bool unprivileged;
  };
  const std::vector<Case> cases = {
      {"/C echo SET NAME=X > FDATA.BAT", "RO", true},
      {"", "", false},
      {"/C", "", false},
      {"/K echo x > FDATA.BAT", "", false},
      {"echo x > FDATA.BAT", "", false},
      {"/C echo hello", "", false},
      {"/C echo x >", "", false},
      {"/C echo x > BAD*NAME", "", false},
      {"/C echo x > NODIR\\F.TXT", "", false},
      {"/C echo x > Q:\\F.TXT", "", false},
      {"/C NOSUCH.EXE", "", false},
  };
  const bool unprivilegedRuns = UnprivilegedReachesCommandCom();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    if (c.unprivileged && !unprivilegedRuns) {
      std::cout << "skipped \"" << c.tail << "\" in " << c.directory << ": the user nobody cannot "
                << "reach " << zDrive.Path() << " to run COMMAND.COM\n";
      continue;
    }
    // An empty directory in the case leaves a trailing slash, which still names the scratch
    // directory.
    const auto result = Run(c.tail, temp.Path() + "/" + c.directory, c.unprivileged);
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.output.find("COMMAND.COM: "), std::string::npos) << result.output;
    EXPECT_FALSE(HostFileExists(temp.Path() + "/" + c.directory + "/FDATA.BAT"));
  }
}

// A link planted in the file's place is refused (DOS error 5): nothing is written through it and
// a dangling one creates no target.
TEST_F(CommandComTest, ARedirectionNeverFollowsASymbolicLink) {
  temp.AddFile("OTHER/VICTIM.TXT", "precious\n");
  struct Case {
    std::string why;
    std::string target;
  };
  const std::vector<Case> cases = {
      {"a link to a file", temp.Path() + "/OTHER/VICTIM.TXT"},
      {"a dangling link", temp.Path() + "/OTHER/CREATED.TXT"},
  };
  for (const Case& c : cases) {
    // Both arrows are tried, since creating and appending could each go through the link.
    for (const char* tail :
         {"/C echo SET NAME=X > FDATA.BAT", "/C echo SET FULLNAME=X >>FDATA.BAT"}) {
      SCOPED_TRACE(c.why + ": " + tail);
      // remove takes away the link and not its target, so VICTIM.TXT is still there for the next
      // round.
      std::filesystem::remove(temp.Path() + "/FDATA.BAT");
      std::filesystem::create_symlink(c.target, temp.Path() + "/FDATA.BAT");
      const auto result = Run(tail);
      EXPECT_EQ(result.status, 5);
      EXPECT_NE(result.output.find(
                    "COMMAND.COM: FDATA.BAT is a symbolic link: not written (DOS error 5)"),
                std::string::npos)
          << result.output;
      EXPECT_EQ(ReadHostFile(temp.Path() + "/OTHER/VICTIM.TXT"), "precious\n");
      EXPECT_FALSE(HostFileExists(temp.Path() + "/OTHER/CREATED.TXT"));
    }
  }
}

// The size limit makes the write fail as a full disk does: the file is left as it was found, or
// is not there at all.
TEST_F(CommandComTest, AFailedWriteTakesBackWhatItBegan) {
  // With 600 bytes in the file and a limit of 604, four bytes of the append still fit before the
  // failure. They have to be cut off again for the file to match.
  const std::string full(600, 'x');
  struct Case {
    std::string why;
    std::string before;  // nothing: no file
    std::string tail;
    long limit;
    bool left;  // the file is still there, as before
  };
  // In the second case the old contents are gone once > has emptied the file, so the file is
  // removed instead of being left with a piece of the new line.
  const std::vector<Case> cases = {
      {"a new file", "", "/C echo SET NAME=X > FDATA.BAT", 0, false},
      {"a file emptied", "SET NAME=OLD \r\n", "/C echo SET NAME=X > FDATA.BAT", 4, false},
      {"an append", full, "/C echo SET FULLNAME=X.TXT >>FDATA.BAT", 604, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::filesystem::remove(temp.Path() + "/FDATA.BAT");
    if (!c.before.empty()) temp.AddFile("FDATA.BAT", c.before);
    const auto result = Run(c.tail, temp.Path(), false, c.limit);
    EXPECT_EQ(result.status, 5);
    EXPECT_NE(result.output.find("COMMAND.COM: cannot write FDATA.BAT: File too large"),
              std::string::npos)
        << result.output;
    EXPECT_EQ(HostFileExists(temp.Path() + "/FDATA.BAT"), c.left);
    if (c.left) {
      EXPECT_EQ(Fdata(), c.before);
    }
  }
}

TEST_F(CommandComTest, RunsAProgramByTheRunChildRules) {
  temp.AddFile("WORK/README.TXT");
  // The script writes its arguments, one to a line, into a file beside itself. "one" passes
  // unchanged, while D:\work\readme.txt arrives as the host path with the letter case of the real
  // file.
  temp.AddProgram("BIN/RECORD.SH",
                  "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n");
  const auto result = Run("/C D:\\BIN\\RECORD.SH one D:\\work\\readme.txt");
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(ReadHostFile(temp.Path() + "/BIN/RECORD.SH.args"),
            "one\n" + temp.Path() + "/WORK/README.TXT\n");
}

TEST_F(CommandComTest, AFifoWithoutReaderFailsAtOnce) {
  // A plain open for writing would wait until a reader comes. There is none, so the command has to
  // give up by itself.
  ASSERT_EQ(mkfifo((temp.Path() + "/FDATA.BAT").c_str(), 0644), 0);
  const auto result = Run("/C echo SET NAME=X > FDATA.BAT");
  EXPECT_NE(result.status, 0);
  EXPECT_NE(result.output.find("COMMAND.COM: cannot write FDATA.BAT"), std::string::npos)
      << result.output;
}

// Started in a directory deleted meanwhile, as the launcher's child when the user's directory
// went during the run: FDATA.BAT is written nowhere else, such as in the root.
TEST_F(CommandComTest, AWorkingDirectoryThatIsGoneGetsNoFdata) {
  if (std::filesystem::exists("/FDATA.BAT")) {
    GTEST_SKIP() << "a /FDATA.BAT is there already: one written by the run could not be told";
  }
  std::uint16_t error = 0;
  const auto command = dos.PrepareChild("Z:\\COMMAND.COM", "/C echo SET NAME=X > FDATA.BAT", error);
  ASSERT_TRUE(command);
  // The shell steps into GONE, deletes it and becomes COMMAND.COM through exec. The first word
  // after the script is $0, here the host path, and the rest are "$@", so the arguments are not
  // parsed again as shell text.
  std::vector<std::string> arguments = {"-c", "cd GONE && rmdir ../GONE && exec \"$0\" \"$@\"",
                                        command->hostPath};
  arguments.insert(arguments.end(), command->arguments.begin(), command->arguments.end());
  temp.AddDirectory("GONE");
  const ProgramResult result = RunInDirectory(temp.Path(), "/bin/sh", arguments);
  EXPECT_NE(result.status, 0);
  EXPECT_NE(result.output.find("COMMAND.COM: cannot write FDATA.BAT"), std::string::npos)
      << result.output;
  // The shell has removed GONE, so an empty listing shows that nothing was written into its parent
  // either.
  EXPECT_TRUE(Entries().empty());
  EXPECT_FALSE(std::filesystem::exists("/FDATA.BAT"));
}

}  // namespace
