#include "input/key_input.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/dos_services.h"
#include "support/test_program.h"

namespace {

// Leaves the other options at their defaults, so the machine differs from that of a plain Start
// only in its mouse.
TestMachineOptions MouseOption(bool mouse) {
  TestMachineOptions options;
  options.mouse = mouse;
  return options;
}

// machine_ is empty until a test calls Start. Calling Start again replaces the machine, which
// gives each case of a table a clock at 0 and a script of its own.
class KeyInputTest : public ::testing::Test {
 protected:
  // InitKeyInput comes last because it looks for the mouse on the machine that StartTestPlatform
  // has just installed. With a mouse present the threshold is expected to be 1 afterwards, so a
  // test that wants another value sets it after this call.
  void Start(TestMachineOptions options = {}) {
    machine_ = std::make_unique<TestMachine>(std::move(options));
    StartTestPlatform(*machine_);
    InitKeyInput();
  }

  void TearDown() override {
    // The hooks outlive the test's machine.
    IdleHook = nullptr;
    // Hooks capture the fixture or a test's local variables by reference, so one left set would
    // refer to objects that no longer exist.
    AfterKeyHook = nullptr;
  }

  // Input that the script holds arrives while the reader waits: the idle hook hands it over at
  // every pass, after the pointer was placed.
  void DeliverWhileWaiting() {
    // Captures the fixture and not the machine, so the hook looks up machine_ at each call.
    IdleHook = [this] { machine_->DeliverPending(); };
  }

  // Makes exactly count calls, so surplus codes go unnoticed. A script whose events should give
  // nothing therefore ends with a key, usually 'k': if that key is the first code read, nothing
  // came before it.
  std::vector<KeyCode> Read(std::size_t count) {
    std::vector<KeyCode> codes;
    for (std::size_t i = 0; i < count; ++i) codes.push_back(ReadKeyCode());
    return codes;
  }

  std::unique_ptr<TestMachine> machine_;
};

// Writes each code as a decimal number followed by a space, so that a failed comparison shows the
// codes themselves: {'x', 143} becomes "120 143 ".
std::string Codes(const std::vector<KeyCode>& codes) {
  std::string text;
  for (const KeyCode code : codes) text += std::to_string(code) + " ";
  return text;
}

TEST_F(KeyInputTest, StartUpFindsTheMouse) {
  // The default options give a machine with a mouse.
  Start();
  EXPECT_TRUE(MousePresent);
  EXPECT_EQ(HorizontalThreshold, 1);
  EXPECT_FALSE(KeyClick);
  EXPECT_FALSE(IdleHook);
  EXPECT_FALSE(AfterKeyHook);
  EXPECT_TRUE(machine_->mouseTracking);
}

TEST_F(KeyInputTest, StartUpWithoutAMouse) {
  // Differs from the 1 expected after a start with a mouse, so a threshold left alone can be told
  // from one that was set again.
  HorizontalThreshold = 7;
  Start(MouseOption(false));
  EXPECT_FALSE(MousePresent);
  EXPECT_EQ(HorizontalThreshold, 7);  // left alone: it plays no part
  EXPECT_EQ(machine_->mouseTrackingChanges, 0);
}

TEST_F(KeyInputTest, PassesOverKeysAndTheMouse) {
  using Script = std::function<void(TestMachine&)>;
  struct Case {
    const char* name;
    Script script;
    std::int16_t threshold;
    std::vector<KeyCode> expected;
    std::uint64_t clockMs;  // after the reads
  };
  const std::vector<Case> cases = {
      {"a key", [](TestMachine& m) { m.PressKey('x'); }, 1, {'x'}, 0},
      {"three rows down", [](TestMachine& m) { m.MouseMoveBy(0, 3); }, 1, {MouseDown}, 0},
      {"two rows down", [](TestMachine& m) { m.MouseMoveBy(0, 2); }, 1, {MouseDown}, 0},
      {"one row down stays in the dead zone",
       [](TestMachine& m) {
         m.MouseMoveBy(0, 1);
         m.PressKey('k');
       },
       1,
       {'k'},
       0},
      {"two rows up", [](TestMachine& m) { m.MouseMoveBy(0, -2); }, 1, {MouseUp}, 0},
      {"one row up stays in the dead zone",
       [](TestMachine& m) {
         m.MouseMoveBy(0, -1);
         m.PressKey('k');
       },
       1,
       {'k'},
       0},
      {"up and right: up, and the sideways move is lost",
       [](TestMachine& m) {
         m.MouseMoveBy(5, -2);
         m.Wait(1);
         m.PressKey('k');
       },
       1,
       {MouseUp, 'k'},
       1},
      {"right beyond threshold 1", [](TestMachine& m) { m.MouseMoveBy(2, 0); }, 1, {MouseRight}, 0},
      {"right within threshold 1",
       [](TestMachine& m) {
         m.MouseMoveBy(1, 0);
         m.PressKey('k');
       },
       1,
       {'k'},
       0},
      {"left beyond threshold 1", [](TestMachine& m) { m.MouseMoveBy(-2, 0); }, 1, {MouseLeft}, 0},
      {"right beyond threshold 3", [](TestMachine& m) { m.MouseMoveBy(4, 0); }, 3, {MouseRight}, 0},
      {"right within threshold 3",
       [](TestMachine& m) {
         m.MouseMoveBy(3, 0);
         m.PressKey('k');
       },
       3,
       {'k'},
       0},
      {"left beyond threshold 3", [](TestMachine& m) { m.MouseMoveBy(-4, 0); }, 3, {MouseLeft}, 0},
      {"left within threshold 3",
       [](TestMachine& m) {
         m.MouseMoveBy(-3, 0);
         m.PressKey('k');
       },
       3,
       {'k'},
       0},
      {"left button held acts once",
       [](TestMachine& m) {
         m.MouseButtonDown(0);
         m.Wait(450);
         m.PressKey('k');
       },
       1,
       {MouseLeftButton, 'k'},
       450},
      {"a slow click acts once, the next click again",
       [](TestMachine& m) {
         m.MouseButtonDown(0);
         m.Wait(450);
         m.MouseButtonUp(0);
         m.Wait(100);
         m.MouseButtonDown(0);
       },
       1,
       {MouseLeftButton, MouseLeftButton},
       750},
      {"a release during the pause is seen: the next press acts",
       [](TestMachine& m) {
         m.MouseButtonDown(0);
         m.Wait(100);
         m.MouseButtonUp(0);
         m.Wait(200);
         m.MouseButtonDown(0);
       },
       1,
       {MouseLeftButton, MouseLeftButton},
       500},
      {"a second press within the pause is the same click",
       [](TestMachine& m) {
         m.MouseButtonDown(0);
         m.Wait(50);
         m.MouseButtonUp(0);
         m.Wait(50);
         m.MouseButtonDown(0);
         m.Wait(50);
         m.MouseButtonUp(0);
         m.Wait(100);
         m.PressKey('k');
       },
       1,
       {MouseLeftButton, 'k'},
       250},
      {"right button", [](TestMachine& m) { m.MouseButtonDown(2); }, 1, {MouseRightButton}, 200},
      {"right button held acts once",
       [](TestMachine& m) {
         m.MouseButtonDown(2);
         m.Wait(450);
         m.MouseButtonUp(2);
         m.PressKey('k');
       },
       1,
       {MouseRightButton, 'k'},
       450},
      {"a click whose release arrives with the press still clicks, once",
       [](TestMachine& m) {
         m.MouseButtonDown(0);
         m.MouseButtonUp(0);
         m.Wait(1);
         m.PressKey('k');
       },
       1,
       {MouseLeftButton, 'k'},
       200},
      {"both buttons give nothing",
       [](TestMachine& m) {
         m.MouseButtonDown(0);
         m.MouseButtonDown(2);
         m.PressKey('k');
       },
       1,
       {'k'},
       0},
      {"a click outside the dead zone: the movement, after the pause",
       [](TestMachine& m) {
         m.MouseMoveBy(0, 3);
         m.MouseButtonDown(0);
       },
       1,
       {MouseDown},
       200},
      {"a mouse event and a key in one pass: the mouse first",
       [](TestMachine& m) {
         m.MouseMoveBy(0, -2);
         m.PressKey('k');
       },
       1,
       {MouseUp, 'k'},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    HorizontalThreshold = c.threshold;
    DeliverWhileWaiting();
    c.script(*machine_);
    EXPECT_EQ(Codes(Read(c.expected.size())), Codes(c.expected));
    EXPECT_EQ(machine_->NowMs(), c.clockMs);
  }
}

TEST_F(KeyInputTest, KeyWaitingMouseStillTakesOnePass) {
  Start();
  int passes = 0;
  IdleHook = [&passes] { ++passes; };
  machine_->PressKey('x');
  // The key is already waiting when ReadKeyCode is called, yet with a mouse present the reader
  // still makes one full pass, idle hook included.
  machine_->DeliverPending();
  EXPECT_EQ(ReadKeyCode(), 'x');
  EXPECT_EQ(passes, 1);
}

TEST_F(KeyInputTest, IdleHookOncePerPass) {
  for (const bool mouse : {true, false}) {
    SCOPED_TRACE(mouse ? "mouse" : "no mouse");
    Start(MouseOption(mouse));
    int idleCalls = 0;
    IdleHook = [&idleCalls] { ++idleCalls; };
    // Makes the reader go round while it waits. The number of passes is not fixed here, only its
    // relation to the pumps: n passes make 2n pumps with a mouse and n without.
    machine_->Wait(95);
    machine_->PressKey('x');
    EXPECT_EQ(ReadKeyCode(), 'x');
    // Every pass asks the machine for input once for the keyboard, and once more for the
    // mouse driver, which takes in what arrived before it answers.
    EXPECT_EQ(machine_->pumps, idleCalls * (mouse ? 2 : 1));
    // A lower bound only: the key cannot be read before it is pressed, but the test does not say
    // how long a pass takes.
    EXPECT_GE(machine_->NowMs(), 95u);
  }
}

TEST_F(KeyInputTest, NoMouseIgnoresMouseInput) {
  Start(MouseOption(false));
  DeliverWhileWaiting();
  machine_->MouseMoveBy(0, 5);
  machine_->MouseButtonDown(0);
  machine_->PressKey('x');
  EXPECT_EQ(ReadKeyCode(), 'x');
  // A button that was noticed would have moved the clock on by 200 ms.
  EXPECT_EQ(machine_->NowMs(), 0u);
}

TEST_F(KeyInputTest, MouseNotPresentLeavesTheDriverAlone) {
  Start();
  // Cleared after start-up has found the mouse: the driver is there and holds a press, but the
  // reader must not ask it.
  MousePresent = false;
  machine_->MouseButtonDown(0);
  machine_->PressKey('x');
  machine_->DeliverPending();
  EXPECT_EQ(ReadKeyCode(), 'x');
  // The pointer was not placed and the press count not read.
  RegisterSet regs;
  // Function 3 of interrupt 33h returns the pointer's position in CX and DX.
  regs.ax = 3;
  CallInterrupt(0x33, regs);
  EXPECT_EQ(regs.cx, 320);
  EXPECT_EQ(regs.dx, 100);
  // Also clears BX, which tells function 5 which button is meant, 0 being the left one. The
  // function resets the count it returns, so a reader that had asked would leave 0 here and not 1.
  regs = {};
  regs.ax = 5;
  CallInterrupt(0x33, regs);
  EXPECT_EQ(regs.bx, 1);
}

TEST_F(KeyInputTest, ScanCodeTable) {
  // The rows cover 00h to FFh without a gap. Within a row the code rises with the scan code: 13h
  // lies in the row from 10h, so it gives 144 + 3 = 147.
  struct Row {
    std::uint8_t first, last;
    int firstCode;  // 0: dropped
  };
  const std::vector<Row> rows = {
      {0x00, 0x0E, 0},   {0x0F, 0x0F, 143}, {0x10, 0x19, 144}, {0x1A, 0x1D, 0},   {0x1E, 0x26, 158},
      {0x27, 0x2B, 0},   {0x2C, 0x32, 172}, {0x33, 0x3A, 0},   {0x3B, 0x44, 187}, {0x45, 0x46, 0},
      {0x47, 0x49, 199}, {0x4A, 0x4A, 0},   {0x4B, 0x4B, 203}, {0x4C, 0x4C, 0},   {0x4D, 0x4D, 205},
      {0x4E, 0x4E, 0},   {0x4F, 0x53, 207}, {0x54, 0x5D, 212}, {0x5E, 0x67, 222}, {0x68, 0x71, 232},
      {0x72, 0x77, 242}, {0x78, 0x7F, 248}, {0x80, 0x8C, 134}, {0x8D, 0xFF, 0},
  };
  Start();
  for (const Row& row : rows) {
    // An int, because an 8-bit counter would wrap from 255 to 0 and the last row would never end.
    for (int scan = row.first; scan <= row.last; ++scan) {
      machine_->PressScan(static_cast<std::uint8_t>(scan));
      // Follows every scan code, so a dropped one still leaves something to read. Both are
      // consumed in each round, and nothing is left over for the next.
      machine_->PressKey('k');
      machine_->DeliverPending();
      std::vector<KeyCode> expected = {'k'};  // a dropped key: the next one is read instead
      if (row.firstCode != 0) {
        expected.insert(expected.begin(), static_cast<KeyCode>(row.firstCode + scan - row.first));
      }
      EXPECT_EQ(Codes(Read(expected.size())), Codes(expected)) << "scan " << scan;
    }
  }
}

TEST_F(KeyInputTest, ScanCodesSharingACode) {
  struct Case {
    // Callers cannot tell such keys apart: 0Fh has 143 as its own row in the table, and 89h
    // reaches it as 134 + 9.
    std::uint8_t scan, otherScan;  // Shift-Tab and Ctrl-F11, Alt-Q and Ctrl-F12, ...
    KeyCode code;
  };
  const std::vector<Case> cases = {
      {0x0F, 0x89, 143}, {0x10, 0x8A, 144}, {0x11, 0x8B, 145}, {0x12, 0x8C, 146}};
  Start();
  for (const Case& c : cases) {
    machine_->PressScan(c.scan);
    machine_->PressScan(c.otherScan);
    machine_->DeliverPending();
    EXPECT_EQ(Codes(Read(2)), Codes({c.code, c.code})) << "scan " << int{c.scan};
  }
}

TEST_F(KeyInputTest, DroppedKeyWaitsForTheNextKeyWithoutTheMouse) {
  Start();
  int idleCalls = 0;
  IdleHook = [&idleCalls] { ++idleCalls; };
  machine_->PressScan(0x1C);  // Alt-Enter
  machine_->DeliverPending();
  machine_->Wait(50);
  // Five rows would give MouseDown in an ordinary pass, but by now the reader is waiting for a key
  // alone.
  machine_->MouseMoveBy(0, 5);
  machine_->Wait(50);
  machine_->PressKey('k');
  EXPECT_EQ(ReadKeyCode(), 'k');
  // The single pass is the one that found Alt-Enter; the wait for the next key does not run the
  // idle hook.
  EXPECT_EQ(idleCalls, 1);
}

// Characters with the codes of the mouse or of an extended key, as a single-byte terminal types
// them (a with grave is 85h in code page 437 and 850; a Latin-1 E with grave, C8h, is Up's code):
// dropped like a dropped scan code, while the mouse and the keys still give their codes.
TEST_F(KeyInputTest, OnlyTheMouseAndTheExtendedKeysGiveTheirCodes) {
  Start();
  DeliverWhileWaiting();
  // The mouse's first and last, Alt-9, Shift-Tab, Alt-D, Home, Up, PgDn, Ctrl-End, Ctrl-Home.
  for (const std::uint8_t code :
       {0x80, 0x85, 0x86, 0x8f, 0xa0, 0xc7, 0xc8, 0xd1, 0xf5, 0xf7, 0xff}) {
    machine_->PressKey(code);
  }
  machine_->PressKey(0xb3);  // the box's upright line is no key's code
  machine_->PressKey('k');
  // Holds the movement back until the characters have been read, since the mouse goes first within
  // a pass.
  machine_->Wait(1);
  machine_->MouseMoveBy(0, 3);
  machine_->PressScan(0x48);  // Up
  EXPECT_EQ(Codes(Read(4)), Codes({0xb3, 'k', MouseDown, KeyUp}));
}

TEST_F(KeyInputTest, AfterKeyHookSeesAndChangesTheCode) {
  Start();
  std::vector<KeyCode> seen;
  AfterKeyHook = [&seen](KeyCode& code) {
    seen.push_back(code);
    if (code == 'a') code = 'b';
    if (code == MouseDown) code = KeyDown;
  };
  DeliverWhileWaiting();
  machine_->PressKey('a');
  machine_->Wait(1);
  machine_->MouseMoveBy(0, 3);
  machine_->Wait(1);
  machine_->PressScan(kScanHome);
  EXPECT_EQ(Codes(Read(3)), Codes({'b', KeyDown, KeyHome}));
  EXPECT_EQ(Codes(seen), Codes({'a', MouseDown, KeyHome}));
}

TEST_F(KeyInputTest, KeyClickFollowsEveryKeyboardRead) {
  struct Case {
    const char* name;
    std::function<void(TestMachine&)> script;
    std::vector<RecordedTone> tones;
  };
  const std::vector<RecordedTone> click = {{1000, 0}, {50, 5}};
  const std::vector<Case> cases = {
      {"a character", [](TestMachine& m) { m.PressKey('x'); }, click},
      {"an extended key", [](TestMachine& m) { m.PressScan(0x48); }, click},
      {"a dropped key, then a character",
       [](TestMachine& m) {
         // The click belongs to reading the keyboard and not to returning a code: one call of
         // ReadKeyCode reads two keys here and records two clicks, four tones in all.
         m.PressScan(0x4C);
         m.PressKey('x');
       },
       {{1000, 0}, {50, 5}, {1000, 0}, {50, 5}}},
      {"the mouse never clicks", [](TestMachine& m) { m.MouseMoveBy(0, 3); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    // Set after Start, because the setting is expected to be off once the reader is initialised.
    KeyClick = true;
    DeliverWhileWaiting();
    c.script(*machine_);
    ReadKeyCode();
    EXPECT_EQ(machine_->tones, c.tones);
  }
}

TEST_F(KeyInputTest, NoClickWhenOff) {
  // KeyClick is not touched, so the test relies on start-up for the off state.
  Start();
  machine_->PressKey('x');
  EXPECT_EQ(ReadKeyCode(), 'x');
  EXPECT_TRUE(machine_->tones.empty());
}

// Several sequences in one string also check where each ends. In those with two parameters the
// second names the modifier: for F1, 2 gives the Shift code 212, 5 the Ctrl code 222 and 3 the Alt
// code 232. A lone 1Bh must still come back as Escape, although it also begins every sequence.
TEST_F(KeyInputTest, TerminalBytesToKeyCodes) {
  // \033 is ESC where a hexadecimal escape would swallow the letter after it.
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<KeyCode> expected;
  };
  const std::vector<Case> cases = {
      {"a letter", "x", {'x'}},
      {"Enter", "\r", {KeyEnter}},
      {"Backspace", "\x7f", {KeyBackspace}},
      {"Escape alone", "\x1b", {KeyEscape}},
      {"Space", " ", {KeySpace}},
      {"arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {KeyUp, KeyDown, KeyRight, KeyLeft}},
      {"editing keys",
       "\x1b[H\x1b[F\x1b[5~\x1b[6~\x1b[2~\x1b[3~",
       {KeyHome, KeyEnd, KeyPgUp, KeyPgDn, KeyIns, KeyDel}},
      {"Ctrl-Home, Ctrl-End", "\x1b[1;5H\x1b[1;5F", {KeyCtrlHome, KeyCtrlEnd}},
      {"Ctrl-Left, Ctrl-Right, Ctrl-PgDn, Ctrl-PgUp",
       "\x1b[1;5D\x1b[1;5C\x1b[6;5~\x1b[5;5~",
       {243, 244, 246, 138}},
      {"Alt-D", "\033d", {KeyAltD}},
      {"Alt-Q, Alt-M, Alt-1, Alt-9, Alt-0, Alt-minus, Alt-equals",
       "\033q\033m\0331\0339\0330\033-\033=",
       {144, 178, 248, 134, 135, 136, 137}},
      {"F1, F10, F11, F12", "\x1bOP\x1b[21~\x1b[23~\x1b[24~", {187, 196, 139, 140}},
      {"Shift-, Ctrl-, Alt-F1", "\x1b[1;2P\x1b[1;5P\x1b[1;3P", {212, 222, 232}},
      {"Shift-F11, Shift-F12, Alt-F11", "\x1b[23;2~\x1b[24;2~\x1b[23;3~", {141, 142, 145}},
      {"Shift-Tab, Ctrl-F11, Ctrl-F12", "\x1b[Z\x1b[23;5~\x1b[24;5~", {143, 143, 144}},
      {"keypad 5 and Alt-Enter are dropped", "\x1b[E\x1b\rk", {'k'}},
      // Their code page 437 codes 80h to 85h are the mouse's, which no key may give.
      {"C cedilla, u and e, a with circumflex, diaeresis and grave are dropped",
       "\xc3\x87\xc3\xbc\xc3\xa9\xc3\xa2\xc3\xa4\xc3\xa0k",
       {'k'}},
      // Alt-9's and Up's codes, and a character of no key's code.
      {"a with ring, a box corner, are dropped; a box's line is kept",
       "\xc3\xa5\xe2\x95\x9a\xe2\x94\x82",
       {0xb3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without a mouse, the codes read can come only from the typed bytes.
    Start(MouseOption(false));
    machine_->TypeBytes(c.bytes);
    EXPECT_EQ(Codes(Read(c.expected.size())), Codes(c.expected));
  }
}

}  // namespace

namespace {

// The release comes while the reader pauses after the press: it must be seen, or the button
// reads as held for ever and every later call reports another click.
TEST(KeyInputClick, AButtonReleasedDuringThePauseClicksOnce) {
  // No idle hook hands the whole script over at once, so press and release can reach the reader
  // separately, unlike in the table's click case.
  TestMachine machine;
  StartTestPlatform(machine);
  InitKeyInput();
  machine.MouseButtonDown(0);
  machine.MouseButtonUp(0);
  machine.PressKey('k');
  EXPECT_EQ(ReadKeyCode(), MouseLeftButton);
  // A button still taken as held would give MouseLeftButton again here.
  EXPECT_EQ(ReadKeyCode(), 'k');
}

}  // namespace
