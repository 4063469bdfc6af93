#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

std::string Describe(const InputEvent& event) {
  char text[64];
  if (const auto* key = std::get_if<BiosKey>(&event)) {
    std::snprintf(text, sizeof text, "key %02X:%02X", key->ch, key->scan);
  } else if (const auto* mode = std::get_if<ModeReport>(&event)) {
    std::snprintf(text, sizeof text, "mode %d is %d", mode->mode, mode->state);
  } else if (std::holds_alternative<StatusReport>(event)) {
    std::snprintf(text, sizeof text, "status");
  } else {
    const auto& m = std::get<MouseReport>(event);
    static const char* const kKinds[] = {"motion", "press", "release", "wheel-up", "wheel-down"};
    std::snprintf(text, sizeof text, "%s %d at %d,%d", kKinds[static_cast<int>(m.kind)], m.button,
                  m.col, m.row);
  }
  return text;
}

std::string Describe(const std::vector<InputEvent>& events) {
  std::string text;
  for (const InputEvent& event : events) {
    if (!text.empty()) text += ", ";
    text += Describe(event);
  }
  return text;
}

std::string Printable(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b == 0x1B) {
      text += "ESC";
    } else if (b < 0x20 || b >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", b);
      text += hex;
    } else {
      text += c;
    }
  }
  return text;
}

// The bytes arrive at once and silence follows, as a key press does.
std::vector<InputEvent> Decode(std::string_view bytes, bool utf8 = true) {
  KeyDecoder decoder(utf8);
  std::vector<InputEvent> events;
  decoder.Feed(bytes, 1000, events);
  if (const auto deadline = decoder.Deadline()) decoder.Expire(*deadline, events);
  EXPECT_FALSE(decoder.Deadline().has_value());
  return events;
}

std::vector<InputEvent> Keys(std::initializer_list<BiosKey> keys) {
  std::vector<InputEvent> events;
  for (const BiosKey& key : keys) events.emplace_back(key);
  return events;
}

BiosKey Scan(std::uint8_t scan) {
  return BiosKey{0, scan};
}

BiosKey Char(std::uint8_t ch) {
  return BiosKey{ch, 0};
}

struct DecodeCase {
  std::string bytes;
  std::vector<InputEvent> expected;
};

void ExpectDecodes(const std::vector<DecodeCase>& cases, bool utf8 = true) {
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(Describe(Decode(c.bytes, utf8)), Describe(c.expected)) << Printable(c.bytes);
  }
}

TEST(KeyDecoder, CharactersAndControlKeys) {
  ExpectDecodes({
      {"a", Keys({Char('a')})},
      {"Z9 ~", Keys({Char('Z'), Char('9'), Char(' '), Char('~')})},
      {"\r", Keys({Char(13)})},
      {"\n", Keys({Char(13)})},
      {"\x7f", Keys({Char(8)})},
      {"\b", Keys({Char(8)})},
      {"\t", Keys({Char(9)})},
      {"\x03", Keys({Char(3)})},
      {"\x1a", Keys({Char(26)})},
      {"\x1c", Keys({Char(28)})},
      {std::string(1, '\0'), Keys({Scan(0x03)})},  // Ctrl-2
      {"\x1b", Keys({Char(27)})},
  });
}

// Keys that xterm sends with a modifier parameter: the plain form, then ;2 Shift, ;5 Ctrl and
// ;3 Alt, and Alt once more as an ESC before the plain form.
struct ModifiedKey {
  const char* name;
  std::string plain;
  std::string withModifier;  // '#' stands for the modifier digit
  std::uint8_t plainScan, shiftScan, ctrlScan, altScan;
};

const std::vector<ModifiedKey> kModifiedKeys = {
    {"Up", "\x1b[A", "\x1b[1;#A", 0x48, 0x48, 0x8D, 0x98},
    {"Down", "\x1b[B", "\x1b[1;#B", 0x50, 0x50, 0x91, 0xA0},
    {"Right", "\x1b[C", "\x1b[1;#C", 0x4D, 0x4D, 0x74, 0x9D},
    {"Left", "\x1b[D", "\x1b[1;#D", 0x4B, 0x4B, 0x73, 0x9B},
    {"Home", "\x1b[H", "\x1b[1;#H", 0x47, 0x47, 0x77, 0x97},
    {"End", "\x1b[F", "\x1b[1;#F", 0x4F, 0x4F, 0x75, 0x9F},
    {"Ins", "\x1b[2~", "\x1b[2;#~", 0x52, 0x52, 0x92, 0xA2},
    {"Del", "\x1b[3~", "\x1b[3;#~", 0x53, 0x53, 0x93, 0xA3},
    {"PgUp", "\x1b[5~", "\x1b[5;#~", 0x49, 0x49, 0x84, 0x99},
    {"PgDn", "\x1b[6~", "\x1b[6;#~", 0x51, 0x51, 0x76, 0xA1},
    {"F1", "\x1bOP", "\x1b[1;#P", 0x3B, 0x54, 0x5E, 0x68},
    {"F2", "\x1bOQ", "\x1b[1;#Q", 0x3C, 0x55, 0x5F, 0x69},
    {"F3", "\x1bOR", "\x1b[1;#R", 0x3D, 0x56, 0x60, 0x6A},
    {"F4", "\x1bOS", "\x1b[1;#S", 0x3E, 0x57, 0x61, 0x6B},
    {"F5", "\x1b[15~", "\x1b[15;#~", 0x3F, 0x58, 0x62, 0x6C},
    {"F6", "\x1b[17~", "\x1b[17;#~", 0x40, 0x59, 0x63, 0x6D},
    {"F7", "\x1b[18~", "\x1b[18;#~", 0x41, 0x5A, 0x64, 0x6E},
    {"F8", "\x1b[19~", "\x1b[19;#~", 0x42, 0x5B, 0x65, 0x6F},
    {"F9", "\x1b[20~", "\x1b[20;#~", 0x43, 0x5C, 0x66, 0x70},
    {"F10", "\x1b[21~", "\x1b[21;#~", 0x44, 0x5D, 0x67, 0x71},
    {"F11", "\x1b[23~", "\x1b[23;#~", 0x85, 0x87, 0x89, 0x8B},
    {"F12", "\x1b[24~", "\x1b[24;#~", 0x86, 0x88, 0x8A, 0x8C},
};

std::string WithModifier(std::string form, char digit) {
  form[form.find('#')] = digit;
  return form;
}

TEST(KeyDecoder, XtermKeysWithModifiers) {
  for (const ModifiedKey& key : kModifiedKeys) {
    SCOPED_TRACE(key.name);
    ExpectDecodes({
        {key.plain, Keys({Scan(key.plainScan)})},
        {WithModifier(key.withModifier, '1'), Keys({Scan(key.plainScan)})},
        {WithModifier(key.withModifier, '2'), Keys({Scan(key.shiftScan)})},
        {WithModifier(key.withModifier, '5'), Keys({Scan(key.ctrlScan)})},
        {WithModifier(key.withModifier, '3'), Keys({Scan(key.altScan)})},
        {"\x1b" + key.plain, Keys({Scan(key.altScan)})},
        // Ctrl-Shift is Ctrl, Alt with anything is Alt, as the BIOS reads them.
        {WithModifier(key.withModifier, '6'), Keys({Scan(key.ctrlScan)})},
        {WithModifier(key.withModifier, '8'), Keys({Scan(key.altScan)})},
    });
  }
}

TEST(KeyDecoder, OtherTerminalsForms) {
  ExpectDecodes({
      // Application cursor mode.
      {"\x1bOA", Keys({Scan(0x48)})},
      {"\x1bOB", Keys({Scan(0x50)})},
      {"\x1bOC", Keys({Scan(0x4D)})},
      {"\x1bOD", Keys({Scan(0x4B)})},
      {"\x1bOH", Keys({Scan(0x47)})},
      {"\x1bOF", Keys({Scan(0x4F)})},
      // Linux console, screen, tmux and rxvt Home and End.
      {"\x1b[1~", Keys({Scan(0x47)})},
      {"\x1b[4~", Keys({Scan(0x4F)})},
      {"\x1b[7~", Keys({Scan(0x47)})},
      {"\x1b[8~", Keys({Scan(0x4F)})},
      // Linux console F1 to F5.
      {"\x1b[[A", Keys({Scan(0x3B)})},
      {"\x1b[[B", Keys({Scan(0x3C)})},
      {"\x1b[[C", Keys({Scan(0x3D)})},
      {"\x1b[[D", Keys({Scan(0x3E)})},
      {"\x1b[[E", Keys({Scan(0x3F)})},
      // rxvt and PuTTY F1 to F4; rxvt's Ctrl (^), Shift ($) and Ctrl-Shift (@) finals.
      {"\x1b[11~", Keys({Scan(0x3B)})},
      {"\x1b[14~", Keys({Scan(0x3E)})},
      {"\x1b[11^", Keys({Scan(0x5E)})},
      {"\x1b[21^", Keys({Scan(0x67)})},
      {"\x1b[23^", Keys({Scan(0x89)})},
      {"\x1b[24$", Keys({Scan(0x88)})},
      {"\x1b[5^", Keys({Scan(0x84)})},
      {"\x1b[6^", Keys({Scan(0x76)})},
      {"\x1b[7^", Keys({Scan(0x77)})},
      {"\x1b[8^", Keys({Scan(0x75)})},
      {"\x1b[25~", Keys({Scan(0x56)})},  // rxvt Shift-F3
      {"\x1b[34~", Keys({Scan(0x5D)})},  // rxvt Shift-F10
      {"\x1b[25^", Keys({Scan(0x60)})},
      {"\x1b\x1bOP", Keys({Scan(0x68)})},
      {"\x1b\x1b[24~", Keys({Scan(0x8C)})},
      // rxvt Shift and Ctrl with the arrows.
      {"\x1b[a", Keys({Scan(0x48)})},
      {"\x1b[d", Keys({Scan(0x4B)})},
      {"\x1bOc", Keys({Scan(0x74)})},
      {"\x1bOd", Keys({Scan(0x73)})},
      {"\x1b\x1b[A", Keys({Scan(0x98)})},
      // Older xterm: the modifier alone, in CSI and in SS3.
      {"\x1b[5D", Keys({Scan(0x73)})},
      {"\x1bO5C", Keys({Scan(0x74)})},
      {"\x1bO2P", Keys({Scan(0x54)})},
      {"\x1bO1;5Q", Keys({Scan(0x5F)})},
      // Shift-Tab.
      {"\x1b[Z", Keys({Scan(0x0F)})},
      // Keypad 5 (scan 4Ch, dropped by the key reader).
      {"\x1b[E", Keys({Scan(0x4C)})},
      {"\x1bOE", Keys({Scan(0x4C)})},
      {"\x1b[G", Keys({Scan(0x4C)})},
  });
}

TEST(KeyDecoder, AltWithCharacterKeys) {
  struct Row {
    std::string keys;
    std::uint8_t firstScan;
  };
  const std::vector<Row> rows = {
      {"qwertyuiop", 0x10}, {"asdfghjkl", 0x1E}, {"zxcvbnm", 0x2C},
      {"QWERTYUIOP", 0x10}, {"12345678", 0x78},  {"90-=", 0x80},
  };
  for (const Row& row : rows) {
    for (std::size_t i = 0; i < row.keys.size(); ++i) {
      const std::string bytes = std::string("\x1b") + row.keys[i];
      EXPECT_EQ(Describe(Decode(bytes)), Describe(Keys({Scan(row.firstScan + i)})))
          << Printable(bytes);
    }
  }
  ExpectDecodes({
      {"\033d", Keys({Scan(0x20)})},  // Alt-D
      // Alt with keys whose scan codes the key reader drops.
      {"\x1b\r", Keys({Scan(0x1C)})},
      {"\x1b\x7f", Keys({Scan(0x0E)})},
      {"\x1b;", Keys({Scan(0x27)})},
      {"\x1b,", Keys({Scan(0x33)})},
      {"\x1b/", Keys({Scan(0x35)})},
      {"\x1b]", Keys({Scan(0x1B)})},
      {"\x1b[", Keys({Scan(0x1A)})},  // alone, nothing in time after it
      // ESC O alone is Alt-O; with a final byte in time it is SS3.
      {"\x1bO", Keys({Scan(0x18)})},
      // Alt with a key the PC gives no Alt code for: nothing.
      {"\x1b!", {}},
      {"\x1b\x01", {}},
      {"\x1b\xc3\xa9", {}},
      {"\x1b\x1b", Keys({Char(27), Char(27)})},
      {"\x1b\x1b\x1b", Keys({Char(27), Char(27), Char(27)})},
      {"\x1b\033d", Keys({Char(27), Scan(0x20)})},
  });
}

TEST(KeyDecoder, EscapeTimeout) {
  struct Case {
    const char* name;
    std::uint64_t letterAt;  // ESC came at 1000
    std::vector<InputEvent> expected;
  };
  const std::vector<Case> cases = {
      {"at once", 1000, Keys({Scan(0x20)})},
      {"just under the threshold", 1000 + KeyDecoder::kEscapeTimeoutMs - 1, Keys({Scan(0x20)})},
      {"at the threshold", 1000 + KeyDecoder::kEscapeTimeoutMs, Keys({Char(27), Char('d')})},
      {"long after", 5000, Keys({Char(27), Char('d')})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    std::vector<InputEvent> events;
    decoder.Feed("\x1b", 1000, events);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(decoder.Deadline(), 1000 + KeyDecoder::kEscapeTimeoutMs);
    decoder.Feed("d", c.letterAt, events);
    EXPECT_EQ(Describe(events), Describe(c.expected));
    EXPECT_FALSE(decoder.Deadline().has_value());
  }
}

TEST(KeyDecoder, ExpireSettlesOnlyAtTheDeadline) {
  KeyDecoder decoder;
  std::vector<InputEvent> events;
  decoder.Feed("\x1b", 1000, events);
  decoder.Expire(1000 + KeyDecoder::kEscapeTimeoutMs - 1, events);
  EXPECT_TRUE(events.empty());
  decoder.Expire(1000 + KeyDecoder::kEscapeTimeoutMs, events);
  EXPECT_EQ(Describe(events), Describe(Keys({Char(27)})));
  EXPECT_FALSE(decoder.Deadline().has_value());
}

TEST(KeyDecoder, SequenceSplitAcrossReads) {
  KeyDecoder decoder;
  std::vector<InputEvent> events;
  decoder.Feed("\x1b[1;", 1000, events);
  decoder.Feed("5", 1010, events);
  // Each byte keeps the sequence alive.
  EXPECT_EQ(decoder.Deadline(), 1010 + KeyDecoder::kEscapeTimeoutMs);
  decoder.Feed("C", 1035, events);
  EXPECT_EQ(Describe(events), Describe(Keys({Scan(0x74)})));
}

TEST(KeyDecoder, CutSequenceTimesOutIntoNothing) {
  for (const std::string bytes : {"\x1b[1;5", "\x1b[<0;10", "\x1b[M #", "\x1b[[", "\x1bO5"}) {
    KeyDecoder decoder;
    std::vector<InputEvent> events;
    decoder.Feed(bytes, 1000, events);
    decoder.Feed("x", 1000 + KeyDecoder::kEscapeTimeoutMs, events);
    EXPECT_EQ(Describe(events), Describe(Keys({Char('x')}))) << Printable(bytes);
  }
}

// The terminal goes to another program: what waits settles at once, as if it had timed out.
TEST(KeyDecoder, CutSettlesWhatWaitsAtOnce) {
  struct Case {
    std::string bytes;
    std::vector<InputEvent> expected;
  };
  const std::vector<Case> cases = {
      {"\x1b", Keys({Char(27)})},    {"\x1b[<0;40;1", {}},     {"\x1b[1;5", {}},
      {"\x1b[", Keys({Scan(0x1A)})}, {"a", Keys({Char('a')})},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    std::vector<InputEvent> events;
    decoder.Feed(c.bytes, 1000, events);
    decoder.Cut(events);
    EXPECT_EQ(Describe(events), Describe(c.expected)) << Printable(c.bytes);
    EXPECT_FALSE(decoder.Deadline().has_value()) << Printable(c.bytes);
  }
}

TEST(KeyDecoder, Utf8TextToCodePage437) {
  ExpectDecodes({
      {"\xc3\xa9", Keys({Char(0x82)})},      // é
      {"\xc3\xbc", Keys({Char(0x81)})},      // ü
      {"\xe2\x94\x80", Keys({Char(0xC4)})},  // box drawing horizontal
      {"\xe2\x98\xba", Keys({Char(0x01)})},  // the smiling face of code 01h
      {"a\xc3\xa9z", Keys({Char('a'), Char(0x82), Char('z')})},
      // No code page 437 code: dropped.
      {"\xe2\x82\xac", {}},      // euro sign
      {"\xf0\x9f\x98\x80", {}},  // an emoji
      {"\xc2\x85", {}},          // a C1 control
      // Not UTF-8: dropped, the next character survives.
      {"\xc3z", Keys({Char('z')})},
      {"\xa9z", Keys({Char('z')})},
      {"\xc0\x80z", Keys({Char('z')})},          // overlong NUL
      {"\xe0\x80\xafz", Keys({Char('z')})},      // overlong slash
      {"\xed\xa0\x80z", Keys({Char('z')})},      // a surrogate
      {"\xf4\x90\x80\x80z", Keys({Char('z')})},  // above U+10FFFF
      {"\xffz", Keys({Char('z')})},
      {"\xc3\x1b[A", Keys({Scan(0x48)})},
  });
}

TEST(KeyDecoder, NonUtf8LocalePassesBytes) {
  ExpectDecodes(
      {
          {"\xe9", Keys({Char(0xE9)})},
          {"\xc3\xa9", Keys({Char(0xC3), Char(0xA9)})},
          {"\x82\xff", Keys({Char(0x82), Char(0xFF)})},
          {"\x1b[A", Keys({Scan(0x48)})},
          {"\x1b\xe9", {}},
      },
      false);
}

MouseReport Mouse(MouseReport::Kind kind, int button, int col, int row) {
  return MouseReport{kind, button, col, row};
}

std::vector<InputEvent> Reports(std::initializer_list<MouseReport> reports) {
  std::vector<InputEvent> events;
  for (const MouseReport& report : reports) events.emplace_back(report);
  return events;
}

TEST(KeyDecoder, MouseReports) {
  using K = MouseReport::Kind;
  ExpectDecodes({
      // SGR: button ; column ; row, cells from 1; M pressed or moved, m released.
      {"\x1b[<0;5;10M", Reports({Mouse(K::Press, 0, 4, 9)})},
      {"\x1b[<0;5;10m", Reports({Mouse(K::Release, 0, 4, 9)})},
      {"\x1b[<2;1;1M", Reports({Mouse(K::Press, 2, 0, 0)})},
      {"\x1b[<1;80;50M", Reports({Mouse(K::Press, 1, 79, 49)})},
      {"\x1b[<4;3;3M", Reports({Mouse(K::Press, 0, 2, 2)})},  // with Shift
      {"\x1b[<35;20;7M", Reports({Mouse(K::Motion, 0, 19, 6)})},
      {"\x1b[<32;20;7M", Reports({Mouse(K::Motion, 0, 19, 6)})},  // dragging
      {"\x1b[<64;3;4M", Reports({Mouse(K::WheelUp, 0, 2, 3)})},
      {"\x1b[<65;3;4M", Reports({Mouse(K::WheelDown, 0, 2, 3)})},
      {"\x1b[<35;400;500M", Reports({Mouse(K::Motion, 0, 399, 499)})},
      // Sideways wheel, extra buttons, broken reports: nothing.
      {"\x1b[<66;3;4M", {}},
      {"\x1b[<128;3;4M", {}},
      {"\x1b[<0;0;4M", {}},
      {"\x1b[<0;3M", {}},
      {"\x1b[<0;3;4;5M", {}},
      {"\x1b[<0;3;4x", {}},
      // X10: ESC [ M and three bytes, each a value plus 32.
      {"\x1b[M !!", Reports({Mouse(K::Press, 0, 0, 0)})},
      {"\x1b[M\"+5", Reports({Mouse(K::Press, 2, 10, 20)})},
      {"\x1b[M#+5", Reports({Mouse(K::Release, 0, 10, 20), Mouse(K::Release, 2, 10, 20)})},
      {"\x1b[MC+5", Reports({Mouse(K::Motion, 0, 10, 20)})},
      {"\x1b[Ma+5", Reports({Mouse(K::WheelDown, 0, 10, 20)})},
      {"\x1b[M \xff\xff", Reports({Mouse(K::Press, 0, 222, 222)})},
      {"\x1b[M \x01!", {}},
  });
}

// Reports never become keys, and keys around them survive.
TEST(KeyDecoder, KeysAroundMouseReports) {
  const auto events = Decode("a\x1b[<35;5;10Mb");
  EXPECT_EQ(Describe(events), "key 61:00, motion 0 at 4,9, key 62:00");
}

TEST(KeyDecoder, ModeReportsAreNoKeys) {
  const struct {
    const char* bytes;
    const char* events;
  } cases[] = {
      {"a\x1b[?69;2$yb", "key 61:00, mode 69 is 2, key 62:00"},
      {"\x1b[?69;0$y", "mode 69 is 0"},
      {"\x1b[?69$yx", "key 78:00"},   // no state: swallowed
      {"\x1b[69;1$yx", "key 78:00"},  // an ANSI mode's answer: not asked, swallowed
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Describe(Decode(c.bytes)), c.events) << Printable(c.bytes);
  }
}

TEST(KeyDecoder, StatusReportsAreNoKeys) {
  const struct {
    const char* bytes;
    const char* events;
  } cases[] = {
      {"a\x1b[0nb", "key 61:00, status, key 62:00"},
      {"\x1b[3n", "status"},
      {"\x1b[5nx", "key 78:00"},  // the request itself, echoed: swallowed
      {"\x1b[nx", "key 78:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Describe(Decode(c.bytes)), c.events) << Printable(c.bytes);
  }
}

TEST(KeyDecoder, UnknownSequencesAreSwallowedWhole) {
  ExpectDecodes({
      {"\x1b[99~x", Keys({Char('x')})},
      {"\x1b[1;5Xx", Keys({Char('x')})},
      {"\x1b[?1;2cx", Keys({Char('x')})},    // a device attributes answer
      {"\x1b[12;40Rx", Keys({Char('x')})},   // a cursor position report
      {"\x1b[200~x", Keys({Char('x')})},     // bracketed paste start
      {"\x1b[Ix", Keys({Char('x')})},        // focus in
      {"\x1b[27;5;9~x", Keys({Char('x')})},  // modifyOtherKeys
      {"\x1b[1:5Ax", Keys({Char('x')})},     // sub-parameters
      {"\x1b[1;99Ax", Keys({Char('x')})},    // no such modifier
      {"\x1b[ Ax", Keys({Char('x')})},       // an intermediate byte
      {"\x1bOzx", Keys({Char('x')})},
      {"\x1b[[zx", Keys({Char('x')})},
      {"\x1b[" + std::string(100, '1') + "~x", Keys({Char('x')})},
      {"\x1b[999999999999999999999~x", Keys({Char('x')})},
  });
}

TEST(KeyDecoder, BrokenSequencesLeakNoTail) {
  // A byte that has no place inside a sequence breaks it; the rest up to its final byte goes
  // with it. A new ESC starts afresh.
  ExpectDecodes({
      {"\x1b[1;\0015Ax", Keys({Char('x')})},
      {"\x1b[1\xff;5Dx", Keys({Char('x')})},
      {"\x1b[\r\x7f~x", Keys({Char('x')})},
      {"\x1bO\x80Px", Keys({Char('x')})},
      {"\x1b[<0;\0025;10Mx", Keys({Char('x')})},
      {"\x1b[1;5\x1b[A", Keys({Scan(0x48)})},
      {"\x1b[<0;5\x1b[B", Keys({Scan(0x50)})},
      {"\x1b[M \x1b[C", Keys({Scan(0x4D)})},
  });
}

TEST(KeyDecoder, RandomBytesNeverWedgeTheDecoder) {
  std::mt19937 random(20240601);
  // Bytes that sequences are made of come often, so that many sequences start and break.
  const std::string common = "\x1b[O;<0123456789~ABCDMm\xc3\xa9\xff\x01\r";
  for (int round = 0; round < 200; ++round) {
    KeyDecoder decoder(round % 2 == 0);
    std::vector<InputEvent> events;
    std::uint64_t now = 1000;
    for (int chunk = 0; chunk < 20; ++chunk) {
      std::string bytes;
      const int length = static_cast<int>(random() % 12);
      for (int i = 0; i < length; ++i) {
        bytes += random() % 2 ? common[random() % common.size()] : static_cast<char>(random());
      }
      now += random() % 40;
      decoder.Feed(bytes, now, events);
    }
    for (const InputEvent& event : events) {
      if (const auto* key = std::get_if<BiosKey>(&event)) {
        EXPECT_TRUE(key->ch == 0 ? key->scan != 0 : key->scan == 0) << Describe(event);
      }
    }
    // After a silence the decoder is clean again.
    decoder.Expire(now + KeyDecoder::kEscapeTimeoutMs, events);
    EXPECT_FALSE(decoder.Deadline().has_value());
    events.clear();
    decoder.Feed("x", now + KeyDecoder::kEscapeTimeoutMs, events);
    EXPECT_EQ(Describe(events), "key 78:00") << "round " << round;
    EXPECT_FALSE(decoder.Deadline().has_value());
  }
}

}  // namespace
