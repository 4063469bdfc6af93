/*
 * Exercises a heap of fixed size that is shared by the whole process, so each test starts with
 * InitHeap to get an empty one of known size. Blocks are then taken, freed with their size or
 * released back to a mark, and LargestFreeBlock shows what is left.
 */
#include "platform/heap.h"

#include <gtest/gtest.h>

TEST(Heap, MarkAndReleaseGiveBackEverythingTakenAfterTheMark) {
  InitHeap(1000);
  void* before = AllocateBlock(100);
  const HeapMark mark = MarkHeap();
  ASSERT_NE(AllocateBlock(200), nullptr);
  ASSERT_NE(AllocateBlock(300), nullptr);
  ReleaseHeap(mark);
  EXPECT_EQ(LargestFreeBlock(), 1000u - 104u);  // sizes are taken in multiples of 8
  EXPECT_NE(before, nullptr);
}

TEST(Heap, ABlockThatDoesNotFitIsRefused) {
  InitHeap(64);
  // Two blocks of 32 use up all 64 bytes, so bookkeeping takes nothing from the heap's space.
  EXPECT_NE(AllocateBlock(32), nullptr);
  EXPECT_NE(AllocateBlock(32), nullptr);
  EXPECT_EQ(AllocateBlock(1), nullptr);
  EXPECT_EQ(LargestFreeBlock(), 0u);
}

TEST(Heap, FreedBlocksJoinAndAreTakenAgain) {
  InitHeap(4096);
  void* a = AllocateBlock(1000);
  void* b = AllocateBlock(1000);
  void* c = AllocateBlock(1000);
  FreeBlock(a, 1000);
  FreeBlock(b, 1000);
  // a and b form one hole of 2,000 bytes in front of c.
  void* again = AllocateBlock(2000);
  EXPECT_EQ(again, a);
  FreeBlock(again, 2000);
  FreeBlock(c, 1000);
  EXPECT_EQ(LargestFreeBlock(), 4096u);
}

TEST(Heap, SizeIsCappedAndZeroIsAllowed) {
  InitHeap(5000000);
  EXPECT_EQ(LargestFreeBlock(), kMaxHeapBytes);
  InitHeap(0);
  EXPECT_EQ(LargestFreeBlock(), 0u);
  EXPECT_EQ(AllocateBlock(8), nullptr);
}

TEST(Heap, OffsetsRoundTrip) {
  InitHeap(256);
  AllocateBlock(16);
  void* block = AllocateBlock(32);
  EXPECT_EQ(HeapOffsetOf(block), 16u);
  EXPECT_EQ(HeapAddress(16), block);
}
