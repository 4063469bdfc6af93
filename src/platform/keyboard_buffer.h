#pragma once

#include "terminal/input_events.h"

// The BIOS keyboard buffer: keys in the order they came.
void PushBiosKey(BiosKey key);
bool BiosKeyWaiting();
BiosKey PopBiosKey();
void ClearBiosKeys();
