#include "platform/choice_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/host_helpers.h"
#include "support/test_program.h"

namespace {

namespace fs = std::filesystem;

// Sorted, because the order of a directory_iterator is unspecified and the tests compare whole
// listings.
std::vector<std::string> EntriesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ChoiceWords, AreTakenOutOfTheCommandLine) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> left;
    std::string file;  // empty: no request
    char terminator;
    bool error;
    std::string dir = "";  // empty: no request
    char dirTerminator = '\n';
  };
  const std::vector<Case> cases = {
      {{"*.TXT", "#N"}, {"*.TXT", "#N"}, "", '\n', false},
      {{"--choose-file=/tmp/out", "*.TXT"}, {"*.TXT"}, "/tmp/out", '\n', false},
      {{"--choose-file0=-"}, {}, "-", '\0', false},
      {{"--choose-file=a b", "#X"}, {"#X"}, "a b", '\n', false},
      // The last one counts.
      {{"--choose-file=one", "--choose-file0=two"}, {}, "two", '\0', false},
      {{"--choose-file==x"}, {}, "=x", '\n', false},
      {{"--choose-file"}, {}, "", '\n', true},
      {{"--choose-file="}, {}, "", '\n', true},
      {{"--choose-file0"}, {}, "", '\n', true},
      {{"--choose-dir=/tmp/d", "*.TXT"}, {"*.TXT"}, "", '\n', false, "/tmp/d"},
      {{"--choose-dir=-", "--choose-file0=-"}, {}, "-", '\0', false, "-"},
      {{"--choose-dir=one", "--choose-dir=two"}, {}, "", '\n', false, "two"},
      {{"--choose-dir"}, {}, "", '\n', true},
      {{"--choose-dir="}, {}, "", '\n', true},
      {{"--choose-dir0=-", "#N"}, {"#N"}, "", '\n', false, "-", '\0'},
      {{"--choose-dir0=one", "--choose-dir=two"}, {}, "", '\n', false, "two"},
      {{"--choose-dir0"}, {}, "", '\n', true},
      // Other words that only look alike are left where they are, to be refused as unknown.
      {{"--choose-files=x", "--choose-file1=y", "--choose-dir1=z"},
       {"--choose-files=x", "--choose-file1=y", "--choose-dir1=z"},
       "",
       '\n',
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    std::vector<std::string> arguments = c.arguments;
    const ChoiceWords words = TakeChoiceWords(arguments);
    EXPECT_EQ(arguments, c.left);
    EXPECT_EQ(!words.error.empty(), c.error) << words.error;
    if (c.error) {
      const std::string option = c.arguments[0].substr(0, c.arguments[0].find('='));
      EXPECT_EQ(words.error.rfind(option + " needs a file: " + option + "=FILE", 0), 0u)
          << words.error;
    }
    ASSERT_EQ(words.request.has_value(), !c.file.empty());
    if (words.request) {
      EXPECT_EQ(words.request->file, c.file);
      EXPECT_EQ(words.request->terminator, c.terminator);
      EXPECT_EQ(words.request->outputFd, -1);
    }
    ASSERT_EQ(words.dirRequest.has_value(), !c.dir.empty());
    if (words.dirRequest) {
      EXPECT_EQ(words.dirRequest->file, c.dir);
      EXPECT_EQ(words.dirRequest->terminator, c.dirTerminator);
    }
  }
}

TEST(WriteChoices, CreatesTheFileWholeWithTheUsersMask) {
  ScratchDirectory tmp;
  const std::string file = tmp.Path() + "/out";
  const mode_t saved = umask(022);
  std::string error;
  const bool written = WriteChoices({file, '\n'}, {"/d/Quarterly Report.txt"}, error);
  umask(saved);
  ASSERT_TRUE(written) << error;
  EXPECT_EQ(ReadHostFile(file), "/d/Quarterly Report.txt\n");
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(EntriesIn(tmp.Path()), std::vector<std::string>{"out"});  // no temporary file left
}

TEST(WriteChoices, WritesTheBytesAsTheyAreWithTheTerminator) {
  const std::vector<std::pair<char, std::string>> cases = {
      {'\n', "/d/\xff\xfe.txt"}, {'\0', "/d/line\nbreak"}, {'\0', "/d/a b\tc"}};
  for (const auto& [terminator, path] : cases) {
    ScratchDirectory tmp;
    std::string error;
    ASSERT_TRUE(WriteChoices({tmp.Path() + "/out", terminator}, {path}, error)) << error;
    EXPECT_EQ(ReadHostFile(tmp.Path() + "/out"), path + std::string(1, terminator));
  }
}

TEST(WriteChoices, ReplacesAnOldFileAndKeepsItsMode) {
  ScratchDirectory tmp;
  const std::string file = tmp.AddFile("out", "an older and much longer pick\n");
  chmod(file.c_str(), 0640);
  std::string error;
  ASSERT_TRUE(WriteChoices({file, '\n'}, {"/d/new"}, error)) << error;
  EXPECT_EQ(ReadHostFile(file), "/d/new\n");
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(WriteChoices, FollowsALinkTheUserNamedToItsFile) {
  ScratchDirectory tmp;
  const std::string target = tmp.AddFile("real/out", "old\n");
  const std::string link = tmp.Path() + "/link";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  std::string error;
  ASSERT_TRUE(WriteChoices({link, '\n'}, {"/d/new"}, error)) << error;
  EXPECT_EQ(ReadHostFile(target), "/d/new\n");
  struct stat st {};
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(EntriesIn(tmp.Path() + "/real"), std::vector<std::string>{"out"});
}

TEST(WriteChoices, WritesAFifoInPlace) {
  ScratchDirectory tmp;
  const std::string fifo = tmp.Path() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opened for reading first, without waiting, so that the writer's open does not block.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::string error;
  ASSERT_TRUE(WriteChoices({fifo, '\0'}, {"/d/x"}, error)) << error;
  char buffer[16] = {};
  EXPECT_EQ(read(reader, buffer, sizeof buffer), 5);
  EXPECT_EQ(std::string(buffer, 5), std::string("/d/x\0", 5));
  close(reader);
}

TEST(WriteChoices, WritesTheGivenDescriptorForStandardOutput) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  std::string error;
  ASSERT_TRUE(WriteChoices({"-", '\n', pipeFds[1]}, {"/d/x y"}, error)) << error;
  close(pipeFds[1]);
  char buffer[16] = {};
  EXPECT_EQ(read(pipeFds[0], buffer, sizeof buffer), 7);
  EXPECT_EQ(std::string(buffer, 7), "/d/x y\n");
  close(pipeFds[0]);
}

TEST(WriteChoices, FailsWithAReasonAndLeavesNothing) {
  ScratchDirectory tmp;
  const std::string dangling = tmp.Path() + "/dangling";
  ASSERT_EQ(symlink((tmp.Path() + "/nowhere").c_str(), dangling.c_str()), 0);
  const std::string dir = tmp.AddDirectory("dir");
  struct Case {
    const char* name;
    std::string file;
  };
  const std::vector<Case> cases = {
      {"a directory", dir},
      {"a missing directory", tmp.Path() + "/missing/out"},
      {"a link to nothing", dangling},
      {"a full device", "/dev/full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(WriteChoices({c.file, '\n'}, {"/d/x"}, error));
    EXPECT_FALSE(error.empty());
  }
  EXPECT_FALSE(HostFileExists(tmp.Path() + "/nowhere"));
  EXPECT_EQ(EntriesIn(tmp.Path()), (std::vector<std::string>{"dangling", "dir"}));
  EXPECT_TRUE(EntriesIn(dir).empty());
}

TEST(WriteChoices, AReaderThatWentAwayIsAnErrorNotADeath) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  close(pipeFds[0]);
  std::string error;
  EXPECT_FALSE(WriteChoices({"-", '\n', pipeFds[1]}, {"/d/x"}, error));
  EXPECT_FALSE(error.empty());
  close(pipeFds[1]);
}

// What would make the write fail is found before the run, as a user sees it, and nothing is
// created meanwhile.
TEST(ChoiceTargetProblem, NamesWhatStandsInTheWay) {
  ScratchDirectory tmp;
  chmod(tmp.Path().c_str(), 0755);
  const std::string open = tmp.AddDirectory("open");
  chmod(open.c_str(), 0777);
  const std::string dangling = open + "/dangling";
  ASSERT_EQ(symlink((open + "/nowhere").c_str(), dangling.c_str()), 0);
  const std::string dir = tmp.AddDirectory("open/dir");
  const std::string locked = tmp.AddDirectory("locked");
  const std::string kept = tmp.AddFile("locked/kept", "x");
  chmod(kept.c_str(), 0666);
  // Closed to its owner as well: an ordinary user running the tests owns it.
  chmod(locked.c_str(), 0555);
  const std::string link = open + "/link";
  ASSERT_EQ(symlink(kept.c_str(), link.c_str()), 0);
  const std::string old = tmp.AddFile("open/old", "x");
  chmod(old.c_str(), 0666);
  struct Case {
    const char* name;
    std::string file;
    std::string problem;  // empty: none
  };
  const std::vector<Case> cases = {
      {"a new file", open + "/new", ""},
      {"an old file", old, ""},
      {"standard output", "-", ""},
      {"a device", "/dev/null", ""},
      {"a missing directory", "/nonexistent/x", "/nonexistent: No such file or directory"},
      {"a file for a directory", open + "/old/x", open + "/old: Not a directory"},
      {"a directory", dir, "Is a directory"},
      {"a link to nothing", dangling, "a link to nothing"},
      {"a directory it may not write", locked + "/new", locked + ": Permission denied"},
      {"a link into it", link, locked + ": Permission denied"},
  };
  std::string expected;
  for (const Case& c : cases) expected += std::string(c.name) + ": " + c.problem + "\n";
  EXPECT_EQ(AsUnprivileged([&] {
              std::string seen;
              for (const Case& c : cases) {
                seen += std::string(c.name) + ": " + ChoiceTargetProblem({c.file, '\n'}) + "\n";
              }
              return seen;
            }),
            expected);
  EXPECT_EQ(EntriesIn(open), (std::vector<std::string>{"dangling", "dir", "link", "old"}));
}

// An old file is refused exactly where the shell's > would refuse it: an ordinary user's
// read-only file, another's or their own, while root may write it.
TEST(ChoiceTargetProblem, AnOldFileIsRefusedWhereTheShellWouldRefuseIt) {
  ScratchDirectory tmp;
  chmod(tmp.Path().c_str(), 0777);
  const std::vector<std::pair<std::string, mode_t>> modes = {
      {"read-only", 0444}, {"the owner's", 0644}, {"everyone's", 0666}, {"no one's", 0}};
  for (const bool unprivileged : {false, true}) {
    for (const auto& [name, mode] : modes) {
      SCOPED_TRACE(name + (unprivileged ? " as an unprivileged user" : " as the tests' user"));
      const std::string file = tmp.AddFile(name + (unprivileged ? " 2" : ""), "old\n");
      chmod(file.c_str(), mode);
      const bool shellWrites =
          RunInDirectory(tmp.Path(), "/bin/sh", {"-c", ": >> \"$0\"", file}, {}, unprivileged)
              .status == 0;
      const auto problem = [&] { return ChoiceTargetProblem({file, '\n'}); };
      const std::string seen = unprivileged ? AsUnprivileged(problem) : problem();
      EXPECT_EQ(seen, shellWrites ? "" : "Permission denied");
    }
  }
  EXPECT_EQ(AsUnprivileged([&] {
              const std::string own = tmp.Path() + "/own";
              const int fd = open(own.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0444);
              if (fd < 0) return std::string("not made");
              close(fd);
              return ChoiceTargetProblem({own, '\n'});
            }),
            "Permission denied");
}

// Made read-only while the user browsed: refused at the end too, and left as it was.
TEST(WriteChoices, LeavesAFileTheUserMayNotWriteUntouched) {
  ScratchDirectory tmp;
  chmod(tmp.Path().c_str(), 0777);
  const std::string file = tmp.AddFile("out", "old\n");
  chmod(file.c_str(), 0444);
  EXPECT_EQ(AsUnprivileged([&] {
              std::string error;
              return WriteChoices({file, '\n'}, {"/d/new"}, error) ? std::string("written") : error;
            }),
            "Permission denied");
  EXPECT_EQ(ReadHostFile(file), "old\n");
  EXPECT_EQ(EntriesIn(tmp.Path()), std::vector<std::string>{"out"});
}

struct Owner {
  uid_t uid;
  gid_t gid;
  mode_t mode;
  bool operator==(const Owner&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Owner& owner) {
  return out << owner.uid << ":" << owner.gid << " " << std::oct << owner.mode << std::dec;
}

Owner OwnerOf(const std::string& file) {
  struct stat st {};
  stat(file.c_str(), &st);
  return {st.st_uid, st.st_gid, st.st_mode & 07777};
}

// A file the user may write but whose owner or group the user may not give away (under root,
// the tests' file seen by nobody) keeps them: it is written in place, here in a directory like
// /tmp, where nobody may not rename over another's file.
TEST(WriteChoices, AnotherUsersFileKeepsItsOwnerGroupAndMode) {
  ScratchDirectory tmp;
  chmod(tmp.Path().c_str(), 01777);
  const std::string file = tmp.AddFile("out", "an older and much longer pick\n");
  chmod(file.c_str(), 0666);
  const Owner before = OwnerOf(file);
  EXPECT_EQ(AsUnprivileged([&] {
              std::string error;
              return WriteChoices({file, '\n'}, {"/d/new"}, error) ? std::string("written") : error;
            }),
            "written");
  EXPECT_EQ(ReadHostFile(file), "/d/new\n");
  EXPECT_EQ(OwnerOf(file), before);
  EXPECT_EQ(EntriesIn(tmp.Path()), std::vector<std::string>{"out"});
}

// Root replacing a user's file, as root's > would write it: the file stays the user's.
TEST(WriteChoices, RootReplacingAUsersFileLeavesItTheirs) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may own a file it gives to another user";
  ScratchDirectory tmp;
  const std::string file = tmp.AddFile("out", "old\n");
  ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
  chmod(file.c_str(), 0440);
  std::string error;
  ASSERT_TRUE(WriteChoices({file, '\n'}, {"/d/new"}, error)) << error;
  EXPECT_EQ(ReadHostFile(file), "/d/new\n");
  EXPECT_EQ(OwnerOf(file), (Owner{65534, 65534, 0440}));
}

}  // namespace
