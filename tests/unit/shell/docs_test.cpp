// What the README, the manual and --help say, checked against what the code and the Makefile do.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "shell/usage.h"
#include "support/host_helpers.h"
#include "support/scratch_directory.h"

namespace {

// The environment variables the program's sources and the scripts of drive Z: read, found by the
// ways they read them: the machine's and the DOS services' look-ups, getenv, the user's locale
// (setlocale with "", which reads LC_ALL, the category's own and LANG), and $NAME in a script.
std::set<std::string> VariablesTheCodeReads() {
  namespace fs = std::filesystem;
  const std::regex cxx(
      R"re((?:getenv|Environment|EnvironmentValue|HostEnvironment)\("([A-Z_][A-Z0-9_]*)"\))re");
  const std::regex locale(R"re(setlocale\((LC_[A-Z]+), ""\))re");
  const std::regex script(R"re(\$\{?([A-Z_][A-Z0-9_]*))re");
  std::set<std::string> names;
  for (const char* root : {"src", "dos"}) {
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(QV_SOURCE_DIR) / root)) {
      if (!entry.is_regular_file() || entry.path().filename() == "CMakeLists.txt") continue;
      const std::string ext = entry.path().extension().string();
      if (ext == ".md") continue;
      const bool source = ext == ".cpp" || ext == ".h";
      const std::string text = ReadHostFile(entry.path());
      const std::regex& pattern = source ? cxx : script;
      for (std::sregex_iterator m(text.begin(), text.end(), pattern), end; m != end; ++m) {
        names.insert((*m)[1].str());
      }
      if (!source) continue;
      for (std::sregex_iterator m(text.begin(), text.end(), locale), end; m != end; ++m) {
        names.insert({"LC_ALL", (*m)[1].str(), "LANG"});
      }
    }
  }
  return names;
}

// What every program reads the same way, and what no user sets for this one.
const std::set<std::string> kGeneralVariables = {"PATH",   "HOME",     "IFS",
                                                 "TMPDIR", "TERMINFO", "TERMINFO_DIRS"};

// The part of a document from its heading to the next heading of the same kind.
std::string Section(const std::string& text, const std::string& heading, const std::string& next) {
  const auto start = text.find(heading);
  if (start == std::string::npos) return {};
  const auto end = text.find(next, start + heading.size());
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(DocumentationTest, HelpReadmeAndManualNameEveryVariableTheCodeReads) {
  const char* help[] = {"--help"};
  const auto answer = UsageAnswer(help);
  ASSERT_TRUE(answer.has_value());
  const std::filesystem::path source(QV_SOURCE_DIR);
  const std::string readme =
      Section(ReadHostFile(source / "README.md"), "\n## Environment\n", "\n## ");
  const std::string manual =
      Section(ReadHostFile(source / "man/quorvantel.1"), "\n.SH ENVIRONMENT\n", "\n.SH ");
  const std::set<std::string> names = VariablesTheCodeReads();
  ASSERT_TRUE(names.contains("COMSPEC")) << "the sources were not found under " << QV_SOURCE_DIR;
  for (const std::string& name : names) {
    if (kGeneralVariables.contains(name)) continue;
    SCOPED_TRACE(name);
    const std::regex word("\\b" + name + "\\b");
    EXPECT_TRUE(std::regex_search(*answer, word)) << "--help";
    EXPECT_TRUE(std::regex_search(readme, word)) << "README.md, Environment";
    EXPECT_TRUE(std::regex_search(manual, word)) << "man/quorvantel.1, ENVIRONMENT";
  }
}

// The Makefile's lists of Debian packages, each named in the README with the command that needs it.
std::set<std::string> MakefilePackages(const std::string& makefile, const std::string& list) {
  std::set<std::string> packages;
  const auto start = makefile.find("\n" + list + " ");
  if (start == std::string::npos) return packages;
  std::string value;
  std::istringstream lines(makefile.substr(makefile.find(":=", start) + 2));
  for (std::string line; std::getline(lines, line);) {
    const bool more = !line.empty() && line.back() == '\\';
    value += " " + (more ? line.substr(0, line.size() - 1) : line);
    if (!more) break;
  }
  std::istringstream words(value);
  for (std::string word; words >> word;) {
    if (word.find('$') == std::string::npos) packages.insert(word);
  }
  return packages;
}

TEST(DocumentationTest, ReadmeNamesEveryPackageTheMakefileInstalls) {
  const std::filesystem::path source(QV_SOURCE_DIR);
  const std::string makefile = ReadHostFile(source / "Makefile");
  const std::string readme = ReadHostFile(source / "README.md");
  for (const char* list : {"BUILD_PACKAGES", "TEST_PACKAGES"}) {
    const std::set<std::string> packages = MakefilePackages(makefile, list);
    EXPECT_FALSE(packages.empty()) << list << " not found in the Makefile";
    for (const std::string& package : packages) {
      EXPECT_NE(readme.find(package), std::string::npos) << list << ": " << package;
    }
  }
}

// A user other than root who lacks a package is told the command that installs it. The Makefile
// runs from a copy that the user nobody (under root) may read.
TEST(DocumentationTest, MakeTellsAnOrdinaryUserHowToInstallAMissingPackage) {
  const std::string make = ProgramOnPath("make");
  if (make.empty() || ProgramOnPath("dpkg-query").empty()) {
    GTEST_SKIP() << "make or dpkg-query is missing: the package check runs on Debian only";
  }
  ScratchDirectory copy;
  chmod(copy.Path().c_str(), 0755);
  const std::string makefile =
      copy.AddFile("Makefile", ReadHostFile(std::filesystem::path(QV_SOURCE_DIR) / "Makefile"));
  chmod(makefile.c_str(), 0644);
  const ProgramResult result =
      RunInDirectory(copy.Path(), make, {"-s", "deps", "PACKAGES=qv-no-such-package"}, {}, true);
  EXPECT_NE(result.status, 0);
  const std::string line =
      "missing Debian packages: qv-no-such-package (install them: sudo apt-get install "
      "qv-no-such-package)\n";
  EXPECT_EQ(result.output.substr(0, result.output.find('\n') + 1), line) << result.output;
}

}  // namespace
