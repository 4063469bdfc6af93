#pragma once

#include <optional>
#include <string>

// Reads the few capabilities the platform needs, max_colors, what the renderer may use and the
// strings that reset modes, from the system's terminfo database through ncurses' terminfo library
// (libtinfo), which finds the entry ($TERMINFO, ~/.terminfo, $TERMINFO_DIRS, the system's
// directories) and reads every format it has, extended capabilities included.

// The strings that switch off what a program may have switched on, as the entry gives them:
// empty where it has none, or one with parameters. Padding ($<2>) is dropped.
struct TerminfoResets {
  std::string keypadLocal;     // rmkx
  std::string exitInsert;      // rmir
  std::string exitAltCharset;  // rmacs
  std::string exitAttributes;  // sgr0
  std::string cursorNormal;    // cnorm
};

// What the renderer may use beyond cursor addressing and colours. A control sequence counts only
// when, with its parameters, it gives the bytes the renderer sends.
struct TerminfoCapabilities {
  bool backColorErase = false;    // bce: erasing fills with the current background colour
  bool scrollRegion = false;      // csr as DECSTBM
  bool eraseChars = false;        // ech as CSI n X
  bool leftRightMargins = false;  // smglr as DECLRMM and DECSLRM
  bool repeatChar = false;        // rep as the character, then REP (CSI n b) for the rest
  bool columnAddress = false;     // hpa as CHA (CSI n G)
};

// The alternate character set as the entry gives it; empty strings where it has none. Its
// exit (rmacs) is among the resets.
struct TerminfoAltCharset {
  std::string enable;  // enacs
  std::string enter;   // smacs
  std::string map;     // acsc: pairs of the VT100 graphic and what the terminal shows it by
};

// All the platform reads of a terminal's entry.
struct TerminfoEntry {
  int maxColors = 0;
  TerminfoResets resets;
  TerminfoCapabilities capabilities;
  TerminfoAltCharset altCharset;
};
// The entry of the terminal named term, read once; nothing when the database has none (or no
// database is found). The terminal's modes are left alone: the library only reads them.
std::optional<TerminfoEntry> TerminfoEntryOf(const std::string& term);
