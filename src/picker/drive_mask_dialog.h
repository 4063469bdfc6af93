#pragma once

#include "picker/picker_state.h"

// The D command: reads a new drive, directory and mask in a box over the window and lists it;
// one that lists nothing is refused with a beep and the previous listing comes back.
void DriveMaskDialog(PickerState& state);
