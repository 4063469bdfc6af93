#include "terminal/key_decoder.h"

#include <string>

#include "strings/cp437.h"

namespace {

// Modifier bits as xterm sends them, less one: CSI 1 ; 5 D is Ctrl (5 - 1 = 4).
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;
constexpr int kMeta = 8;

// One row per sequence, named by what follows its ESC as the terminal sends it unmodified, with
// the BIOS scan code it gives alone, with Shift, with Ctrl and with Alt (0: the PC keyboard has
// no such key, and it is swallowed). A modifier comes from an xterm parameter, an rxvt final
// byte (^ Ctrl, $ Shift, @ both) or an ESC before the whole sequence.
//
// Worked example: Ctrl-Left on xterm sends ESC [ 1 ; 5 D, that is CSI, parameters 1 and 5, final
// D. The row is "[D"; modifier 5 - 1 = 4 is Ctrl, so the key is scan 73h: character 0, then 73h.
struct KeyRow {
  std::string_view sequence;
  std::uint8_t plain;
  std::uint8_t shift;
  std::uint8_t ctrl;
  std::uint8_t alt;
};

constexpr KeyRow kKeyRows[] = {
    // Cursor keys: CSI in normal mode, SS3 in application mode.
    {"[A", 0x48, 0x48, 0x8D, 0x98},
    {"OA", 0x48, 0x48, 0x8D, 0x98},
    {"[B", 0x50, 0x50, 0x91, 0xA0},
    {"OB", 0x50, 0x50, 0x91, 0xA0},
    {"[C", 0x4D, 0x4D, 0x74, 0x9D},
    {"OC", 0x4D, 0x4D, 0x74, 0x9D},
    {"[D", 0x4B, 0x4B, 0x73, 0x9B},
    {"OD", 0x4B, 0x4B, 0x73, 0x9B},
    {"[H", 0x47, 0x47, 0x77, 0x97},
    {"OH", 0x47, 0x47, 0x77, 0x97},
    {"[1~", 0x47, 0x47, 0x77, 0x97},  // Home: Linux console, screen, tmux
    {"[7~", 0x47, 0x47, 0x77, 0x97},  // Home: rxvt
    {"[F", 0x4F, 0x4F, 0x75, 0x9F},
    {"OF", 0x4F, 0x4F, 0x75, 0x9F},
    {"[4~", 0x4F, 0x4F, 0x75, 0x9F},  // End: Linux console, screen, tmux
    {"[8~", 0x4F, 0x4F, 0x75, 0x9F},  // End: rxvt
    {"[E", 0x4C, 0x4C, 0x8F, 0x00},   // keypad 5
    {"OE", 0x4C, 0x4C, 0x8F, 0x00},
    {"[G", 0x4C, 0x4C, 0x8F, 0x00},  // keypad 5: Linux console, PuTTY
    {"[2~", 0x52, 0x52, 0x92, 0xA2},
    {"[3~", 0x53, 0x53, 0x93, 0xA3},
    {"[5~", 0x49, 0x49, 0x84, 0x99},
    {"[6~", 0x51, 0x51, 0x76, 0xA1},
    // rxvt: Shift with an arrow is CSI and a small letter, Ctrl with an arrow SS3 and one.
    {"[a", 0x48, 0x48, 0x8D, 0x98},
    {"[b", 0x50, 0x50, 0x91, 0xA0},
    {"[c", 0x4D, 0x4D, 0x74, 0x9D},
    {"[d", 0x4B, 0x4B, 0x73, 0x9B},
    {"Oa", 0x8D, 0x8D, 0x8D, 0x98},
    {"Ob", 0x91, 0x91, 0x91, 0xA0},
    {"Oc", 0x74, 0x74, 0x74, 0x9D},
    {"Od", 0x73, 0x73, 0x73, 0x9B},
    {"[Z", 0x0F, 0x0F, 0x94, 0xA5},  // Shift-Tab
    // F1 to F4: SS3 alone, CSI once xterm adds a modifier, CSI n ~ on rxvt and PuTTY, CSI [
    // and a letter on the Linux console.
    {"OP", 0x3B, 0x54, 0x5E, 0x68},
    {"[P", 0x3B, 0x54, 0x5E, 0x68},
    {"[11~", 0x3B, 0x54, 0x5E, 0x68},
    {"[[A", 0x3B, 0x54, 0x5E, 0x68},
    {"OQ", 0x3C, 0x55, 0x5F, 0x69},
    {"[Q", 0x3C, 0x55, 0x5F, 0x69},
    {"[12~", 0x3C, 0x55, 0x5F, 0x69},
    {"[[B", 0x3C, 0x55, 0x5F, 0x69},
    {"OR", 0x3D, 0x56, 0x60, 0x6A},
    {"[R", 0x3D, 0x56, 0x60, 0x6A},
    {"[13~", 0x3D, 0x56, 0x60, 0x6A},
    {"[[C", 0x3D, 0x56, 0x60, 0x6A},
    {"OS", 0x3E, 0x57, 0x61, 0x6B},
    {"[S", 0x3E, 0x57, 0x61, 0x6B},
    {"[14~", 0x3E, 0x57, 0x61, 0x6B},
    {"[[D", 0x3E, 0x57, 0x61, 0x6B},
    {"[15~", 0x3F, 0x58, 0x62, 0x6C},
    {"[[E", 0x3F, 0x58, 0x62, 0x6C},
    {"[17~", 0x40, 0x59, 0x63, 0x6D},
    {"[18~", 0x41, 0x5A, 0x64, 0x6E},
    {"[19~", 0x42, 0x5B, 0x65, 0x6F},
    {"[20~", 0x43, 0x5C, 0x66, 0x70},
    {"[21~", 0x44, 0x5D, 0x67, 0x71},
    {"[23~", 0x85, 0x87, 0x89, 0x8B},
    {"[24~", 0x86, 0x88, 0x8A, 0x8C},
    // rxvt sends Shift-F3 to Shift-F10 as F13 to F20; its Shift-F1 and Shift-F2 are F11 and F12.
    {"[25~", 0x56, 0x56, 0x60, 0x6A},
    {"[26~", 0x57, 0x57, 0x61, 0x6B},
    {"[28~", 0x58, 0x58, 0x62, 0x6C},
    {"[29~", 0x59, 0x59, 0x63, 0x6D},
    {"[31~", 0x5A, 0x5A, 0x64, 0x6E},
    {"[32~", 0x5B, 0x5B, 0x65, 0x6F},
    {"[33~", 0x5C, 0x5C, 0x66, 0x70},
    {"[34~", 0x5D, 0x5D, 0x67, 0x71},
    // Alt with a character key: ESC and the character, a letter in either case.
    {"q", 0x10, 0, 0, 0},
    {"w", 0x11, 0, 0, 0},
    {"e", 0x12, 0, 0, 0},
    {"r", 0x13, 0, 0, 0},
    {"t", 0x14, 0, 0, 0},
    {"y", 0x15, 0, 0, 0},
    {"u", 0x16, 0, 0, 0},
    {"i", 0x17, 0, 0, 0},
    {"o", 0x18, 0, 0, 0},
    {"p", 0x19, 0, 0, 0},
    {"[", 0x1A, 0, 0, 0},  // only when nothing follows it in time: else it starts a CSI
    {"]", 0x1B, 0, 0, 0},
    {"\r", 0x1C, 0, 0, 0},
    {"\n", 0x1C, 0, 0, 0},
    {"a", 0x1E, 0, 0, 0},
    {"s", 0x1F, 0, 0, 0},
    {"d", 0x20, 0, 0, 0},
    {"f", 0x21, 0, 0, 0},
    {"g", 0x22, 0, 0, 0},
    {"h", 0x23, 0, 0, 0},
    {"j", 0x24, 0, 0, 0},
    {"k", 0x25, 0, 0, 0},
    {"l", 0x26, 0, 0, 0},
    {";", 0x27, 0, 0, 0},
    {"'", 0x28, 0, 0, 0},
    {"`", 0x29, 0, 0, 0},
    {"\\", 0x2B, 0, 0, 0},
    {"z", 0x2C, 0, 0, 0},
    {"x", 0x2D, 0, 0, 0},
    {"c", 0x2E, 0, 0, 0},
    {"v", 0x2F, 0, 0, 0},
    {"b", 0x30, 0, 0, 0},
    {"n", 0x31, 0, 0, 0},
    {"m", 0x32, 0, 0, 0},
    {",", 0x33, 0, 0, 0},
    {".", 0x34, 0, 0, 0},
    {"/", 0x35, 0, 0, 0},
    {"1", 0x78, 0, 0, 0},
    {"2", 0x79, 0, 0, 0},
    {"3", 0x7A, 0, 0, 0},
    {"4", 0x7B, 0, 0, 0},
    {"5", 0x7C, 0, 0, 0},
    {"6", 0x7D, 0, 0, 0},
    {"7", 0x7E, 0, 0, 0},
    {"8", 0x7F, 0, 0, 0},
    {"9", 0x80, 0, 0, 0},
    {"0", 0x81, 0, 0, 0},
    {"-", 0x82, 0, 0, 0},
    {"=", 0x83, 0, 0, 0},
    {"\x7f", 0x0E, 0, 0, 0},  // Alt-Backspace
    {"\b", 0x0E, 0, 0, 0},
    {"\t", 0xA5, 0, 0, 0},
};

// Longer sequences are nobody's key; their bytes are swallowed up to the final byte.
constexpr std::size_t kMaxSequence = 32;
constexpr int kMaxParameter = 99999;

constexpr std::uint8_t kEsc = 0x1B;

const KeyRow* FindRow(std::string_view sequence) {
  for (const KeyRow& row : kKeyRows) {
    if (row.sequence == sequence) return &row;
  }
  return nullptr;
}

std::uint8_t ScanFor(const KeyRow& row, int modifiers) {
  // The BIOS reads Alt before Ctrl before Shift.
  if (modifiers & (kAlt | kMeta)) return row.alt;
  if (modifiers & kCtrl) return row.ctrl;
  if (modifiers & kShift) return row.shift;
  return row.plain;
}

void PushChar(std::vector<InputEvent>& out, std::uint8_t ch) {
  out.emplace_back(BiosKey{ch, 0});
}

void PushScan(std::vector<InputEvent>& out, std::uint8_t scan) {
  if (scan != 0) out.emplace_back(BiosKey{0, scan});
}

void PushAltChar(std::vector<InputEvent>& out, char c) {
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (const KeyRow* row = FindRow(std::string_view(&c, 1))) PushScan(out, row->plain);
}

// Parameters of a CSI or SS3: numbers between semicolons, an empty one 0. Anything else in them
// (private markers, intermediates, sub-parameters) belongs to no key.
std::optional<std::vector<int>> ParseParameters(std::string_view body) {
  std::vector<int> params;
  if (body.empty()) return params;
  int value = 0;
  for (const char c : body) {
    if (c == ';') {
      params.push_back(value);
      value = 0;
    } else if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      if (value > kMaxParameter) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  params.push_back(value);
  return params;
}

// The button byte of both report formats: the low two bits the button (3: none, which in X10
// is a release), 32 motion, 64 wheel, 128 the extra buttons; 4, 8 and 16 (Shift, Meta, Ctrl)
// do not matter.
void PushMouse(std::vector<InputEvent>& out, int b, bool release, int col, int row) {
  if (col < 0 || row < 0 || (b & 128)) return;
  const int button = b & 3;
  MouseReport report;
  report.col = col;
  report.row = row;
  if (b & 64) {
    if (release || button > 1) return;  // sideways wheel
    report.kind = button == 0 ? MouseReport::Kind::WheelUp : MouseReport::Kind::WheelDown;
  } else if (b & 32) {
    report.kind = MouseReport::Kind::Motion;
  } else if (release || button == 3) {
    report.kind = MouseReport::Kind::Release;
    if (button == 3) {
      // X10 does not say which button went up.
      report.button = 0;
      out.emplace_back(report);
      report.button = 2;
    } else {
      report.button = button;
    }
  } else {
    report.kind = MouseReport::Kind::Press;
    report.button = button;
  }
  out.emplace_back(report);
}

// rxvt ends Shift with a CSI n ~ key in $, which the standard grammar reads as an intermediate
// byte; after "[" and digits alone it can only be that.
bool RxvtShiftFinal(std::string_view sequence) {
  return sequence.size() > 1 &&
         sequence.find_first_not_of("0123456789", 1) == std::string_view::npos;
}

}  // namespace

KeyDecoder::KeyDecoder(bool utf8) : utf8_(utf8) {}

void KeyDecoder::Feed(std::string_view bytes, std::uint64_t nowMs, std::vector<InputEvent>& out) {
  Expire(nowMs, out);
  for (const char c : bytes) Step(static_cast<unsigned char>(c), out);
  lastByteMs_ = nowMs;
}

std::optional<std::uint64_t> KeyDecoder::Deadline() const {
  if (mode_ == Mode::Ground) return std::nullopt;
  return lastByteMs_ + kEscapeTimeoutMs;
}

void KeyDecoder::Expire(std::uint64_t nowMs, std::vector<InputEvent>& out) {
  if (mode_ != Mode::Ground && nowMs >= lastByteMs_ + kEscapeTimeoutMs) Settle(out);
}

void KeyDecoder::Cut(std::vector<InputEvent>& out) {
  if (mode_ != Mode::Ground) Settle(out);
}

void KeyDecoder::Reset() {
  mode_ = Mode::Ground;
  alt_ = false;
  broken_ = false;
  sequence_.clear();
  codePoint_ = 0;
  utf8Length_ = 0;
  utf8Missing_ = 0;
}

void KeyDecoder::Step(unsigned char b, std::vector<InputEvent>& out) {
  switch (mode_) {
    case Mode::Ground:
      StepGround(b, out);
      break;
    case Mode::Escape:
      StepEscape(b, out);
      break;
    case Mode::Utf8:
      StepUtf8(b, out);
      break;
    case Mode::Csi:
    case Mode::Ss3:
    case Mode::LinuxFKey:
    case Mode::X10Mouse:
      StepSequence(b, out);
      break;
  }
}

void KeyDecoder::StepGround(unsigned char b, std::vector<InputEvent>& out) {
  switch (b) {
    case kEsc:
      mode_ = Mode::Escape;
      return;
    case 0x00:
      PushScan(out, 0x03);  // Ctrl-2, as the terminal sends Ctrl-@ and Ctrl-Space
      return;
    case 0x7F:
    case 0x08:
      PushChar(out, 8);
      return;
    case 0x0A:
    case 0x0D:
      PushChar(out, 13);
      return;
    default:
      break;
  }
  if (b < 0x80 || !utf8_) {
    PushChar(out, b);
    return;
  }
  StartUtf8(b);
}

bool KeyDecoder::StartUtf8(unsigned char b) {
  const auto lead = Utf8LeadOf(b);
  if (!lead) {
    Reset();  // a stray continuation byte or one that never starts a character
    return false;
  }
  utf8Length_ = lead->length;
  codePoint_ = lead->bits;
  utf8Missing_ = utf8Length_ - 1;
  mode_ = Mode::Utf8;
  return true;
}

void KeyDecoder::StepUtf8(unsigned char b, std::vector<InputEvent>& out) {
  if ((b & 0xC0) != 0x80) {
    // The cut character is dropped; this byte starts afresh.
    Reset();
    Step(b, out);
    return;
  }
  codePoint_ = (codePoint_ << 6) | (b & 0x3F);
  if (--utf8Missing_ > 0) return;
  const char32_t cp = codePoint_;
  const int length = utf8Length_;
  const bool alt = alt_;
  Reset();
  constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kShortest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return;
  // Alt with a character the PC keyboard has no Alt code for gives nothing, as on the PC.
  if (alt) return;
  if (const auto code = Cp437FromUnicode(cp)) PushChar(out, *code);
}

void KeyDecoder::StepEscape(unsigned char b, std::vector<InputEvent>& out) {
  if (b == kEsc) {
    // ESC ESC may be Alt with a sequence; three ESCs make the first a plain Escape.
    if (alt_) PushChar(out, 27);
    alt_ = true;
    return;
  }
  if (b == '[' || b == 'O') {
    StartSequence(b == '[' ? Mode::Csi : Mode::Ss3, static_cast<char>(b));
    return;
  }
  if (alt_) {
    // ESC ESC and no sequence: the first ESC was Escape, the second starts again.
    PushChar(out, 27);
    alt_ = false;
    StepEscape(b, out);
    return;
  }
  if (b >= 0x80) {
    if (utf8_ && StartUtf8(b)) {
      alt_ = true;  // the character is read whole, then dropped
      return;
    }
    Reset();
    return;
  }
  Reset();
  PushAltChar(out, static_cast<char>(b));
}

void KeyDecoder::StartSequence(Mode mode, char introducer) {
  mode_ = mode;
  sequence_.assign(1, introducer);
  broken_ = false;
}

void KeyDecoder::StepSequence(unsigned char b, std::vector<InputEvent>& out) {
  if (b == kEsc) {
    // A sequence cut short by a new one: the cut one is swallowed.
    Reset();
    mode_ = Mode::Escape;
    return;
  }
  const bool final = b >= 0x40 && b <= 0x7E;
  switch (mode_) {
    case Mode::X10Mouse:
      // Three raw bytes, each a value plus 32.
      if (b < 0x20) broken_ = true;
      sequence_ += static_cast<char>(b);
      if (sequence_.size() == 5) FinishX10Mouse(out);
      return;
    case Mode::LinuxFKey:
      if (final) {
        sequence_ += static_cast<char>(b);
        FinishSequence(out);
      } else {
        Reset();
      }
      return;
    default:
      break;
  }
  if (mode_ == Mode::Csi && sequence_.size() == 1 && (b == '[' || b == 'M')) {
    mode_ = b == '[' ? Mode::LinuxFKey : Mode::X10Mouse;
    sequence_ += static_cast<char>(b);
    return;
  }
  if (final || (b == '$' && RxvtShiftFinal(sequence_))) {
    sequence_ += static_cast<char>(b);
    FinishSequence(out);
  } else if (b >= 0x20 && b <= 0x3F && sequence_.size() < kMaxSequence) {
    sequence_ += static_cast<char>(b);
  } else {
    broken_ = true;
  }
}

void KeyDecoder::FinishX10Mouse(std::vector<InputEvent>& out) {
  // sequence_ is "[M" and the three bytes: button, column and row, each plus 32, cells from 1.
  const bool broken = broken_;
  const int b = static_cast<unsigned char>(sequence_[2]) - 32;
  const int col = static_cast<unsigned char>(sequence_[3]) - 33;
  const int row = static_cast<unsigned char>(sequence_[4]) - 33;
  Reset();
  if (!broken) PushMouse(out, b, false, col, row);
}

void KeyDecoder::FinishSequence(std::vector<InputEvent>& out) {
  // sequence_ holds what follows ESC: the introducer, the parameters and the final byte.
  const std::string sequence = sequence_;
  const Mode mode = mode_;
  const bool broken = broken_;
  int modifiers = alt_ ? kAlt : 0;
  Reset();
  if (broken) return;
  if (mode == Mode::LinuxFKey) {
    if (const KeyRow* row = FindRow(sequence)) PushScan(out, ScanFor(*row, modifiers));
    return;
  }
  const char introducer = sequence.front();
  const char final = sequence.back();
  std::string_view body(sequence.data() + 1, sequence.size() - 2);

  if (introducer == '[' && !body.empty() && body.front() == '<') {
    // SGR mouse report: ESC [ < button ; column ; row, M pressed or moved, m released.
    const auto params = ParseParameters(body.substr(1));
    if (!params || params->size() != 3 || (final != 'M' && final != 'm')) return;
    PushMouse(out, (*params)[0], final == 'm', (*params)[1] - 1, (*params)[2] - 1);
    return;
  }

  if (introducer == '[' && final == 'y' && body.size() > 2 && body.front() == '?' &&
      body.back() == '$') {
    // The answer to a question about a mode: ESC [ ? mode ; state $ y.
    const auto report = ParseParameters(body.substr(1, body.size() - 2));
    if (report && report->size() == 2) out.emplace_back(ModeReport{(*report)[0], (*report)[1]});
    return;
  }

  if (introducer == '[' && final == 'n' && (body == "0" || body == "3")) {
    // The answer to a device status request: ESC [ 0 n, ready (3: a fault, an answer all the
    // same).
    out.emplace_back(StatusReport{});
    return;
  }

  const auto params = ParseParameters(body);
  if (!params || params->size() > 2) return;
  std::string key;
  int xtermModifier = 1;
  if (introducer == '[' && (final == '~' || final == '^' || final == '$' || final == '@')) {
    // CSI n ~ with the modifier as its second parameter, or rxvt's final byte.
    if (params->empty()) return;
    key = '[';
    key += std::to_string((*params)[0]);
    key += '~';
    if (params->size() == 2) xtermModifier = (*params)[1];
    if (final == '^' || final == '@') modifiers |= kCtrl;
    if (final == '$' || final == '@') modifiers |= kShift;
  } else {
    // A letter: CSI 1 ; 5 D, or older xterm's CSI 5 D and SS3 5 D.
    if (params->size() == 2 && (*params)[0] > 1) return;
    if (!params->empty()) xtermModifier = params->back();
    key = std::string(1, introducer) + final;
  }
  if (xtermModifier == 0) xtermModifier = 1;
  if (xtermModifier > 16) return;
  modifiers |= xtermModifier - 1;
  if (const KeyRow* row = FindRow(key)) PushScan(out, ScanFor(*row, modifiers));
}

void KeyDecoder::Settle(std::vector<InputEvent>& out) {
  // Nothing followed in time. A lone ESC is Escape; ESC [ and ESC O alone were Alt-[ and Alt-O.
  // Whatever else was cut short is dropped.
  if (mode_ == Mode::Escape) {
    if (alt_) PushChar(out, 27);
    PushChar(out, 27);
  } else if ((mode_ == Mode::Csi || mode_ == Mode::Ss3) && sequence_.size() == 1 && !broken_) {
    if (alt_) PushChar(out, 27);
    PushAltChar(out, sequence_.front());
  }
  Reset();
}
