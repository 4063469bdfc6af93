#pragma once

#include <cstdint>

// The PC speaker and the delays that time its tones: a tone sounds from ToneOn to ToneOff, and
// one long enough to be heard rings the terminal's bell.
void ToneOn(std::uint16_t hz);
void ToneOff();
void DelayMs(std::uint16_t ms);

// No tone sounding, as at start.
void ResetSound();
