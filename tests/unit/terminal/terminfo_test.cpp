#include "terminal/terminfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>

#include "support/test_program.h"

namespace {

// A compiled entry as tic writes it: header, names, booleans, padding, numbers.
std::string Entry(bool wide, const std::string& names, int booleans,
                  const std::vector<int>& numbers) {
  std::string data;
  auto putShort = [&data](int value) {
    data += static_cast<char>(value & 0xFF);
    data += static_cast<char>((value >> 8) & 0xFF);
  };
  putShort(wide ? 01036 : 0432);
  putShort(static_cast<int>(names.size()) + 1);
  putShort(booleans);
  putShort(static_cast<int>(numbers.size()));
  putShort(0);
  putShort(0);
  data += names;
  data += '\0';
  data.append(static_cast<std::size_t>(booleans), '\1');
  if (data.size() % 2 != 0) data += '\0';
  for (int number : numbers) {
    putShort(number);
    if (wide) putShort(number < 0 ? 0xFFFF : number >> 16);
  }
  return data;
}

std::optional<int> MaxColorsOf(std::string_view term, const std::vector<std::string>& directories) {
  const auto entry = TerminfoEntryOf(term, directories);
  if (!entry) return std::nullopt;
  return entry->maxColors;
}

// Numbers up to and including max_colors, the fourteenth.
std::vector<int> NumbersWithColours(int colours) {
  std::vector<int> numbers(14, -1);
  numbers[0] = 80;
  numbers[2] = 24;
  numbers[13] = colours;
  return numbers;
}

TEST(Terminfo, MaxColorsFromBothNumberFormats) {
  const struct {
    const char* why;
    std::string entry;
    std::optional<int> colours;
  } cases[] = {
      {"legacy, 8 colours", Entry(false, "ansi|ANSI", 3, NumbersWithColours(8)), 8},
      {"32-bit, 256 colours", Entry(true, "xterm-256color|xterm", 2, NumbersWithColours(256)), 256},
      {"32-bit, direct colour", Entry(true, "direct", 2, NumbersWithColours(0x1000000)), 0x1000000},
      {"names and booleans of odd length", Entry(false, "odd", 4, NumbersWithColours(16)), 16},
      {"no max_colors: fewer numbers", Entry(false, "vt100|dec", 5, {80, 8, 24}), 0},
      {"max_colors absent", Entry(false, "vt220", 5, NumbersWithColours(-1)), 0},
      {"max_colors cancelled", Entry(true, "vt52", 5, NumbersWithColours(-2)), 0},
      {"truncated in the numbers", Entry(false, "short", 2, NumbersWithColours(8)).substr(0, 30),
       std::nullopt},
      {"shorter than a header", std::string("\x1a\x01\x02", 3), std::nullopt},
      {"not a terminfo file", std::string(64, 'x'), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseTerminfoMaxColors(c.entry), c.colours) << c.why;
  }
}

TEST(Terminfo, EntryIsFoundByLetterOrHexDirectory) {
  ScratchDirectory first;
  ScratchDirectory second;
  first.AddFile("q/qv-letter", Entry(false, "qv-letter", 2, NumbersWithColours(8)));
  second.AddFile("71/qv-hex", Entry(true, "qv-hex", 2, NumbersWithColours(256)));
  const std::vector<std::string> directories = {first.Path(), second.Path()};
  EXPECT_EQ(MaxColorsOf("qv-letter", directories), 8);
  EXPECT_EQ(MaxColorsOf("qv-hex", directories), 256);
  EXPECT_EQ(MaxColorsOf("qv-missing", directories), std::nullopt);
}

TEST(Terminfo, FirstDirectoryWinsAndBrokenEntriesAreSkipped) {
  ScratchDirectory first;
  ScratchDirectory second;
  first.AddFile("m/mono", Entry(false, "mono", 2, {80}));
  second.AddFile("m/mono", Entry(false, "mono", 2, NumbersWithColours(8)));
  first.AddFile("b/broken", "garbage");
  second.AddFile("b/broken", Entry(false, "broken", 2, NumbersWithColours(16)));
  const std::vector<std::string> directories = {first.Path(), second.Path()};
  EXPECT_EQ(MaxColorsOf("mono", directories), 0);
  EXPECT_EQ(MaxColorsOf("broken", directories), 16);
}

TEST(Terminfo, NamesThatLeaveTheDirectoryAreNotLookedUp) {
  ScratchDirectory dir;
  dir.AddFile("x/evil", Entry(false, "evil", 2, NumbersWithColours(8)));
  const std::vector<std::string> directories = {dir.Path() + "/x/sub"};
  dir.AddDirectory("x/sub/.");
  EXPECT_EQ(MaxColorsOf("../evil", directories), std::nullopt);
  EXPECT_EQ(MaxColorsOf("", directories), std::nullopt);
  EXPECT_EQ(MaxColorsOf("..", directories), std::nullopt);
}

// An entry with a string section: the strings by index, absent (-1) where none is given.
std::string WithStrings(std::string entry, const std::map<int, std::string>& strings) {
  const int count = strings.empty() ? 0 : strings.rbegin()->first + 1;
  std::string offsets;
  std::string table;
  auto putShort = [](std::string& to, int value) {
    to += static_cast<char>(value & 0xFF);
    to += static_cast<char>((value >> 8) & 0xFF);
  };
  for (int index = 0; index < count; ++index) {
    const auto found = strings.find(index);
    if (found == strings.end()) {
      putShort(offsets, -1);
      continue;
    }
    putShort(offsets, static_cast<int>(table.size()));
    table += found->second;
    table += '\0';
  }
  entry[8] = static_cast<char>(count & 0xFF);
  entry[9] = static_cast<char>(count >> 8);
  entry[10] = static_cast<char>(table.size() & 0xFF);
  entry[11] = static_cast<char>(table.size() >> 8);
  return entry + offsets + table;
}

TEST(Terminfo, ResetStringsWithoutPaddingOrParameters) {
  const std::string vt100 =
      WithStrings(Entry(false, "vt100", 3, {80, 8, 24}), {{16, "\x1b[?25h"},
                                                          {38, "\x0f"},
                                                          {39, "\x1b[m\x0f$<2>"},
                                                          {42, "\x1b[4l$<5*/>x"},
                                                          {88, "\x1b[?1l\x1b>"}});
  const auto resets = ParseTerminfoResets(vt100);
  ASSERT_TRUE(resets);
  EXPECT_EQ(resets->cursorNormal, "\x1b[?25h");
  EXPECT_EQ(resets->exitAltCharset, "\x0f");
  EXPECT_EQ(resets->exitAttributes, "\x1b[m\x0f");
  EXPECT_EQ(resets->exitInsert, "\x1b[4lx");
  EXPECT_EQ(resets->keypadLocal, "\x1b[?1l\x1b>");

  // Absent, with a parameter, or beyond the strings the entry has: left to the standard form.
  const auto sparse = ParseTerminfoResets(
      WithStrings(Entry(true, "sparse", 2, NumbersWithColours(8)), {{39, "\x1b[%p1%dm"}}));
  ASSERT_TRUE(sparse);
  EXPECT_EQ(sparse->exitAttributes, "");
  EXPECT_EQ(sparse->keypadLocal, "");
  EXPECT_EQ(sparse->cursorNormal, "");

  EXPECT_FALSE(ParseTerminfoResets(vt100.substr(0, vt100.size() - 3))) << "table cut short";
}

TEST(Terminfo, ResetStringsOfTheSystemsXtermEntry) {
  const auto entry = TerminfoEntryOf("xterm", TerminfoDirectories(nullptr, nullptr, nullptr));
  if (!entry) GTEST_SKIP() << "no xterm entry in the system's terminfo directories";
  const TerminfoResets* xterm = &entry->resets;
  EXPECT_EQ(xterm->keypadLocal, "\x1b[?1l\x1b>");
  EXPECT_EQ(xterm->exitInsert, "\x1b[4l");
  EXPECT_EQ(xterm->exitAltCharset, "\x1b(B");
  EXPECT_EQ(xterm->exitAttributes, "\x1b(B\x1b[m");
}

TEST(Terminfo, CapabilitiesOfTheRenderer) {
  const std::map<int, std::string> xtermStrings = {{3, "\x1b[%i%p1%d;%p2%dr"}, {37, "\x1b[%p1%dX"}};
  const std::string xterm =
      WithStrings(Entry(true, "xterm", 29, NumbersWithColours(8)), xtermStrings);
  const struct {
    const char* why;
    std::string entry;
    bool bce, csr, ech;
  } cases[] = {
      {"bce, csr and ech", xterm, true, true, true},
      // Entry sets every boolean it has; bce is the 29th.
      {"no bce, another erase",
       WithStrings(Entry(false, "odd", 28, {80, 8, 24}),
                   {{3, "\x1b[%i%p1%d;%p2%dr"}, {37, "\x1b[%p1%dP"}}),
       false, true, false},
      {"no strings", Entry(false, "old", 30, NumbersWithColours(8)), true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const auto parsed = ParseTerminfoCapabilities(c.entry);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->backColorErase, c.bce);
    EXPECT_EQ(parsed->scrollRegion, c.csr);
    EXPECT_EQ(parsed->eraseChars, c.ech);
  }
  EXPECT_FALSE(ParseTerminfoCapabilities(xterm.substr(0, xterm.size() - 3))) << "table cut short";
}

TEST(Terminfo, CapabilitiesOfTheSystemsEntries) {
  const struct {
    const char* term;
    bool bce, csr, ech;
  } cases[] = {
      {"xterm-256color", true, true, true},
      {"vt100", false, true, false},
      {"linux", true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term);
    const auto entry = TerminfoEntryOf(c.term, TerminfoDirectories(nullptr, nullptr, nullptr));
    if (!entry) continue;  // not installed here
    const TerminfoCapabilities* found = &entry->capabilities;
    EXPECT_EQ(found->backColorErase, c.bce);
    EXPECT_EQ(found->scrollRegion, c.csr);
    EXPECT_EQ(found->eraseChars, c.ech);
  }
}

TEST(Terminfo, SearchOrder) {
  EXPECT_EQ(TerminfoDirectories("/ti", "/home/u", "/a::/b"),
            (std::vector<std::string>{"/ti", "/home/u/.terminfo", "/a", "/b", "/etc/terminfo",
                                      "/lib/terminfo", "/usr/share/terminfo"}));
  EXPECT_EQ(TerminfoDirectories(nullptr, nullptr, nullptr),
            (std::vector<std::string>{"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}));
  EXPECT_EQ(TerminfoDirectories("", "", ""),
            (std::vector<std::string>{"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}));
}

}  // namespace
