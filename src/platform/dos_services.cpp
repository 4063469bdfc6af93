// The run-time services: environment, command line, keyboard, console and program end.
// The directory search, the current directory and child programs are in dos_files.cpp.
#include "platform/dos_services.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "dosfs/dos_names.h"
#include "platform/choice_marks.h"
#include "platform/keyboard_buffer.h"
#include "platform/machine.h"
#include "platform/mouse_driver.h"
#include "platform/screen_kit.h"
#include "platform/settings.h"

std::uint16_t DosErrorCode = 0;

namespace {

// How long one poll pass may block when no key is there. Input of any kind ends the wait at
// once, so these only set how often an idle hook runs: every 10 ms while the user is active,
// every second once nothing has come for a second, so that a waiting program takes no CPU.
constexpr int kPollWaitMs = 10;
constexpr int kIdlePollWaitMs = 1000;
constexpr std::uint64_t kActiveMs = 1000;
std::uint64_t lastInputAt = 0;

std::optional<std::uint8_t> pendingScan;
bool consoleHandedOver = false;

std::vector<std::string> CommandWords() {
  std::vector<std::string> words;
  for (const std::string& argument : TheMachine().Arguments()) {
    std::string word;
    for (const char c : argument) {
      // DOS cuts its command line at blanks and control characters.
      if (static_cast<unsigned char>(c) <= ' ') {
        if (!word.empty()) words.push_back(word);
        word.clear();
      } else {
        word += c;
      }
    }
    if (!word.empty()) words.push_back(word);
  }
  return words;
}

// The terminal machine refused a bad value before the run started.
std::uint32_t HeapSetting() {
  return HeapSettingOf(TheMachine().HostEnvironment("QUORVANTEL_HEAP")).value_or(kDefaultHeapBytes);
}

}  // namespace

void InitRunTime() {
  DosErrorCode = 0;
  ResetSound();
  lastInputAt = TheMachine().NowMs();
  pendingScan.reset();
  consoleHandedOver = false;
  ClearChoiceMarks();
  ClearBiosKeys();
  InitHeap(HeapSetting());
  ResetMouseDriver(TheMachine().MouseAvailable());
}

Str255 EnvironmentValue(std::string_view name) {
  const std::string upper = DosUpper(name);
  const auto value = TheMachine().HostEnvironment(upper);
  if (upper == "COMSPEC" && (!value || value->empty())) return Str255("Z:\\COMMAND.COM");
  return Str255(value.value_or(""));
}

int ParameterCount() {
  return static_cast<int>(CommandWords().size());
}

Str255 ParameterText(int index) {
  const auto words = CommandWords();
  if (index < 1 || index > static_cast<int>(words.size())) return Str255();
  return Str255(words[index - 1]);
}

bool ChoiceRequested() {
  return TheMachine().ChoiceRequested();
}

bool HandOverChoice(std::string_view dosPath) {
  if (ChoiceMarkCount() > 0) return TheMachine().HandOverChoice(ChoiceMarks());
  return TheMachine().HandOverChoice({std::string(dosPath)});
}

bool DirChoiceRequested() {
  return TheMachine().DirChoiceRequested();
}

bool HandOverDirChoice(std::string_view dosPath) {
  return TheMachine().HandOverDirChoice(dosPath);
}

void SwapInterruptVectors() {
  Machine& machine = TheMachine();
  machine.Present();
  if (consoleHandedOver) {
    machine.TakeBackConsole();
  } else {
    machine.HandOverConsole();
  }
  consoleHandedOver = !consoleHandedOver;
  // The machine read what was left of the reports; a release that came later went unseen.
  ForgetMouseButtons();
}

bool KeyWaiting() {
  if (BiosKeyWaiting()) return true;
  Machine& machine = TheMachine();
  machine.Present();
  const bool active = machine.NowMs() - lastInputAt < kActiveMs;
  if (machine.PumpInput(active ? kPollWaitMs : kIdlePollWaitMs)) lastInputAt = machine.NowMs();
  return BiosKeyWaiting();
}

std::uint8_t ReadRawKey() {
  if (pendingScan) {
    const std::uint8_t scan = *pendingScan;
    pendingScan.reset();
    return scan;
  }
  Machine& machine = TheMachine();
  while (!BiosKeyWaiting()) {
    machine.Present();
    machine.PumpInput(-1);
  }
  const BiosKey key = PopBiosKey();
  if (key.ch == 0) pendingScan = key.scan;
  return key.ch;
}

void ClearScreen() {
  std::fill(VideoMemory(), VideoMemory() + ScreenCells(), Cell{' ', kNormalAttr});
  SetCursorPos(1, 1);
  NoteWholeScreenWrite();
  TheMachine().ClearTerminal();
}

// As the BIOS teletype: the text at the cursor, then the cursor at the start of the next row.
void WriteConsoleLine(std::string_view text) {
  const CursorState& at = Cursor();
  const std::uint8_t attr =
      at.row <= ScreenRows && at.col <= kScreenCols ? CellAt(at.col, at.row).attr : kNormalAttr;
  PutTextAttr(at.col, at.row, attr, text);
  SetCursorPos(1, static_cast<std::uint8_t>(std::min<int>(at.row + 1, ScreenRows)));
  TheMachine().WriteLine(text);
}

void WriteErrorLine(std::string_view text) {
  TheMachine().WriteError(text);
}

void EndProgram(int code) {
  TheMachine().Exit(code);
  std::abort();  // a machine's Exit never comes back
}

void CallInterrupt(std::uint8_t number, RegisterSet& regs) {
  if (number != 0x33 || !MouseDriverInstalled()) return;
  // On the PC the driver heard the mouse at interrupt time, also during a delay: take in what
  // arrived before answering what the mouse is doing now, or a released button reads as held.
  if ((regs.ax == 0x0003 || regs.ax == 0x0005) && TheMachine().PumpInput(0)) {
    lastInputAt = TheMachine().NowMs();
  }
  MouseDriverInterrupt(regs);
}

std::uint16_t InterruptVectorOffset(std::uint8_t number) {
  // Only the mouse vector is ever tested; an installed driver has a non-zero entry point.
  if (number == 0x33) return MouseDriverInstalled() ? 0x0110 : 0;
  return 0;
}
