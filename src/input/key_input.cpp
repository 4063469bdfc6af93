#include "input/key_input.h"

#include <optional>

#include "platform/dos_services.h"

bool MousePresent = false;
std::int16_t HorizontalThreshold = 0;
bool KeyClick = false;
std::function<void()> IdleHook;
std::function<void(KeyCode&)> AfterKeyHook;

namespace {

constexpr std::uint8_t kMouseInterrupt = 0x33;

// The pointer rests here at every call; the mouse acts by leaving the cells around it.
constexpr int kRestCol = 40;
constexpr int kRestRow = 13;
constexpr int kVerticalThreshold = 1;

constexpr std::uint16_t kButtonPauseMs = 200;

// The scan codes that give a code: the rest are dropped. Most land at scan code + 128; 80h to
// 8Ch wrap to just above the mouse codes.
struct ScanRange {
  std::uint8_t first;
  std::uint8_t last;
  std::uint8_t offset;
};

constexpr ScanRange kAcceptedScans[] = {
    {0x0F, 0x0F, 128},  // Shift-Tab
    {0x10, 0x19, 128},  // Alt-Q to Alt-P
    {0x1E, 0x26, 128},  // Alt-A to Alt-L
    {0x2C, 0x32, 128},  // Alt-Z to Alt-M
    {0x3B, 0x44, 128},  // F1 to F10
    {0x47, 0x49, 128},  // Home, Up, PgUp
    {0x4B, 0x4B, 128},  // Left
    {0x4D, 0x4D, 128},  // Right
    {0x4F, 0x7F, 128},  // End to Del, Shift-, Ctrl- and Alt-F1 to F10, Ctrl keys, Alt-1 to Alt-8
    {0x80, 0x8C, 6},    // Alt-9 to Alt-F12
};

std::optional<KeyCode> TranslateScan(std::uint8_t scan) {
  for (const ScanRange& range : kAcceptedScans) {
    if (scan >= range.first && scan <= range.last) {
      return static_cast<KeyCode>(scan + range.offset);
    }
  }
  return std::nullopt;
}

RegisterSet CallMouse(std::uint16_t function, std::uint16_t bx = 0, std::uint16_t cx = 0,
                      std::uint16_t dx = 0) {
  RegisterSet regs;
  regs.ax = function;
  regs.bx = bx;
  regs.cx = cx;
  regs.dx = dx;
  CallInterrupt(kMouseInterrupt, regs);
  return regs;
}

bool DetectMouse() {
  // Calling through an empty vector would jump to address 0.
  if (InterruptVectorOffset(kMouseInterrupt) == 0) return false;
  return CallMouse(0).ax != 0;
}

void PlaceMouse(int col, int row) {
  CallMouse(4, 0, static_cast<std::uint16_t>(8 * col - 1), static_cast<std::uint16_t>(8 * row - 1));
}

// Buttons 0 none, 1 left alone, 2 right alone, 3 both; the cell counted from 0.
void ReadMouseState(int& buttons, int& col, int& row) {
  const RegisterSet regs = CallMouse(3);
  buttons = regs.bx & 3;
  col = regs.cx / 8;
  row = regs.dx / 8;
}

bool ButtonPressCounted(std::uint16_t button) {
  return CallMouse(5, button).bx > 0;
}

void SoundKeyClick() {
  if (!KeyClick) return;
  ToneOn(1000);
  ToneOn(50);
  DelayMs(5);
  ToneOff();
}

// One pass over the mouse: sets code and event when the user did something.
void PollMouse(KeyCode& code, bool& event) {
  int buttons = 0;
  int col = 0;
  int row = 0;
  ReadMouseState(buttons, col, row);
  const std::uint16_t button = buttons == 1 ? 0 : 1;
  // A button acts once a press: held down, it is not counted again until it was released and
  // pressed anew, so that a slow click does not pick twice.
  if ((buttons == 1 || buttons == 2) && ButtonPressCounted(button)) {
    code = buttons == 1 ? MouseLeftButton : MouseRightButton;
    event = true;
    // Presses within the pause belong to the same click.
    DelayMs(kButtonPauseMs);
    while (ButtonPressCounted(button)) {
    }
  }
  if (row - kRestRow > kVerticalThreshold) {
    code = MouseDown;
  } else if (kRestRow - row > kVerticalThreshold) {
    code = MouseUp;
  } else if (col - kRestCol > HorizontalThreshold) {
    code = MouseRight;
  } else if (kRestCol - col > HorizontalThreshold) {
    code = MouseLeft;
  } else {
    return;
  }
  event = true;
}

// A code that the mouse or an extended key gives.
bool MouseOrExtendedCode(std::uint8_t code) {
  if (code >= MouseUp && code <= MouseLeftButton) return true;
  for (const ScanRange& range : kAcceptedScans) {
    const int scan = code - range.offset;
    if (scan >= range.first && scan <= range.last) return true;
  }
  return false;
}

KeyCode ReadKeyboard() {
  for (;;) {
    const std::uint8_t ch = ReadRawKey();
    SoundKeyClick();
    // Only the mouse and the extended keys give their codes: a character typed with one of them
    // (code page 437 80h to 85h, Ç ü é â ä à, are the mouse's; ╚ or a Latin-1 È as a
    // single-byte terminal sends it is Up) would move the bar, pick or give up, so it is dropped.
    if (MouseOrExtendedCode(ch)) continue;
    if (ch != 0) return ch;
    if (const auto code = TranslateScan(ReadRawKey())) return *code;
  }
}

}  // namespace

void InitKeyInput() {
  MousePresent = DetectMouse();
  if (MousePresent) HorizontalThreshold = 1;
  KeyClick = false;
  IdleHook = nullptr;
  AfterKeyHook = nullptr;
}

KeyCode ReadKeyCode() {
  bool event = false;
  KeyCode code = 0;
  if (MousePresent) PlaceMouse(kRestCol, kRestRow);
  for (;;) {
    if (IdleHook) IdleHook();
    if (MousePresent) PollMouse(code, event);
    if (event || KeyWaiting()) break;
  }
  if (!event) code = ReadKeyboard();
  if (AfterKeyHook) AfterKeyHook(code);
  return code;
}
