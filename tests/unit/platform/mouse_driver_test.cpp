#include "platform/mouse_driver.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/dos_services.h"
#include "platform/screen_kit.h"
#include "support/test_program.h"

namespace {

using Kind = MouseReport::Kind;

TestMachineOptions MouseOption(bool mouse) {
  TestMachineOptions options;
  options.mouse = mouse;
  return options;
}

TestMachineOptions RowsOption(int rows) {
  TestMachineOptions options;
  options.rows = rows;
  return options;
}

class MouseDriverTest : public ::testing::Test {
 protected:
  // May be called repeatedly in one test; each call replaces the machine and starts the platform
  // on the new one.
  void Start(TestMachineOptions options = {}) {
    machine_ = std::make_unique<TestMachine>(std::move(options));
    StartTestPlatform(*machine_);
  }

  static RegisterSet Call(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0,
                          std::uint16_t dx = 0) {
    RegisterSet regs;
    regs.ax = ax;
    regs.bx = bx;
    regs.cx = cx;
    regs.dx = dx;
    MouseDriverInterrupt(regs);
    return regs;
  }

  static void Report(Kind kind, int col, int row, int button = 0) {
    DeliverMouseReport(MouseReport{kind, button, col, row});
  }

  // Function 3: (x, y) in pixels.
  static std::pair<int, int> Position() {
    const RegisterSet regs = Call(3);
    return {regs.cx, regs.dx};
  }

  // Reading is not free of effects: function 3 uses up a press remembered since the last read.
  // Position goes through the same function and does so too.
  static std::uint16_t Buttons() { return Call(3).bx; }

  std::unique_ptr<TestMachine> machine_;
};

TEST_F(MouseDriverTest, ResetReportsTwoButtonsAndTurnsTrackingOn) {
  Start();
  EXPECT_FALSE(machine_->mouseTracking);
  const RegisterSet regs = Call(0);
  EXPECT_EQ(regs.ax, 0xFFFF);
  EXPECT_EQ(regs.bx, 2);
  EXPECT_TRUE(machine_->mouseTracking);
}

TEST_F(MouseDriverTest, NotInstalledWithoutATerminalMouse) {
  Start(MouseOption(false));
  EXPECT_FALSE(MouseDriverInstalled());
  // A program can tell that there is no driver from the zero vector, and calling the interrupt
  // anyway leaves ax at 0.
  EXPECT_EQ(InterruptVectorOffset(0x33), 0);
  RegisterSet regs;
  CallInterrupt(0x33, regs);
  EXPECT_EQ(regs.ax, 0);
  EXPECT_EQ(machine_->mouseTrackingChanges, 0);
}

TEST_F(MouseDriverTest, MotionMovesThePointerByTheChangeInCells) {
  struct Step {
    Kind kind;
    int col, row;
  };
  struct Case {
    const char* name;
    int rows;
    std::vector<Step> reports;
    int x, y;  // after placing the pointer at (320, 104) and the reports
  };
  // Movement is the difference between reports times eight: columns 10 to 13 add 24 to 320, and
  // rows 10 to 6 take 32 from 104. Each step is clamped at once, so 104 + 192 stops at 199 and
  // four rows back give 167. The wheel moves three rows, 24 pixels, even as the first report.
  const std::vector<Case> cases = {
      {"the first report only sets the base", 25, {{Kind::Motion, 70, 2}}, 320, 104},
      {"one row down", 25, {{Kind::Motion, 70, 2}, {Kind::Motion, 70, 3}}, 320, 112},
      {"deltas add up",
       25,
       {{Kind::Motion, 10, 10}, {Kind::Motion, 12, 9}, {Kind::Motion, 13, 6}},
       344,
       72},
      {"presses and releases carry the position too",
       25,
       {{Kind::Motion, 10, 10}, {Kind::Press, 11, 10}, {Kind::Release, 11, 12}},
       328,
       120},
      {"clamped at the top left", 25, {{Kind::Motion, 79, 24}, {Kind::Motion, 0, 0}}, 0, 0},
      {"clamped at the bottom right of 25 rows",
       25,
       {{Kind::Motion, 0, 0}, {Kind::Motion, 79, 24}},
       639,
       199},
      {"clamped at the bottom of 50 rows",
       50,
       {{Kind::Motion, 0, 0}, {Kind::Motion, 0, 49}},
       320,
       399},
      {"a clamped move is not made up for later",
       25,
       {{Kind::Motion, 40, 0}, {Kind::Motion, 40, 24}, {Kind::Motion, 40, 20}},
       320,
       167},
      {"wheel up: three rows", 25, {{Kind::WheelUp, 5, 5}}, 320, 80},
      {"wheel down: three rows", 25, {{Kind::WheelDown, 5, 5}}, 320, 128},
      {"wheel up at the top",
       25,
       {{Kind::Motion, 5, 20}, {Kind::Motion, 5, 10}, {Kind::WheelUp, 5, 10}},
       320,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(RowsOption(c.rows));
    Call(0);
    Call(4, 0, 320, 104);
    for (const Step& step : c.reports) Report(step.kind, step.col, step.row);
    EXPECT_EQ(Position(), std::make_pair(c.x, c.y));
  }
}

TEST_F(MouseDriverTest, PlacingClampsToTheScreen) {
  Start();
  Call(0);
  Call(4, 0, 0xFFFF, 0xFFFF);  // -1, -1
  EXPECT_EQ(Position(), std::make_pair(0, 0));
  // The far edge is the last pixel, 639 and 199, and not a multiple of eight.
  Call(4, 0, 5000, 5000);
  EXPECT_EQ(Position(), std::make_pair(639, 199));
}

TEST_F(MouseDriverTest, ButtonStatusAndPressCounts) {
  Start();
  Call(0);
  // Reports number the buttons 0 left, 1 middle and 2 right, while the status word uses bit 0 for
  // left and bit 1 for right.
  Report(Kind::Press, 1, 1, 0);
  EXPECT_EQ(Buttons(), 1);
  Report(Kind::Press, 1, 1, 2);
  EXPECT_EQ(Buttons(), 3);
  Report(Kind::Press, 1, 1, 1);  // middle: ignored
  EXPECT_EQ(Buttons(), 3);
  Report(Kind::Release, 1, 1, 0);
  EXPECT_EQ(Buttons(), 2);
  Report(Kind::Press, 1, 1, 0);
  Report(Kind::Release, 1, 1, 0);
  // Right was already read as down, so its release leaves nothing behind. Left went down and up
  // since the last read, so it alone is still owed to the next one.
  Report(Kind::Release, 1, 1, 2);
  // A press and its release between two reads still read as down once.
  EXPECT_EQ(Buttons(), 1);
  EXPECT_EQ(Buttons(), 0);

  // Here bx picks the button, 0 for left and 1 for right, unlike the numbers in the reports. Left
  // was pressed twice.
  RegisterSet left = Call(5, 0);
  EXPECT_EQ(left.bx, 2);
  EXPECT_EQ(left.ax, 0);
  EXPECT_EQ(Call(5, 0).bx, 0);  // the query reset the count
  EXPECT_EQ(Call(5, 1).bx, 1);
  EXPECT_EQ(Call(5, 1).bx, 0);
  EXPECT_EQ(Call(5, 2).bx, 0);
}

TEST_F(MouseDriverTest, PressCountReportsStatusAndWherePressed) {
  Start();
  Call(0);
  Call(4, 0, 319, 103);
  Report(Kind::Motion, 40, 12);
  Report(Kind::Press, 42, 12, 0);
  Report(Kind::Motion, 45, 15);
  const RegisterSet regs = Call(5, 0);
  EXPECT_EQ(regs.ax, 1);  // still down
  EXPECT_EQ(regs.bx, 1);
  // The place is that of the press: two columns right of the base, 320 + 16 = 336. The later
  // motion to column 45 does not change it.
  EXPECT_EQ(regs.cx, 336);
  EXPECT_EQ(regs.dx, 104);
}

// The key reader places the pointer at (319, 103): it rests on the nearest cell, column 40 and
// row 13, the middle of its dead zone.
TEST_F(MouseDriverTest, PlacingPutsThePointerOnTheNearestCell) {
  Start();
  Call(0);
  Call(4, 0, 319, 103);
  EXPECT_EQ(Position(), std::make_pair(320, 104));
  Call(4, 0, 3, 2);
  EXPECT_EQ(Position(), std::make_pair(0, 0));
  Call(4, 0, 0xFFF0, 0xFFF0);  // negative words
  EXPECT_EQ(Position(), std::make_pair(0, 0));
}

// Around a child program the terminal sends no reports: a button held when it was handed over,
// or pressed in reports the child left unread, would stay down for ever.
TEST_F(MouseDriverTest, HandingTheTerminalOverAndBackForgetsTheButtons) {
  Start();
  Call(0);
  Report(Kind::Press, 1, 1, 0);
  Report(Kind::Press, 1, 1, 2);
  SwapInterruptVectors();
  EXPECT_EQ(Buttons(), 0);
  Report(Kind::Press, 1, 1, 0);
  SwapInterruptVectors();
  EXPECT_EQ(Buttons(), 0);
  EXPECT_EQ(Call(5, 0).bx, 0);
  EXPECT_EQ(Call(5, 1).bx, 0);
  Report(Kind::Press, 1, 1, 0);
  EXPECT_EQ(Buttons(), 1);
  EXPECT_EQ(Call(5, 0).bx, 1);
}

TEST_F(MouseDriverTest, ResetClearsCountsButKeepsHeldButtons) {
  Start();
  Call(0);
  Report(Kind::Press, 1, 1, 0);
  Call(0);
  EXPECT_EQ(Buttons(), 1);
  EXPECT_EQ(Call(5, 0).bx, 0);
  // Reset centres the pointer at (320, 100) without moving it to a cell, since 100 is not a
  // multiple of eight.
  EXPECT_EQ(Position(), std::make_pair(320, 100));
}

}  // namespace
