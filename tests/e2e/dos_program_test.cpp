#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/harness/quorvantel_session.h"
#include "e2e/harness/terminal_session.h"
#include "platform/dos_emulator.h"
#include "support/host_helpers.h"

namespace e2e {
namespace {

// A DOS program of 44 bytes: it creates MADE.TXT in the current directory, writes its command
// tail into it and exits.
//   B4 3C  31 C9  BA 23 01  CD 21    create MADE.TXT (int 21h, function 3Ch)
//   72 13  89 C3                     on failure to the exit; the handle in BX
//   B4 40  31 C9  8A 0E 80 00        write (function 40h) the tail's length from PSP:80h
//   BA 81 00  CD 21                  from PSP:81h
//   B4 3E  CD 21                     close
//   B8 00 4C  CD 21                  exit with code 0 (function 4Ch)
//   "MADE.TXT" 00
const std::string kTailWriter(
    "\xB4\x3C\x31\xC9\xBA\x23\x01\xCD\x21\x72\x13\x89\xC3\xB4\x40\x31\xC9\x8A\x0E\x80\x00\xBA"
    "\x81\x00\xCD\x21\xB4\x3E\xCD\x21\xB8\x00\x4C\xCD\x21"
    "MADE.TXT\0",
    44);

constexpr milliseconds kEmulatorTimeout{60000};

std::optional<std::string> InstalledDosbox() {
  const char* path = std::getenv("PATH");
  return FindEmulator(std::nullopt,
                      path != nullptr ? std::optional<std::string>(path) : std::nullopt);
}

// What dosbox needs to run without a screen or a sound card, and a home of its own.
std::map<std::string, std::string> HeadlessDisplay(const std::string& home) {
  return {{"DISPLAY", ":99"},
          {"SDL_VIDEODRIVER", "dummy"},
          {"SDL_AUDIODRIVER", "dummy"},
          {"HOME", home}};
}

class DosProgramTest : public QuorvantelTest {
 protected:
  void SetUp() override {
    directory_.AddDirectory("GAMES");
    directory_.AddFile("GAMES/MAKE.COM", kTailWriter);
    home_.AddDirectory("home");
  }

  // Enters GAMES, the list's first entry, and picks MAKE.COM, its second.
  testing::AssertionResult PickTheDosProgram(const std::string& mask = "*.*") {
    session_->Send(xterm::kEnter);
    auto listed = WaitForListing(*session_, "D:\\GAMES\\" + mask, 1);
    if (!listed) return listed;
    session_->Send(xterm::kRight);
    auto moved = WaitForBar(*session_, ShortViewBar(20, 8, "MAKE.COM"));
    if (!moved) return moved;
    session_->Send(xterm::kEnter);
    return testing::AssertionSuccess();
  }

  // Runs the program with *.COM and #X, dosbox headless, picks MAKE.COM and waits for the
  // farewell after dosbox has run it.
  testing::AssertionResult RunMakeComToTheFarewell() {
    auto listed =
        RunToList({.arguments = {"*.COM", "#X"}, .setEnvironment = HeadlessDisplay(Home())});
    if (!listed) return listed;
    auto picked = PickTheDosProgram("*.COM");
    if (!picked) return picked;
    return session_->WaitFor([&] { return FarewellShown(*session_); }, "the farewell",
                             kEmulatorTimeout);
  }

  // The screen's rows from `first` to 24 are blank.
  void ExpectRowsBlank(int first) const {
    for (int row = first; row < 25; ++row) {
      EXPECT_EQ(session_->RowText(TerminalRowOf(*session_, row)), std::string(80, ' '))
          << "row " << row;
    }
  }

  std::string Home() const { return home_.Path() + "/home"; }

  ScratchDirectory home_;
};

TEST_F(DosProgramTest, APickedDosProgramRunsInDosboxInItsOwnDirectory) {
  if (!InstalledDosbox()) GTEST_SKIP() << "dosbox is not installed (apt-get install dosbox)";
  ASSERT_TRUE(RunToList({.arguments = {"#X"}, .setEnvironment = HeadlessDisplay(Home())}));
  ASSERT_TRUE(PickTheDosProgram());
  ASSERT_TRUE(session_->WaitFor([&] { return FarewellShown(*session_); }, "the farewell",
                                kEmulatorTimeout));
  EXPECT_EQ(session_->WaitExit(), ExitStatus::Exited(1));
  EXPECT_TRUE(TerminalAsFound(*session_));
  // Made in the program's directory, not in the one the picker was started in; no tail.
  EXPECT_EQ(directory_.Contents("GAMES/MADE.TXT"), "");
  EXPECT_EQ(directory_.Contents("MADE.TXT"), std::nullopt);
}

// An X server of the test's own, on a display drawn at random far above those other servers
// take (the lowest free ones, 99 and up for xvfb-run): a display another server has just left
// can lose its socket to that server's exit. Xvfb says the number once it takes connections.
class PrivateXServer {
 public:
  explicit PrivateXServer(const std::string& xvfb) {
    std::random_device random;
    std::uniform_int_distribution<int> displays(1000, 30000);
    for (int attempt = 0; attempt < 20 && display_.empty(); ++attempt)
      Start(xvfb, displays(random));
  }
  ~PrivateXServer() { Stop(); }
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  const std::string& Display() const { return display_; }  // empty when none started

 private:
  void Start(const std::string& xvfb, int number) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      const std::string display = ":" + std::to_string(number);
      const std::string fd = std::to_string(ready[1]);
      // -noreset: SDL opens the display, closes it and opens it again; a server that resets
      // when its last client leaves drops the second connection if it comes during the reset.
      execl(xvfb.c_str(), xvfb.c_str(), display.c_str(), "-displayfd", fd.c_str(), "-noreset",
            "-nolisten", "tcp", "-screen", "0", "1024x768x24", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ready[1]);
    std::string answer;
    char c = 0;
    while (pid_ > 0 && read(ready[0], &c, 1) == 1 && c != '\n') answer += c;
    close(ready[0]);
    // A display already taken ends the server without an answer.
    if (answer.empty()) {
      Stop();
    } else {
      display_ = ":" + answer;
    }
  }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  pid_t pid_ = -1;
  std::string display_;
};

// dosbox's banner, the settings it loaded and the sound library's complaints go to its log: the
// key prompt comes on the program's screen as it was left, here blank. dosbox draws on an X
// server and opens the sound card, as on a desktop.
TEST_F(DosProgramTest, NothingDosboxSaysIsAboveTheKeyPrompt) {
  if (!InstalledDosbox()) GTEST_SKIP() << "dosbox is not installed (apt-get install dosbox)";
  const std::string xvfb = ProgramOnPath("Xvfb");
  if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (Debian: xvfb)";
  const PrivateXServer server(xvfb);
  ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
  ASSERT_TRUE(RunToList({.setEnvironment = {{"DISPLAY", server.Display()}, {"HOME", Home()}},
                         .unsetEnvironment = {"XAUTHORITY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                                              "SDL_AUDIODRIVER"}}));
  ASSERT_TRUE(PickTheDosProgram());
  ASSERT_TRUE(session_->WaitFor([&] { return KeyPromptShown(*session_); }, "the key prompt",
                                kEmulatorTimeout));
  EXPECT_EQ(directory_.Contents("GAMES/MADE.TXT"), "");
  ExpectRowsBlank(1);
  session_->Send("x");
  ASSERT_TRUE(WaitForListing(*session_, "D:\\GAMES\\*.*", 2));
  ASSERT_TRUE(QuitToFarewell(*session_));
}

// When dosbox gives up, the reason line names what it said last.
TEST_F(DosProgramTest, WhenDosboxGivesUpTheReasonLineSaysWhatItSaid) {
  if (!InstalledDosbox()) GTEST_SKIP() << "dosbox is not installed (apt-get install dosbox)";
  std::map<std::string, std::string> environment = HeadlessDisplay(Home());
  environment["SDL_VIDEODRIVER"] = "none-such";
  ASSERT_TRUE(RunToList({.setEnvironment = std::move(environment)}));
  ASSERT_TRUE(PickTheDosProgram());
  const std::string line =
      "MAKE.COM: dosbox: Exit to error: Can't init SDL No available video device";
  ASSERT_TRUE(session_->WaitFor(
      [&] {
        return session_->Text(1, 1, 80) == line + std::string(80 - line.size(), ' ') &&
               KeyPromptShown(*session_);
      },
      "the reason above the key prompt", kEmulatorTimeout));
  ExpectRowsBlank(2);
  session_->Send("x");
  ASSERT_TRUE(WaitForListing(*session_, "D:\\GAMES\\*.*", 1));
  ASSERT_TRUE(QuitToFarewell(*session_));
  EXPECT_EQ(directory_.Contents("GAMES/MADE.TXT"), std::nullopt);
}

// The user's settings reach dosbox without their [autoexec]: here each would mount C:, write a
// file there and leave before the program could run.
TEST_F(DosProgramTest, TheUsersOwnAutoexecDoesNotRunBeforeTheProgram) {
  const auto dosbox = InstalledDosbox();
  if (!dosbox) GTEST_SKIP() << "dosbox is not installed (apt-get install dosbox)";
  const ProgramResult asked = RunInDirectory(Home(), *dosbox, {"-printconf"}, {{"HOME", Home()}});
  ASSERT_EQ(asked.status, 0) << asked.output;
  const std::string primary = asked.output.substr(0, asked.output.find('\n'));
  const std::string theirs = "mount c " + directory_.Path() + "\nc:\necho x>THEIRS.TXT\nexit\n";
  std::ofstream(primary) << "[cpu]\ncycles=max\n[autoexec]\n" << theirs;
  directory_.AddFile("GAMES/dosbox.conf", "[dos]\r\nems=false\r\n[AUTOEXEC]\r\n" + theirs);
  ASSERT_TRUE(RunMakeComToTheFarewell());
  EXPECT_EQ(session_->WaitExit(), ExitStatus::Exited(1));
  EXPECT_EQ(directory_.Contents("GAMES/MADE.TXT"), "");
  EXPECT_EQ(directory_.Contents("THEIRS.TXT"), std::nullopt);
}

// Headers dosbox reads as [autoexec] however they are written: each would mount Y: on the
// directory and leave a file of its own there.
TEST_F(DosProgramTest, NoHeaderOfAGamesSettingsOpensAnAutoexec) {
  if (!InstalledDosbox()) GTEST_SKIP() << "dosbox is not installed (apt-get install dosbox)";
  const auto writes = [&](const std::string& file) {
    return "mount y " + directory_.Path() + "\necho x>y:\\" + file + "\n";
  };
  using namespace std::string_literals;
  directory_.AddFile("GAMES/dosbox.conf",
                     "[dos]\n\r[autoexec]\n" + writes("CR.TXT") + "[cpu]\n\f[autoexec]\n" +
                         writes("FF.TXT") + "[sdl]\n[autoexec\0zz]\n"s + writes("ZERO.TXT") +
                         "[mixer]\n\v[cpu]\n[autoexec] now\n" + writes("AFTER.TXT"));
  ASSERT_TRUE(RunMakeComToTheFarewell());
  EXPECT_EQ(session_->WaitExit(), ExitStatus::Exited(1));
  EXPECT_EQ(directory_.Contents("GAMES/MADE.TXT"), "");
  for (const std::string file : {"CR.TXT", "FF.TXT", "ZERO.TXT", "AFTER.TXT"}) {
    EXPECT_EQ(directory_.Contents(file), std::nullopt) << file;
  }
}

// A DOS program as the viewer: it gets the picked file's DOS path as its tail, as DOS gave it.
TEST_F(DosProgramTest, ADosViewerGetsThePickedFileAsItsTail) {
  if (!InstalledDosbox()) GTEST_SKIP() << "dosbox is not installed (apt-get install dosbox)";
  directory_.AddFile("README.TXT", "read me\n");
  std::map<std::string, std::string> environment = HeadlessDisplay(Home());
  environment["COMSPEC"] = "D:\\GAMES\\COMMAND.COM";
  ASSERT_TRUE(RunToList(
      {.arguments = {"*.TXT", "MAKE.COM", "#X"}, .setEnvironment = std::move(environment)}));
  session_->Send(xterm::kRight);
  ASSERT_TRUE(WaitForBar(*session_, ShortViewBar(20, 8, "README.TXT")));
  session_->Send(xterm::kEnter);
  ASSERT_TRUE(session_->WaitFor([&] { return FarewellShown(*session_); }, "the farewell",
                                kEmulatorTimeout));
  EXPECT_EQ(session_->WaitExit(), ExitStatus::Exited(1));
  EXPECT_EQ(directory_.Contents("GAMES/MADE.TXT"), " D:\\README.TXT");
}

TEST_F(DosProgramTest, WithoutAnEmulatorThePickSaysWhichPackageToInstall) {
  home_.AddDirectory("bin");  // a PATH without dosbox
  ASSERT_TRUE(RunToList({.setEnvironment = {{"PATH", home_.Path() + "/bin"}}}));
  ASSERT_TRUE(PickTheDosProgram());
  const std::string line = "MAKE.COM: a DOS program: install the package dosbox to run it";
  ASSERT_TRUE(session_->WaitFor(
      [&] {
        return session_->Text(1, 1, 80) == line + std::string(80 - line.size(), ' ') &&
               KeyPromptShown(*session_);
      },
      "the reason above the key prompt"));
  session_->Send("x");
  ASSERT_TRUE(WaitForListing(*session_, "D:\\GAMES\\*.*", 1));
  ASSERT_TRUE(QuitToFarewell(*session_));
  EXPECT_EQ(directory_.Contents("GAMES/MADE.TXT"), std::nullopt);
}

// Each pick that cannot run shows its reason on row 1 above the key prompt, and the list comes
// back after a key, as after any program.
TEST_F(DosProgramTest, EachPickThatCannotRunSaysWhy) {
  directory_.AddDirectory("VIEWERS");  // COMSPEC's directory, without LIST.COM
  directory_.AddFile("GAMES/README.TXT", "read me\n");
  directory_.AddFile("GAMES/RUN.BAT", "#!/bin/sh\necho run\n");  // not executable
  home_.AddDirectory("bin");
  home_.AddProgram("bin/dosbox", "#!/bin/sh\nexit 0\n");
  // The binary alone, without its Z: directory.
  home_.AddDirectory("qv");
  home_.AddDirectory("qv/bin");
  const std::string alone = home_.Path() + "/qv/bin/quorvantel";
  std::filesystem::copy_file(QV_BINARY, alone);
  std::filesystem::permissions(alone, std::filesystem::perms::owner_all);
  const std::string bin = home_.Path() + "/bin";

  struct Case {
    std::string what;
    std::string program;
    std::string mask;  // D:\GAMES lists ".." and the file picked
    std::map<std::string, std::string> environment;
    std::vector<std::string> unset;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"a missing viewer",
       QV_BINARY,
       "*.TXT",
       {{"COMSPEC", "D:\\VIEWERS\\COMMAND.COM"}},
       {},
       "README.TXT: no viewer LIST.COM in D:\\VIEWERS\\, the directory of COMSPEC"},
      {"a DOS program without an emulator",
       QV_BINARY,
       "*.COM",
       {{"PATH", home_.Path()}},
       {},
       "MAKE.COM: a DOS program: install the package dosbox to run it"},
      {"a DOS program without a display",
       QV_BINARY,
       "*.COM",
       {{"PATH", bin}},
       {"DISPLAY", "WAYLAND_DISPLAY"},
       "MAKE.COM: a DOS program; dosbox needs a display (DISPLAY, WAYLAND_DISPLAY)"},
      {"a script that is not executable",
       QV_BINARY,
       "*.BAT",
       {},
       {},
       "RUN.BAT: not executable: it lacks the permission to run"},
      {"a missing Z: directory",
       alone,
       "*.TXT",
       {},
       {},
       ("README.TXT: Z: is missing, looked for at " + home_.Path() + "/qv/libexec/quorvantel")
           .substr(0, 80)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunOptions run{
        .arguments = {c.mask}, .setEnvironment = c.environment, .unsetEnvironment = c.unset};
    run.setEnvironment.try_emplace("QUORVANTEL_DRIVES", "D:" + directory_.Path());
    SessionOptions options = QuorvantelOptions(directory_.Path() + "/GAMES", std::move(run));
    options.program = c.program;
    session_ = std::make_unique<TerminalSession>(std::move(options));
    ASSERT_TRUE(session_->Start());
    ASSERT_TRUE(WaitForListing(*session_, "D:\\GAMES\\" + c.mask, 1));
    session_->Send(xterm::kRight);
    const std::string picked = c.line.substr(0, c.line.find(':'));
    ASSERT_TRUE(WaitForBar(*session_, ShortViewBar(20, 8, picked)));
    session_->Send(xterm::kEnter);
    ASSERT_TRUE(session_->WaitFor(
        [&] {
          return session_->Text(1, 1, 80) == c.line + std::string(80 - c.line.size(), ' ') &&
                 KeyPromptShown(*session_);
        },
        "the reason above the key prompt"));
    session_->Send("x");
    ASSERT_TRUE(WaitForListing(*session_, "D:\\GAMES\\" + c.mask, 1));
    ASSERT_TRUE(QuitToFarewell(*session_));
  }
}

}  // namespace
}  // namespace e2e
