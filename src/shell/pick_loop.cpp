#include "shell/pick_loop.h"

#include "picker/choose_file.h"
#include "picker/picker_settings.h"
#include "platform/dos_services.h"
#include "platform/screen_kit.h"
#include "shell/key_prompt.h"
#include "shell/launcher.h"
#include "shell/program_end.h"
#include "shell/shell_state.h"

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
    Str80 pathAndMask = ShellState.DirPrefix;
    pathAndMask += ShellState.Mask;
    ShellState.ChosenPath = ChooseFile(pathAndMask, ShellState.PickCode);
    if (ShellState.PickCode == kGaveUp && DirChoiceRequested()) EndWithDirChoice();
    if (ShellState.PickCode != 0) Farewell();
    if (ChoiceRequested()) EndWithChoice();

    OpenChosenFile();
    if (ShellState.ExitAfterRun) Farewell();

    // Rows 1 to 24 keep what the child program left.
    ClearRect(1, kStatusRow, kScreenCols, kStatusRow, ShellState.TitleFore, ShellState.TitleBack);
    if (!ShellState.NoPause) PromptForKey();
    RestoreScreenSlot(1);
  }
}
