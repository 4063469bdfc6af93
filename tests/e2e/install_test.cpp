#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/harness/quorvantel_session.h"
#include "e2e/harness/terminal_session.h"
#include "support/host_helpers.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPrefix = "/usr/local";
constexpr const char* kVersionLine = "quorvantel " QV_VERSION "\n";
const std::vector<std::string> kViewers = {"LIST.COM",    "Q.EXE",     "VPIC.EXE",   "QUICKFLI.EXE",
                                           "GWBASIC.EXE", "PMLIB.EXE", "PKUNZIP.EXE"};

struct Finished {
  std::optional<ExitStatus> status;  // none: killed after the deadline
  std::string out;
  std::string err;
};

// Runs a program to its end without a terminal: standard input from /dev/null, standard output
// into `stdoutPath` (a scratch file unless given), standard error into a scratch file. A program
// still running after `deadline` is killed.
Finished RunToEnd(const std::vector<std::string>& argv, const std::string& scratch,
                  const std::map<std::string, std::string>& environment = {},
                  const std::string& stdoutPath = "", milliseconds deadline = kDefaultTimeout * 4) {
  const std::string outPath = stdoutPath.empty() ? scratch + "/stdout" : stdoutPath;
  const std::string errPath = scratch + "/stderr";
  std::vector<char*> pointers;
  for (const std::string& word : argv) pointers.push_back(const_cast<char*>(word.c_str()));
  pointers.push_back(nullptr);

  Finished finished;
  const pid_t pid = fork();
  if (pid < 0) return finished;
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    execv(pointers[0], pointers.data());
    _exit(127);
  }
  // A pidfd becomes readable when the child ends: poll() waits for that or the deadline.
  const int ended = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  pollfd watched{ended, POLLIN, 0};
  int ready = 1;
  while (ended >= 0 && (ready = poll(&watched, 1, static_cast<int>(deadline.count()))) < 0 &&
         errno == EINTR) {
  }
  const bool inTime = ready > 0;
  if (ended >= 0) close(ended);
  int raw = 0;
  if (!inTime) {
    kill(pid, SIGKILL);
    waitpid(pid, &raw, 0);
    return finished;
  }
  waitpid(pid, &raw, 0);
  finished.status =
      WIFSIGNALED(raw) ? ExitStatus::KilledBy(WTERMSIG(raw)) : ExitStatus::Exited(WEXITSTATUS(raw));
  if (stdoutPath.empty()) finished.out = ReadHostFile(outPath);
  finished.err = ReadHostFile(errPath);
  return finished;
}

bool Executable(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error) && access(path.c_str(), X_OK) == 0;
}

// An ELF file keeps the names of its sections in its section name table: a stripped one names
// neither a symbol table nor debugging information.
bool Stripped(const fs::path& path) {
  const std::string bytes = ReadHostFile(path);
  return bytes.rfind(
             "\x7f"
             "ELF",
             0) == 0 &&
         bytes.find(".symtab") == std::string::npos &&
         bytes.find(".debug_info") == std::string::npos;
}

// Every install of the build tree, a package's too, writes the manifest that uninstall reads
// (install_manifest.txt in the build directory): the tests that install take turns, so that none
// replaces it between another's install and uninstall.
class InstallTurn {
 public:
  InstallTurn() : fd_(open(QV_BUILD_DIR "/install-test.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    while (fd_ >= 0 && flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~InstallTurn() {
    if (fd_ >= 0) close(fd_);
  }
  InstallTurn(const InstallTurn&) = delete;
  InstallTurn& operator=(const InstallTurn&) = delete;

 private:
  int fd_;
};

// The build tree installed under `prefix` as make install does, stripped, staged under `stage`.
Finished Install(const std::string& prefix, const std::string& stage, const std::string& work) {
  return RunToEnd({QV_CMAKE_COMMAND, "--install", QV_BUILD_DIR, "--prefix", prefix, "--strip"},
                  work, {{"DESTDIR", stage}});
}

// Installs the build tree under kPrefix as make install does, stripped, staged in a scratch
// directory as a packager does.
class InstallTest : public testing::Test {
 protected:
  void SetUp() override {
    const InstallTurn turn;
    const Finished install = Install(kPrefix, stage_.Path(), work_.Path());
    ASSERT_EQ(install.status, ExitStatus::Exited(0)) << install.out << install.err;
  }

  fs::path Installed(const std::string& relative) const {
    return fs::path(stage_.Path()) / fs::path(kPrefix).relative_path() / relative;
  }

  // The installed program in a terminal, in the directory of files the test fills. That
  // directory is drive D:, so that its DOS path holds no alias that other files in $TMPDIR
  // could change while the program runs.
  std::unique_ptr<TerminalSession> RunInstalled(std::vector<std::string> arguments,
                                                std::map<std::string, std::string> environment) {
    environment.try_emplace("QUORVANTEL_DRIVES", "D:" + files_.Path());
    SessionOptions options;
    options.program = Installed("bin/quorvantel").string();
    options.arguments = std::move(arguments);
    options.setEnvironment = std::move(environment);
    options.unsetEnvironment = {"COMSPEC"};
    options.workingDirectory = files_.Path();
    return std::make_unique<TerminalSession>(std::move(options));
  }

  // D:\ is a root, so its list has no "..": the bar stands on the test's one file.
  static testing::AssertionResult PickTheFile(TerminalSession& session) {
    auto shown = session.WaitFor([&] { return ListWindowShown(session); }, "the list window");
    if (!shown) return shown;
    auto idle = session.WaitForIdle();
    if (!idle) return idle;
    session.Send("\r");
    return testing::AssertionSuccess();
  }

  ScratchDirectory stage_;
  ScratchDirectory files_;
  ScratchDirectory work_;
};

TEST_F(InstallTest, PutsTheProgramItsDriveAndTheManPageUnderThePrefix) {
  EXPECT_TRUE(Executable(Installed("bin/quorvantel")));
  EXPECT_TRUE(Executable(Installed("libexec/quorvantel/COMMAND.COM")));
  for (const char* binary : {"bin/quorvantel", "libexec/quorvantel/COMMAND.COM"}) {
    EXPECT_TRUE(Stripped(Installed(binary))) << binary;
  }
  for (const std::string& viewer : kViewers) {
    EXPECT_TRUE(Executable(Installed("libexec/quorvantel/" + viewer))) << viewer;
  }
  // Of the program's own files only the shell's stand under share: drive Z: is in libexec.
  std::vector<std::string> shared;
  for (const auto& entry : fs::recursive_directory_iterator(Installed("share/quorvantel"))) {
    shared.push_back(fs::relative(entry.path(), Installed("share/quorvantel")).string());
  }
  std::sort(shared.begin(), shared.end());
  EXPECT_EQ(shared, (std::vector<std::string>{
                        "shell", "shell/portal", "shell/portal/quorvantel-wrapper.sh",
                        "shell/quorvantel.bash", "shell/quorvantel.fish", "shell/quorvantel.zsh"}));
  EXPECT_TRUE(Executable(Installed("share/quorvantel/shell/portal/quorvantel-wrapper.sh")));

  const Finished unpacked = RunToEnd(
      {"/bin/gzip", "-dc", Installed("share/man/man1/quorvantel.1.gz").string()}, work_.Path());
  EXPECT_EQ(unpacked.status, ExitStatus::Exited(0)) << unpacked.err;
  const std::string& page = unpacked.out;
  EXPECT_NE(page.find(".TH QUORVANTEL 1"), std::string::npos);
  EXPECT_NE(page.find("quorvantel " QV_VERSION), std::string::npos);
  EXPECT_EQ(page.find('@'), std::string::npos) << "a placeholder is left in the man page";

  const Finished version =
      RunToEnd({Installed("bin/quorvantel").string(), "--version"}, work_.Path());
  EXPECT_EQ(version.status, ExitStatus::Exited(0));
  EXPECT_EQ(version.out, kVersionLine);
}

TEST_F(InstallTest, InstalledProgramWritesFdataThroughItsOwnCommandCom) {
  files_.AddFile("README.TXT", "hello\n");
  auto session = RunInstalled({"#F"}, {});
  ASSERT_TRUE(session->Start());
  ASSERT_TRUE(PickTheFile(*session));
  ASSERT_TRUE(session->WaitFor([&] { return FarewellShown(*session); }, "the farewell"));
  EXPECT_EQ(session->WaitExit(), ExitStatus::Exited(1));

  // The blank before each redirection is part of the line, as DOS's echo writes it.
  EXPECT_EQ(ReadHostFile(fs::path(files_.Path()) / "FDATA.BAT"),
            "SET NAME=README \r\nSET FULLNAME=README.TXT \r\n");
}

TEST_F(InstallTest, InstalledProgramOpensAFileInItsOwnViewer) {
  files_.AddFile("README.TXT", "a line shown by the pager\n");
  // LIST.COM hands the file to $PAGER; cat shows it on the screen and ends at once.
  auto session = RunInstalled({"#X"}, {{"PAGER", "cat"}});
  ASSERT_TRUE(session->Start());
  ASSERT_TRUE(PickTheFile(*session));
  ASSERT_TRUE(session->WaitFor([&] { return FarewellShown(*session); }, "the farewell"));
  EXPECT_EQ(session->WaitExit(), ExitStatus::Exited(1));
  EXPECT_NE(session->RawOutput().find("a line shown by the pager"), std::string::npos)
      << Escaped(session->RawOutput());
}

// The files below a directory, links too, by their paths from it.
std::vector<std::string> FilesBelow(const std::string& root) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_directory() || entry.is_symlink()) {
      files.push_back(fs::relative(entry.path(), root).string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// make install puts every file where its user finds it for that prefix: the completions where
// Debian's bash-completion, zsh and fish look (zsh in vendor-completions under /usr, in
// site-functions under another prefix); make uninstall takes every one of them away again.
class InstallLayoutTest : public testing::TestWithParam<std::string> {};

TEST_P(InstallLayoutTest, PutsEachFileWhereItIsFoundAndUninstallTakesThemAll) {
  const std::string& prefix = GetParam();
  const std::string zsh = prefix == "/usr" ? "vendor-completions" : "site-functions";
  std::vector<std::string> expected = {
      "bin/quorvantel",
      "share/bash-completion/completions/quorvantel",
      "share/doc/quorvantel/README.md",
      "share/doc/quorvantel/changelog.gz",
      "share/doc/quorvantel/copyright",
      "share/fish/vendor_completions.d/quorvantel.fish",
      "share/man/man1/quorvantel.1.gz",
      "share/quorvantel/shell/portal/quorvantel-wrapper.sh",
      "share/quorvantel/shell/quorvantel.bash",
      "share/quorvantel/shell/quorvantel.fish",
      "share/quorvantel/shell/quorvantel.zsh",
      "share/zsh/" + zsh + "/_quorvantel",
      "libexec/quorvantel/COMMAND.COM",
  };
  for (const std::string& viewer : kViewers) expected.push_back("libexec/quorvantel/" + viewer);
  for (std::string& file : expected) file = fs::path(prefix).relative_path() / file;
  std::sort(expected.begin(), expected.end());

  ScratchDirectory stage;
  ScratchDirectory work;
  const InstallTurn turn;
  const Finished install = Install(prefix, stage.Path(), work.Path());
  ASSERT_EQ(install.status, ExitStatus::Exited(0)) << install.out << install.err;
  EXPECT_EQ(FilesBelow(stage.Path()), expected);
  // The line that sets a shell up is said at the end.
  EXPECT_NE(install.out.find("eval \"$(quorvantel --shell=bash)\""), std::string::npos)
      << install.out;

  const Finished uninstall =
      RunToEnd({QV_CMAKE_COMMAND, "--build", QV_BUILD_DIR, "--target", "uninstall"}, work.Path(),
               {{"DESTDIR", stage.Path()}});
  ASSERT_EQ(uninstall.status, ExitStatus::Exited(0)) << uninstall.out << uninstall.err;
  EXPECT_EQ(FilesBelow(stage.Path()), std::vector<std::string>{});
  for (const std::string& file : expected) {
    EXPECT_NE(uninstall.out.find("Removed: " + stage.Path() + "/" + file), std::string::npos)
        << file << "\n"
        << uninstall.out;
  }
  // The program's own directories went too; those it shares with other programs stay.
  for (const char* own : {"libexec/quorvantel", "share/quorvantel", "share/doc/quorvantel"}) {
    EXPECT_FALSE(fs::exists(fs::path(stage.Path()) / fs::path(prefix).relative_path() / own))
        << own;
  }
  EXPECT_TRUE(fs::is_directory(fs::path(stage.Path()) / fs::path(prefix).relative_path() / "bin"));
}

INSTANTIATE_TEST_SUITE_P(Prefixes, InstallLayoutTest, testing::Values("/usr/local", "/usr"),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param == "/usr" ? std::string("usr")
                                                       : std::string("usr_local");
                         });

struct UsageCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string expectedStart;  // the whole answer, or (for the help) its first line
};

const std::vector<UsageCase> kUsageCases = {
    {"--version", {"--version"}, kVersionLine},
    {"--help", {"--help"}, "Usage: quorvantel [MASK] [VIEWER] [#X] [#N] [#S] [#F]\n"},
    {"--version after a mask", {"*.TXT", "#X", "--version"}, kVersionLine},
    {"the first of the two", {"--help", "--version"}, "Usage: quorvantel"},
    {"--shell", {"--shell=fish"}, "# quorvantel in fish: qcd, and Alt-I"},
};

TEST(UsageTest, AnswersOnStandardOutputWhenItIsNoTerminal) {
  ScratchDirectory work;
  for (const UsageCase& usage : kUsageCases) {
    SCOPED_TRACE(usage.name);
    std::vector<std::string> argv = {QV_BINARY};
    argv.insert(argv.end(), usage.arguments.begin(), usage.arguments.end());
    const Finished finished = RunToEnd(argv, work.Path());
    EXPECT_EQ(finished.status, ExitStatus::Exited(0)) << finished.err;
    EXPECT_EQ(finished.out.rfind(usage.expectedStart, 0), 0u) << finished.out;
    EXPECT_EQ(finished.out.find('\x1b'), std::string::npos) << Escaped(finished.out);
    EXPECT_EQ(finished.err, "");
  }
}

TEST(UsageTest, AnswersInATerminalWithoutDrawing) {
  struct Terminal {
    const char* name;
    int columns;
    int rows;
    std::vector<std::string> unset;
  };
  // The answer comes before any terminal check: a terminal the program refuses answers too.
  const std::vector<Terminal> terminals = {
      {"80x25", 80, 25, {}}, {"40x10", 40, 10, {}}, {"TERM unset", 80, 25, {"TERM"}}};
  ScratchDirectory work;
  for (const Terminal& terminal : terminals) {
    for (const UsageCase& usage : kUsageCases) {
      SCOPED_TRACE(std::string(terminal.name) + ", " + usage.name);
      SessionOptions options;
      options.program = QV_BINARY;
      options.arguments = usage.arguments;
      options.unsetEnvironment = terminal.unset;
      options.workingDirectory = work.Path();
      options.columns = terminal.columns;
      options.rows = terminal.rows;
      TerminalSession session(options);
      ASSERT_TRUE(session.Start());
      EXPECT_EQ(session.WaitExit(), ExitStatus::Exited(0));
      const std::string& raw = session.RawOutput();
      EXPECT_EQ(raw.find('\x1b'), std::string::npos) << Escaped(raw);
      std::string expected = usage.expectedStart;
      for (size_t at = expected.find('\n'); at != std::string::npos;
           at = expected.find('\n', at + 2)) {
        expected.replace(at, 1, "\r\n");
      }
      EXPECT_EQ(raw.rfind(expected, 0), 0u) << Escaped(raw);
      EXPECT_EQ(session.TermiosNow(), session.TermiosAtStart());
    }
  }
}

TEST(UsageTest, AnAnswerThatCannotBeWrittenIsAFailure) {
  ScratchDirectory work;
  for (const char* word : {"--help", "--version"}) {
    SCOPED_TRACE(word);
    const Finished finished = RunToEnd({QV_BINARY, word}, work.Path(), {}, "/dev/full");
    EXPECT_EQ(finished.status, ExitStatus::Exited(1));
    EXPECT_EQ(finished.err.rfind("quorvantel: ", 0), 0u) << finished.err;
  }
}

// The package that make deb builds, checked by Debian's own checker: no error and no warning.
TEST(PackageTest, LintianFindsNoErrorOrWarning) {
  for (const char* tool : {"lintian", "dpkg-deb", "dpkg-shlibdeps"}) {
    if (ProgramOnPath(tool).empty()) {
      GTEST_SKIP() << tool << " is not installed (Debian packages lintian and dpkg-dev)";
    }
  }
  ScratchDirectory out;
  ScratchDirectory work;
  constexpr milliseconds kPackageDeadline{120000};
  std::optional<InstallTurn> turn(std::in_place);
  const Finished package = RunToEnd({QV_CPACK_COMMAND, "-G", "DEB", "--config",
                                     QV_BUILD_DIR "/CPackConfig.cmake", "-B", out.Path()},
                                    work.Path(), {}, "", kPackageDeadline);
  turn.reset();
  ASSERT_EQ(package.status, ExitStatus::Exited(0)) << package.out << package.err;
  std::vector<std::string> debs;
  for (const auto& entry : fs::directory_iterator(out.Path())) {
    if (entry.path().extension() == ".deb") debs.push_back(entry.path().string());
  }
  ASSERT_EQ(debs.size(), 1u) << package.out;
  // Installed to /usr, the zsh completion goes where Debian's packages put theirs.
  const Finished contents = RunToEnd({ProgramOnPath("dpkg-deb"), "-c", debs.front()}, work.Path());
  EXPECT_NE(contents.out.find("./usr/share/zsh/vendor-completions/_quorvantel\n"),
            std::string::npos)
      << contents.out;

  const Finished lintian = RunToEnd({ProgramOnPath("lintian"), "--fail-on", "error,warning",
                                     "--no-tag-display-limit", debs.front()},
                                    work.Path(), {}, "", kPackageDeadline);
  EXPECT_EQ(lintian.status, ExitStatus::Exited(0)) << lintian.out << lintian.err;
  std::istringstream lines(lintian.out);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_FALSE(line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0) << line;
  }
}

}  // namespace
}  // namespace e2e
