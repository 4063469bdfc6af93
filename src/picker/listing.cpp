#include "picker/listing.h"

#include "picker/dir_list.h"
#include "picker/entry_line.h"
#include "picker/picker_settings.h"
#include "picker/window_layout.h"
#include "platform/choice_marks.h"
#include "platform/screen_kit.h"

namespace {

int PageSize(const PickerState& state) {
  return state.Cols * state.Rows;
}

void PutEntry(PickerState& state, std::int16_t n, bool bar) {
  if (n < state.PageFirst || n > state.PageLast) return;
  const DirEntry* e = EntryAt(state, n);
  if (e == nullptr) return;
  const PickerSettingsRecord& s = PickerSettings;
  std::uint8_t attr;
  if (s.AllowMarks && !IsDirectory(e->Attr) && ChoiceMarked(EntryPath(state, *e))) {
    attr =
        bar ? ComposeAttribute(s.MarkBarFore, s.BarBack) : ComposeAttribute(s.MarkFore, s.MarkBack);
  } else if (bar) {
    attr = ComposeAttribute(s.BarFore, s.BarBack);
  } else {
    attr = ComposeAttribute(IsDirectory(e->Attr) ? s.DirFore : s.FileFore, s.ListBack);
  }
  std::string text = " ";
  text += EntryLine(state, *e);
  text += ' ';
  PutTextAttr(ColumnOf(state, n), RowOf(state, n), attr, text);
}

// Only for a target on the present page: the page does not move, and PutEntry would draw no bar
// elsewhere. The old entry is redrawn plain while Current still names it.
void MoveBarTo(PickerState& state, int m) {
  DrawEntry(state, state.Current);
  state.Current = static_cast<std::int16_t>(m);
  DrawBar(state, state.Current);
}

// Moves the bar by delta entries, scrolling by a row when it leaves the page.
void StepBar(PickerState& state, int delta) {
  DrawEntry(state, state.Current);
  state.Current = static_cast<std::int16_t>(state.Current + delta);
  // A step is at most one row, so scrolling one row brings Current back onto the page. The scroll
  // redraws the bar too.
  if (state.Current > state.PageLast) {
    ScrollRowDown(state);
  } else if (state.Current < state.PageFirst) {
    ScrollRowUp(state);
  } else {
    DrawBar(state, state.Current);
  }
}

void LineDown(PickerState& state) {
  if (!InBottomRow(state)) StepBar(state, state.Cols);
}

void LineUp(PickerState& state) {
  if (!InTopRow(state)) StepBar(state, -state.Cols);
}

void PreviousEntry(PickerState& state) {
  if (state.Current > 1) StepBar(state, -1);
}

void RightInRow(PickerState& state) {
  if (!InRightColumn(state) && state.Current < state.PageLast) MoveBarTo(state, state.Current + 1);
}

void LeftInRow(PickerState& state) {
  if (!InLeftColumn(state)) MoveBarTo(state, state.Current - 1);
}

void Home(PickerState& state) {
  if (state.Cols == 1) {
    if (state.PageFirst == 1) {
      MoveBarTo(state, 1);
    } else {
      GoFirstPage(state);
    }
  } else if (!InLeftColumn(state)) {
    // With 5 columns, entry 8 goes back (8 - 1) % 5 = 2 places to 6.
    MoveBarTo(state, state.Current - (state.Current - 1) % state.Cols);
  }
}

void End(PickerState& state) {
  if (state.Cols == 1) {
    if (state.Count <= state.PageLast) {
      MoveBarTo(state, state.Count);
    } else {
      GoLastPageSingle(state);
    }
  } else if (!InRightColumn(state)) {
    // With 5 columns, entry 7 gives 7 + 5 - 2 = 10; a short last row ends at PageLast instead.
    const int rowEnd = state.Current + state.Cols - state.Current % state.Cols;
    MoveBarTo(state, rowEnd < state.PageLast ? rowEnd : state.PageLast);
  }
}

void FirstEntry(PickerState& state) {
  if (state.Current <= 1) return;
  if (state.PageFirst == 1) {
    MoveBarTo(state, 1);
  } else {
    GoFirstPage(state);
  }
}

void LastEntry(PickerState& state) {
  if (state.Current >= state.Count) return;
  if (state.PageLast == state.Count) {
    MoveBarTo(state, state.Count);
  } else {
    state.PageLast = static_cast<std::int16_t>(state.Count);
    state.PageFirst = PageEndingAt(state, state.PageLast);
    state.Current = state.PageLast;
    RedrawPage(state);
  }
}

void PageUp(PickerState& state) {
  if (state.Current <= 1) return;
  const int page = PageSize(state);
  if (state.PageFirst > 1) {
    state.PageFirst =
        static_cast<std::int16_t>(state.PageFirst - page < 1 ? 1 : state.PageFirst - page);
  }
  // PageLast is derived from PageFirst, so it comes after the move.
  SetPageLast(state);
  state.Current = static_cast<std::int16_t>(state.Current - page < 1 ? 1 : state.Current - page);
  RedrawPage(state);
}

void PageDown(PickerState& state) {
  if (state.Current >= state.Count) return;
  if (state.PageLast >= state.Count) {
    MoveBarTo(state, state.PageLast);
    return;
  }
  const int page = PageSize(state);
  state.PageFirst += page;
  state.PageLast += page;
  state.Current += page;
  // Past the end, the page is laid out again from the bottom: with 47 entries in 5 columns and 8
  // rows, 1 to 40 becomes 41 to 80 and then 11 to 47. A bar moved to 48 stops at 47.
  if (state.PageLast > state.Count) {
    state.PageLast = static_cast<std::int16_t>(state.Count);
    state.PageFirst = PageEndingAt(state, state.PageLast);
    if (state.Current > state.PageLast) state.Current = state.PageLast;
  }
  RedrawPage(state);
}

}  // namespace

void ReadDirectory(PickerState& state) {
  const PickerSettingsRecord& s = PickerSettings;
  DrawFrame(state);
  ReadEntries(state);
  // Comes after the reading because the help area shows the entry counts and any reading error.
  DrawHelp(state);
  if (state.Count > 0) {
    GoFirstPage(state);
  } else {
    PutTextAttr(state.Left + 2, state.SepRow + 1, ComposeAttribute(s.FileFore, s.ListBack),
                "No files ... ");
  }
}

// With 5 columns and PageFirst 1, entry 8 is 7 places on: 7 % 5 = 2 columns of 14 cells to the
// right, and in RowOf 7 / 5 = 1 row down.
std::uint8_t ColumnOf(const PickerState& state, std::int16_t n) {
  return static_cast<std::uint8_t>((n - state.PageFirst) % state.Cols * 14 + state.Left + 1);
}

std::uint8_t RowOf(const PickerState& state, std::int16_t n) {
  return static_cast<std::uint8_t>((n - state.PageFirst) / state.Cols + state.SepRow + 1);
}

void DrawEntry(PickerState& state, std::int16_t n) {
  PutEntry(state, n, false);
}

void DrawBar(PickerState& state, std::int16_t n) {
  PutEntry(state, n, true);
}

void RedrawPage(PickerState& state) {
  const PickerSettingsRecord& s = PickerSettings;
  // A partly filled last row must not show entries of an earlier page beside it.
  if (state.Cols > 1 && state.PageLast == state.Count) {
    ClearRect(state.Left + 1, state.Bottom - 1, state.Right - 1, state.Bottom - 1, s.FileFore,
              s.ListBack);
  }
  for (int i = state.PageFirst; i <= state.PageLast; ++i) {
    if (i != state.Current) DrawEntry(state, static_cast<std::int16_t>(i));
  }
  DrawBar(state, state.Current);
}

void SetPageLast(PickerState& state) {
  const int last = state.PageFirst + PageSize(state) - 1;
  state.PageLast = static_cast<std::int16_t>(last > state.Count ? state.Count : last);
}

// For entry 47 with 5 columns and 8 rows: 47 - 7 * 5 - 46 % 5 = 11. The result falls below 1 when
// the list has too few rows to fill a page.
std::int16_t PageEndingAt(const PickerState& state, std::int16_t last) {
  return static_cast<std::int16_t>(last - (state.Rows - 1) * state.Cols - (last - 1) % state.Cols);
}

void ScrollRowDown(PickerState& state) {
  state.PageFirst += state.Cols;
  SetPageLast(state);
  RedrawPage(state);
}

void ScrollRowUp(PickerState& state) {
  state.PageFirst -= state.Cols;
  SetPageLast(state);
  RedrawPage(state);
}

void GoFirstPage(PickerState& state) {
  state.PageFirst = 1;
  SetPageLast(state);
  state.Current = 1;
  RedrawPage(state);
}

// Needs a single column and at least Rows entries; End calls it only when entries lie beyond the
// page.
void GoLastPageSingle(PickerState& state) {
  state.PageFirst = static_cast<std::int16_t>(state.Count - state.Rows + 1);
  state.PageLast = static_cast<std::int16_t>(state.Count);
  state.Current = state.PageLast;
  RedrawPage(state);
}

// Sets the page around Current without drawing. It tries one page after another from entry 1, and
// where two overlap the earlier wins: entry 30 of 47 gets 1 to 40, though 11 to 47 holds it too.
// Current must lie in 1 to Count, or the search does not end.
void PageForCurrent(PickerState& state) {
  const int page = PageSize(state);
  const int count = state.Count;
  if (count == 0 || page == 0) return;
  for (int start = 1;; start += page) {
    int first = start;
    int last = start + page - 1;
    if (last > count) {
      last = count;
      const int ending = PageEndingAt(state, static_cast<std::int16_t>(count));
      // A list shorter than a page gives an index below 1; its page keeps starting at 1.
      if (ending >= 1) first = ending;
    }
    if (first <= state.Current && state.Current <= last) {
      state.PageFirst = static_cast<std::int16_t>(first);
      state.PageLast = static_cast<std::int16_t>(last);
      return;
    }
  }
}

// Unlike RightInRow, this runs on into the next row and scrolls if needed.
void NextEntry(PickerState& state) {
  if (state.Current < state.Count) StepBar(state, 1);
}

bool InTopRow(const PickerState& state) {
  return state.Current <= state.Cols;
}

// True as soon as nothing lies directly below: with 12 entries in 5 columns, entry 8 counts
// although a third row exists, since 8 + 5 is past 12.
bool InBottomRow(const PickerState& state) {
  return state.Current + state.Cols > state.Count;
}

bool InLeftColumn(const PickerState& state) {
  // With one column the remainder is 0 and never 1, hence the separate test.
  return state.Cols == 1 || state.Current % state.Cols == 1;
}

bool InRightColumn(const PickerState& state) {
  return state.Current % state.Cols == 0;
}

bool Navigate(PickerState& state, KeyCode key) {
  switch (key) {
    case KeyDown:
    case MouseDown:
      LineDown(state);
      return true;
    case KeyUp:
    case MouseUp:
      LineUp(state);
      return true;
    case KeyRight:
      NextEntry(state);
      return true;
    case KeyLeft:
      PreviousEntry(state);
      return true;
    case MouseRight:
      RightInRow(state);
      return true;
    case MouseLeft:
      LeftInRow(state);
      return true;
    case KeyHome:
      Home(state);
      return true;
    case KeyEnd:
      End(state);
      return true;
    case KeyCtrlHome:
      FirstEntry(state);
      return true;
    case KeyCtrlEnd:
      LastEntry(state);
      return true;
    case KeyPgUp:
      PageUp(state);
      return true;
    case KeyPgDn:
      PageDown(state);
      return true;
    default:
      return false;
  }
}
