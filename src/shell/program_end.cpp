#include "shell/program_end.h"

#include "picker/choose_file.h"
#include "platform/dos_services.h"
#include "platform/exit_status.h"
#include "platform/screen_kit.h"
#include "shell/shell_state.h"

namespace {

// The screen as found at start.
void PutBackScreen() {
  DisposeScreenSlot(1);
  ClearScreen();
  ResetTextMode();
}

// And the goodbye on it.
void SayFarewell() {
  PutBackScreen();
  WriteConsoleLine("Thanks for using QUORVANTEL!");
}

}  // namespace

void EndWithChoice() {
  PutBackScreen();
  EndProgram(HandOverChoice(ShellState.ChosenPath) ? kExitPicked : kExitFailed);
}

void EndWithDirChoice() {
  PutBackScreen();
  EndProgram(HandOverDirChoice(LastListedDir) ? kExitPicked : kExitFailed);
}

void Farewell() {
  // A calling script tells a pick whose FDATA.BAT could not be written from Escape.
  if (ShellState.FdataFailed) EndWithFailure(ShellState.FdataWhy);
  SayFarewell();
  EndProgram(kExitEnded);
}

void EndWithFailure(std::string_view why) {
  SayFarewell();
  WriteErrorLine(why);
  EndProgram(kExitFailed);
}
