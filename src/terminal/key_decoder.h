#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/input_events.h"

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
  // The input ends here, as when the terminal goes to another program: what waits is settled as
  // if nothing had followed in time (a lone ESC is Escape, a report cut short is dropped).
  void Cut(std::vector<InputEvent>& out);

 private:
  enum class Mode { Ground, Escape, Csi, Ss3, LinuxFKey, X10Mouse, Utf8 };

  void Step(unsigned char b, std::vector<InputEvent>& out);
  void StepGround(unsigned char b, std::vector<InputEvent>& out);
  void StepEscape(unsigned char b, std::vector<InputEvent>& out);
  void StepSequence(unsigned char b, std::vector<InputEvent>& out);
  void StepUtf8(unsigned char b, std::vector<InputEvent>& out);
  bool StartUtf8(unsigned char b);
  void StartSequence(Mode mode, char introducer);
  void FinishSequence(std::vector<InputEvent>& out);
  void FinishX10Mouse(std::vector<InputEvent>& out);
  void Settle(std::vector<InputEvent>& out);
  void Reset();

  Mode mode_ = Mode::Ground;
  bool alt_ = false;     // an ESC came first: ESC ESC, or Alt with a sequence or character
  bool broken_ = false;  // a byte that has no place in the sequence: it is swallowed whole
  std::string sequence_;
  char32_t codePoint_ = 0;
  int utf8Length_ = 0;
  int utf8Missing_ = 0;
  std::uint64_t lastByteMs_ = 0;
  bool utf8_;
};
