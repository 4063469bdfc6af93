/*
 * Converts text between code page 437 and UTF-8, and flattens it to ASCII. Both directions share
 * kCp437Glyphs: a byte indexes it one way, and Cp437FromUnicode searches it the other way.
 * NextUtf8 reads UTF-8 strictly with the help of Utf8LeadOf, and AppendUtf8 writes it. A
 * conversion to code page 437 fails as a whole at the first character it cannot take; one from it
 * has an entry for each of the 256 bytes.
 */
#include "strings/cp437.h"

namespace {

// 01h-1Fh: the ASCII controls as the PC draws them.
constexpr std::string_view kLowFallback = " oo****.#o#*****><|!PS-|^v><L-^v";
// 80h-FFh, sixteen a row: letters lose their accents, frames become + - |, blocks #.
constexpr std::string_view kHighFallback =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--%%!<>"
    "###|++++++|+++++"
    "++++-++++++++-++"
    "+++++++++++#####"
    "aBGpSsutFOOd8oen"
    "=+><||/~o..vn2# ";
// Cp437Fallback indexes both tables without a range check, so a character too few would let it
// read past the end.
static_assert(kLowFallback.size() == 32);
static_assert(kHighFallback.size() == 128);

// Joins four ranges: low for 00h-1Fh, the ASCII characters unchanged, 7Fh by itself, and high from
// 80h on. Byte 82h, for one, takes high[2], U+00E9.
constexpr std::array<char32_t, 256> MakeGlyphs() {
  std::array<char32_t, 256> glyphs{};
  constexpr char32_t low[32] = {
      0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  //
      0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  //
      0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  //
      0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
  };
  constexpr char32_t high[128] = {
      0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  //
      0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
      0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  //
      0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  //
      0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  //
      0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
      0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  //
      0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
      0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  //
      0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
      0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  //
      0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
      0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  //
      0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  //
      0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  //
      0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
  };
  for (int i = 0; i < 32; ++i) glyphs[i] = low[i];
  for (int i = 32; i < 127; ++i) glyphs[i] = static_cast<char32_t>(i);
  glyphs[127] = 0x2302;
  for (int i = 0; i < 128; ++i) glyphs[128 + i] = high[i];
  return glyphs;
}

}  // namespace

// The initializer is a constant expression, so the table is filled before any dynamic initializer
// that might convert text.
const std::array<char32_t, 256> kCp437Glyphs = MakeGlyphs();

std::optional<std::uint8_t> Cp437FromUnicode(char32_t unicode) {
  // Controls pass unchanged too, so two characters can share a byte: U+0001 and U+263A both give
  // 01h.
  if (unicode < 0x80) return static_cast<std::uint8_t>(unicode);
  for (int code = 1; code < 256; ++code) {
    if (kCp437Glyphs[code] == unicode) return static_cast<std::uint8_t>(code);
  }
  return std::nullopt;
}

// The length counts the lead byte itself. C0h and C1h could only begin overlong forms, F5h and
// above only values past U+10FFFF, and 80h-BFh continue a character, so none of them leads.
std::optional<Utf8Lead> Utf8LeadOf(unsigned char byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return Utf8Lead{2, static_cast<char32_t>(byte & 0x1F)};
  if (byte >= 0xE0 && byte <= 0xEF) return Utf8Lead{3, static_cast<char32_t>(byte & 0x0F)};
  if (byte >= 0xF0 && byte <= 0xF4) return Utf8Lead{4, static_cast<char32_t>(byte & 0x07)};
  return std::nullopt;
}

// One UTF-8 character from s at pos; nothing when the bytes are not well-formed (overlong forms,
// surrogates and values past U+10FFFF included).
std::optional<char32_t> NextUtf8(std::string_view s, std::size_t& pos) {
  // The caller must keep pos below s.size(). It moves on only when a character is returned.
  const auto first = static_cast<unsigned char>(s[pos]);
  if (first < 0x80) {
    ++pos;
    return first;
  }
  const auto lead = Utf8LeadOf(first);
  if (!lead) return std::nullopt;
  const int length = lead->length;
  char32_t value = lead->bits;
  // Refuses a character cut off by the end of the text before its missing bytes are read.
  if (s.size() - pos < static_cast<std::size_t>(length)) return std::nullopt;
  for (int i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(s[pos + i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    // Each further byte adds six bits: C3h A9h starts with 3 and gives 3 * 64 + 29h = E9h.
    value = (value << 6) | (next & 0x3F);
  }
  constexpr char32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
  // Catches what the lead byte alone cannot: E0h 80h 80h decodes to 0, below the 800h that three
  // bytes require, and F4h 90h 80h 80h reaches 110000h.
  if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return std::nullopt;
  }
  pos += length;
  return value;
}

// Does not check the value: the caller must pass a valid code point. U+2302 becomes E2h 8Ch 82h.
void AppendUtf8(std::string& out, char32_t unicode) {
  if (unicode < 0x80) {
    out += static_cast<char>(unicode);
  } else if (unicode < 0x800) {
    out += static_cast<char>(0xC0 | (unicode >> 6));
    out += static_cast<char>(0x80 | (unicode & 0x3F));
  } else if (unicode < 0x10000) {
    out += static_cast<char>(0xE0 | (unicode >> 12));
    out += static_cast<char>(0x80 | ((unicode >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (unicode & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (unicode >> 18));
    out += static_cast<char>(0x80 | ((unicode >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((unicode >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (unicode & 0x3F));
  }
}

std::optional<std::string> Cp437FromUtf8(std::string_view utf8) {
  std::string out;
  // Enough for the whole result, since each character takes at least one byte in and exactly one
  // out.
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const auto unicode = NextUtf8(utf8, pos);
    if (!unicode) return std::nullopt;
    const auto code = Cp437FromUnicode(*unicode);
    if (!code) return std::nullopt;
    out += static_cast<char>(*code);
  }
  return out;
}

std::string Utf8FromCp437(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  // Where char is signed, a byte from 80h up would be a negative index without the cast.
  for (char c : cp437) AppendUtf8(out, kCp437Glyphs[static_cast<unsigned char>(c)]);
  return out;
}

char Cp437Fallback(std::uint8_t code) {
  if (code < 0x20) return kLowFallback[code];
  if (code < 0x7F) return static_cast<char>(code);
  if (code == 0x7F) return '^';
  return kHighFallback[code - 0x80];
}

std::string AsciiFromCp437(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  // One byte gives one character, so the columns of a drawn frame stay aligned.
  for (char c : cp437) out += Cp437Fallback(static_cast<unsigned char>(c));
  return out;
}
