#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "e2e/harness/hostile_directory.h"
#include "e2e/harness/quorvantel_session.h"
#include "e2e/harness/terminal_session.h"
#include "support/host_helpers.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// The program in a directory of two text files, every file opened by a LIST.COM the test writes,
// on a drive R: of its own beside a copy of the real COMMAND.COM (a copy, which the user nobody
// reaches where the build tree is closed to others). The viewer may leave a note in $QV_MARK.
class FaultTest : public QuorvantelTest {
 protected:
  void SetUp() override {
    MakeHostFile(directory_.Path(), "ONE.TXT", "one\n");
    MakeHostFile(directory_.Path(), "TWO.TXT", "two\n");
    std::filesystem::copy_file(QV_BUILD_DOS_DIR "/COMMAND.COM",
                               viewerDrive_.Path() + "/COMMAND.COM");
  }

  void SetViewer(std::string_view script) {
    MakeHostProgram(viewerDrive_.Path(), "LIST.COM", script);
  }

  RunOptions Options(std::vector<std::string> arguments = {}) {
    RunOptions run;
    run.arguments = std::move(arguments);
    run.setEnvironment["QUORVANTEL_DRIVES"] =
        "D:" + directory_.Path() + ";R:" + viewerDrive_.Path();
    run.setEnvironment["COMSPEC"] = "R:\\COMMAND.COM";
    run.setEnvironment["QV_MARK"] = Mark();
    return run;
  }

  std::string Mark() const { return marks_.Path() + "/mark"; }

  // Enter on ONE.TXT, and the viewer's run.
  testing::AssertionResult OpenFirstFile() {
    auto moved = MoveBarTo(*session_, "ONE.TXT");
    if (!moved) return moved;
    session_->Send(xterm::kEnter);
    return session_->WaitFor([&] { return KeyPromptShown(*session_); }, "the key prompt");
  }

  // After the key prompt: a key brings the list back, and the keys still move the bar.
  testing::AssertionResult ListWorksAgain() {
    session_->Send("x");
    auto listed = WaitForListing(*session_, "D:\\*.*", 2);
    if (!listed) return listed;
    return MoveBarTo(*session_, "TWO.TXT");
  }

  ScratchDirectory viewerDrive_;
  ScratchDirectory marks_;
};

TEST_F(FaultTest, ChildKilledBySignalIsLikeAnyOtherEnd) {
  const std::vector<std::string> signals = {"KILL", "SEGV", "ABRT", "TERM"};
  for (const std::string& name : signals) {
    SCOPED_TRACE("SIG" + name);
    SetViewer("#!/bin/sh\nkill -" + name + " $$\n");
    ASSERT_TRUE(RunToList(Options()));
    ASSERT_TRUE(OpenFirstFile());
    ASSERT_TRUE(ListWorksAgain());
    ASSERT_TRUE(QuitToFarewell(*session_));
    EXPECT_EQ(session_->WaitExit(), ExitStatus::Exited(1));
    EXPECT_TRUE(TerminalAsFound(*session_));
  }
}

TEST_F(FaultTest, ChildLeavingRawModeAndMouseTrackingIsUndoneAtTheEnd) {
  SetViewer("#!/bin/sh\nstty raw -echo\nprintf '\\033[?1003h'\n");
  ASSERT_TRUE(RunToList(Options()));
  ASSERT_TRUE(OpenFirstFile());
  ASSERT_TRUE(ListWorksAgain());
  ASSERT_TRUE(QuitToFarewell(*session_));
  EXPECT_EQ(session_->WaitExit(), ExitStatus::Exited(1));
  EXPECT_TRUE(TerminalAsFound(*session_));
}

// FDATA.BAT cannot be written: the interpreter's message stays above the key prompt until a key
// is pressed, then the viewer still runs and the program goes on; it ends with status 2.
TEST_F(FaultTest, UnwritableFdataLeavesTheRunGoingOn) {
  SetViewer("#!/bin/sh\nprintf '%s' \"$1\" > \"$QV_MARK\"\n");
  struct Case {
    const char* name;
    bool unprivileged;  // a read-only working directory stops only a user other than root
  };
  for (const Case& test : {Case{"FDATA.BAT is a directory", false},
                           Case{"the working directory is read-only", true}}) {
    SCOPED_TRACE(test.name);
    std::filesystem::remove_all(directory_.Path() + "/FDATA.BAT");
    std::filesystem::remove(Mark());
    SessionOptions options = QuorvantelOptions(directory_.Path(), Options({"#S"}));
    if (test.unprivileged) {
      chmod(directory_.Path().c_str(), 0555);
      chmod(marks_.Path().c_str(), 0777);
      if (geteuid() == 0 && !RunAsNobody(options, {viewerDrive_.Path()})) {
        chmod(directory_.Path().c_str(), 0755);
        GTEST_SKIP() << "running as root without setpriv to become nobody, or without a place "
                        "nobody reaches for a copy of the program; for nobody a read-only "
                        "directory would stop the write";
      }
    } else {
      MakeHostDirectory(directory_.Path(), "FDATA.BAT");
    }
    session_ = std::make_unique<TerminalSession>(options);
    ASSERT_TRUE(session_->Start());
    ASSERT_TRUE(WaitForListing(*session_, "D:\\*.*", 2));
    ASSERT_TRUE(OpenFirstFile());
    EXPECT_NE(session_->ScreenDump().find("COMMAND.COM: cannot write FDATA.BAT: "),
              std::string::npos)
        << session_->ScreenDump();
    EXPECT_EQ(ReadHostFile(Mark()), "") << "the viewer waits for the key";
    session_->Send("x");
    ASSERT_TRUE(session_->WaitFor(
        [&] {
          return ReadHostFile(Mark()) == directory_.Path() + "/ONE.TXT" &&
                 KeyPromptShown(*session_);
        },
        "the viewer's run and the key prompt after it"));
    EXPECT_FALSE(std::filesystem::is_regular_file(directory_.Path() + "/FDATA.BAT"));
    ASSERT_TRUE(ListWorksAgain());
    ASSERT_TRUE(QuitToFarewell(*session_));
    EXPECT_EQ(session_->WaitExit(), ExitStatus::Exited(2));
    EXPECT_TRUE(TerminalAsFound(*session_));
    chmod(directory_.Path().c_str(), 0755);
  }
}

// Where the program is when the signal comes.
enum class Moment { kTitle, kList, kDialog, kChild };

// As the farewell leaves it, without its line: nothing of the program's screen for the shell's
// prompt to land in, the cursor at the top left.
testing::AssertionResult ScreenClean(const TerminalSession& session) {
  for (int row = 1; row <= session.Rows(); ++row) {
    if (session.RowText(row) != std::string(static_cast<std::size_t>(session.Columns()), ' ')) {
      return testing::AssertionFailure() << "row " << row << " is not blank\n"
                                         << session.ScreenDump();
    }
    auto colours = ColoursIn(session, 1, session.Columns(), row, kDefaultColour, kDefaultColour);
    if (!colours) return colours;
  }
  if (session.Cursor() != CursorPosition{1, 1}) {
    return testing::AssertionFailure() << "the cursor is not at the top left";
  }
  return testing::AssertionSuccess();
}

struct SignalCase {
  const char* name;
  int signal;
  Moment moment;
};

// SIGTERM, SIGHUP and SIGINT from outside at every place the program waits: it dies by the
// signal with the terminal put back and the screen clean. While a child runs SIGINT is the
// child's alone.
TEST_F(FaultTest, SignalFromOutsideLeavesTheTerminalAsFound) {
  // The viewer says who it is and sleeps until the test ends it.
  SetViewer(
      "#!/bin/sh\necho $$ > \"$QV_MARK.new\"\nmv \"$QV_MARK.new\" \"$QV_MARK\"\n"
      "exec sleep 30\n");
  std::vector<SignalCase> cases;
  for (auto [name, signal] :
       {std::pair{"SIGTERM", SIGTERM}, std::pair{"SIGHUP", SIGHUP}, std::pair{"SIGINT", SIGINT}}) {
    cases.push_back({name, signal, Moment::kTitle});
    cases.push_back({name, signal, Moment::kList});
    cases.push_back({name, signal, Moment::kDialog});
    cases.push_back({name, signal, Moment::kChild});
  }
  const char* moments[] = {"at the title", "in the list", "in the dialog", "while a child runs"};
  for (const SignalCase& test : cases) {
    SCOPED_TRACE(std::string(test.name) + " " + moments[static_cast<int>(test.moment)]);
    std::filesystem::remove(Mark());
    ASSERT_TRUE(Run(Options()));
    ASSERT_TRUE(WaitForTitle(*session_));
    if (test.moment != Moment::kTitle) {
      ASSERT_TRUE(WaitForListing(*session_, "D:\\*.*", 2));
    }
    if (test.moment == Moment::kDialog) {
      session_->Send("d");
      ASSERT_TRUE(session_->WaitFor(
          [&] { return session_->Text(22, 3, 22) == "  Directory of Files  "; }, "the dialog"));
      ASSERT_TRUE(session_->WaitForIdle());
    }
    pid_t child = 0;
    if (test.moment == Moment::kChild) {
      session_->Send(xterm::kEnter);
      ASSERT_TRUE(session_->WaitFor([&] { return std::filesystem::exists(Mark()); },
                                    "the viewer to start"));
      child = std::atoi(ReadHostFile(Mark()).c_str());
      ASSERT_GT(child, 0);
      ASSERT_TRUE(session_->WaitForIdle());
    }

    session_->Signal(test.signal);
    if (test.moment == Moment::kChild && test.signal == SIGINT) {
      // Ignored while the child runs; once it has ended the program goes on.
      ASSERT_TRUE(session_->WaitForIdle());
      ASSERT_TRUE(session_->Running());
      kill(child, SIGKILL);
      ASSERT_TRUE(session_->WaitFor([&] { return KeyPromptShown(*session_); }, "the key prompt"));
      ASSERT_TRUE(ListWorksAgain());
      ASSERT_TRUE(QuitToFarewell(*session_));
      EXPECT_EQ(session_->WaitExit(), ExitStatus::Exited(1));
    } else {
      EXPECT_EQ(session_->WaitExit(), ExitStatus::KilledBy(test.signal));
      if (child > 0) kill(child, SIGKILL);
      EXPECT_TRUE(ScreenClean(*session_));
    }
    EXPECT_TRUE(TerminalAsFound(*session_));
  }
}

// One whole session under valgrind's memcheck: no invalid access, no use of undefined values,
// no leak.
TEST_F(FaultTest, SessionRunsCleanUnderValgrind) {
  if (kAddressSanitizer) {
    GTEST_SKIP() << "this build uses AddressSanitizer, whose program valgrind cannot run";
  }
  constexpr const char* kValgrind = "/usr/bin/valgrind";
  if (access(kValgrind, X_OK) != 0) {
    GTEST_SKIP() << "valgrind is not installed (Debian package valgrind)";
  }
  MakeHostDirectory(directory_.Path(), "DOCS");
  MakeHostFile(directory_.Path() + "/DOCS", "INNER.TXT", "inner\n");
  const std::string log = marks_.Path() + "/valgrind.log";
  SessionOptions options = QuorvantelOptions(directory_.Path(), Options());
  options.arguments.insert(options.arguments.begin(),
                           {"--error-exitcode=99", "--leak-check=full", "--track-origins=yes",
                            "--log-file=" + log, options.program});
  options.program = kValgrind;
  session_ = std::make_unique<TerminalSession>(options);
  ASSERT_TRUE(session_->Start());

  constexpr auto kSlow = 60s;
  auto listed = [&](std::string_view title) {
    return session_->WaitFor(
        [&] {
          // Any view: the detailed one is narrower than the list window of the short view.
          return session_->CellText(5, 3) == "┌" &&
                 session_->Text(7, 5, static_cast<int>(title.size())) == title;
        },
        "the list of " + std::string(title), kSlow);
  };
  ASSERT_TRUE(listed("D:\\*.*")) << ReadHostFile(log);
  ASSERT_TRUE(session_->WaitForIdle(kSlow));
  session_->Send(xterm::kRight);
  ASSERT_TRUE(session_->WaitForIdle(kSlow));
  session_->Send(" ");
  ASSERT_TRUE(session_->WaitForIdle(kSlow));
  session_->Send(xterm::kCtrlHome);
  ASSERT_TRUE(session_->WaitForIdle(kSlow));
  session_->Send(xterm::kEnter);
  ASSERT_TRUE(listed("D:\\DOCS\\*.*")) << ReadHostFile(log);
  ASSERT_TRUE(session_->WaitForIdle(kSlow));
  session_->Send("d");
  ASSERT_TRUE(session_->WaitFor(
      [&] { return session_->Text(22, 3, 22) == "  Directory of Files  "; }, "the dialog", kSlow));
  ASSERT_TRUE(session_->WaitForIdle(kSlow));
  session_->Send(xterm::kEscape);
  ASSERT_TRUE(session_->WaitForIdle(kSlow));
  session_->Send(xterm::kEscape);
  ASSERT_TRUE(session_->WaitFor([&] { return FarewellShown(*session_); }, "the farewell", kSlow));
  EXPECT_EQ(session_->WaitExit(kSlow), ExitStatus::Exited(1)) << ReadHostFile(log);
  EXPECT_NE(ReadHostFile(log).find("ERROR SUMMARY: 0 errors"), std::string::npos)
      << ReadHostFile(log);
  EXPECT_TRUE(TerminalAsFound(*session_));
}

}  // namespace
}  // namespace e2e
