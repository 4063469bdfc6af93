#include "platform/sound.h"

#include "platform/machine.h"

namespace {

// A tone this long rings the terminal bell; shorter ones (clicks) are silent.
constexpr std::uint64_t kAudibleToneMs = 50;

struct ToneState {
  bool on = false;
  bool rung = false;
  std::uint16_t hz = 0;
  std::uint64_t since = 0;
};
ToneState tone;

}  // namespace

void ResetSound() {
  tone = {};
}

void ToneOn(std::uint16_t hz) {
  ToneOff();
  tone = {true, false, hz, TheMachine().NowMs()};
}

void ToneOff() {
  if (!tone.on) return;
  TheMachine().ToneEnded(tone.hz, static_cast<unsigned>(TheMachine().NowMs() - tone.since));
  tone.on = false;
}

// The bell rings once, at the start of the wait that makes a tone long enough to be heard.
void DelayMs(std::uint16_t ms) {
  Machine& machine = TheMachine();
  if (tone.on && !tone.rung && machine.NowMs() - tone.since + ms >= kAudibleToneMs) {
    machine.Bell();
    tone.rung = true;
  }
  machine.Sleep(ms);
}
