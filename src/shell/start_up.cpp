#include "shell/start_up.h"

#include <string>
#include <string_view>

#include "editor/editor_settings.h"
#include "input/key_input.h"
#include "picker/dir_list.h"
#include "picker/picker_settings.h"
#include "platform/dos_services.h"
#include "platform/screen_kit.h"
#include "shell/pick_loop.h"
#include "shell/shell_state.h"
#include "strings/string_helpers.h"

namespace {

// COMSPEC ends in the 11 characters of "COMMAND.COM"; what stands before is its directory.
constexpr std::size_t kInterpreterNameLength = 11;

constexpr std::string_view kTitle = "Quorvantel";

// The title screen shows the major and minor parts of the program's version.
constexpr std::string_view kVersion = QV_VERSION;
constexpr std::string_view kTitleVersion =
    kVersion.substr(0, kVersion.find('.', kVersion.find('.') + 1));

}  // namespace

void StartSubsystems() {
  InitRunTime();
  InitScreenKit();
  InitKeyInput();
  ResetEditorSettings();
  InitPicker();
  ResetDirList();
  ResetShellState();
}

void ShellMain() {
  ShowTitleScreen();

  ShellState.Comspec = EnvironmentValue("COMSPEC");
  const std::size_t length = ShellState.Comspec.size();
  ShellState.ComspecDir =
      length < kInterpreterNameLength
          ? ShellState.Comspec
          : FirstChars(static_cast<std::uint8_t>(length - kInterpreterNameLength),
                       ShellState.Comspec);

  ShellState.ParamViewer.clear();
  ShellState.Mask.clear();
  ShellState.DirPrefix.clear();
  ShellState.ExitAfterRun = false;
  ShellState.NoPause = false;
  ShellState.WriteFdata = false;
  ShellState.FdataOnly = false;
  ShellState.FdataFailed = false;
  ReadOptions();

  ShellState.Viewer = ShellState.ParamViewer;
  if (ShellState.FdataOnly) {
    ShellState.WriteFdata = true;
    ShellState.ExitAfterRun = true;
  }
  RunPickLoop();
}

void ShowTitleScreen() {
  // The title takes the picker's colours as they stand now, so a host's change shows here too.
  ShellState.TitleBack = PickerSettings.FrameBack;
  ShellState.TitleFore = PickerSettings.FileFore;
  const std::uint8_t fore = ShellState.TitleFore;
  const std::uint8_t back = ShellState.TitleBack;

  ClearRect(1, 1, kScreenCols, 1, fore, back);
  ClearRect(1, kStatusRow, kScreenCols, kStatusRow, fore, back);
  PutText(1, kStatusRow, fore, back, " ESC=exit");
  FillRect(1, 2, kScreenCols, kStatusRow - 1, back, 0, '.');
  HideCursor();
  // A script waiting for a pick gets its list at once: no clicks, no half second.
  if (ChoiceRequested() || DirChoiceRequested()) {
    PutText(36, 1, fore, back, kTitle);
  } else {
    TypeTitle(36, 1, fore, back, kTitle);
  }
  PutText(68, kStatusRow, PickerSettings.BarBack, back, " Version " + std::string(kTitleVersion));
}

void ReadOptions() {
  const int count = ParameterCount();
  if (count == 0) {
    ShellState.Mask = "*.*";
    return;
  }
  for (int i = 1; i <= count; ++i) {
    const Str255 word = ParameterText(i);
    // The command line yields no empty word; one would read as '\0', a viewer word.
    switch (word[0]) {
      case '*':
        ShellState.Mask = word;
        break;
      case '#': {
        // Only the last letter counts: one word sets at most one flag.
        const char letter = UpperText(LastChars(1, word))[0];
        if (letter == 'X') ShellState.ExitAfterRun = true;
        if (letter == 'N') ShellState.NoPause = true;
        if (letter == 'S') ShellState.WriteFdata = true;
        if (letter == 'F') ShellState.FdataOnly = true;
        break;
      }
      default:
        ShellState.ParamViewer = word;
        break;
    }
  }
  if (ShellState.Mask.empty()) ShellState.Mask = "*.*";
}
