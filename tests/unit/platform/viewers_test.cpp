#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/test_program.h"
#include "unit/platform/host_helpers.h"

namespace {

// The viewer scripts of drive Z:, run as the launcher runs them: the file's host path as the
// only argument.
class ViewersTest : public ::testing::Test {
 protected:
  ProgramResult View(const std::string& viewer, const std::string& file,
                     const std::map<std::string, std::string>& environment) {
    return RunInDirectory(temp.path(), std::string(QV_BUILD_DOS_DIR) + "/" + viewer, {file},
                          environment);
  }

  std::size_t EntryCount() const {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(temp.path())) {
      ++count;
    }
    return count;
  }

  TempDir temp;
};

TEST_F(ViewersTest, FilesReachTheirToolAsPlainNames) {
  const std::vector<std::string> names = {"-n;$(touch X) `touch Y`.txt", "a&b|c'\"d\n.txt",
                                          "--help"};
  struct Case {
    std::string viewer;
    std::map<std::string, std::string> environment;
    std::string shows;
  };
  const std::vector<Case> cases = {
      {"LIST.COM", {{"PAGER", "cat"}}, "hello\n"},
      {"LIST.COM", {{"PAGER", "cat -A"}}, "hello$\n"},  // a pager setting may hold options
      {"Q.EXE", {{"VISUAL", ""}, {"EDITOR", "cat"}}, "hello\n"},
      {"Q.EXE", {{"VISUAL", "cat"}, {"EDITOR", "false"}}, "hello\n"},
      {"PMLIB.EXE", {{"PAGER", "cat"}}, "6865 6c6c 6f0a"},
  };
  for (const std::string& name : names) {
    const std::string file = temp.File(name, "hello\n");
    for (const Case& c : cases) {
      SCOPED_TRACE(c.viewer + " " + name);
      // Given as it stands, not as an absolute path: a leading "-" must not be an option.
      const auto result = View(c.viewer, name, c.environment);
      EXPECT_EQ(result.status, 0);
      EXPECT_NE(result.output.find(c.shows), std::string::npos) << result.output;
      EXPECT_EQ(EntryCount(), 1u);  // nothing was run that made a file
    }
    std::filesystem::remove(file);
  }
}

TEST_F(ViewersTest, AMissingToolIsNamedWithItsPackage) {
  const std::string file = temp.File("picture.gif", "GIF89a");
  const std::string nothing = temp.Dir("empty-path");
  struct Case {
    std::string viewer;
    std::string package;
  };
  const std::vector<Case> cases = {
      {"LIST.COM", "less"},       {"VPIC.EXE", "chafa"}, {"QUICKFLI.EXE", "mpv"},
      {"PKUNZIP.EXE", "unzip"},   {"PMLIB.EXE", "xxd"},  {"Q.EXE", "vim-tiny"},
      {"GWBASIC.EXE", "bwbasic"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.viewer);
    const auto result =
        View(c.viewer, file, {{"PATH", nothing}, {"PAGER", ""}, {"VISUAL", ""}, {"EDITOR", ""}});
    EXPECT_NE(result.status, 0);
    EXPECT_TRUE(result.output.starts_with(c.viewer + ": ")) << result.output;
    EXPECT_NE(result.output.find("install the Debian package " + c.package + "\n"),
              std::string::npos)
        << result.output;
    EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1);
  }
}

TEST_F(ViewersTest, AnArchiveNameIsNoPatternForAnotherArchive) {
  if (RunInDirectory(temp.path(), "/bin/sh", {"-c", "command -v unzip"}).status != 0) {
    GTEST_SKIP() << "unzip is not installed";
  }
  // The smallest archive: an end of central directory record and nothing else.
  const std::string empty = std::string("PK\x05\x06", 4) + std::string(18, '\0');
  temp.File("a.zip", empty);
  const std::string file = temp.File("[a].zip", empty);
  const auto result = View("PKUNZIP.EXE", file, {{"PAGER", "cat"}});
  EXPECT_NE(result.output.find("Archive:  " + file + "\n"), std::string::npos) << result.output;
  EXPECT_EQ(result.output.find("a.zip\n"), std::string::npos) << result.output;
}

}  // namespace
