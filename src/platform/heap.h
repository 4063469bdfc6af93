#pragma once

#include <cstdint>

// The program's one heap arena of QUORVANTEL_HEAP bytes: lists and screen copies live here,
// taken in runs under a mark and given back by releasing to it.

// At most so much that list indices stay far below 32,767. The DOS program's 64,000 bytes were
// the DOS machine's memory, which this one does not lack: the default is the most.
constexpr std::uint32_t kMaxHeapBytes = 1048576;
constexpr std::uint32_t kDefaultHeapBytes = kMaxHeapBytes;

using HeapMark = std::uint32_t;

void InitHeap(std::uint32_t bytes);
HeapMark MarkHeap();
void ReleaseHeap(HeapMark mark);
void* AllocateBlock(std::uint32_t size);  // nullptr when no free block is large enough
void FreeBlock(void* block, std::uint32_t size);
std::uint32_t LargestFreeBlock();

// Heap records link each other by offset, so that a record keeps its size whatever the host.
std::uint32_t HeapOffsetOf(const void* block);
void* HeapAddress(std::uint32_t offset);
