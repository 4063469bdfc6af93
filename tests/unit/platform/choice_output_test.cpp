#include "platform/choice_output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/host_helpers.h"
#include "support/test_program.h"

namespace {

namespace fs = std::filesystem;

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
      // Other words that only look alike stay DOS words (viewer names).
      {{"--choose-files=x", "--choose-file1=y"},
       {"--choose-files=x", "--choose-file1=y"},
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
      EXPECT_NE(words.error.find("--choose-file"), std::string::npos);
    }
    ASSERT_EQ(words.request.has_value(), !c.file.empty());
    if (words.request) {
      EXPECT_EQ(words.request->file, c.file);
      EXPECT_EQ(words.request->terminator, c.terminator);
      EXPECT_EQ(words.request->outputFd, -1);
    }
  }
}

TEST(WriteChoice, CreatesTheFileWholeWithTheUsersMask) {
  ScratchDirectory tmp;
  const std::string file = tmp.Path() + "/out";
  const mode_t saved = umask(022);
  std::string error;
  const bool written = WriteChoice({file, '\n'}, "/d/Quarterly Report.txt", error);
  umask(saved);
  ASSERT_TRUE(written) << error;
  EXPECT_EQ(ReadHostFile(file), "/d/Quarterly Report.txt\n");
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(EntriesIn(tmp.Path()), std::vector<std::string>{"out"});  // no temporary file left
}

TEST(WriteChoice, WritesTheBytesAsTheyAreWithTheTerminator) {
  const std::vector<std::pair<char, std::string>> cases = {
      {'\n', "/d/\xff\xfe.txt"}, {'\0', "/d/line\nbreak"}, {'\0', "/d/a b\tc"}};
  for (const auto& [terminator, path] : cases) {
    ScratchDirectory tmp;
    std::string error;
    ASSERT_TRUE(WriteChoice({tmp.Path() + "/out", terminator}, path, error)) << error;
    EXPECT_EQ(ReadHostFile(tmp.Path() + "/out"), path + std::string(1, terminator));
  }
}

TEST(WriteChoice, ReplacesAnOldFileAndKeepsItsMode) {
  ScratchDirectory tmp;
  const std::string file = tmp.AddFile("out", "an older and much longer pick\n");
  chmod(file.c_str(), 0640);
  std::string error;
  ASSERT_TRUE(WriteChoice({file, '\n'}, "/d/new", error)) << error;
  EXPECT_EQ(ReadHostFile(file), "/d/new\n");
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(WriteChoice, FollowsALinkTheUserNamedToItsFile) {
  ScratchDirectory tmp;
  const std::string target = tmp.AddFile("real/out", "old\n");
  const std::string link = tmp.Path() + "/link";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  std::string error;
  ASSERT_TRUE(WriteChoice({link, '\n'}, "/d/new", error)) << error;
  EXPECT_EQ(ReadHostFile(target), "/d/new\n");
  struct stat st {};
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(EntriesIn(tmp.Path() + "/real"), std::vector<std::string>{"out"});
}

TEST(WriteChoice, WritesAFifoInPlace) {
  ScratchDirectory tmp;
  const std::string fifo = tmp.Path() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opened for reading first, without waiting, so that the writer's open does not block.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::string error;
  ASSERT_TRUE(WriteChoice({fifo, '\0'}, "/d/x", error)) << error;
  char buffer[16] = {};
  EXPECT_EQ(read(reader, buffer, sizeof buffer), 5);
  EXPECT_EQ(std::string(buffer, 5), std::string("/d/x\0", 5));
  close(reader);
}

TEST(WriteChoice, WritesTheGivenDescriptorForStandardOutput) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  std::string error;
  ASSERT_TRUE(WriteChoice({"-", '\n', pipeFds[1]}, "/d/x y", error)) << error;
  close(pipeFds[1]);
  char buffer[16] = {};
  EXPECT_EQ(read(pipeFds[0], buffer, sizeof buffer), 7);
  EXPECT_EQ(std::string(buffer, 7), "/d/x y\n");
  close(pipeFds[0]);
}

TEST(WriteChoice, FailsWithAReasonAndLeavesNothing) {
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
    EXPECT_FALSE(WriteChoice({c.file, '\n'}, "/d/x", error));
    EXPECT_FALSE(error.empty());
  }
  EXPECT_FALSE(HostFileExists(tmp.Path() + "/nowhere"));
  EXPECT_EQ(EntriesIn(tmp.Path()), (std::vector<std::string>{"dangling", "dir"}));
  EXPECT_TRUE(EntriesIn(dir).empty());
}

TEST(WriteChoice, AReaderThatWentAwayIsAnErrorNotADeath) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  close(pipeFds[0]);
  std::string error;
  EXPECT_FALSE(WriteChoice({"-", '\n', pipeFds[1]}, "/d/x", error));
  EXPECT_FALSE(error.empty());
  close(pipeFds[1]);
}

}  // namespace
