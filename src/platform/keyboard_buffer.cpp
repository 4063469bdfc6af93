/*
 * Keeps BIOS keys in a first-in, first-out queue that sets no size limit; popping it when empty
 * gives {0, 0}.
 */
#include "platform/keyboard_buffer.h"

#include <deque>

namespace {
std::deque<BiosKey> buffer;
}

void PushBiosKey(BiosKey key) {
  buffer.push_back(key);
}

bool BiosKeyWaiting() {
  return !buffer.empty();
}

BiosKey PopBiosKey() {
  if (buffer.empty()) return {0, 0};
  const BiosKey key = buffer.front();
  buffer.pop_front();
  return key;
}

void ClearBiosKeys() {
  buffer.clear();
}
