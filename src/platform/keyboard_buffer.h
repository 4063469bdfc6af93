#pragma once

#include <cstdint>

// The BIOS keyboard buffer: keys as the BIOS gave them, a character or 0 and a scan code.
struct BiosKey {
  std::uint8_t ch;
  std::uint8_t scan;
};

void PushBiosKey(BiosKey key);
bool BiosKeyWaiting();
BiosKey PopBiosKey();
void ClearBiosKeys();
