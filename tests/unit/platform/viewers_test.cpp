#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/host_helpers.h"
#include "support/test_program.h"

namespace {

// The viewer scripts of drive Z:, run as the launcher runs them: the file's host path as the
// only argument.
class ViewersTest : public ::testing::Test {
 protected:
  ProgramResult View(const std::string& viewer, const std::string& file,
                     const std::map<std::string, std::string>& environment) {
    return RunInDirectory(temp.Path(), std::string(QV_BUILD_DOS_DIR) + "/" + viewer, {file},
                          environment);
  }

  std::size_t EntryCount() const {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(temp.Path())) {
      ++count;
    }
    return count;
  }

  ScratchDirectory temp;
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
    const std::string file = temp.AddFile(name, "hello\n");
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
  const std::string file = temp.AddFile("picture.gif", "GIF89a");
  const std::string nothing = temp.AddDirectory("empty-path");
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
  if (RunInDirectory(temp.Path(), "/bin/sh", {"-c", "command -v unzip"}).status != 0) {
    GTEST_SKIP() << "unzip is not installed";
  }
  // The smallest archive: an end of central directory record and nothing else.
  const std::string empty = std::string("PK\x05\x06", 4) + std::string(18, '\0');
  temp.AddFile("a.zip", empty);
  const std::string file = temp.AddFile("[a].zip", empty);
  const auto result = View("PKUNZIP.EXE", file, {{"PAGER", "cat"}});
  EXPECT_NE(result.output.find("Archive:  " + file + "\n"), std::string::npos) << result.output;
  EXPECT_EQ(result.output.find("a.zip\n"), std::string::npos) << result.output;
}

// A directory of tools for PATH: links to the host's own, and scripts of the test's.
class ToolDirectory {
 public:
  explicit ToolDirectory(const ScratchDirectory& temp, const std::string& name)
      : temp_(temp), name_(name), path_(temp.AddDirectory(name)) {}
  const std::string& path() const { return path_; }
  void Link(const std::string& tool) const {
    for (const char* dir : {"/usr/bin/", "/bin/"}) {
      if (std::filesystem::exists(dir + tool)) {
        temp_.AddLink(name_ + "/" + tool, dir + tool);
        return;
      }
    }
    ADD_FAILURE() << "no " << tool << " on this host";
  }
  void Script(const std::string& tool, const std::string& body) const {
    temp_.AddProgram(name_ + "/" + tool, "#!/bin/sh\n" + body);
  }

 private:
  const ScratchDirectory& temp_;
  std::string name_;
  std::string path_;
};

// OSC 0 (the window title), OSC 52 (the clipboard), CSI and OSC as C1 codes in UTF-8 and as
// bare bytes, a NUL and a CR LF line end.
const std::string kHostile = std::string("A\x1b]0;PWNED\x07") + "B\x1b]52;c;UFdORUQ=\x07" +
                             "C\xc2\x9b" + "31mD\x9b" + "32mE\xc2\x9d" + "0;T\x07" + "F" +
                             std::string(1, '\0') + "G\r\n";
const std::string kShown =
    "A^[]0;PWNED^GB^[]52;c;UFdORUQ=^GC<U+009B>31mD<9B>32mE<U+009D>0;T^GF^@G\n";

TEST_F(ViewersTest, ControlBytesAreShownAsLessShowsThemWhateverPagerServes) {
  temp.AddFile("hostile.txt", kHostile);
  const ToolDirectory plain(temp, "plain");  // sed, and no pager: the text on the terminal
  plain.Link("sed");
  plain.Link("cat");
  const ToolDirectory more(temp, "more");  // a more that passes everything through
  more.Link("sed");
  more.Script("more", "exec /bin/cat\n");
  const ToolDirectory sensible(temp, "sensible");
  sensible.Link("sed");
  sensible.Script("sensible-pager", "exec /bin/cat\n");
  struct Case {
    std::string viewer;
    std::string path;
    std::string pager;
  };
  const std::vector<Case> cases = {
      {"LIST.COM", more.path(), ""},        {"LIST.COM", sensible.path(), ""},
      {"LIST.COM", plain.path(), "cat"},    {"GWBASIC.EXE", more.path(), ""},
      {"GWBASIC.EXE", plain.path(), "cat"}, {"GWBASIC.EXE", sensible.path(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.viewer + " PATH=" + c.path + " PAGER=" + c.pager);
    const auto result = View(c.viewer, "hostile.txt",
                             {{"PATH", c.path},
                              {"PAGER", c.pager},
                              {"LANG", "C.UTF-8"},
                              {"LC_ALL", ""},
                              {"LC_CTYPE", ""}});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, kShown);
  }
  // Outside UTF-8 every C1 byte is a control: each is shown.
  const auto latin = View("LIST.COM", "hostile.txt",
                          {{"PATH", more.path()}, {"PAGER", ""}, {"LANG", "C"}, {"LC_ALL", ""}});
  EXPECT_EQ(latin.output.find("\x9b"), std::string::npos) << latin.output;
  EXPECT_NE(latin.output.find("C\xc2<9B>31mD<9B>32m"), std::string::npos) << latin.output;
}

TEST_F(ViewersTest, DebiansSensibleToolsComeFirst) {
  temp.AddFile("notes.txt", "notes\n");
  const ToolDirectory tools(temp, "tools");
  tools.Link("sed");
  tools.Script("sensible-pager", "echo sensible-pager; exec /bin/cat\n");
  tools.Script("less", "echo less\n");
  tools.Script("sensible-editor", "echo sensible-editor \"$@\"\n");
  tools.Script("vi", "echo vi\n");
  const auto pager = View("LIST.COM", "notes.txt", {{"PATH", tools.path()}, {"PAGER", "less"}});
  EXPECT_EQ(pager.output, "sensible-pager\nnotes\n");
  const auto editor =
      View("Q.EXE", "notes.txt", {{"PATH", tools.path()}, {"VISUAL", "vi"}, {"EDITOR", ""}});
  EXPECT_EQ(editor.output, "sensible-editor -- notes.txt\n");
}

// A zip archive of one empty stored member named `name`: local header, central directory, end.
std::string ZipWithMember(const std::string& name) {
  std::string zip;
  auto put = [&zip](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) zip += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  const auto size = static_cast<std::uint32_t>(name.size());
  put(0x04034b50, 4);  // local file header
  put(10, 2);          // version needed
  // Flags, method, time, date, CRC and both sizes: all 0 for an empty stored member.
  zip.append(20, '\0');
  put(size, 2);
  put(0, 2);
  zip += name;
  const auto central = static_cast<std::uint32_t>(zip.size());
  put(0x02014b50, 4);  // central directory header
  put(10, 2);          // version made by
  put(10, 2);          // version needed
  zip.append(20, '\0');
  put(size, 2);
  // Extra and comment lengths, disk, internal and external attributes, the local header's offset.
  zip.append(16, '\0');
  zip += name;
  const auto centralSize = static_cast<std::uint32_t>(zip.size()) - central;
  put(0x06054b50, 4);  // end of central directory
  put(0, 4);
  put(1, 2);
  put(1, 2);
  put(centralSize, 4);
  put(central, 4);
  put(0, 2);
  return zip;
}

TEST_F(ViewersTest, AnArchivesNamesAreShownWithTheirControlBytes) {
  if (RunInDirectory(temp.Path(), "/bin/sh", {"-c", "command -v unzip"}).status != 0) {
    GTEST_SKIP() << "unzip is not installed";
  }
  const std::string file = temp.AddFile("a.zip", ZipWithMember("x\x1b]0;PWNED\x07y.txt"));
  const auto result = View("PKUNZIP.EXE", file, {{"PAGER", "cat"}});
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.output.find("Archive:  " + file), std::string::npos) << result.output;
  EXPECT_EQ(result.output.find("\x1b"), std::string::npos) << result.output;
  EXPECT_EQ(result.output.find("\x07"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("PWNED"), std::string::npos) << result.output;
}

// An empty PATH names nothing, not even a shell, and no tool the settings name is found: each
// viewer says which tool is missing.
TEST_F(ViewersTest, AnEmptyPathNamesTheMissingTool) {
  const std::string file = temp.AddFile("a.txt", "text\n");
  for (const char* viewer : {"LIST.COM", "Q.EXE", "VPIC.EXE", "QUICKFLI.EXE", "GWBASIC.EXE",
                             "PMLIB.EXE", "PKUNZIP.EXE"}) {
    SCOPED_TRACE(viewer);
    const auto result = View(
        viewer, file, {{"PATH", ""}, {"PAGER", "less -R"}, {"VISUAL", "vi"}, {"EDITOR", "vi"}});
    EXPECT_NE(result.status, 0);
    EXPECT_TRUE(result.output.starts_with(std::string(viewer) + ": no ")) << result.output;
    EXPECT_NE(result.output.find("found"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("sh:"), std::string::npos) << result.output;
  }
}

}  // namespace
