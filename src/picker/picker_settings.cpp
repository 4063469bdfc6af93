#include "picker/picker_settings.h"

#include "input/key_input.h"
#include "platform/screen_kit.h"

PickerSettingsRecord PickerSettings{};

KeyLabel SpaceLabel = "Space";
KeyLabel ParentLabel = "P";
KeyLabel DriveLabel = "D";

void ResetPickerSettings() {
  const bool mono = VideoSegment == kMonoSegment;
  PickerSettings = PickerSettingsRecord{
      .WindowLeft = 0,
      .WindowTop = 0,
      .ListRows = 0,
      .AttributeMask = 0x31,
      .BoxStyle = 1,
      .FrameFore = std::uint8_t(mono ? 15 : 7),
      .FrameBack = std::uint8_t(mono ? 0 : 1),
      .KeyFore = std::uint8_t(mono ? 15 : 14),
      .ListBack = 0,
      .FileFore = 15,
      .DirFore = std::uint8_t(mono ? 7 : 14),
      .BarFore = 0,
      .BarBack = std::uint8_t(mono ? 7 : 3),
      .DetailView = 1,
      .Columns = 5,
      .ShowHelp = 1,
      .RestoreScreen = 1,
      .AllowToggle = 1,
      .ReadOrder = 1,
      .AllowDriveMask = 1,
      .ReturnDirs = 0,
      .AllowMarks = 0,
      // The window's key colour on its frame's blue; bold underlined and bold reverse on the
      // monochrome adapter.
      .MarkFore = std::uint8_t(mono ? 9 : 14),
      .MarkBack = std::uint8_t(mono ? 0 : 1),
      .MarkBarFore = std::uint8_t(mono ? 8 : 14),
  };
}

void InitPicker() {
  ResetPickerSettings();
  // The list's columns are wide: a small sideways drift of the mouse should not move the bar.
  HorizontalThreshold = 3;
}
