#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reads the few capabilities the platform needs, max_colors, what the renderer may use and the
// strings that reset modes, from compiled terminfo entries without a terminal library.

// The directories searched, in order: $TERMINFO, ~/.terminfo, $TERMINFO_DIRS, then the system's.
// Null arguments are unset variables.
std::vector<std::string> TerminfoDirectories(const char* terminfo, const char* home,
                                             const char* terminfoDirs);

// max_colors of a compiled entry (legacy or 32-bit number format): 0 when the entry has none;
// nothing when the data is not a well-formed entry.
std::optional<int> ParseTerminfoMaxColors(std::string_view entry);

// The strings that switch off what a program may have switched on, as the entry gives them:
// empty where it has none, or one with parameters. Padding ($<2>) is dropped.
struct TerminfoResets {
  std::string keypadLocal;     // rmkx
  std::string exitInsert;      // rmir
  std::string exitAltCharset;  // rmacs
  std::string exitAttributes;  // sgr0
  std::string cursorNormal;    // cnorm
};
// Nothing when the data is not a well-formed entry.
std::optional<TerminfoResets> ParseTerminfoResets(std::string_view entry);

// What the renderer may use beyond cursor addressing and colours. A control sequence counts only
// in the form the renderer sends.
struct TerminfoCapabilities {
  bool backColorErase = false;    // bce: erasing fills with the current background colour
  bool scrollRegion = false;      // csr
  bool eraseChars = false;        // ech as CSI n X
  bool leftRightMargins = false;  // smglr as DECLRMM and DECSLRM
};
// Nothing when the data is not a well-formed entry.
std::optional<TerminfoCapabilities> ParseTerminfoCapabilities(std::string_view entry);

// All the platform reads of a terminal's entry.
struct TerminfoEntry {
  int maxColors = 0;
  TerminfoResets resets;
  TerminfoCapabilities capabilities;
};
// Of the first well-formed entry of the terminal in the directories, read once; nothing when none
// is found.
std::optional<TerminfoEntry> TerminfoEntryOf(std::string_view term,
                                             const std::vector<std::string>& directories);
