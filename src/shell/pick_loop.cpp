#include "shell/pick_loop.h"

#include <algorithm>
#include <string>

#include "picker/choose_file.h"
#include "picker/picker_settings.h"
#include "platform/dos_services.h"
#include "platform/heap.h"
#include "platform/screen_kit.h"
#include "shell/key_prompt.h"
#include "shell/launcher.h"
#include "shell/program_end.h"
#include "shell/shell_state.h"
#include "strings/string_helpers.h"

namespace {

// What a run that listed nothing says, and what to do.
std::string UnlistedLine(std::int16_t code) {
  const std::string spec(Unlisted.Spec);
  if (code == kNothingListed) {
    return "nothing to list in " + spec + ": " +
           DosErrorText(Unlisted.ReadError != kDosOk ? Unlisted.ReadError
                                                     : std::uint16_t{kDosNoMoreFiles});
  }
  std::string line = "too little memory to list " + spec + " (" +
                     std::string(NumberText(static_cast<std::int32_t>(Unlisted.Entries))) +
                     (Unlisted.Entries == 1 ? " entry): " : " entries): ");
  // The shell's own copy of the screen comes first.
  const std::uint32_t need = ScreenBytes() + Unlisted.HeapBytes;
  if (need > kMaxHeapBytes) {
    return line + "QUORVANTEL_HEAP=" + std::to_string(kMaxHeapBytes) + " would list what fits";
  }
  const std::uint32_t rounded = std::min((need + 999) / 1000 * 1000, kMaxHeapBytes);
  return line + "QUORVANTEL_HEAP=" + std::to_string(rounded) + " would list them";
}

}  // namespace

void SetShellPickerSettings() {
  PickerSettings.WindowLeft = 5;
  PickerSettings.WindowTop = 3;
  PickerSettings.Columns = 5;
  PickerSettings.ListRows = 15;
  PickerSettings.ShowHelp = 1;
  PickerSettings.DetailView = 0;
  // Several files may be picked for a calling script.
  PickerSettings.AllowMarks = ChoiceRequested() ? 1 : 0;
}

void RunPickLoop() {
  for (;;) {
    SaveScreenSlot(1);
    SetShellPickerSettings();
    Str80 pathAndMask = ShellState.DirPrefix;
    pathAndMask += ShellState.Mask;
    ShellState.ChosenPath = ChooseFile(pathAndMask, ShellState.PickCode);
    // Tested before the general nonzero check below, which would end with the plain goodbye and
    // lose the reason.
    if (ShellState.PickCode == kNoMemory || ShellState.PickCode == kNothingListed) {
      EndWithFailure(UnlistedLine(ShellState.PickCode));
    }
    if (ShellState.PickCode == kGaveUp && DirChoiceRequested()) EndWithDirChoice();
    if (ShellState.PickCode != 0) Farewell();
    if (ChoiceRequested()) EndWithChoice();

    OpenChosenFile();
    // A failed FDATA.BAT is left to Farewell, which reports it with its own text.
    if (ShellState.ExitAfterRun) {
      // The one pick could not run: its line would vanish with the farewell.
      if (!ShellState.FdataFailed && !ShellState.RunWhy.empty()) {
        EndWithFailure(ShellState.RunWhy);
      }
      Farewell();
    }

    // Rows 1 to 24 keep what the child program left.
    ClearRect(1, kStatusRow, kScreenCols, kStatusRow, ShellState.TitleFore, ShellState.TitleBack);
    if (!ShellState.NoPause) PromptForKey();
    RestoreScreenSlot(1);
  }
}
