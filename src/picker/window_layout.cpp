#include "picker/window_layout.h"

#include <string>

#include "picker/picker_settings.h"
#include "platform/choice_marks.h"
#include "platform/dos_services.h"
#include "platform/screen_kit.h"
#include "strings/string_helpers.h"

namespace {

constexpr char kFullBlock = '\xDB';
constexpr char kTitleCut = '\x11';
constexpr std::string_view kEnterSign = "\x11\xD9";

// The characters that join the divider to the left and right frame sides.
struct Tees {
  char left;
  char right;
};

// Styles 6 to 9 are 1 to 4 with a shadow, so each pair shares its tees. Other styles get blanks.
Tees TeesFor(std::uint8_t boxStyle) {
  switch (boxStyle) {
    case 1:
    case 6:
      return {'\xC3', '\xB4'};
    case 2:
    case 7:
      return {'\xCC', '\xB9'};
    case 3:
    case 8:
      return {'\xC7', '\xB6'};
    case 4:
    case 9:
      return {'\xC6', '\xB5'};
    default:
      return {' ', ' '};
  }
}

bool HasHelpArea(const PickerState& state) {
  return state.SepRow != state.Top;
}

}  // namespace

void ComputeLayout(PickerState& state) {
  const PickerSettingsRecord& s = PickerSettings;
  const int rows = ScreenRows;
  // The columns between the frame sides are one fewer than this: 53 in the detailed view, a
  // 51-character line with a blank on each side, and 70 for five columns of 14.
  const std::uint8_t width = state.Detail ? 54 : static_cast<std::uint8_t>(s.Columns * 14 + 1);

  int left = s.WindowLeft;
  if (left == 0 || left > kScreenCols) {
    left = (kScreenCols - width) / 2;
  } else if (left > kScreenCols - width) {
    left = kScreenCols - width;
  }
  state.Left = static_cast<std::uint8_t>(left);
  // Right is the frame's own column, so the window covers width + 1 columns.
  state.Right = static_cast<std::uint8_t>(left + width);

  state.Rows = (s.ListRows >= 1 && s.ListRows <= 23) ? s.ListRows : 8;
  state.Top = (s.WindowTop >= 1 && s.WindowTop <= rows - 2) ? s.WindowTop : 5;

  // The help area takes three rows between Top and the divider, and is dropped when the divider
  // would come too near the bottom of the screen.
  const bool help = s.ShowHelp && state.Top + 4 < rows - 2;
  state.SepRow = help ? state.Top + 4 : state.Top;
  state.Bottom = state.SepRow + state.Rows + 1;

  // The window moves up to fit the screen; it never shrinks.
  if (state.Bottom > rows) {
    state.Bottom = static_cast<std::uint8_t>(rows);
    state.SepRow = state.Bottom - state.Rows - 1;
    state.Top = help ? state.SepRow - 4 : state.SepRow;
  }
}

void DrawFrame(const PickerState& state) {
  const PickerSettingsRecord& s = PickerSettings;
  const std::uint8_t l = state.Left, r = state.Right, t = state.Top, b = state.Bottom;

  if (!HasHelpArea(state)) {
    ClearRect(l, t, r, b, s.FileFore, s.ListBack);
  } else {
    ClearRect(l, t, r, state.SepRow - 1, s.FrameFore, s.FrameBack);
    ClearRect(l, state.SepRow, r, b, s.FileFore, s.ListBack);
  }

  if (s.BoxStyle >= 5 && s.BoxStyle <= 9) {
    DrawBox(l, t, r, b, s.FrameFore, s.FrameBack, s.BoxStyle - 5);
    // The shadow needs a free column to the right and a free row below, otherwise it is left out.
    // It starts one row down and one column in.
    if (r < kScreenCols && b < ScreenRows) {
      for (int row = t + 1; row <= b + 1; ++row) {
        PutTextAttr(r + 1, static_cast<std::uint8_t>(row), ShadowAttr, std::string(1, kFullBlock));
      }
      PutTextAttr(l + 1, b + 1, ShadowAttr, std::string(r - l, kFullBlock));
    }
  } else {
    DrawBox(l, t, r, b, s.FrameFore, s.FrameBack, s.BoxStyle);
  }

  if (HasHelpArea(state)) {
    DrawDivider(l + 1, r - 1, state.SepRow, s.FrameFore, s.FrameBack, s.BoxStyle);
    const Tees tees = TeesFor(s.BoxStyle);
    const std::uint8_t attr = ComposeAttribute(s.FrameFore, s.FrameBack);
    // Drawn after box and divider, since the tees replace the frame characters at the divider's
    // ends.
    PutTextAttr(l, state.SepRow, attr, std::string(1, tees.left));
    PutTextAttr(r, state.SepRow, attr, std::string(1, tees.right));
  }
}

void DrawPathTitle(const PickerState& state) {
  const PickerSettingsRecord& s = PickerSettings;
  std::string title = state.Dir + state.FileMask;
  const int width = state.Right - state.Left;
  const bool help = HasHelpArea(state);
  // Within the help area the title keeps one more column free before the frame.
  const int room = help ? width - 3 : width - 2;
  if (static_cast<int>(title.size()) > width - 2) {
    // Keeps the end of the path, where the mask stands, behind a mark for the cut. Mark and text
    // together fill exactly room cells: with a width of 71 and a help area, the mark and the last
    // 67 characters.
    title = kTitleCut + title.substr(title.size() - (room - 1));
  }
  const std::uint8_t row = help ? state.Top + 2 : state.Top;
  PutTextAttr(state.Left + 2, row, ComposeAttribute(s.FrameFore, s.FrameBack), title);
}

namespace {

// A listing that is not what the directory holds says so on the window's bottom line, for as
// long as it is shown.
void DrawListingNote(const PickerState& state) {
  std::string note;
  if (state.ReadError != 0) {
    note = "Cannot read this directory: " + DosErrorText(state.ReadError);
  } else if (state.Held != 0) {
    note = "Too little memory: " + NumberText(state.Count) + " of " + NumberText(state.Held) +
           " entries listed";
  } else {
    return;
  }
  const int room = state.Right - state.Left - 3;
  if (room < 1) return;
  // Built by appending: GCC 12 warns wrongly of overlapping copies in " " + text + " ".
  std::string shown(1, ' ');
  shown.append(note, 0, static_cast<std::size_t>(room - 2));
  shown += ' ';
  const PickerSettingsRecord& s = PickerSettings;
  PutTextAttr(static_cast<std::uint8_t>(state.Left + 2), state.Bottom,
              ComposeAttribute(s.KeyFore, s.FrameBack), shown);
}

void DrawHelpArea(const PickerState& state) {
  const PickerSettingsRecord& s = PickerSettings;
  if (!HasHelpArea(state)) {
    DrawPathTitle(state);
    return;
  }
  const std::uint8_t text = ComposeAttribute(s.FrameFore, s.FrameBack);
  const std::uint8_t key = ComposeAttribute(s.KeyFore, s.FrameBack);
  const std::uint8_t l = state.Left, r = state.Right, t = state.Top;
  const Str255 files = NumberText(state.Count - state.DirCount);

  if (state.Cols < 3 && !state.Detail) {
    DrawPathTitle(state);
    PutTextAttr(l + 2, t + 1, key, kEnterSign);
    PutTextAttr(l + 5, t + 1, text, "Select");
    PutTextAttr(l + 2, t + 3, text, "Files: ");
    PutTextAttr(l + 9, t + 3, text, files);
    return;
  }

  ClearRect(l + 1, t + 1, r - 1, state.SepRow - 1, s.FrameFore, s.FrameBack);

  PutTextAttr(l + 2, t + 3, text, "Matching files: ");
  PutTextAttr(l + 18, t + 3, text, files);
  // While files are marked their number stands where the directory's bytes would.
  const std::size_t marked = s.AllowMarks ? ChoiceMarkCount() : 0;
  const std::string total = marked > 0
                                ? "Marked files: " + NumberText(static_cast<std::int32_t>(marked))
                                : "Total bytes: " + NumberText(state.TotalBytes);
  PutTextAttr(static_cast<std::uint8_t>(r - total.size() - 1), t + 3, text, total);

  int x = l + 2;
  PutTextAttr(x, t + 1, key, kEnterSign);
  x += 3;
  PutTextAttr(x, t + 1, text, "Select");
  if (s.AllowToggle) {
    x += 9;
    PutTextAttr(x, t + 1, key, SpaceLabel);
    x += 1 + static_cast<int>(SpaceLabel.size());
    PutTextAttr(x, t + 1, text, "Toggle");
  }
  x += 4 + static_cast<int>(SpaceLabel.size());
  PutTextAttr(x, t + 1, text, "Parent Dir");
  PutTextAttr(x, t + 1, key, ParentLabel);
  if (s.AllowDriveMask) {
    x = r - 12;
    PutTextAttr(x, t + 1, text, "Drive:\\Mask");
    PutTextAttr(x, t + 1, key, DriveLabel);
  }

  DrawPathTitle(state);
}

}  // namespace

void DrawHelp(const PickerState& state) {
  DrawHelpArea(state);
  DrawListingNote(state);
}
