#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/keyboard_buffer.h"
#include "platform/mouse_driver.h"

using InputEvent = std::variant<BiosKey, MouseReport>;

// Terminal input bytes to BIOS keys and mouse reports. Fed bytes as they arrive, with the time;
// it never reads the terminal itself.
class KeyDecoder {
 public:
  static constexpr unsigned kEscapeTimeoutMs = 30;

  explicit KeyDecoder(bool utf8 = true);
  void Feed(std::string_view bytes, std::uint64_t nowMs, std::vector<InputEvent>& out);
  // When an incomplete sequence waits (a lone ESC): the time at which Expire settles it.
  std::optional<std::uint64_t> Deadline() const;
  void Expire(std::uint64_t nowMs, std::vector<InputEvent>& out);

 private:
  struct State;
  std::vector<unsigned char> pending_;
  std::uint64_t pendingSince_ = 0;
  bool utf8_;
};

// Hands decoded input to the keyboard buffer and the mouse driver.
void DeliverInput(const std::vector<InputEvent>& events);
