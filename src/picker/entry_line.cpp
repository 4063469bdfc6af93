#include "picker/entry_line.h"

#include <array>

#include "platform/dos_services.h"
#include "strings/string_helpers.h"

namespace {

// Each name brings its own blank before the day, so a left-out month shortens the line by four
// characters.
constexpr std::array<std::string_view, 12> kMonths = {
    "Jan ", "Feb ", "Mar ", "Apr ", "May ", "Jun ", "Jul ", "Aug ", "Sep ", "Oct ", "Nov ", "Dec "};

}  // namespace

Str80 EntryName(const DirEntry& entry) {
  Str80 name = entry.Name.View();
  if (entry.Ext.length > 0) {
    name += ".";
    name += entry.Ext.View();
  }
  return name;
}

std::string EntryPath(const PickerState& state, const DirEntry& entry) {
  return state.Dir.str() + EntryName(entry).str();
}

// Every letter has its fixed place, so the columns line up: 0x21 gives "R  A".
std::string AttributeLetters(std::uint8_t attr) {
  std::string letters = "    ";
  if (attr & 0x01) letters[0] = 'R';
  if (attr & 0x02) letters[1] = 'H';
  if (attr & 0x04) letters[2] = 'S';
  if (attr & 0x20) letters[3] = 'A';
  return letters;
}

Str80 EntryLine(const PickerState& state, const DirEntry& entry) {
  const Str255 name = LeftJustify(EntryName(entry), 12, ' ');
  if (!state.Detail) return name;

  const UnpackedStamp t = UnpackStamp(entry.Stamp);
  std::string line = name.str();
  // Directories show a tag in place of a size, padded to the same 8 characters.
  line += RightJustify(IsDirectory(entry.Attr) ? Str255("<DIR>") : NumberText(entry.Size), 8, ' ');
  line += "    ";
  // An impossible month shows no text at all; the rest of the line moves left.
  if (t.Month >= 1 && t.Month <= 12) line += kMonths[t.Month - 1];
  line += RightJustify(NumberText(t.Day), 2, '0');
  line += ",";
  line += NumberText(t.Year);
  line += "    ";
  // Noon keeps "a" and midnight shows hour 0.
  const bool afternoon = t.Hour > 12;
  line += RightJustify(NumberText(afternoon ? t.Hour - 12 : t.Hour), 2, ' ');
  line += ":";
  line += RightJustify(NumberText(t.Minute), 2, '0');
  line += afternoon ? "p" : "a";
  line += "  ";
  line += AttributeLetters(entry.Attr);
  return line;
}
