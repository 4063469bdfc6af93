#pragma once

#include <cstdint>

#include "picker/picker_state.h"
#include "strings/bounded_text.h"

// Result codes of ChooseFile.
enum : std::int16_t {
  kPicked = 0,
  kGaveUp = 1,
  // No room for the run's copy of the screen, or for one entry of its first listing; a listing
  // that holds some lists what fits.
  kNoMemory = 2,
  kNothingListed = 3,
};

// Why the last run ended with kNoMemory or kNothingListed, for its caller to say.
struct UnlistedRecord {
  Str80 Spec;  // the directory and mask it was to list
  // kNoMemory: the entries the directory holds, and the heap a run takes to list them all.
  std::uint32_t Entries = 0;
  std::uint32_t HeapBytes = 0;
  std::uint16_t ReadError = 0;  // kNothingListed: why nothing was read, 0 when nothing matched
};
extern UnlistedRecord Unlisted;

// The picker's one public operation: lists pathAndMask (a directory and a mask) in the window and
// returns the picked path, or an empty text when code is not kPicked. Not re-entrant.
Str80 ChooseFile(Str80 pathAndMask, std::int16_t& code);

// The directory the last run listed last, with its backslash ("C:\WORK\"): where the user stood
// when the run ended.
extern Str80 LastListedDir;

// Steps of a run.
bool SaveScreen(PickerState& state);  // false: too little heap for the screen copy
void EndRun(PickerState& state);
void KeyLoop(PickerState& state);
