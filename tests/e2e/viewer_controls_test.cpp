#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/harness/quorvantel_session.h"
#include "e2e/harness/terminal_session.h"

namespace e2e {
namespace {

// A text with a window title (OSC 0), a clipboard write (OSC 52), and CSI and OSC as C1 codes,
// in UTF-8 and as bare bytes.
const std::string kHostile = std::string("one\x1b]0;PWNED\x07") + "two\x1b]52;c;UFdORUQ=\x07" +
                             "three\xc2\x9b" + "31mfour\x9b" + "32mfive\xc2\x9d" + "0;T\x07" +
                             "six\n";

// The shipped LIST.COM with more as the pager, as on a minimal Debian without less: what the
// terminal gets holds none of the file's escape sequences, only the text less would show.
TEST(ViewerControlsTest, AFilesEscapeSequencesNeverReachTheTerminalThroughMore) {
  ScratchDirectory tools;
  for (const char* tool : {"sed", "more"}) {
    for (const char* dir : {"/usr/bin/", "/bin/"}) {
      if (std::filesystem::exists(std::string(dir) + tool)) {
        std::filesystem::create_symlink(std::string(dir) + tool, tools.Path() + "/" + tool);
        break;
      }
    }
    if (!std::filesystem::exists(tools.Path() + "/" + tool)) GTEST_SKIP() << "no " << tool;
  }
  ScratchDirectory directory;
  directory.AddFile("HOSTILE.TXT", kHostile);
  TerminalSession session(QuorvantelOptions(
      directory.Path(), {.arguments = {"*.TXT"},
                         .setEnvironment = {{"QUORVANTEL_DRIVES", "D:" + directory.Path()},
                                            {"PATH", tools.Path()},
                                            {"PAGER", ""}}}));
  ASSERT_TRUE(session.Start());
  ASSERT_TRUE(WaitForListing(session, "D:\\*.TXT", 1));
  ASSERT_TRUE(WaitForBar(session, ShortViewBar(6, 8, "HOSTILE.TXT")));
  session.Send(xterm::kEnter);
  const std::string shown =
      "one^[]0;PWNED^Gtwo^[]52;c;UFdORUQ=^Gthree<U+009B>31mfour<9B>32mfive<U+009D>0;T^Gsix";
  ASSERT_TRUE(session.WaitFor([&] { return session.Text(1, 2, 3) == "six"; }, "the text in more"));

  const std::string& raw = session.RawOutput();
  EXPECT_NE(raw.find(shown.substr(0, 80)), std::string::npos) << Escaped(raw);
  for (std::string_view sequence : {"\x1b]", "\x07", "\xc2\x9b", "\xc2\x9d", "four\x9b"}) {
    EXPECT_EQ(raw.find(sequence), std::string::npos) << Escaped(sequence) << " in " << Escaped(raw);
  }
  EXPECT_EQ(session.Text(1, 1, 80), shown.substr(0, 80));

  session.Send("q");
  ASSERT_TRUE(session.WaitFor([&] { return KeyPromptShown(session); }, "the key prompt"));
  session.Send("x");
  ASSERT_TRUE(WaitForListing(session, "D:\\*.TXT", 1));
  ASSERT_TRUE(QuitToFarewell(session));
  EXPECT_EQ(session.WaitExit(), ExitStatus::Exited(1));
}

}  // namespace
}  // namespace e2e
