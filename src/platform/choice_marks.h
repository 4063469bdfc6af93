#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Marks of the choose mode: files the user picks together, in any directories of the run. They
// are kept apart from the heap, which a listing gives back when the next one is read. A file is
// known by its directory's host path and its DOS name, so a mark stays the same whichever DOS
// path (another drive, "..", other case) leads to it.

// Marks the file a DOS path names, or unmarks it when it is marked. False when its directory
// cannot be found; nothing changes then.
bool ToggleChoiceMark(std::string_view dosPath);
bool ChoiceMarked(std::string_view dosPath);
std::size_t ChoiceMarkCount();
// The DOS paths as they were given, in the order marked.
std::vector<std::string> ChoiceMarks();
// No marks, as at the start of a run.
void ClearChoiceMarks();
