#include "shell/pick_loop.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "input/key_codes.h"
#include "input/key_input.h"
#include "picker/picker_settings.h"
#include "platform/dos_services.h"
#include "shell/shell_state.h"
#include "shell/start_up.h"
#include "shell_test_machine.h"

namespace {

// Also notes row 25 whenever the program waits for input.
class PromptWatchingMachine : public WatchingMachine {
 public:
  using WatchingMachine::WatchingMachine;
  std::vector<std::string> row25AtWaits;
  bool PumpInput(int maxWaitMs) override {
    row25AtWaits.push_back(RowText(25));
    return WatchingMachine::PumpInput(maxWaitMs);
  }
};

class RunPickLoopTest : public ::testing::Test {
 protected:
  RunPickLoopTest() {
    drives.tmp.AddFile("c/ROOT.TXT");
    drives.tmp.AddFile("c/SUB/A.TXT");
    drives.tmp.AddFile("c/SUB/B.DOC");
  }

  PromptWatchingMachine& Machine(std::vector<std::string> arguments) {
    return MachineWith(WithArguments(std::move(arguments)));
  }

  PromptWatchingMachine& MachineWith(TestMachineOptions options) {
    machine = std::make_unique<PromptWatchingMachine>(std::move(options));
    drives.MapOn(*machine, "C:\\");
    StartTestProgram(*machine);
    return *machine;
  }

  // The last entry of the list: the last file, as directories come first.
  void PickLast() {
    machine->PressScan(kScanEnd);
    machine->PressKey(KeyEnter);
  }

  int Run() {
    return ExitCodeOf([] { ShellMain(); });
  }

  std::vector<std::string> RunPrograms() const {
    std::vector<std::string> programs;
    for (const RecordedRun& run : machine->runs) programs.push_back(run.hostPath);
    return programs;
  }

  ShellDrives drives;
  std::unique_ptr<PromptWatchingMachine> machine;
};

TEST_F(RunPickLoopTest, EscapeAtTheFirstPickerSaysFarewell) {
  Machine({}).PressKey(KeyEscape);
  EXPECT_EQ(Run(), 1);
  EXPECT_TRUE(machine->runs.empty());
  EXPECT_EQ(machine->consoleLines, std::vector<std::string>{"Thanks for using QUORVANTEL!"});
}

TEST_F(RunPickLoopTest, FdataOnlyWritesFdataAfterTheFirstPickAndEnds) {
  Machine({"#F"});
  PickLast();
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(RunPrograms(),
            (std::vector<std::string>{drives.z + "/COMMAND.COM", drives.z + "/COMMAND.COM"}));
  ASSERT_EQ(machine->runViews.size(), 2u);
  for (const auto& view : machine->runViews) {
    EXPECT_NE(view.row1.find("Quorvantel"), std::string::npos) << "the screen is not cleared";
  }
  EXPECT_EQ(machine->consoleLines, std::vector<std::string>{"Thanks for using QUORVANTEL!"});
}

TEST_F(RunPickLoopTest, ExitAfterRunEndsWhenTheChildHasEnded) {
  Machine({"#X"});
  PickLast();
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(RunPrograms(), std::vector<std::string>{drives.z + "/LIST.COM"});
}

TEST_F(RunPickLoopTest, NoPauseGoesBackToTheListAtOnce) {
  Machine({"#N"});
  PickLast();
  machine->PressKey(KeyEscape);  // the next picker's, as no prompt takes it
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(RunPrograms(), std::vector<std::string>{drives.z + "/LIST.COM"});
  for (const std::string& row : machine->row25AtWaits) {
    EXPECT_EQ(row.find("Press a key"), std::string::npos);
  }
}

TEST_F(RunPickLoopTest, ThePassAfterAPickListsThatFilesDirectoryWithTheShellsMask) {
  Machine({"*.TXT"});
  machine->PressScan(kScanHome);
  machine->PressKey(KeyEnter);  // into SUB, which comes before ROOT.TXT
  PickLast();                   // A.TXT: B.DOC is not listed
  machine->PressKey('x');       // the key prompt
  PickLast();                   // ROOT.TXT if C:\ came back, B.DOC if the mask were lost
  machine->PressKey('x');
  machine->PressKey(KeyEscape);
  EXPECT_EQ(Run(), 1);
  ASSERT_EQ(machine->runs.size(), 2u);
  for (const RecordedRun& run : machine->runs) {
    EXPECT_EQ(run.hostPath, drives.z + "/LIST.COM");
    EXPECT_EQ(run.arguments, std::vector<std::string>{drives.c + "/SUB/A.TXT"});
  }
  EXPECT_EQ(ShellState.DirPrefix, "C:\\SUB\\");
  EXPECT_EQ(ShellState.Mask, "*.TXT");
}

TEST_F(RunPickLoopTest, AMaskTypedIntoThePickerLastsForThatOneCall) {
  Machine({"*.TXT"});
  machine->PressKey('D');  // the dialog opens on C:\*.TXT, the cursor behind it
  for (int i = 0; i < 3; ++i) machine->PressKey(KeyBackspace);
  machine->TypeBytes("DOC\r");
  machine->PressScan(kScanHome);
  machine->PressKey(KeyEnter);  // into SUB
  PickLast();                   // B.DOC
  machine->PressKey('x');
  PickLast();  // A.TXT: the shell's mask again
  machine->PressKey('x');
  machine->PressKey(KeyEscape);
  EXPECT_EQ(Run(), 1);
  ASSERT_EQ(machine->runs.size(), 2u);
  EXPECT_EQ(machine->runs[0].arguments, std::vector<std::string>{drives.c + "/SUB/B.DOC"});
  EXPECT_EQ(machine->runs[1].arguments, std::vector<std::string>{drives.c + "/SUB/A.TXT"});
}

TEST_F(RunPickLoopTest, OnlyAKeyboardKeyEndsTheKeyPrompt) {
  Machine({});
  PickLast();
  machine->MouseMoveBy(0, 6);
  machine->MouseButtonDown(0);
  machine->MouseButtonUp(0);
  machine->MouseButtonDown(2);
  machine->MouseButtonUp(2);
  machine->PressKey(KeyEnter);   // ends the prompt; would open a file again in the picker
  machine->PressKey(KeyEscape);  // the next picker's
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(RunPrograms(), std::vector<std::string>{drives.z + "/LIST.COM"});

  const std::string prompt = " Press a key to continue ";
  const std::string promptRow = prompt + std::string(80 - prompt.size(), ' ');
  EXPECT_NE(std::find(machine->row25AtWaits.begin(), machine->row25AtWaits.end(), promptRow),
            machine->row25AtWaits.end());
}

TEST_F(RunPickLoopTest, AKeyThatEndsThePromptWhileAButtonIsHeldIsConsumedThere) {
  Machine({});
  PickLast();
  machine->MouseButtonDown(0);
  machine->PressKey(KeyEnter);  // ends the prompt, but the held button is what ReadKeyCode sees
  machine->MouseButtonUp(0);
  machine->PressKey(KeyEscape);  // the next picker's
  // Lets input arrive at every poll pass, as from a driver that hears the mouse at any time; a
  // prompt that left the Enter to the picker would otherwise loop here without end.
  int passes = 0;
  IdleHook = [&passes] {
    if (++passes > 1000) throw ScriptExhausted{};
    KeyWaiting();
  };
  EXPECT_EQ(Run(), 1);
  IdleHook = nullptr;
  EXPECT_EQ(RunPrograms(), std::vector<std::string>{drives.z + "/LIST.COM"});
}

TEST(SetShellPickerSettings, WritesSixFieldsAndLeavesTheDefaults) {
  TestMachine machine;
  StartTestProgram(machine);
  PickerSettingsRecord expected = PickerSettings;
  expected.WindowLeft = 5;
  expected.WindowTop = 3;
  expected.Columns = 5;
  expected.ListRows = 15;
  expected.ShowHelp = 1;
  expected.DetailView = 0;
  PickerSettings.ShowHelp = 0;
  PickerSettings.DetailView = 1;
  SetShellPickerSettings();
  EXPECT_EQ(std::memcmp(&expected, &PickerSettings, sizeof expected), 0);
}

// --choose-file: the pick goes to the calling script, whatever the other words ask for.
TEST_F(RunPickLoopTest, AChoiceHandsThePickOverInsteadOfOpeningIt) {
  const std::vector<std::vector<std::string>> wordLists = {{}, {"#F"}, {"#S", "#N"}, {"Q.EXE"}};
  for (const std::vector<std::string>& words : wordLists) {
    SCOPED_TRACE(testing::PrintToString(words));
    TestMachineOptions options = WithArguments(words);
    options.choiceRequested = true;
    MachineWith(options);
    machine->PressKey(KeyEnter);  // into SUB
    PickLast();
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(machine->choices, std::vector<std::string>{drives.c + "/SUB/B.DOC"});
    EXPECT_TRUE(machine->runs.empty());
    EXPECT_TRUE(machine->consoleLines.empty());
    EXPECT_TRUE(machine->terminalReset);
  }
}

TEST_F(RunPickLoopTest, AChoiceEndsByEscapeWithNothingHandedOver) {
  TestMachineOptions options;
  options.choiceRequested = true;
  MachineWith(options).PressKey(KeyEscape);
  EXPECT_EQ(Run(), 1);
  EXPECT_TRUE(machine->choices.empty());
  EXPECT_EQ(machine->consoleLines, std::vector<std::string>{"Thanks for using QUORVANTEL!"});
}

TEST_F(RunPickLoopTest, AChoiceThatCannotBeWrittenEndsWithStatus2) {
  TestMachineOptions options;
  options.choiceRequested = true;
  options.choiceFails = true;
  MachineWith(options);
  PickLast();
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(machine->choices, std::vector<std::string>{drives.c + "/ROOT.TXT"});
  EXPECT_TRUE(machine->runs.empty());
}

// Files marked with Ins are handed over together at Enter on a file, in the order marked; the
// file under the bar only when it is marked.
TEST_F(RunPickLoopTest, AChoiceHandsOverTheMarkedFilesInTheirOrder) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> scans;  // before the Enter that picks; 0 is Enter into SUB
    std::vector<std::string> choices;
  };
  const std::string root = drives.c + "/ROOT.TXT";
  const std::string a = drives.c + "/SUB/A.TXT";
  const std::string b = drives.c + "/SUB/B.DOC";
  const std::vector<Case> cases = {
      {"in two directories, the bar on a file not marked",
       {kScanEnd, kScanIns, kScanHome, 0, kScanEnd, kScanIns, kScanLeft},
       {root, b}},
      {"the bar on a file marked first", {0, kScanEnd, kScanIns, kScanLeft, kScanIns}, {b, a}},
      {"a mark undone: the bar's file alone", {kScanEnd, kScanIns, kScanIns}, {root}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestMachineOptions options;
    options.choiceRequested = true;
    MachineWith(options);
    for (const std::uint8_t scan : c.scans) {
      if (scan == 0) {
        machine->PressKey(KeyEnter);
      } else {
        machine->PressScan(scan);
      }
    }
    machine->PressKey(KeyEnter);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(machine->choices, c.choices);
    EXPECT_TRUE(machine->runs.empty());
  }
}

// Marks are offered where files are picked for a script: not to the DOS host, nor to
// --choose-dir alone.
TEST(SetShellPickerSettings, OffersMarksOnlyWithAChoice) {
  struct Case {
    const char* what;
    bool choice;
    bool dirChoice;
    std::uint8_t allowMarks;
  };
  for (const Case& c : {Case{"plain", false, false, 0}, Case{"--choose-file", true, false, 1},
                        Case{"--choose-dir", false, true, 0}, Case{"both", true, true, 1}}) {
    SCOPED_TRACE(c.what);
    TestMachineOptions options;
    options.choiceRequested = c.choice;
    options.dirChoiceRequested = c.dirChoice;
    TestMachine machine(options);
    StartTestProgram(machine);
    SetShellPickerSettings();
    EXPECT_EQ(PickerSettings.AllowMarks, c.allowMarks);
  }
}

// A run that cannot list its first directory says farewell, then why and what to do on
// standard error, with status 2: too little heap for the picker's copy of the screen, or for
// the list.
TEST_F(RunPickLoopTest, TooLittleMemoryEndsWithWhyAndStatus2) {
  for (const char* heap : {"5000", "8050"}) {
    SCOPED_TRACE(heap);
    MachineWith(WithEnvironment({{"QUORVANTEL_HEAP", heap}}));
    EXPECT_EQ(Run(), 2);
    EXPECT_EQ(machine->consoleLines, std::vector<std::string>{"Thanks for using QUORVANTEL!"});
    EXPECT_EQ(machine->errorLines,
              std::vector<std::string>{"too little memory to list C:\\*.* (2 entries): "
                                       "QUORVANTEL_HEAP=13000 would list them"});
  }
}

// Removes a directory once the program first waits for a key, after its first listing.
class RemovingMachine : public PromptWatchingMachine {
 public:
  using PromptWatchingMachine::PromptWatchingMachine;
  std::string doomed;
  bool PumpInput(int maxWaitMs) override {
    if (!doomed.empty()) std::filesystem::remove_all(std::exchange(doomed, ""));
    return PromptWatchingMachine::PumpInput(maxWaitMs);
  }
};

TEST_F(RunPickLoopTest, ADirectoryGoneSinceItWasListedEndsWithWhyAndStatus2) {
  auto removing = std::make_unique<RemovingMachine>(TestMachineOptions{});
  removing->doomed = drives.c + "/SUB";
  drives.MapOn(*removing, "C:\\");
  StartTestProgram(*removing);
  removing->PressKey(KeyEnter);  // SUB, the first entry
  RemovingMachine& seen = *removing;
  machine = std::move(removing);
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(seen.errorLines,
            std::vector<std::string>{"nothing to list in C:\\SUB\\*.*: path not found"});
}

// With #X the one pick is all there is: when it cannot run, its line goes to standard error
// after the farewell, which would erase it. One that ran ends as ever.
TEST_F(RunPickLoopTest, TheOnePickOfXThatCannotRunEndsWithItsLineAndStatus2) {
  Machine({"#X", "NOPE.EXE"});
  PickLast();
  EXPECT_EQ(Run(), 2);
  ASSERT_EQ(machine->consoleLines.size(), 2u);
  EXPECT_EQ(machine->consoleLines.back(), "Thanks for using QUORVANTEL!");
  EXPECT_EQ(machine->errorLines, std::vector<std::string>{machine->consoleLines.front()});
  EXPECT_NE(machine->consoleLines.front().find("NOPE.EXE"), std::string::npos);

  Machine({"#X"});
  PickLast();
  EXPECT_EQ(Run(), 1);
  EXPECT_TRUE(machine->errorLines.empty());
}

// --choose-dir: Escape hands over the directory listed last; a pick is opened as without it,
// unless --choose-file takes it.
TEST_F(RunPickLoopTest, ADirChoiceHandsOverTheDirectoryListedLastAtEscape) {
  struct Case {
    const char* what;
    bool choice;
    bool choiceFails;
    bool pickInSub;  // after Enter into SUB, a pick of its last file, then Escape
    int status;
    std::vector<std::string> choices;
    std::vector<std::string> dirChoices;
    std::size_t runs;
  };
  const std::string sub = drives.c + "/SUB";
  const std::vector<Case> cases = {
      {"Escape", false, false, false, 0, {}, {sub}, 0},
      {"a pick opened first", false, false, true, 0, {}, {sub}, 1},
      {"a pick that --choose-file takes", true, false, true, 0, {sub + "/B.DOC"}, {}, 0},
      {"Escape with --choose-file", true, false, false, 0, {}, {sub}, 0},
      {"a file that cannot be written", false, true, false, 2, {}, {sub}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestMachineOptions options = WithArguments({"#N"});
    options.choiceRequested = c.choice;
    options.dirChoiceRequested = true;
    options.choiceFails = c.choiceFails;
    MachineWith(options);
    machine->PressKey(KeyEnter);  // into SUB
    if (c.pickInSub) PickLast();
    machine->PressKey(KeyEscape);
    EXPECT_EQ(Run(), c.status);
    EXPECT_EQ(machine->choices, c.choices);
    EXPECT_EQ(machine->dirChoices, c.dirChoices);
    EXPECT_EQ(machine->runs.size(), c.runs);
    EXPECT_TRUE(machine->consoleLines.empty());
    EXPECT_TRUE(machine->terminalReset);
  }
}

// A drive's root is handed over as the drive's host directory.
TEST_F(RunPickLoopTest, ADirChoiceAtARootHandsOverTheDrivesDirectory) {
  TestMachineOptions options;
  options.dirChoiceRequested = true;
  MachineWith(options).PressKey(KeyEscape);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(machine->dirChoices, std::vector<std::string>{drives.c});
}

}  // namespace
