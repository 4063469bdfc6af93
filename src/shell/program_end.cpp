#include "shell/program_end.h"

#include "platform/dos_services.h"
#include "platform/screen_kit.h"
#include "shell/shell_state.h"

void EndWithChoice() {
  DisposeScreenSlot(1);
  ClearScreen();
  ResetTextMode();
  EndProgram(HandOverChoice(ShellState.ChosenPath) ? 0 : 2);
}

void Farewell() {
  DisposeScreenSlot(1);
  ClearScreen();
  ResetTextMode();
  WriteConsoleLine("Thanks for using QUORVANTEL!");
  // A calling script tells a pick whose FDATA.BAT could not be written from Escape.
  EndProgram(ShellState.FdataFailed ? 2 : 1);
}
