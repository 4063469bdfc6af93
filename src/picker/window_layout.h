#pragma once

#include "picker/picker_state.h"

// The picker window's geometry and its fixed parts: frame, shadow, separator, path title, help.
void ComputeLayout(PickerState& state);
void DrawFrame(const PickerState& state);
void DrawPathTitle(const PickerState& state);
// The help area and, when the list is not what the directory holds (it could not be read, or
// ran short of heap), a note on the frame's bottom line. Relies on DrawFrame having cleared the
// help area.
void DrawHelp(const PickerState& state);
