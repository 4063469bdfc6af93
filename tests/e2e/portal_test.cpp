#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/harness/quorvantel_session.h"
#include "e2e/harness/terminal_session.h"

namespace e2e {
namespace {

const std::string kWrapper = std::string(QV_SOURCE_DIR) + "/shell/portal/quorvantel-wrapper.sh";

// The wrapper run as xdg-desktop-portal-termfilechooser runs it, with a TERMCMD of env, which
// runs the program in the test's own terminal. The directory offered is drive D:, a root that
// lists SUB, A.TXT and B.TXT on row 8.
class PortalWrapperTest : public testing::Test {
 protected:
  PortalWrapperTest() {
    files_.AddFile("A.TXT", "a");
    files_.AddFile("B.TXT", "b");
    files_.AddDirectory("SUB");
  }

  std::unique_ptr<TerminalSession> Run(const std::string& multiple, const std::string& directory,
                                       const std::string& save, const std::string& path) {
    SessionOptions options;
    options.program = "/bin/sh";
    options.arguments = {kWrapper, multiple, directory, save, path, OutPath()};
    options.workingDirectory = out_.Path();
    const std::string bin = std::filesystem::path(QV_BINARY).parent_path().string();
    options.setEnvironment = {{"TERMCMD", "env"},
                              {"PATH", bin + ":/usr/bin:/bin"},
                              {"QUORVANTEL_DRIVES", "D:" + files_.Path()}};
    return std::make_unique<TerminalSession>(std::move(options));
  }

  std::string OutPath() const { return out_.Path() + "/out"; }
  std::string File(const std::string& name) const { return files_.Path() + "/" + name; }

  ScratchDirectory files_;
  ScratchDirectory out_;
};

TEST_F(PortalWrapperTest, WritesThePicksALineEach) {
  struct Case {
    const char* what;
    std::vector<std::string> flags;  // multiple, directory, save
    std::string path;                // below the directory offered
    std::string keys;                // after the list is shown; Escape only last
    std::optional<std::string> out;  // nothing: no file
  };
  const std::string right(xterm::kRight), ins(xterm::kIns), enter(xterm::kEnter);
  const std::vector<Case> cases = {
      {"a file, started in the directory of the one given",
       {"0", "0", "0"},
       "B.TXT",
       right + enter,
       File("A.TXT") + "\n"},
      {"several, marked",
       {"1", "0", "0"},
       "",
       right + ins + ins + enter,
       File("A.TXT") + "\n" + File("B.TXT") + "\n"},
      {"a directory, at Escape",
       {"0", "1", "0"},
       "",
       enter + std::string(xterm::kEscape),
       File("SUB") + "\n"},
      {"Escape is a cancel", {"0", "0", "0"}, "", std::string(xterm::kEscape), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(OutPath());
    auto session = Run(c.flags[0], c.flags[1], c.flags[2], File(c.path));
    ASSERT_TRUE(session->Start());
    ASSERT_TRUE(WaitForBar(*session, ShortViewBar(6, 8, "SUB")));
    session->Send(c.keys);
    EXPECT_EQ(session->WaitExit(), ExitStatus::Exited(0));
    EXPECT_EQ(out_.Contents("out"), c.out);
  }
}

// Save: the name the application suggests stands in the list as a file to pick; another file
// may be picked to replace it. The one the wrapper made is gone again after a cancel.
TEST_F(PortalWrapperTest, SavePicksTheSuggestedFileOrAnother) {
  struct Case {
    const char* what;
    std::string keys;
    std::optional<std::string> out;
    bool suggestedStays;
  };
  const std::vector<Case> cases = {
      {"the suggested name", std::string(xterm::kEnd) + std::string(xterm::kEnter),
       File("NEW.TXT") + "\n", true},
      {"a file to replace", std::string(xterm::kRight) + std::string(xterm::kEnter),
       File("A.TXT") + "\n", false},
      {"a cancel", std::string(xterm::kEscape), std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(OutPath());
    auto session = Run("0", "0", "1", File("NEW.TXT"));
    ASSERT_TRUE(session->Start());
    ASSERT_TRUE(session->WaitForText(49, 8, "NEW.TXT"));
    session->Send(c.keys);
    EXPECT_EQ(session->WaitExit(), ExitStatus::Exited(0));
    EXPECT_EQ(out_.Contents("out"), c.out);
    EXPECT_EQ(std::filesystem::exists(File("NEW.TXT")), c.suggestedStays);
    std::filesystem::remove(File("NEW.TXT"));
  }
}

// What the portal's file cannot hold is refused in the terminal, which stays open until the
// message is read; nothing is written.
TEST_F(PortalWrapperTest, RefusesWhatOneLineAPathCannotCarry) {
  files_.AddFile("line\nbreak.txt", "x");  // listed as LINEBR~1.TXT, after B.TXT
  struct Case {
    const char* what;
    std::string multiple;
    std::string keys;
    std::string message;
  };
  const std::string right(xterm::kRight);
  const std::vector<Case> cases = {
      {"a newline in the name", "0", right + right + right + std::string(xterm::kEnter),
       "a file whose name holds a newline"},
      {"several where one is asked for", "0",
       right + std::string(xterm::kIns) + std::string(xterm::kIns) + std::string(xterm::kEnter),
       "this dialog takes one file, and 2 were marked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto session = Run(c.multiple, "0", "0", files_.Path());
    ASSERT_TRUE(session->Start());
    ASSERT_TRUE(WaitForBar(*session, ShortViewBar(6, 8, "SUB")));
    session->Send(c.keys);
    ASSERT_TRUE(session->WaitFor(
        [&] { return ScreenHas(*session, c.message) && ScreenHas(*session, "Press Enter"); },
        c.message));
    EXPECT_TRUE(session->Running());
    session->Send(xterm::kEnter);
    EXPECT_EQ(session->WaitExit(), ExitStatus::Exited(0));
    EXPECT_EQ(out_.Contents("out"), std::nullopt);
  }
}

}  // namespace
}  // namespace e2e
