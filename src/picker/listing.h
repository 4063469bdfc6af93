#pragma once

#include <cstdint>

#include "input/key_codes.h"
#include "picker/picker_state.h"

// Puts a freshly read directory in the window: frame, list, help area, first page. Callers
// release the heap to ListMark first, except for the first listing of a run.
void ReadDirectory(PickerState& state);

std::uint8_t ColumnOf(const PickerState& state, std::int16_t n);
std::uint8_t RowOf(const PickerState& state, std::int16_t n);

// Nothing when n lies outside the page.
void DrawEntry(PickerState& state, std::int16_t n);
void DrawBar(PickerState& state, std::int16_t n);
void RedrawPage(PickerState& state);

void SetPageLast(PickerState& state);
// The first index of the page whose bottom row holds entry last.
std::int16_t PageEndingAt(const PickerState& state, std::int16_t last);
void ScrollRowDown(PickerState& state);
void ScrollRowUp(PickerState& state);
void GoFirstPage(PickerState& state);
void GoLastPageSingle(PickerState& state);
void PageForCurrent(PickerState& state);
// The bar to the next entry, from the end of a row to the start of the next; nothing at the last.
void NextEntry(PickerState& state);

bool InTopRow(const PickerState& state);
bool InBottomRow(const PickerState& state);
bool InLeftColumn(const PickerState& state);
bool InRightColumn(const PickerState& state);

// Runs the navigation command of key; false when key is none of them.
bool Navigate(PickerState& state, KeyCode key);
