#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "e2e/harness/hostile_directory.h"
#include "e2e/harness/quorvantel_session.h"
#include "e2e/harness/terminal_session.h"

// The directory search takes the first 79 characters of a directory with its mask: a long mask
// is cut there and lists what the cut finds, while a directory that leaves nothing of them for
// a mask is refused with the bell.

namespace e2e {
namespace {

// The path title as the window shows it: whole in 69 columns, or its last 67 characters behind
// the cut mark.
bool TitleShows(const TerminalSession& session, const std::string& path) {
  if (path.size() <= 69) return session.Text(7, 5, 69) == path + std::string(69 - path.size(), ' ');
  return session.Text(7, 5, 68) == "\u25c4" + path.substr(path.size() - 67);
}

// A new list, drawn with its bar on the first entry.
testing::AssertionResult WaitForList(TerminalSession& session, const std::string& path,
                                     const std::vector<std::string>& names) {
  return session.WaitFor(
      [&] {
        return ListWindowShown(session) && TitleShows(session, path) &&
               ShortViewNames(session) == names &&
               FindBar(session) == ShortViewBar(6, 8, names.front());
      },
      "the list of " + path);
}

using LongSearchTest = QuorvantelTest;

// D:\ and a mask of 80 characters, as the shell keeps the word: the search takes D:\ and 76 of
// them, which cut ".TXT" to ".TX". The title shows the 80.
TEST_F(LongSearchTest, LongMaskWordListsWhatItsFirst79CharactersFind) {
  directory_.AddFile("A.TX");
  directory_.AddFile("NOTES.TXT");
  directory_.AddFile("README");
  const std::string word = "*" + std::string(72, 'X') + ".TXT" + std::string(13, 'X');
  ASSERT_EQ(word.size(), 90u);
  ASSERT_TRUE(Run({.arguments = {word}}));
  ASSERT_TRUE(WaitForList(*session_, "D:\\" + word.substr(0, 80), {"A.TX"}));
  EXPECT_EQ(session_->Text(7, 6, 18), "Matching files: 1 ");
  EXPECT_EQ(Bells(*session_), 0);
  ASSERT_TRUE(QuitToFarewell(*session_));
  EXPECT_TRUE(TerminalAsFound(*session_));
}

// A mask of 70 characters fits whole after D:\; after D:\ABCDEFGH\ the search keeps 67 of them,
// which cut ".TXT" to ".": the names without an extension are listed, and no bell rings.
TEST_F(LongSearchTest, EnterOnASubdirectoryListsWhatTheCutSearchFinds) {
  directory_.AddDirectory("ABCDEFGH");
  directory_.AddFile("ABCDEFGH/NOTES.TXT");
  directory_.AddFile("ABCDEFGH/README");
  directory_.AddFile("GUIDE.TXT");
  const std::string mask = "*" + std::string(65, 'X') + ".TXT";
  ASSERT_TRUE(Run({.arguments = {mask}}));
  ASSERT_TRUE(WaitForList(*session_, "D:\\" + mask, {"ABCDEFGH", "GUIDE.TXT"}));

  session_->Send(xterm::kEnter);
  ASSERT_TRUE(WaitForList(*session_, "D:\\ABCDEFGH\\" + mask, {"..", "README"}));
  EXPECT_EQ(session_->Text(7, 6, 18), "Matching files: 1 ");
  EXPECT_EQ(Bells(*session_), 0);
  ASSERT_TRUE(QuitToFarewell(*session_));
  EXPECT_TRUE(TerminalAsFound(*session_));
}

// D:\LEVEL001\...\LEVEL008\ is 75 characters. Its subdirectory A is 77 and is listed with the
// search's *.* cut to *. (names without an extension); ABC would take all 79 characters and
// ABCD 80, leaving nothing for a mask: Enter on them rings the bell and the list stays.
TEST_F(LongSearchTest, DirectoryTooDeepForTheSearchIsRefused) {
  std::string host;
  std::string dos = "D:\\";
  for (int level = 1; level <= 8; ++level) {
    const std::string name = "LEVEL00" + std::to_string(level);
    host += (level > 1 ? "/" : "") + name;
    dos += name + "\\";
    directory_.AddDirectory(host);
  }
  ASSERT_EQ(dos.size(), 75u);
  for (const char* name : {"A", "ABC", "ABCD"}) directory_.AddDirectory(host + "/" + name);
  directory_.AddFile(host + "/A/NOTES.TXT");
  directory_.AddFile(host + "/A/README");

  // Started six levels down, whose DOS path fits a current directory; then two levels deeper.
  const std::string start = dos.substr(0, 3 + 6 * 9);
  RunOptions run;
  // No letter is left for a drive of its own: the path grows while it fits.
  run.setEnvironment["QUORVANTEL_DRIVES"] =
      "D:" + directory_.Path() + NoLetterLeft(directory_.Path());
  session_ = std::make_unique<TerminalSession>(
      QuorvantelOptions(directory_.Path() + "/" + host.substr(0, 6 * 9 - 1), run));
  ASSERT_TRUE(session_->Start());
  ASSERT_TRUE(WaitForList(*session_, start + "*.*", {"..", "LEVEL007"}));
  ASSERT_TRUE(MoveBarTo(*session_, "LEVEL007"));
  session_->Send(xterm::kEnter);
  ASSERT_TRUE(WaitForList(*session_, start + "LEVEL007\\*.*", {"..", "LEVEL008"}));
  ASSERT_TRUE(MoveBarTo(*session_, "LEVEL008"));
  session_->Send(xterm::kEnter);
  ASSERT_TRUE(WaitForList(*session_, dos + "*.*", {"..", "A", "ABC", "ABCD"}));

  for (const char* name : {"ABC", "ABCD"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(MoveBarTo(*session_, name));
    const long bells = Bells(*session_);
    session_->Send(xterm::kEnter);
    ASSERT_TRUE(session_->WaitFor([&] { return Bells(*session_) > bells; }, "the bell"));
    EXPECT_TRUE(TitleShows(*session_, dos + "*.*")) << session_->ScreenDump();
    EXPECT_EQ(ShortViewNames(*session_), (std::vector<std::string>{"..", "A", "ABC", "ABCD"}));
  }

  const long bells = Bells(*session_);
  ASSERT_TRUE(MoveBarTo(*session_, "A"));
  session_->Send(xterm::kEnter);
  ASSERT_TRUE(WaitForList(*session_, dos + "A\\*.*", {"..", "README"}));
  EXPECT_EQ(Bells(*session_), bells);
  ASSERT_TRUE(QuitToFarewell(*session_));
  EXPECT_TRUE(TerminalAsFound(*session_));
}

}  // namespace
}  // namespace e2e
