/*
 * Checks the text of one listing entry, built from a DirEntry and the view chosen in the state,
 * without reading a directory. EntryLine gives a fixed-width line in either view, and
 * AttributeLetters makes the four characters that end the detailed one.
 */
#include "picker/entry_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picker_fixture.h"

namespace {

using EntryLines = PickerFixture;

// Value-initialised first, so a field not given here is zero and not left over from the stack.
DirEntry Entry(const std::string& name, const std::string& ext, std::uint8_t attr,
               std::int32_t size, std::uint32_t stamp) {
  DirEntry e{};
  e.Name.Assign(name);
  e.Ext.Assign(ext);
  e.Attr = attr;
  e.Size = size;
  e.Stamp = stamp;
  return e;
}

struct LineCase {
  std::string name;
  DirEntry entry;
  std::string line;
};

// The parts have fixed widths: 12 for the name, 8 for the size, 4 blanks, 11 for the date, 4
// blanks, 6 for the time, 2 blanks and 4 letters, 51 in all. A size of nine digits is cut to its
// first eight, so 123456789 shows as 12345678. An hour above 12 is shown less 12, so 23:59 becomes
// 11:59p.
TEST_F(EntryLines, DetailedLine) {
  const std::uint32_t may1 = Stamp(1993, 5, 1, 23, 59);
  const std::vector<LineCase> cases = {
      {"empty file", Entry("EMPTY", "TXT", 0x20, 0, may1),
       "EMPTY.TXT          0    May 01,1993    11:59p     A"},
      {"nine digits keep the first eight", Entry("BIG", "DAT", 0x00, 123456789, may1),
       "BIG.DAT     12345678    May 01,1993    11:59p      "},
      {"parent directory", Entry("..", "", 0x10, 0, Stamp(2001, 12, 24, 12, 30)),
       "..             <DIR>    Dec 24,2001    12:30a      "},
      {"noon takes a", Entry("NOON", "", 0x00, 7, Stamp(1999, 1, 9, 12, 0)),
       "NOON               7    Jan 09,1999    12:00a      "},
      {"midnight shows hour 0", Entry("MIDNIGHT", "", 0x00, 7, Stamp(1999, 1, 9, 0, 15)),
       "MIDNIGHT           7    Jan 09,1999     0:15a      "},
      {"one in the afternoon", Entry("ONE", "", 0x00, 7, Stamp(1999, 1, 9, 13, 5)),
       "ONE                7    Jan 09,1999     1:05p      "},
      {"month 0 shows no month", Entry("ZERO", "", 0x00, 7, Stamp(1999, 0, 9, 13, 5)),
       "ZERO               7    09,1999     1:05p      "},
      {"all four letters", Entry("ABCDEFGH", "EXT", 0x27, 1, may1),
       "ABCDEFGH.EXT       1    May 01,1993    11:59p  RHSA"},
      {"read-only archive", Entry("RO", "", 0x21, 1, may1),
       "RO                 1    May 01,1993    11:59p  R  A"},
  };
  PickerState state;
  state.Detail = 1;
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Str80 line = EntryLine(state, c.entry);
    EXPECT_EQ(line, c.line);
    // Month 0 has no name, and the blank after it goes too: 4 characters less, 51 - 4 = 47.
    EXPECT_EQ(line.size(), c.name == "month 0 shows no month" ? 47u : 51u);
  }
}

// Padded to 12 columns, eight for the name, one for the dot and three for the extension, so that
// the columns of the list line up.
TEST_F(EntryLines, ShortLine) {
  PickerState state;
  state.Detail = 0;
  EXPECT_EQ(EntryLine(state, Entry("..", "", 0x10, 0, 0)), "..          ");
  EXPECT_EQ(EntryLine(state, Entry("ABCDEFGH", "EXT", 0x20, 0, 0)), "ABCDEFGH.EXT");
  EXPECT_EQ(EntryLine(state, Entry("README", "", 0x20, 0, 0)), "README      ");
}

// Each letter keeps its own place and a clear bit leaves a blank. 0x27 is 0x01 + 0x02 + 0x04 +
// 0x20 and sets all four; 0x18 holds only the volume label and directory bits, which have no
// letter.
TEST_F(EntryLines, AttributeLetters) {
  const std::vector<std::pair<std::uint8_t, std::string>> cases = {
      {0x00, "    "}, {0x01, "R   "}, {0x02, " H  "}, {0x04, "  S "},
      {0x20, "   A"}, {0x27, "RHSA"}, {0x18, "    "},
  };
  for (const auto& [attr, letters] : cases) {
    // The cast makes the message show a number, as a std::uint8_t would be printed as a character.
    EXPECT_EQ(AttributeLetters(attr), letters) << "attribute " << int(attr);
  }
}

}  // namespace
