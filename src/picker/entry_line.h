#pragma once

#include <cstdint>
#include <string>

#include "picker/picker_state.h"
#include "strings/bounded_text.h"

// Name, or Name.Ext.
Str80 EntryName(const DirEntry& entry);
// Dir followed by the name, uncut: a path too long for a Str80 is not cut into another one.
std::string EntryPath(const PickerState& state, const DirEntry& entry);
// 12 characters in the short view, 51 in the detailed one (47 for a month outside 1 to 12).
Str80 EntryLine(const PickerState& state, const DirEntry& entry);
// "RHSA" with a blank for each bit not set.
std::string AttributeLetters(std::uint8_t attr);
