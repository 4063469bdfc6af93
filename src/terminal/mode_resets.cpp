#include "terminal/mode_resets.h"

#include <string_view>

namespace {

constexpr std::string_view kMouseOff =
    "\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1005l\x1b[?1006l\x1b[?1015l";
constexpr std::string_view kBracketedPasteOff = "\x1b[?2004l";

std::string Or(const std::string& fromEntry, std::string_view standard) {
  return fromEntry.empty() ? std::string(standard) : fromEntry;
}

// What both ways out reset. Whatever the entry's rmacs does (xterm's designates G0, the VT100's
// shifts back to it), G0 is made ASCII and shifted in; G1 is left alone, as the Linux console
// keeps its line drawing there. SGR comes last, as sgr0 may hold a character set change of its
// own.
std::string CommonResets(const TerminfoResets& entry) {
  std::string out(kMouseOff);
  out += kBracketedPasteOff;
  out += Or(entry.keypadLocal, "\x1b[?1l\x1b>");
  out += Or(entry.exitInsert, "\x1b[4l");
  out += "\x1b[?5l";
  // The left and right margins' mode, which also takes the margins away.
  out += "\x1b[?69l";
  out += entry.exitAltCharset;
  out += "\x1b(B\x0f";
  out += Or(entry.exitAttributes, "\x1b[0m");
  return out;
}

}  // namespace

std::string ModesAfterChild(const TerminfoResets& entry) {
  std::string out = CommonResets(entry);
  out += "\x1b[?6l\x1b[r";
  return out;
}

std::string ModesAtExit(const TerminfoResets& entry) {
  std::string out = CommonResets(entry);
  out +=
      "\x1b"
      "7\x1b[r\x1b"
      "8";
  out += entry.cursorNormal;
  out += "\x1b[?25h\x1b[0 q\x1b[?7h";
  return out;
}
