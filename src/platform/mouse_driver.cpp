#include "platform/mouse_driver.h"

#include <algorithm>

#include "platform/machine.h"
#include "platform/registers.h"
#include "platform/screen_kit.h"

namespace {

constexpr int kCellPixels = 8;
constexpr int kWheelRows = 3;

// The two buttons the system reads; the middle one is ignored.
constexpr int kLeft = 0;
constexpr int kRight = 1;

struct ButtonState {
  bool down = false;
  // Pressed since function 3 last answered: a tap whose press and release arrive together
  // still reads as down once, as it would have between two polls of the PC's driver.
  bool pressedUnseen = false;
  std::uint16_t presses = 0;
  int lastPressX = 0;
  int lastPressY = 0;
};

struct DriverState {
  bool installed = false;
  // The pointer in pixels.
  int x = 0;
  int y = 0;
  // The terminal cell of the previous report, from which the next one moves the pointer.
  bool haveBase = false;
  int baseCol = 0;
  int baseRow = 0;
  ButtonState buttons[2];
};

DriverState driver;

int MaxX() {
  return kScreenCols * kCellPixels - 1;
}

int MaxY() {
  return ScreenRows * kCellPixels - 1;
}

void ClampPointer() {
  driver.x = std::clamp(driver.x, 0, MaxX());
  driver.y = std::clamp(driver.y, 0, MaxY());
}

void CentrePointer() {
  driver.x = kScreenCols * kCellPixels / 2;
  driver.y = ScreenRows * kCellPixels / 2;
}

std::uint16_t ButtonBits() {
  return (driver.buttons[kLeft].down ? 1 : 0) | (driver.buttons[kRight].down ? 2 : 0);
}

std::uint16_t ButtonBitsSeen() {
  std::uint16_t bits = ButtonBits();
  for (int b : {kLeft, kRight}) {
    if (driver.buttons[b].pressedUnseen) bits |= static_cast<std::uint16_t>(1 << b);
    driver.buttons[b].pressedUnseen = false;
  }
  return bits;
}

// The terminal's button numbers (0 left, 1 middle, 2 right) to the driver's.
ButtonState* DriverButton(int terminalButton) {
  if (terminalButton == 0) return &driver.buttons[kLeft];
  if (terminalButton == 2) return &driver.buttons[kRight];
  return nullptr;
}

}  // namespace

void ResetMouseDriver(bool installed) {
  driver = DriverState{};
  driver.installed = installed;
  CentrePointer();
}

bool MouseDriverInstalled() {
  return driver.installed;
}

void DeliverMouseReport(const MouseReport& report) {
  if (!driver.installed) return;
  // The terminal says where the mouse is, the driver keeps where its pointer is: it moves by
  // the change, so that a placed pointer stays where it was put until the mouse moves.
  if (driver.haveBase) {
    driver.x += (report.col - driver.baseCol) * kCellPixels;
    driver.y += (report.row - driver.baseRow) * kCellPixels;
  }
  driver.haveBase = true;
  driver.baseCol = report.col;
  driver.baseRow = report.row;

  switch (report.kind) {
    case MouseReport::Kind::Motion:
      break;
    case MouseReport::Kind::WheelUp:
      driver.y -= kWheelRows * kCellPixels;
      break;
    case MouseReport::Kind::WheelDown:
      driver.y += kWheelRows * kCellPixels;
      break;
    case MouseReport::Kind::Press:
      if (ButtonState* button = DriverButton(report.button)) {
        if (!button->down) ++button->presses;
        button->down = true;
        button->pressedUnseen = true;
        button->lastPressX = std::clamp(driver.x, 0, MaxX());
        button->lastPressY = std::clamp(driver.y, 0, MaxY());
      }
      break;
    case MouseReport::Kind::Release:
      if (ButtonState* button = DriverButton(report.button)) button->down = false;
      break;
  }
  ClampPointer();
}

void ForgetMouseButtons() {
  for (ButtonState& button : driver.buttons) button = ButtonState{};
}

namespace {

int NearestCell(int pixels) {
  return pixels < 0 ? 0 : (pixels + kCellPixels / 2) / kCellPixels * kCellPixels;
}

}  // namespace

void MouseDriverInterrupt(RegisterSet& regs) {
  switch (regs.ax) {
    case 0x0000:  // reset and status
      if (!driver.installed) {
        regs.ax = 0;
        regs.bx = 0;
        return;
      }
      CentrePointer();
      for (ButtonState& button : driver.buttons) button.presses = 0;
      TheMachine().SetMouseTracking(true);
      regs.ax = 0xFFFF;
      regs.bx = 2;
      return;
    case 0x0003:  // position and buttons
      regs.bx = ButtonBitsSeen();
      regs.cx = static_cast<std::uint16_t>(driver.x);
      regs.dx = static_cast<std::uint16_t>(driver.y);
      return;
    case 0x0004:  // place the pointer; the registers are signed words
      // Placed on the nearest cell, so that the dead zone around it is as wide on every side.
      driver.x = NearestCell(static_cast<std::int16_t>(regs.cx));
      driver.y = NearestCell(static_cast<std::int16_t>(regs.dx));
      ClampPointer();
      return;
    case 0x0005: {  // press count of one button since its last query
      const std::uint16_t which = regs.bx;
      regs.ax = ButtonBits();
      if (which > kRight) {
        regs.bx = 0;
        regs.cx = 0;
        regs.dx = 0;
        return;
      }
      ButtonState& button = driver.buttons[which];
      regs.bx = button.presses;
      regs.cx = static_cast<std::uint16_t>(button.lastPressX);
      regs.dx = static_cast<std::uint16_t>(button.lastPressY);
      button.presses = 0;
      return;
    }
    default:
      return;
  }
}
