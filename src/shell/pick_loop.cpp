#include "shell/pick_loop.h"

#include "input/key_codes.h"
#include "input/key_input.h"
#include "picker/choose_file.h"
#include "picker/picker_settings.h"
#include "platform/dos_services.h"
#include "platform/screen_kit.h"
#include "shell/launcher.h"
#include "shell/program_end.h"
#include "shell/shell_state.h"

namespace {

bool IsMouseCode(KeyCode code) {
  return code >= MouseUp && code <= MouseLeftButton;
}

// Only a keyboard key ends the prompt, and that key is consumed. A mouse button held in the
// same poll pass makes ReadKeyCode return its code and leave the key waiting, where it would
// become the picker's first key (an Enter would open a file nobody chose): take it from the
// keyboard service then, with the scan code of an extended key.
void WaitForKeyboardKey() {
  while (!KeyWaiting()) {
  }
  if (IsMouseCode(ReadKeyCode()) && KeyWaiting()) {
    if (ReadRawKey() == 0) ReadRawKey();
  }
}

}  // namespace

void SetShellPickerSettings() {
  PickerSettings.WindowLeft = 5;
  PickerSettings.WindowTop = 3;
  PickerSettings.Columns = 5;
  PickerSettings.ListRows = 15;
  PickerSettings.ShowHelp = 1;
  PickerSettings.DetailView = 0;
}

void RunPickLoop() {
  for (;;) {
    SaveScreenSlot(1);
    SetShellPickerSettings();
    Str80 spec = ShellState.DirPrefix;
    spec += ShellState.Mask;
    ShellState.ChosenPath = ChooseFile(spec, ShellState.PickCode);
    if (ShellState.PickCode != 0) Farewell();
    if (ChoiceRequested()) EndWithChoice();

    OpenChosenFile();
    if (ShellState.ExitAfterRun) Farewell();

    // Rows 1 to 24 keep what the child program left.
    ClearRect(1, 25, 80, 25, ShellState.TitleFore, ShellState.TitleBack);
    if (!ShellState.NoPause) {
      PutText(1, 25, ShellState.TitleFore, ShellState.TitleBack, " Press a key to continue ");
      WaitForKeyboardKey();
    }
    RestoreScreenSlot(1);
  }
}
