#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The order of the libraries, read from their sources: each directory of code may include its
// own headers and those of the libraries it names; an include names a library by its first
// path component ("terminal/renderer.h"). A quoted include without a directory is a file of
// the including directory itself.

struct Layer {
  std::string directory;                // relative to the source root: "src/picker"
  std::string library;                  // the include prefix of its own headers: "picker"
  std::vector<std::string> mayInclude;  // the libraries below it that it may use
};

// The project's layers, bottom first.
const std::vector<Layer>& ProjectLayers();

// "src/picker/listing.cpp:7 includes terminal/renderer.h" for every include against the order.
std::vector<std::string> IncludesAgainstTheOrder(const std::filesystem::path& root,
                                                 const std::vector<Layer>& layers);

// "src/platform: dos_services -> screen_kit -> dos_services" for every circle between the files
// (a header and its source count as one) of one directory.
std::vector<std::string> CirclesInLayers(const std::filesystem::path& root,
                                         const std::vector<Layer>& layers);
