#include "shell/start_up.h"
#include "shell/program_end.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "input/key_codes.h"
#include "platform/dos_services.h"
#include "platform/heap.h"
#include "platform/screen_kit.h"
#include "shell/shell_state.h"
#include "shell_test_machine.h"

namespace {

// One command line and the ShellState fields that ReadOptions must leave behind. With no words,
// the mask is *.* and the viewer is empty.
struct OptionCase {
  const char* label;
  std::vector<std::string> arguments;
  const char* mask;
  const char* paramViewer;
  bool exitAfterRun;
  bool noPause;
  bool writeFdata;
  bool fdataOnly;
};

TEST(ReadOptions, SortsEachWordByItsFirstCharacter) {
  const std::string longMask = "*" + std::string(90, 'A');
  // The table keeps plain pointers, so the cut text needs a named string that lives as long as the
  // loop. The long mask has 91 characters; the star and 79 letters remain.
  const std::string cutMask = longMask.substr(0, 80);
  const std::vector<OptionCase> cases = {
      {"empty command line", {}, "*.*", "", false, false, false, false},
      {"#x sets the end after the run", {"#x"}, "*.*", "", true, false, false, false},
      {"#XN: only the last letter counts", {"#XN"}, "*.*", "", false, true, false, false},
      {"# alone sets nothing", {"#"}, "*.*", "", false, false, false, false},
      {"an unknown letter sets nothing", {"#Q"}, "*.*", "", false, false, false, false},
      {"one word a flag", {"#s", "#F", "#n"}, "*.*", "", false, true, true, true},
      {"the later mask wins", {"*.TXT", "*.DOC"}, "*.DOC", "", false, false, false, false},
      {"the later viewer wins", {"LIST.COM", "Q.EXE"}, "*.*", "Q.EXE", false, false, false, false},
      {"* alone is a mask", {"*"}, "*", "", false, false, false, false},
      {"viewer then mask", {"Q.EXE", "*.PAS"}, "*.PAS", "Q.EXE", false, false, false, false},
      {"words cut at blanks", {"*.TXT #X"}, "*.TXT", "", true, false, false, false},
      {"a mask keeps its first 80 characters",
       {longMask},
       cutMask.c_str(),
       "",
       false,
       false,
       false,
       false},
  };
  // All cases write the same ShellState, so a value carried over from the case before would show:
  // #x sets ExitAfterRun, and #XN right after it expects false again.
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.label);
    TestMachine machine(WithArguments(c.arguments));
    StartTestProgram(machine);
    ReadOptions();
    EXPECT_EQ(ShellState.Mask, c.mask);
    EXPECT_EQ(ShellState.ParamViewer, c.paramViewer);
    EXPECT_EQ(ShellState.ExitAfterRun, c.exitAfterRun);
    EXPECT_EQ(ShellState.NoPause, c.noPause);
    EXPECT_EQ(ShellState.WriteFdata, c.writeFdata);
    EXPECT_EQ(ShellState.FdataOnly, c.fdataOnly);
  }
}

// ShellMain up to the first picker, which the script leaves with Escape.
class ShellMainTest : public ::testing::Test {
 protected:
  // Something to list whatever the mask: a drive with nothing on it would end the run at once.
  ShellMainTest() { drives.tmp.AddDirectory("c/WORK"); }

  // The key has to be queued before ShellMain starts, because control comes back here only through
  // the exception that ends the program. The machine is gone on return, so callers check
  // ShellState and the exit code, which is 1 after Escape.
  int RunToEscape(TestMachineOptions options) {
    TestMachine machine(std::move(options));
    drives.MapOn(machine, "C:\\");
    StartTestProgram(machine);
    machine.PressKey(KeyEscape);
    return ExitCodeOf([] { ShellMain(); });
  }

  // Lives as long as the test, so a test that calls RunToEscape several times maps the same two
  // directories each time.
  ShellDrives drives;
};

TEST_F(ShellMainTest, TheViewerDirectoryIsComspecLessItsLast11Characters) {
  struct Case {
    const char* label;
    std::map<std::string, std::string> environment;
    const char* comspec;
    const char* comspecDir;
  };
  // The directory is what remains after taking 11 characters, the length of COMMAND.COM, off the
  // end. C:\COMMAND.COM has 14, so 3 stay: C:\. With 11 nothing stays. With 10 the count would be
  // -1, and the text is kept whole. An empty variable gives the same result as an unset one.
  const std::vector<Case> cases = {
      {"14 characters", {{"COMSPEC", "C:\\COMMAND.COM"}}, "C:\\COMMAND.COM", "C:\\"},
      {"11 characters", {{"COMSPEC", "COMMAND.COM"}}, "COMMAND.COM", ""},
      {"10 characters are taken whole", {{"COMSPEC", "C:\\CMD.EXE"}}, "C:\\CMD.EXE", "C:\\CMD.EXE"},
      {"empty: the shipped interpreter", {{"COMSPEC", ""}}, "Z:\\COMMAND.COM", "Z:\\"},
      {"unset: the shipped interpreter", {}, "Z:\\COMMAND.COM", "Z:\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(RunToEscape(WithEnvironment(c.environment)), 1);
    EXPECT_EQ(ShellState.Comspec, c.comspec);
    EXPECT_EQ(ShellState.ComspecDir, c.comspecDir);
  }
}

// ReadOptions alone leaves ExitAfterRun false after #F, as the table above shows. The implied
// flags therefore appear only when ShellMain runs, and NoPause is not among them.
TEST_F(ShellMainTest, FdataOnlyImpliesWritingAndEndingAfterTheRun) {
  EXPECT_EQ(RunToEscape(WithArguments({"#F"})), 1);
  EXPECT_TRUE(ShellState.FdataOnly);
  EXPECT_TRUE(ShellState.WriteFdata);
  EXPECT_TRUE(ShellState.ExitAfterRun);
  EXPECT_FALSE(ShellState.NoPause);
}

TEST_F(ShellMainTest, StartsTheViewerAsTheCommandLineViewerAndTheListInTheCurrentDirectory) {
  EXPECT_EQ(RunToEscape(WithArguments({"Q.EXE", "*.PAS"})), 1);
  EXPECT_EQ(ShellState.Viewer, "Q.EXE");
  EXPECT_EQ(ShellState.Mask, "*.PAS");
  EXPECT_EQ(ShellState.DirPrefix, "");
}

// Notes the title's text and the clock at the end of every click.
class ClickWatchingMachine : public TestMachine {
 public:
  using TestMachine::TestMachine;
  // The state at the end of one tone: its pitch and length, the ten columns of row 1 that hold the
  // title, and the machine's clock in milliseconds.
  struct Click {
    unsigned hz;
    unsigned ms;
    std::string title;
    std::uint64_t at;
  };
  std::vector<Click> clicks;
  void ToneEnded(unsigned hz, unsigned ms) override {
    // Columns 36 to 45 are the middle of row 1, with 35 columns on either side. The snapshot comes
    // before the base class handles the tone, so nothing done there can alter the recorded text or
    // time.
    clicks.push_back({hz, ms, TextAt(36, 1, 10), NowMs()});
    TestMachine::ToneEnded(hz, ms);
  }
};

// Screen attribute bytes, with the background in the high four bits and the foreground in the low
// four: 0x1F is foreground 15 on background 1.
struct TitleColours {
  std::uint8_t rows;     // rows 1 and 25
  std::uint8_t dots;     // rows 2 to 24
  std::uint8_t version;  // " Version 1.0"
};

void ExpectTitleScreen(const TestMachine& machine, const TitleColours& colours) {
  const std::string blanks(80, ' ');
  EXPECT_EQ(machine.RowText(1), blanks.substr(0, 35) + "Quorvantel" + blanks.substr(0, 35));
  // 9 characters, 58 blanks and 13 characters make the 80 columns.
  EXPECT_EQ(machine.RowText(25), " ESC=exit" + blanks.substr(0, 58) + " Version 1.0 ");
  for (int col = 1; col <= 80; ++col) {
    SCOPED_TRACE("column " + std::to_string(col));
    EXPECT_EQ(machine.AttrAt(col, 1), colours.rows);
    // The version text follows 9 + 58 = 67 columns, so it starts at 68, and its 12 characters end
    // at 79. Column 80 is the closing blank and has the colour of the row.
    const bool version = col >= 68 && col <= 79;
    EXPECT_EQ(machine.AttrAt(col, 25), version ? colours.version : colours.rows);
    for (int row = 2; row <= 24; ++row) {
      // ASSERT leaves the helper at the first wrong cell; otherwise one bad screen could report 80
      // * 23 = 1840 cells.
      ASSERT_EQ(machine.TextAt(col, row, 1), ".") << "row " << row;
      ASSERT_EQ(machine.AttrAt(col, row), colours.dots) << "row " << row;
    }
  }
  EXPECT_TRUE(Cursor().start & kCursorHiddenBit);
}

TEST(ShowTitleScreen, DrawsTheFrameInThePickersColours) {
  TestMachine machine;
  StartTestProgram(machine);
  ShowTitleScreen();
  EXPECT_EQ(ShellState.TitleBack, 1);
  EXPECT_EQ(ShellState.TitleFore, 15);
  // The rows combine TitleBack 1 and TitleFore 15 into 0x1F. The dots are 0x01, the title's
  // background colour used as foreground on black.
  ExpectTitleScreen(machine, {0x1F, 0x01, 0x13});
}

TEST(ShowTitleScreen, OnAMonochromeScreenTheDotsAreBlackOnBlack) {
  TestMachineOptions options;
  options.monochrome = true;
  TestMachine machine(options);
  StartTestProgram(machine);
  ShowTitleScreen();
  EXPECT_EQ(ShellState.TitleBack, 0);
  EXPECT_EQ(ShellState.TitleFore, 15);
  // TitleBack is 0 here, so the same arrangement gives 0x0F for the rows and 0x00 for the dots.
  // The dots are still in the screen text, which is why the check of their characters holds.
  ExpectTitleScreen(machine, {0x0F, 0x00, 0x07});
}

TEST(ShowTitleScreen, TypesTheTitleFromItsLastLetterInTenClicks) {
  ClickWatchingMachine machine;
  StartTestProgram(machine);
  const std::uint64_t start = machine.NowMs();
  ShowTitleScreen();
  const std::string title = "Quorvantel";
  // The loop indexes the clicks, so a wrong count must stop the test first.
  ASSERT_EQ(machine.clicks.size(), 10u);
  for (std::size_t k = 1; k <= 10; ++k) {
    SCOPED_TRACE("step " + std::to_string(k));
    const auto& click = machine.clicks[k - 1];
    EXPECT_EQ(click.hz, 500u);
    EXPECT_EQ(click.ms, 20u);
    // After step k the last k letters stand at the left of the field and blanks fill the rest.
    // Step 3 shows "tel" and 7 blanks.
    EXPECT_EQ(click.title, title.substr(10 - k) + std::string(10 - k, ' '));
    // Steps begin 50 ms apart and the tone takes the first 20 ms: the first ends at 20, the tenth
    // at 470. The 30 ms that follow bring the total to 500.
    EXPECT_EQ(click.at - start, 50 * (k - 1) + 20);
  }
  EXPECT_EQ(machine.NowMs() - start, 500u);
  EXPECT_EQ(machine.bells, 0) << "clicks are too short to ring";
}

TEST(ShowTitleScreen, AChooseModeDrawsTheWholeTitleAtOnceWithoutAClick) {
  struct Case {
    const char* mode;
    bool file;
    bool dir;
  };
  for (const Case& c : {Case{"--choose-file", true, false}, Case{"--choose-dir", false, true},
                        Case{"both", true, true}}) {
    SCOPED_TRACE(c.mode);
    TestMachineOptions options;
    options.choiceRequested = c.file;
    options.dirChoiceRequested = c.dir;
    ClickWatchingMachine machine(options);
    StartTestProgram(machine);
    const std::uint64_t start = machine.NowMs();
    ShowTitleScreen();
    EXPECT_TRUE(machine.clicks.empty());
    EXPECT_TRUE(machine.tones.empty());
    EXPECT_EQ(machine.NowMs(), start) << "no delay before the list";
    ExpectTitleScreen(machine, {0x1F, 0x01, 0x13});
  }
}

TEST(Farewell, FreesTheSavedScreenAndSaysGoodbyeOnAnEmptyScreen) {
  TestMachine machine;
  StartTestProgram(machine);
  const std::uint32_t freeAtStart = LargestFreeBlock();
  ShowTitleScreen();
  SaveScreenSlot(1);
  // Proves that the saved screen really takes heap space; without that, the equal sizes after
  // Farewell would show nothing.
  ASSERT_LT(LargestFreeBlock(), freeAtStart);

  EXPECT_EQ(ExitCodeOf([] { Farewell(); }), 1);
  EXPECT_EQ(LargestFreeBlock(), freeAtStart);
  EXPECT_EQ(machine.consoleLines, std::vector<std::string>{"Thanks for using QUORVANTEL!"});
  EXPECT_TRUE(machine.terminalReset);
  const std::string line = "Thanks for using QUORVANTEL!";
  EXPECT_EQ(machine.RowText(1), line + std::string(80 - line.size(), ' '));
  for (int row = 2; row <= 25; ++row) {
    EXPECT_EQ(machine.RowText(row), std::string(80, ' ')) << "row " << row;
  }
}

TEST(Farewell, AFailedRunSaysWhyOnStandardErrorAfterTheGoodbyeAndEndsWith2) {
  TestMachine machine;
  StartTestProgram(machine);
  ShowTitleScreen();
  SaveScreenSlot(1);
  // Here the freed memory is checked from the other side: the largest block must grow by exactly
  // one screen's bytes once the program has ended.
  const std::uint32_t heldBySlot = ScreenBytes();
  const std::uint32_t freeWithSlot = LargestFreeBlock();

  EXPECT_EQ(ExitCodeOf([] { EndWithFailure("it failed: do this"); }), 2);
  EXPECT_EQ(LargestFreeBlock(), freeWithSlot + heldBySlot);
  EXPECT_EQ(machine.consoleLines, std::vector<std::string>{"Thanks for using QUORVANTEL!"});
  EXPECT_EQ(machine.errorLines, std::vector<std::string>{"it failed: do this"});
  EXPECT_TRUE(machine.terminalReset);
}

}  // namespace
