/*
 * Drives the program in a terminal session and checks the box that D opens for changing the listed
 * path and mask. A test brings up a listing, opens the box with OpenDialog, may replace its text
 * with Type, and leaves it with Enter or Escape. The outcome is then read from screen cells,
 * colours, the bell count or the raw output. The helpers act on the fixture's session_, so a run
 * must be started before they are called. Whole-screen snapshots are taken after the output has
 * gone idle, because a half-drawn screen would not compare equal.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "e2e/harness/quorvantel_session.h"
#include "e2e/harness/terminal_session.h"

namespace e2e {
namespace {

using palette::kBlack;
using palette::kBlue;
using palette::kLightGrey;
using palette::kYellow;

// The field fills the box between its side borders: columns 6 to 58, which is 58 - 6 + 1 = 53.
constexpr int kFieldWidth = 53;

// Every cell's text and colours, to tell whether anything on the screen changed.
std::vector<std::string> Picture(const TerminalSession& session) {
  // Rows and columns count from 1. The cursor is not part of the picture, so a test that cares
  // about it has to check it separately.
  std::vector<std::string> rows;
  for (int row = 1; row <= session.Rows(); ++row) {
    std::string line;
    for (int col = 1; col <= session.Columns(); ++col) {
      CellInfo cell = Seen(session.Cell(col, row));
      line += cell.text + "/" + std::to_string(cell.foreground) + "/" +
              std::to_string(cell.background) + " ";
    }
    rows.push_back(line);
  }
  return rows;
}

// The text of `raw` without its control sequences: what was written to cells, in order.
std::string WrittenText(std::string_view raw) {
  std::string text;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\x1b' && i + 1 < raw.size() && raw[i + 1] == '[') {
      // Skips the parameters of a control sequence and stops on its final byte, 0x40 to 0x7E,
      // which the loop's own ++i then passes. In "\x1b[1;33mAB" the scan stops at "m" and "A" is
      // the next byte kept.
      i += 2;
      while (i < raw.size() && (raw[i] < 0x40 || raw[i] > 0x7E)) ++i;
    } else if (raw[i] == '\x1b') {
      // An escape without "[" is taken as two bytes long.
      ++i;
    } else if (static_cast<unsigned char>(raw[i]) >= 0x20) {
      text += raw[i];
    }
  }
  return text;
}

// The field on the dialog's middle line: the text, then middle dots up to its width.
std::string Field(std::string_view text) {
  std::string shown(text);
  // Counts from text.size(), not shown.size(), since a middle dot takes more than one byte. Bytes
  // stand for columns here, so `text` must be ASCII. "D:\*.TXT" has 8 characters and gets 45 dots;
  // a text of 53 or more gets none.
  for (size_t n = text.size(); n < kFieldWidth; ++n) shown += "·";
  return shown;
}

class DialogTest : public QuorvantelTest {
 protected:
  // The sizes make totals tell the files apart: *.DOC in DOCS matches 4 + 8 = 12 bytes, and C.TXT
  // there must stay out of the count.
  void SetUp() override {
    directory_.AddFile("ONE.TXT", "1");
    directory_.AddFile("TWO.TXT", "22");
    directory_.AddDirectory("DOCS");
    directory_.AddFile("DOCS/A.DOC", "aaaa");
    directory_.AddFile("DOCS/B.DOC", "bbbbbbbb");
    directory_.AddFile("DOCS/C.TXT", "c");
  }

  // D, and the dialog stands with the field holding `text`.
  testing::AssertionResult OpenDialog(std::string_view text) {
    session_->Send("d");
    auto shown = session_->WaitFor(
        [&] {
          return session_->Text(22, 3, 22) == "  Directory of Files  " &&
                 session_->Text(6, 4, kFieldWidth) == Field(text);
        },
        "the dialog holding " + std::string(text));
    if (!shown) return shown;
    // The title and field can match while output is still arriving, so the helper also waits for
    // quiet before a test looks at other cells or sends keys.
    return session_->WaitForIdle();
  }

  // Empties the field with Alt-D, types `text` and waits until the field shows `shown`.
  testing::AssertionResult Type(std::string_view text, std::string_view shown) {
    session_->Send(xterm::kAltD);
    session_->Send(text);
    // Compares the full width, dots included, so leftovers of a longer old text do not pass.
    return session_->WaitFor([&] { return session_->Text(6, 4, kFieldWidth) == Field(shown); },
                             "the field holding " + std::string(shown));
  }
};

TEST_F(DialogTest, DialogStandsOverTheWindowWithTheListedPathAndMask) {
  ASSERT_TRUE(RunToList({.arguments = {"*.TXT"}}));
  ASSERT_TRUE(OpenDialog("D:\\*.TXT"));
  const TerminalSession& screen = *session_;

  EXPECT_EQ(screen.CellText(5, 3), "╔");
  EXPECT_EQ(screen.Text(6, 3, 16), "════════════════");
  EXPECT_EQ(screen.CellText(59, 3), "╗");
  EXPECT_EQ(screen.CellText(5, 4), "║");
  EXPECT_EQ(screen.CellText(59, 4), "║");
  EXPECT_EQ(screen.CellText(5, 5), "╚");
  EXPECT_EQ(screen.CellText(59, 5), "╝");
  EXPECT_TRUE(ColoursIn(screen, 5, 21, 3, kLightGrey, kBlue));
  EXPECT_TRUE(ColoursIn(screen, 22, 43, 3, kYellow, kBlue));
  EXPECT_TRUE(ColoursIn(screen, 6, 58, 4, kBlack, kLightGrey));
  EXPECT_TRUE(ColoursIn(screen, 5, 59, 5, kLightGrey, kBlue));
  EXPECT_TRUE(screen.CursorVisible());
  // The cursor stands just after the text: column 6 plus the 8 characters of "D:\*.TXT" is 14.
  EXPECT_EQ(screen.Cursor(), (CursorPosition{14, 4}));
  // The window goes on beside the box.
  EXPECT_EQ(screen.CellText(76, 3), "┐");
  EXPECT_EQ(screen.Text(7, 6, 16), "Matching files: ");
  session_->Send(xterm::kEscape);
  ASSERT_TRUE(WaitForListing(*session_, "D:\\*.TXT", 2));
  ASSERT_TRUE(QuitToFarewell(*session_));
}

TEST_F(DialogTest, TypedPathAndMaskAreListed) {
  ASSERT_TRUE(RunToList({.arguments = {"*.TXT"}}));
  ASSERT_TRUE(ListingShown(*session_, "D:\\*.TXT", 2));
  ASSERT_TRUE(OpenDialog("D:\\*.TXT"));
  const long bells = Bells(*session_);

  // Letters arrive upper-cased.
  ASSERT_TRUE(Type("d:\\docs\\*.doc", "D:\\DOCS\\*.DOC"));
  session_->Send(xterm::kEnter);
  ASSERT_TRUE(WaitForListing(*session_, "D:\\DOCS\\*.DOC", 2));
  // Entries are 14 columns apart, starting at columns 6, 20 and 34; ".." is listed but not counted
  // among the 2 files.
  EXPECT_EQ(session_->Text(6, 8, 42), " ..            A.DOC         B.DOC        ");
  EXPECT_EQ(FindBar(*session_), ShortViewBar(6, 8, ".."));
  EXPECT_EQ(session_->Text(60, 6, 16), "Total bytes: 12 ");
  // The single line of the window's frame is back where the box had its double one.
  EXPECT_EQ(session_->Text(6, 3, 4), "────");
  EXPECT_EQ(Bells(*session_), bells);
  ASSERT_TRUE(QuitToFarewell(*session_));
}

// While a directory is read the window shows "Reading files": the note reaches the terminal
// after Enter in the box and before the new listing is drawn over it, however fast the read.
TEST_F(DialogTest, TheReadingNoteIsSeenBeforeTheNewListing) {
  struct Case {
    std::string typed;
    std::string title;
    int files;
    std::string firstEntry;
  };
  const std::vector<Case> cases = {
      {"D:\\*.TXT", "D:\\*.TXT", 2, "DOCS"},  // the same directory again
      {"D:\\DOCS\\*.DOC", "D:\\DOCS\\*.DOC", 2, "A.DOC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ASSERT_TRUE(RunToList({.arguments = {"*.TXT"}}));
    ASSERT_TRUE(OpenDialog("D:\\*.TXT"));
    ASSERT_TRUE(Type(c.typed, c.typed));
    // Marks the end of the output so far, so that a note or an entry name written before Enter
    // cannot satisfy the searches below.
    const size_t before = session_->RawOutput().size();
    session_->Send(xterm::kEnter);
    ASSERT_TRUE(WaitForListing(*session_, c.title, c.files));
    // The raw output is searched because the new listing overwrites the note, and a look at the
    // screen could come too late.
    const std::string written = WrittenText(session_->RawOutput().substr(before));
    const size_t note = written.find("Reading files");
    ASSERT_NE(note, std::string::npos) << Escaped(session_->RawOutput().substr(before));
    // Searching from the note onwards proves the order: the entry was written after it.
    EXPECT_NE(written.find(c.firstEntry, note), std::string::npos) << written;
    EXPECT_EQ(session_->Text(7, 8, 13).find("Reading"), std::string::npos);
    ASSERT_TRUE(QuitToFarewell(*session_));
  }
}

TEST_F(DialogTest, DirectoryThatDoesNotExistRingsAndTheOldListComesBack) {
  ASSERT_TRUE(RunToList({.arguments = {"*.TXT"}}));
  ASSERT_TRUE(session_->WaitForIdle());
  const std::vector<std::string> before = Picture(*session_);
  ASSERT_TRUE(OpenDialog("D:\\*.TXT"));
  const long bells = Bells(*session_);

  ASSERT_TRUE(Type("D:\\NOWHERE\\*.TXT", "D:\\NOWHERE\\*.TXT"));
  session_->Send(xterm::kEnter);
  ASSERT_TRUE(session_->WaitFor(
      [&] { return Bells(*session_) > bells && ListingShown(*session_, "D:\\*.TXT", 2); },
      "the bell and the old listing"));
  // Waiting for quiet lets a second bell or a late redraw show up before the exact comparisons.
  ASSERT_TRUE(session_->WaitForIdle());
  EXPECT_EQ(Bells(*session_), bells + 1);
  EXPECT_EQ(Picture(*session_), before);
  ASSERT_TRUE(QuitToFarewell(*session_));
}

TEST_F(DialogTest, EscapeChangesNothing) {
  ASSERT_TRUE(RunToList({.arguments = {"*.TXT"}}));
  // Moves the bar off the first entry, so the comparison also shows that its position is restored.
  session_->Send(xterm::kRight);
  ASSERT_TRUE(WaitForBar(*session_, ShortViewBar(20, 8, "ONE.TXT")));
  ASSERT_TRUE(session_->WaitForIdle());
  const std::vector<std::string> before = Picture(*session_);
  ASSERT_TRUE(OpenDialog("D:\\*.TXT"));

  ASSERT_TRUE(Type("D:\\DOCS\\", "D:\\DOCS\\"));
  session_->Send(xterm::kEscape);
  ASSERT_TRUE(WaitForListing(*session_, "D:\\*.TXT", 2));
  ASSERT_TRUE(session_->WaitForIdle());
  EXPECT_EQ(Picture(*session_), before);
  EXPECT_FALSE(session_->CursorVisible());

  // The run goes on where it was.
  session_->Send(xterm::kRight);
  // One step right from column 20 is column 34: the bar's position was kept, not merely redrawn.
  ASSERT_TRUE(WaitForBar(*session_, ShortViewBar(34, 8, "TWO.TXT")));
  ASSERT_TRUE(QuitToFarewell(*session_));
}

}  // namespace
}  // namespace e2e
