// Terminal bytes to keys and mouse reports. Input: a flags byte (bit 0: a UTF-8 terminal), a
// separator byte, then the terminal's bytes. Each separator ends one Feed, and the byte after it
// is the pause in milliseconds before the next, so that sequences are cut on both sides of the
// escape timeout.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fuzz_check.h"
#include "terminal/key_decoder.h"

namespace {

void CheckEvents(const std::vector<InputEvent>& events) {
  for (const InputEvent& event : events) {
    if (const auto* key = std::get_if<BiosKey>(&event)) {
      // A BIOS key is a character or 0 and a scan code, never both or neither.
      Check((key->ch != 0) != (key->scan != 0), "key is a character or a scan code");
    } else if (const auto* mouse = std::get_if<MouseReport>(&event)) {
      Check(mouse->col >= 0 && mouse->row >= 0, "mouse cells are non-negative");
      Check(mouse->button >= 0 && mouse->button <= 2, "mouse button is 0, 1 or 2");
    } else if (const auto* mode = std::get_if<ModeReport>(&event)) {
      Check(mode->mode >= 0 && mode->state >= 0, "a mode report's numbers are non-negative");
    }
  }
}

bool AnyKey(const std::vector<InputEvent>& events) {
  for (const InputEvent& event : events) {
    if (std::holds_alternative<BiosKey>(event)) return true;
  }
  return false;
}

// A whole mouse report arriving byte by byte within the timeout gives no key: none of its bytes
// may leak as typing, whatever came before it.
void FeedReport(KeyDecoder& decoder, std::uint64_t& now, std::string_view report) {
  std::vector<InputEvent> events;
  for (const char c : report) {
    decoder.Feed(std::string_view(&c, 1), now, events);
    now += KeyDecoder::kEscapeTimeoutMs - 1;
  }
  CheckEvents(events);
  Check(!AnyKey(events), "a mouse report gives no key");
  Check(!decoder.Deadline(), "a complete mouse report leaves nothing waiting");
}

// Whatever came before, a known key sequence after the timeout is that one key.
void FeedKey(KeyDecoder& decoder, std::uint64_t& now) {
  std::vector<InputEvent> events;
  decoder.Feed("\x1b[1;5D", now, events);
  Check(events.size() == 1, "Ctrl-Left is one key");
  const auto* key = std::get_if<BiosKey>(&events.front());
  Check(key != nullptr && key->ch == 0 && key->scan == 0x73, "Ctrl-Left is scan 73h");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const bool utf8 = (data[0] & 1) != 0;
  const char separator = static_cast<char>(data[1]);
  const std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);

  KeyDecoder decoder(utf8);
  std::vector<InputEvent> events;
  std::uint64_t now = 1000;
  std::size_t start = 0;
  while (start <= input.size()) {
    std::size_t end = input.find(separator, start);
    if (end == std::string_view::npos) end = input.size();
    decoder.Feed(input.substr(start, end - start), now, events);
    if (const auto deadline = decoder.Deadline()) Check(*deadline > now, "deadline lies ahead");
    if (end + 1 < input.size()) {
      now += static_cast<unsigned char>(input[end + 1]);
      decoder.Expire(now, events);
    }
    start = end + 2;
  }
  CheckEvents(events);
  if (const auto deadline = decoder.Deadline()) {
    now = *deadline;
    events.clear();
    decoder.Expire(now, events);
    CheckEvents(events);
  }
  Check(!decoder.Deadline(), "the timeout settles every cut sequence");

  // Numbers for the reports from the flags and the length: both report forms, any button.
  const int button = data[0] >> 1;
  const int col = static_cast<unsigned char>(separator) + 1;
  const int row = static_cast<int>(size % 300) + 1;
  FeedKey(decoder, now);
  now += KeyDecoder::kEscapeTimeoutMs;
  FeedReport(decoder, now,
             "\x1b[<" + std::to_string(button) + ";" + std::to_string(col) + ";" +
                 std::to_string(row) + ((size & 1) ? "m" : "M"));
  const std::string x10 = {'\x1b',
                           '[',
                           'M',
                           static_cast<char>(32 + (button & 0x5F)),
                           static_cast<char>(32 + (col > 223 ? 223 : col)),
                           static_cast<char>(32 + (row > 223 ? 223 : row))};
  FeedReport(decoder, now, x10);
  // A report broken by a byte that has no place in it is swallowed up to its final byte.
  const unsigned char stray = data[0] < 0x80 ? data[0] & 0x1F : data[0];
  if (stray != 0x1B) {
    FeedReport(decoder, now,
               "\x1b[<" + std::to_string(button) + std::string(1, static_cast<char>(stray)) + ";" +
                   std::to_string(col) + ";" + std::to_string(row) + "M");
  }
  return 0;
}
