#pragma once

#include <cstdint>

#include "platform/screen_kit.h"
#include "strings/bounded_text.h"

// The title screen's bottom line, where the shell's prompts stand: row 25 of the PC's screen,
// also on a taller one.
constexpr std::uint8_t kStatusRow = kMinScreenRows;

// The shell's one global record, alive for the whole run. Comspec, ComspecDir, Mask,
// ParamViewer and the four flags are fixed once the options are read.
struct ShellStateRecord {
  Str80 Mask;
  Str80 ParamViewer;
  Str80 Viewer;  // kept from pass to pass
  Str80 ChosenPath;
  std::int16_t PickCode = 0;
  Str255 Comspec;
  Str255 ComspecDir;  // where viewers are looked for
  Str255 FileName;
  Str255 BaseName;
  Str255 DirPrefix;  // put in front of Mask for the next listing
  std::uint8_t TitleBack = 0;
  std::uint8_t TitleFore = 0;
  bool ExitAfterRun = false;
  bool NoPause = false;
  bool WriteFdata = false;
  bool FdataOnly = false;
  bool FdataFailed = false;  // the last FDATA.BAT could not be written whole
  Str255 FdataWhy;           // then why, and what to do
  Str255 RunWhy;             // why the last picked file's program could not run; empty: it ran
};

extern ShellStateRecord ShellState;

// The record as the program starts.
void ResetShellState();
