/*
 * Checks the run-time services a program gets at its start and end: environment, parameters, heap
 * size, tones, raw keys, console output and exit. A TestMachine stands in for the computer; its
 * options are set first, StartTestPlatform then puts it to use, and the results are read from the
 * services or from what the machine recorded.
 */
#include <gtest/gtest.h>

#include <map>

#include <string>
#include <vector>

#include "platform/dos_services.h"
#include "platform/heap.h"
#include "platform/screen_kit.h"
#include "support/test_program.h"

namespace {

TEST(RunTime, ComspecDefaultsToTheShippedInterpreter) {
  struct Case {
    std::map<std::string, std::string> environment;
    std::string expected;
  };
  // A variable set to nothing counts as unset.
  const std::vector<Case> cases = {
      {{}, "Z:\\COMMAND.COM"},
      {{{"COMSPEC", ""}}, "Z:\\COMMAND.COM"},
      {{{"COMSPEC", "C:\\DOS\\COMMAND.COM"}}, "C:\\DOS\\COMMAND.COM"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    TestMachine machine(TestMachineOptions{.environment = c.environment});
    StartTestPlatform(machine);
    EXPECT_EQ(EnvironmentValue("COMSPEC"), c.expected);
    EXPECT_EQ(EnvironmentValue("comspec"), c.expected);  // the name is upper-cased first
  }
}

TEST(RunTime, EnvironmentValuesAreCutTo255Characters) {
  TestMachine machine(TestMachineOptions{.environment = {{"LONG", std::string(300, 'v')}}});
  StartTestPlatform(machine);
  EXPECT_EQ(EnvironmentValue("LONG").size(), 255u);
  EXPECT_EQ(EnvironmentValue("UNSET"), "");
}

TEST(RunTime, ParametersAreCutAtBlanksAndControlCharacters) {
  // Argument borders do not survive: "two words" becomes two parameters, the tab splits "#N\tX",
  // and the empty argument disappears, so five arguments give six parameters.
  TestMachine machine(TestMachineOptions{.arguments = {"*.TXT", "two words", "#N\tX", "", "end"}});
  StartTestPlatform(machine);
  const std::vector<std::string> expected = {"*.TXT", "two", "words", "#N", "X", "end"};
  ASSERT_EQ(ParameterCount(), static_cast<int>(expected.size()));
  for (int i = 1; i <= ParameterCount(); ++i) EXPECT_EQ(ParameterText(i), expected[i - 1]);
  // Numbers outside 1 to the count give an empty text.
  EXPECT_EQ(ParameterText(0), "");
  EXPECT_EQ(ParameterText(7), "");
}

TEST(RunTime, HeapSizeComesFromTheEnvironment) {
  struct Case {
    std::string setting;
    std::uint32_t bytes;
  };
  // A value above the maximum is lowered to it, and 0 is taken as it stands. Text that is not
  // wholly digits, such as "12ab" or "-5", gives the default.
  const std::vector<Case> cases = {
      {"", kDefaultHeapBytes},     {"100000", 100000},        {"99999999", kMaxHeapBytes}, {"0", 0},
      {"12ab", kDefaultHeapBytes}, {"-5", kDefaultHeapBytes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("QUORVANTEL_HEAP=" + c.setting);
    TestMachine machine(TestMachineOptions{.environment = {{"QUORVANTEL_HEAP", c.setting}}});
    StartTestPlatform(machine);
    EXPECT_EQ(LargestFreeBlock(), c.bytes);
  }
}

TEST(RunTime, LongTonesRingTheBellOnceAndShortOnesAreSilent) {
  TestMachine machine;
  StartTestPlatform(machine);
  ToneOn(800);
  DelayMs(200);
  ToneOff();
  EXPECT_EQ(machine.bells, 1);
  ToneOn(500);
  DelayMs(20);
  ToneOff();
  DelayMs(30);
  EXPECT_EQ(machine.bells, 1);
  // The second ToneOn ends the first tone at once, so 1000 Hz is recorded with 0 ms. Time after
  // ToneOff belongs to no tone.
  ToneOn(1000);
  ToneOn(50);  // changed at once, as the key click does
  DelayMs(5);
  ToneOff();
  EXPECT_EQ(machine.bells, 1);
  const std::vector<RecordedTone> expected = {{800, 200}, {500, 20}, {1000, 0}, {50, 5}};
  EXPECT_EQ(machine.tones, expected);
}

TEST(RunTime, RawKeysGiveZeroThenTheScanCode) {
  TestMachine machine;
  StartTestPlatform(machine);
  machine.PressKey('a');
  machine.PressScan(0x48);
  EXPECT_EQ(ReadRawKey(), 'a');
  EXPECT_EQ(ReadRawKey(), 0);
  EXPECT_EQ(ReadRawKey(), 0x48);
  EXPECT_FALSE(KeyWaiting());
  // With no key left the test machine throws instead of waiting, so a test that reads too much
  // fails and does not hang.
  EXPECT_THROW(ReadRawKey(), ScriptExhausted);
}

TEST(RunTime, ClearScreenAndConsoleLine) {
  TestMachine machine;
  StartTestPlatform(machine);
  FillRect(1, 1, 80, 25, 1, 0, '\xFA');
  ClearScreen();
  WriteConsoleLine("Thanks");
  EXPECT_EQ(machine.TextAt(1, 1, 7), "Thanks ");
  EXPECT_EQ(machine.RowText(2), std::string(80, ' '));
  EXPECT_EQ(Cursor().row, 2);
  EXPECT_EQ(machine.consoleLines, std::vector<std::string>{"Thanks"});
}

TEST(RunTime, EndProgramEndsWithItsCode) {
  TestMachine machine;
  StartTestPlatform(machine);
  try {
    // The test machine ends the program by throwing, so the line after this call must not be
    // reached.
    EndProgram(1);
    FAIL() << "EndProgram returned";
  } catch (const ProgramEnded& ended) {
    EXPECT_EQ(ended.code, 1);
  }
}

TEST(RunTime, ConsoleIsHandedOverAndTakenBackInPairs) {
  TestMachine machine;
  StartTestPlatform(machine);
  // One call both hands over and takes back, so calls have to come in pairs.
  SwapInterruptVectors();
  EXPECT_TRUE(machine.consoleHandedOver);
  SwapInterruptVectors();
  EXPECT_FALSE(machine.consoleHandedOver);
}

}  // namespace
