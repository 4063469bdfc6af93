#pragma once

#include <cstdint>
#include <string_view>

#include "picker/picker_state.h"
#include "platform/dos_services.h"
#include "strings/bounded_text.h"

// Set when a listing ran short of heap; its entries so far stay listed.
extern bool OutOfMemory;
// No listing out of memory, as at start.
void ResetDirList();

// The heap a listing leaves free however many entries it could hold: the copy of the screen the
// drive and mask box takes, so that the box opens over a listing cut short.
std::uint32_t ListingLeavesFree();

void SplitSpec(PickerState& state);
void ReadEntries(PickerState& state);
void ReadPass(PickerState& state, std::string_view mask, std::uint8_t attr);
void AppendEntry(PickerState& state, const FoundEntry& found, std::uint8_t passAttr);
// Whether a pass of that attribute lists an entry it found: "." never, the directory pass
// only directories.
bool Listed(const FoundEntry& found, std::uint8_t passAttr);
// The entries the listing of state.Dir would hold, counted by searching it again: what a
// listing that ran short of heap tells its user.
std::uint32_t EntriesHeld(const PickerState& state);
// The n-th entry in display order, n from 1 to Count; nullptr for an empty list.
DirEntry* EntryAt(PickerState& state, std::int16_t n);

Str80 AddBackslash(std::string_view s);
Str80 DropBackslash(std::string_view s);
Str80 ParentDir(std::string_view s);
Str80 SubDir(const PickerState& state, std::string_view name);

// The directory search takes the first 79 characters of a path with its mask, which cuts a long
// mask. A directory that leaves none of them for a mask lists nothing: false then, and commands
// refuse to list it.
bool DirectoryFitsSearch(std::string_view dir);

// The picker's answer to a command it cannot carry out.
void RefusalBeep();
