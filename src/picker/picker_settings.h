#pragma once

#include <cstdint>

#include "strings/bounded_text.h"

// The picker's settings: a host sets them before ChooseFile; the picker only reads them.
// Every field is a byte; booleans are 0 off, anything else on.
struct PickerSettingsRecord {
  std::uint8_t WindowLeft;
  std::uint8_t WindowTop;
  std::uint8_t ListRows;
  std::uint8_t AttributeMask;
  std::uint8_t BoxStyle;
  std::uint8_t FrameFore;
  std::uint8_t FrameBack;
  std::uint8_t KeyFore;
  std::uint8_t ListBack;
  std::uint8_t FileFore;
  std::uint8_t DirFore;
  std::uint8_t BarFore;
  std::uint8_t BarBack;
  std::uint8_t DetailView;
  std::uint8_t Columns;
  std::uint8_t ShowHelp;
  std::uint8_t RestoreScreen;
  std::uint8_t AllowToggle;
  std::uint8_t ReadOrder;
  std::uint8_t AllowDriveMask;
  std::uint8_t ReturnDirs;
  // Ins marks files to be picked together (the choose mode's extension, off for the DOS host).
  std::uint8_t AllowMarks;
  // A marked file, and the bar's text colour on one (on BarBack).
  std::uint8_t MarkFore;
  std::uint8_t MarkBack;
  std::uint8_t MarkBarFore;
};

extern PickerSettingsRecord PickerSettings;

using KeyLabel = BoundedText<5>;

// Key names of the help line; the host may change them.
extern KeyLabel SpaceLabel;
extern KeyLabel ParentLabel;
extern KeyLabel DriveLabel;

void ResetPickerSettings();
void InitPicker();
