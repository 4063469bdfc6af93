/*
 * Checks the drawing, cursor and screen-saving routines against the text and attributes that end
 * up on a TestMachine. The routines take no screen argument: they work on the machine last given
 * to StartTestPlatform, which is why tests for another display or height start a second machine.
 * Positions count from 1, and colours are passed as foreground, then background. Several tests
 * fill the screen with 'x' first to show which cells a call left alone.
 */
#include "platform/screen_kit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos_services.h"
#include "platform/heap.h"
#include "support/test_program.h"

namespace {

class ScreenKit : public ::testing::Test {
 protected:
  void SetUp() override { StartTestPlatform(machine); }
  TestMachine machine;
};

// The characters are code page 437 codes. A style of '*' is itself the character drawn.
struct BoxCase {
  std::uint8_t style;
  std::string corners;  // top-left, top-right, bottom-left, bottom-right
  char horizontal;
  char vertical;
};

TEST_F(ScreenKit, BoxStyles) {
  const std::vector<BoxCase> cases = {
      {0, "    ", ' ', ' '},
      {1, "\xDA\xBF\xC0\xD9", '\xC4', '\xB3'},
      {2, "\xC9\xBB\xC8\xBC", '\xCD', '\xBA'},
      {3, "\xD6\xB7\xD3\xBD", '\xC4', '\xBA'},
      {4, "\xD5\xB8\xD4\xBE", '\xCD', '\xB3'},
      {'*', "****", '*', '*'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.style));
    // Filling again for each style keeps the frame of the last one from passing for this one.
    FillRect(1, 1, 80, 25, 7, 0, 'x');
    DrawBox(10, 5, 20, 8, 14, 1, c.style);
    EXPECT_EQ(machine.TextAt(10, 5, 1)[0], c.corners[0]);
    EXPECT_EQ(machine.TextAt(20, 5, 1)[0], c.corners[1]);
    EXPECT_EQ(machine.TextAt(10, 8, 1)[0], c.corners[2]);
    EXPECT_EQ(machine.TextAt(20, 8, 1)[0], c.corners[3]);
    EXPECT_EQ(machine.TextAt(11, 5, 9), std::string(9, c.horizontal));
    EXPECT_EQ(machine.TextAt(11, 8, 9), std::string(9, c.horizontal));
    EXPECT_EQ(machine.TextAt(10, 6, 1)[0], c.vertical);
    EXPECT_EQ(machine.TextAt(20, 7, 1)[0], c.vertical);
    EXPECT_EQ(machine.TextAt(11, 6, 9), std::string(9, 'x'));  // the inside is untouched
    // Background 1 times 16 plus foreground 14 is 0x1E.
    EXPECT_EQ(machine.AttrAt(10, 5), 0x1E);
  }
}

TEST_F(ScreenKit, FramedBoxClearsItsInside) {
  FillRect(1, 1, 80, 25, 7, 0, 'x');
  DrawFramedBox(10, 5, 20, 8, 15, 0, 2);
  EXPECT_EQ(machine.TextAt(11, 6, 9), std::string(9, ' '));
  // The inside takes the box's colours, 15 on 0, as well as blanks.
  EXPECT_EQ(machine.AttrAt(11, 6), 0x0F);
  EXPECT_EQ(machine.TextAt(21, 6, 1), "x");
}

TEST_F(ScreenKit, DividerCharacters) {
  for (std::uint8_t style = 0; style <= 10; ++style) {
    SCOPED_TRACE("style " + std::to_string(style));
    DrawDivider(3, 7, 2, 7, 1, style);
    // Doubled lines belong to four styles; the others, 0 and 10 among them, draw a single line.
    const bool doubled = style == 2 || style == 4 || style == 7 || style == 9;
    EXPECT_EQ(machine.TextAt(3, 2, 5), std::string(5, doubled ? '\xCD' : '\xC4'));
  }
}

TEST_F(ScreenKit, PutTextCentred) {
  PutTextCentred(5, 60, 3, 14, 1, "  Directory of Files  ");
  // The span 5 to 60 is 56 wide and the text 22, which leaves 34. Half of that, 17, is added to 5,
  // so the text starts in column 22.
  EXPECT_EQ(machine.TextAt(22, 3, 22), "  Directory of Files  ");
  EXPECT_EQ(machine.TextAt(21, 3, 1), " ");
  // A text that is not shorter than the span starts at its left end.
  PutTextCentred(10, 13, 4, 7, 0, "ABCDEF");
  // Six characters in a span of four are not cut: they run on past column 13.
  EXPECT_EQ(machine.TextAt(10, 4, 6), "ABCDEF");
}

TEST_F(ScreenKit, RepeatCharLimits) {
  EXPECT_EQ(RepeatChar(0, '-'), "");
  EXPECT_EQ(RepeatChar(5, '-'), "-----");
  EXPECT_EQ(RepeatChar(80, '-'), std::string(80, '-'));
  // A count over 80 is not lowered to 80 but gives one character.
  EXPECT_EQ(RepeatChar(81, '-'), "-");
}

TEST_F(ScreenKit, ClearRectClipsAndIgnoresAnEmptyRange) {
  FillRect(1, 1, 80, 25, 7, 0, 'x');
  ClearRect(75, 2, 200, 2, 15, 1);
  EXPECT_EQ(machine.TextAt(75, 2, 6), "      ");
  EXPECT_EQ(machine.TextAt(1, 3, 1), "x");  // nothing ran on into the next row
  // A bottom row above the top row clears nothing, and the two are not swapped.
  ClearRect(1, 5, 80, 4, 15, 1);
  EXPECT_EQ(machine.RowText(4), std::string(80, 'x'));
  EXPECT_EQ(machine.RowText(5), std::string(80, 'x'));
  ClearRect(1, 24, 80, 99, 15, 1);  // rows below the screen are left out
  EXPECT_EQ(machine.RowText(25), std::string(80, ' '));
}

TEST_F(ScreenKit, PutTextRunsOnAndStopsAtTheEndOfTheScreen) {
  PutText(79, 1, 7, 0, "ABCD");
  EXPECT_EQ(machine.TextAt(79, 1, 2), "AB");
  EXPECT_EQ(machine.TextAt(1, 2, 2), "CD");
  PutText(79, 25, 7, 0, "WXYZ");
  EXPECT_EQ(machine.TextAt(79, 25, 2), "WX");
  // A start outside the screen writes nothing at all, even when part of the text would reach a
  // valid cell.
  PutText(1, 26, 7, 0, "never");
  PutText(0, 3, 7, 0, "never");
  EXPECT_EQ(machine.RowText(3), std::string(80, ' '));
}

TEST_F(ScreenKit, SlotSaveRestoreDispose) {
  PutText(1, 1, 7, 0, "saved");
  SetCursorPos(10, 12);
  HideCursor();
  const std::uint32_t freeBefore = LargestFreeBlock();
  SaveScreenSlot(1);
  // A slot takes 25 rows of 80 cells at two bytes each, 4000 bytes of the program's heap.
  EXPECT_EQ(LargestFreeBlock(), freeBefore - 25 * 160);
  PutText(1, 1, 7, 0, "later");
  SetCursorPos(1, 1);
  UnderlineCursor();
  RestoreScreenSlot(1);
  EXPECT_EQ(machine.TextAt(1, 1, 5), "saved");
  EXPECT_EQ(Cursor().col, 10);
  EXPECT_EQ(Cursor().row, 12);
  // The slot holds the cursor's position and shape too, so the hidden state comes back although
  // the cursor was shown in between.
  EXPECT_TRUE(Cursor().start & kCursorHiddenBit);
  SaveScreenSlot(1);  // a second save reuses the slot's block
  EXPECT_EQ(LargestFreeBlock(), freeBefore - 25 * 160);
  DisposeScreenSlot(1);
  EXPECT_EQ(LargestFreeBlock(), freeBefore);
  PutText(1, 1, 7, 0, "after");
  RestoreScreenSlot(1);  // a slot given back restores nothing
  EXPECT_EQ(machine.TextAt(1, 1, 5), "after");
}

TEST_F(ScreenKit, SlotWithoutMemorySavesNothing) {
  // One byte less than a slot needs. The save then leaves the slot empty, and restoring or
  // disposing of it changes nothing.
  InitHeap(3999);
  PutText(1, 1, 7, 0, "first");
  SaveScreenSlot(1);
  PutText(1, 1, 7, 0, "other");
  RestoreScreenSlot(1);
  DisposeScreenSlot(1);
  EXPECT_EQ(machine.TextAt(1, 1, 5), "other");
  // 3999 rounded down to a multiple of 8.
  EXPECT_EQ(LargestFreeBlock(), 3992u);
}

TEST_F(ScreenKit, TypeTitleGrowsFromItsLastLetterWithAClickEachStep) {
  const std::uint64_t start = machine.NowMs();
  TypeTitle(36, 1, 15, 1, "Quorvantel");
  EXPECT_EQ(machine.TextAt(36, 1, 10), "Quorvantel");
  EXPECT_EQ(machine.AttrAt(36, 1), 0x1F);
  ASSERT_EQ(machine.tones.size(), 10u);
  for (const auto& tone : machine.tones) EXPECT_EQ(tone, (RecordedTone{500, 20}));
  // Ten steps of 50 ms: a click of 20 and a pause of 30.
  EXPECT_EQ(machine.NowMs() - start, 500u);
  EXPECT_EQ(machine.bells, 0);  // clicks are too short to ring the bell
}

TEST_F(ScreenKit, TypeTitleStepsWriteTheLastCharactersFromTheStartColumn) {
  // Each step is seen when its click sounds: record the row at every tone.
  struct Recorder : TestMachine {
    std::vector<std::string> rows;
    void ToneEnded(unsigned hz, unsigned ms) override {
      // The base call keeps the tone recorded; the row is read afterwards, when the step's text is
      // already on the screen.
      TestMachine::ToneEnded(hz, ms);
      rows.push_back(TextAt(36, 1, 10));
    }
  } recorder;
  StartTestPlatform(recorder);
  TypeTitle(36, 1, 15, 1, "Quorvantel");
  ASSERT_EQ(recorder.rows.size(), 10u);
  // Step n shows the last n letters from column 36 on, so the word seems to slide in from the
  // left.
  EXPECT_EQ(recorder.rows[0], "l         ");
  EXPECT_EQ(recorder.rows[1], "el        ");
  EXPECT_EQ(recorder.rows[8], "uorvantel ");
  EXPECT_EQ(recorder.rows[9], "Quorvantel");
}

TEST_F(ScreenKit, CursorShapesFollowTheDisplay) {
  HalfBlockCursor();
  EXPECT_EQ(Cursor().start, 4);
  EXPECT_EQ(Cursor().end, 7);
  UnderlineCursor();
  EXPECT_EQ(Cursor().start, 6);
  // From here on the routines work on this machine. Its characters have more scan lines, so the
  // half block runs from 8 to 13 instead of 4 to 7.
  TestMachine mono(TestMachineOptions{.monochrome = true});
  StartTestPlatform(mono);
  EXPECT_EQ(VideoSegment, kMonoSegment);
  HalfBlockCursor();
  EXPECT_EQ(Cursor().start, 8);
  EXPECT_EQ(Cursor().end, 13);
  UnderlineCursor();
  EXPECT_EQ(Cursor().start, 12);
}

TEST_F(ScreenKit, ResetTextModeClearsAndPutsBackTheStartCursor) {
  PutText(1, 1, 7, 0, "text");
  HideCursor();
  SetCursorPos(5, 5);
  ResetTextMode();
  EXPECT_EQ(machine.RowText(1), std::string(80, ' '));
  EXPECT_EQ(Cursor().start, 6);
  EXPECT_EQ(Cursor().col, 1);
  EXPECT_TRUE(machine.terminalReset);
}

TEST_F(ScreenKit, ScreenRowsFollowTheTerminalWithinTheLimits) {
  TestMachine tall(TestMachineOptions{.rows = 60});
  StartTestPlatform(tall);
  // 50 rows is the upper limit; a terminal of 30 is used in full.
  EXPECT_EQ(ScreenRows, 50);
  TestMachine rows30(TestMachineOptions{.rows = 30});
  StartTestPlatform(rows30);
  EXPECT_EQ(ScreenRows, 30);
}

}  // namespace
