#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/harness/quorvantel_session.h"
#include "e2e/harness/terminal_session.h"
#include "support/scratch_directory.h"

namespace e2e {
namespace {

// A pick opens the entry under the bar as it was listed, and only Enter (or the mouse's button)
// picks.
class ListedPickTest : public QuorvantelTest {};

// Code page 437 gives a with grave, a with diaeresis, e acute and u with diaeresis the codes 85h,
// 84h, 82h and 81h: the mouse's left button, right button, move left and move down.
TEST_F(ListedPickTest, AccentedLettersTypedInTheListDoNothing) {
  struct Case {
    const char* name;
    std::string locale;
    std::vector<std::string> letters;  // a with grave, a with diaeresis, e acute, u diaeresis
  };
  const std::vector<Case> cases = {
      {"UTF-8", "C.UTF-8", {"\xc3\xa0", "\xc3\xa4", "\xc3\xa9", "\xc3\xbc"}},
      // A single-byte terminal sends one byte a letter.
      {"code page 850 bytes", "C", {"\x85", "\x84", "\x82", "\x81"}},
      {"Latin-1 bytes", "C", {"\xe0", "\xe4", "\xe9", "\xfc"}},
  };
  // Twelve programs fill the short view's rows 8 to 10; the bar rests on the seventh, so that a
  // move left, down or a pick each shows.
  for (int n = 1; n <= 12; ++n) {
    const std::string name = "P" + std::string(n < 10 ? "0" : "") + std::to_string(n);
    directory_.AddProgram(name + ".BAT", Marker(directory_.Path(), name));
  }
  const Bar seventh = ShortViewBar(20, 9, "P07.BAT");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The frame is drawn with plain characters outside UTF-8: the texts tell the list.
    const auto listed = [&] {
      return session_->Text(7, 5, 9) == "D:\\*.BAT " &&
             session_->Text(7, 6, 18) == "Matching files: 12";
    };
    ASSERT_TRUE(Run(
        {.arguments = {"*.BAT"}, .setEnvironment = {{"LANG", c.locale}, {"LC_ALL", c.locale}}}));
    ASSERT_TRUE(session_->WaitFor(listed, "the list"));
    session_->Send(std::string(xterm::kDown) + std::string(xterm::kRight));
    ASSERT_TRUE(WaitForBar(*session_, seventh));
    for (const std::string& letter : c.letters) {
      session_->Send(letter);
      ASSERT_TRUE(session_->WaitForIdle());
      EXPECT_EQ(FindBar(*session_), seventh) << "after the letter " << letter;
      EXPECT_TRUE(listed()) << "after the letter " << letter;
    }
    session_->Send(xterm::kEscape);
    ASSERT_TRUE(session_->WaitFor([&] { return FarewellShown(*session_); }, "the farewell"));
    EXPECT_EQ(session_->WaitExit(), ExitStatus::Exited(1));
    for (const auto& entry : std::filesystem::directory_iterator(directory_.Path())) {
      EXPECT_NE(entry.path().extension(), ".RAN") << entry.path() << " ran";
    }
  }
}

// A program pick leaves the program's path as the viewer; with COMSPEC a bare COMMAND.COM there
// is no viewers' directory in front of it, and a file of no viewer class would run the program
// again with the file as its word.
TEST_F(ListedPickTest, ABareComspecNeverRunsTheEarlierProgramAgain) {
  ScratchDirectory logs;  // outside the listed directory
  directory_.AddProgram(
      "GO.BAT", "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" >> '" + logs.Path() + "/GO.LOG'\n");
  directory_.AddFile("NOTES.XYZ", "notes\n");
  const std::string goRun = directory_.Path() + "/GO.BAT\n";
  ASSERT_TRUE(RunToList({.arguments = {"*.*"}, .setEnvironment = {{"COMSPEC", "COMMAND.COM"}}}));
  ASSERT_TRUE(ListingShown(*session_, "D:\\*.*", 2));

  ASSERT_TRUE(WaitForBar(*session_, ShortViewBar(6, 8, "GO.BAT")));
  session_->Send(xterm::kEnter);
  ASSERT_TRUE(session_->WaitFor([&] { return KeyPromptShown(*session_); }, "the key prompt"));
  EXPECT_EQ(logs.Contents("GO.LOG"), goRun);
  session_->Send("x");
  ASSERT_TRUE(WaitForListing(*session_, "D:\\*.*", 2));

  session_->Send(xterm::kRight);
  ASSERT_TRUE(WaitForBar(*session_, ShortViewBar(20, 8, "NOTES.XYZ")));
  session_->Send(xterm::kEnter);
  ASSERT_TRUE(session_->WaitFor([&] { return KeyPromptShown(*session_); }, "the key prompt"));
  EXPECT_EQ(session_->Text(1, 1, 41), "NOTES.XYZ: no viewer for its kind of file");
  EXPECT_EQ(logs.Contents("GO.LOG"), goRun) << "the program ran again";
  session_->Send("x");
  ASSERT_TRUE(WaitForListing(*session_, "D:\\*.*", 2));
  ASSERT_TRUE(QuitToFarewell(*session_));
  EXPECT_EQ(session_->WaitExit(), ExitStatus::Exited(1));
}

// Build tools, rsync and deploys replace a directory: a new one is made beside it, filled and
// renamed over it. QUARTE~2.TXT was listed as Quarterly B.txt: a pick of it opens that file or,
// when the new directory lacks it, nothing; never the new directory's Quarterly C.txt.
TEST_F(ListedPickTest, AReplacedDirectoryKeepsWhatItsAliasesNamed) {
  struct Case {
    const char* name;
    bool choose;  // --choose-file, else a viewer opens the pick
    bool bAgain;  // the new directory holds Quarterly B.txt
  };
  const std::vector<Case> cases = {
      {"a viewer, the file there again", false, true},
      {"a viewer, the file gone", false, false},
      {"--choose-file, the file there again", true, true},
      {"--choose-file, the file gone", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    ScratchDirectory out;
    directory.AddDirectory("VIEWERS");
    directory.AddProgram("VIEWERS/LIST.COM",
                         "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + out.Path() + "/list.log'\n");
    directory.AddFile("gen/Quarterly A.txt");
    directory.AddFile("gen/Quarterly B.txt");
    RunOptions run{.arguments = {"*.TXT"},
                   .setEnvironment = {{"QUORVANTEL_DRIVES", "D:" + directory.Path()},
                                      {"COMSPEC", "D:\\VIEWERS\\COMMAND.COM"}}};
    if (c.choose) run.arguments.push_back("--choose-file=" + out.Path() + "/pick");
    session_ = std::make_unique<TerminalSession>(QuorvantelOptions(directory.Path(), run));
    ASSERT_TRUE(session_->Start());
    ASSERT_TRUE(WaitForListing(*session_, "D:\\*.TXT", 0));
    session_->Send(xterm::kEnter);  // on gen
    ASSERT_TRUE(WaitForListing(*session_, "D:\\gen\\*.TXT", 2));
    session_->Send(std::string(xterm::kRight) + std::string(xterm::kRight));
    ASSERT_TRUE(WaitForBar(*session_, ShortViewBar(34, 8, "QUARTE~2.TXT")));

    if (c.bAgain) directory.AddFile("gen.new/Quarterly B.txt");
    directory.AddFile("gen.new/Quarterly C.txt");
    std::filesystem::remove_all(directory.Path() + "/gen");
    std::filesystem::rename(directory.Path() + "/gen.new", directory.Path() + "/gen");
    session_->Send(xterm::kEnter);

    const std::string b = directory.Path() + "/gen/Quarterly B.txt\n";
    if (c.choose) {
      EXPECT_EQ(session_->WaitExit(), ExitStatus::Exited(c.bAgain ? 0 : 2));
      EXPECT_EQ(out.Contents("pick"), c.bAgain ? std::optional(b) : std::nullopt);
      continue;
    }
    ASSERT_TRUE(session_->WaitFor([&] { return KeyPromptShown(*session_); }, "the key prompt"));
    const std::string line =
        c.bAgain ? std::string(80, ' ') : "QUARTE~2.TXT: not found: D:\\gen\\QUARTE~2.TXT";
    EXPECT_EQ(session_->Text(1, 1, static_cast<int>(line.size())), line);
    EXPECT_EQ(out.Contents("list.log"), c.bAgain ? std::optional(b) : std::nullopt);
    session_->Send("x");
    ASSERT_TRUE(WaitForListing(*session_, "D:\\gen\\*.TXT", c.bAgain ? 2 : 1));
    ASSERT_TRUE(QuitToFarewell(*session_));
    EXPECT_EQ(session_->WaitExit(), ExitStatus::Exited(1));
  }
}

// The names in a directory, sorted.
std::vector<std::string> Entries(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The editor saves into the word it was given: a DOS path handed over as it stands would become
// a new file of that literal name.
TEST_F(ListedPickTest, AFileGoneSinceTheListingRunsNothing) {
  directory_.AddDirectory("VIEWERS");
  directory_.AddProgram("VIEWERS/Q.EXE", "#!/bin/sh\nprintf 'saved\\n' > \"$1\"\n");
  directory_.AddFile("notes.pas", "program notes;\n");
  ASSERT_TRUE(RunToList(
      {.arguments = {"*.PAS"}, .setEnvironment = {{"COMSPEC", "D:\\VIEWERS\\COMMAND.COM"}}}));
  ASSERT_TRUE(ListingShown(*session_, "D:\\*.PAS", 1));
  session_->Send(xterm::kRight);
  ASSERT_TRUE(WaitForBar(*session_, ShortViewBar(20, 8, "notes.pas")));

  std::filesystem::remove(directory_.Path() + "/notes.pas");
  session_->Send(xterm::kEnter);
  ASSERT_TRUE(session_->WaitFor([&] { return KeyPromptShown(*session_); }, "the key prompt"));
  EXPECT_EQ(session_->Text(1, 1, 34), "notes.pas: not found: D:\\notes.pas");
  EXPECT_EQ(Entries(directory_.Path()), std::vector<std::string>{"VIEWERS"});
  EXPECT_EQ(Entries(directory_.Path() + "/VIEWERS"), std::vector<std::string>{"Q.EXE"});
  session_->Send("x");
  ASSERT_TRUE(WaitForListing(*session_, "D:\\*.PAS", 0));
  ASSERT_TRUE(QuitToFarewell(*session_));
  EXPECT_EQ(session_->WaitExit(), ExitStatus::Exited(1));
}

}  // namespace
}  // namespace e2e
