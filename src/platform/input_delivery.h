#pragma once

#include <vector>

#include "terminal/key_decoder.h"

// Hands decoded input to the keyboard buffer and the mouse driver.
void DeliverInput(const std::vector<InputEvent>& events);
