#pragma once

#include "picker/picker_state.h"

// The picker window's geometry and its fixed parts: frame, shadow, separator, path title, help.
void ComputeLayout(PickerState& state);
void DrawFrame(const PickerState& state);
void DrawPathTitle(const PickerState& state);
// Relies on DrawFrame having cleared the help area.
void DrawHelp(const PickerState& state);
