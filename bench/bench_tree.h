#pragma once

#include <string>

#include "support/scratch_directory.h"

namespace bench {

// Names of a generated directory: one entry in twenty a directory "dr00001", then the files,
// nine in ten of them "fl00001.txt" (a DOS name as it stands), the tenth a long name with blanks
// ("long file name 00010.markdown") that needs an alias. Every name sorts the same way in every
// tool: directories first, all in lower case and zero-padded.
std::string GeneratedName(int index, int entries);
bool GeneratedIsDirectory(int index, int entries);

// A subdirectory `name` of the scratch directory holding `entries` generated entries, with sizes
// of up to 5,000 bytes (sparse files); `longNames` off gives every file a DOS name as it stands.
std::string PopulateTree(const ScratchDirectory& scratch, const std::string& name, int entries,
                         bool longNames = true);

}  // namespace bench
