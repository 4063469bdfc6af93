/*
 * Drives the first list window from start to exit: its path title, Escape, and its repaint after a
 * resize; each test adds its file before RunToList, so the listing can find it.
 */
#include <gtest/gtest.h>

#include "e2e/harness/quorvantel_session.h"
#include "e2e/harness/terminal_session.h"

namespace e2e {
namespace {

using ListWindowTest = QuorvantelTest;

TEST_F(ListWindowTest, FirstListShowsTheStartingDirectory) {
  directory_.AddFile("README.TXT", "hello\n");
  ASSERT_TRUE(RunToList());
  // Only the title's first six characters are compared: the drive's root and, with no arguments
  // given, the mask *.*.
  EXPECT_EQ(session_->Text(7, 5, 6), "D:\\*.*") << session_->ScreenDump();
}

TEST_F(ListWindowTest, EscapeAtTheFirstListSaysFarewell) {
  directory_.AddFile("README.TXT", "hello\n");
  ASSERT_TRUE(RunToList());
  session_->Send("\x1b");
  ASSERT_TRUE(session_->WaitFor([&] { return FarewellShown(*session_); }, "the farewell"));
  EXPECT_EQ(session_->WaitExit(), ExitStatus::Exited(1));
  EXPECT_TRUE(TerminalAsFound(*session_));
}

TEST_F(ListWindowTest, ResizeRepaintsTheWholeWindow) {
  directory_.AddFile("README.TXT", "hello\n");
  ASSERT_TRUE(RunToList());
  // Shrinking loses the cells outside 60x20; growing back shows them only if all is repainted.
  session_->Resize(60, 20);
  // Without this wait both resizes could reach the program as one, and no cells would be lost.
  ASSERT_TRUE(session_->WaitForIdle());
  // An exit at the small size fails here with a screen dump, not later as a timeout.
  ASSERT_TRUE(session_->Running()) << session_->ScreenDump();
  session_->Resize(80, 25);
  ASSERT_TRUE(session_->WaitFor([&] { return ListWindowShown(*session_); },
                                "the list window after the resize"));
  ASSERT_TRUE(QuitToFarewell(*session_));
  EXPECT_EQ(session_->WaitExit(), ExitStatus::Exited(1));
}

}  // namespace
}  // namespace e2e
