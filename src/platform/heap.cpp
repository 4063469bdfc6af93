#include "platform/heap.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>

namespace {

// Blocks are taken in multiples of 8 bytes, as the DOS run-time heap did.
constexpr std::uint32_t kGranule = 8;

std::unique_ptr<std::uint8_t[]> arena;
std::uint32_t arenaSize = 0;
std::uint32_t top = 0;                         // everything from here up is free
std::map<std::uint32_t, std::uint32_t> holes;  // freed blocks below top: offset -> size

std::uint32_t Rounded(std::uint32_t size) {
  return std::max(kGranule, (size + kGranule - 1) / kGranule * kGranule);
}

// A hole that ends at the top joins the free space above it.
void LowerTop() {
  while (!holes.empty()) {
    auto last = std::prev(holes.end());
    if (last->first + last->second != top) break;
    top = last->first;
    holes.erase(last);
  }
}

}  // namespace

void InitHeap(std::uint32_t bytes) {
  bytes = std::min(bytes, kMaxHeapBytes) / kGranule * kGranule;
  // Not cleared: the pages of a large heap are taken from the host only as blocks are used.
  arena = std::make_unique_for_overwrite<std::uint8_t[]>(std::max(bytes, kGranule));
  arenaSize = bytes;
  top = 0;
  holes.clear();
}

HeapMark MarkHeap() {
  return top;
}

void ReleaseHeap(HeapMark mark) {
  if (mark > top) return;
  top = mark;
  holes.erase(holes.lower_bound(mark), holes.end());
  LowerTop();
}

void* AllocateBlock(std::uint32_t size) {
  const std::uint32_t need = Rounded(size);
  for (auto it = holes.begin(); it != holes.end(); ++it) {
    if (it->second < need) continue;
    const std::uint32_t offset = it->first;
    const std::uint32_t rest = it->second - need;
    holes.erase(it);
    if (rest > 0) holes.emplace(offset + need, rest);
    return arena.get() + offset;
  }
  if (arenaSize - top < need) return nullptr;
  void* block = arena.get() + top;
  top += need;
  return block;
}

void FreeBlock(void* block, std::uint32_t size) {
  if (block == nullptr) return;
  std::uint32_t offset = HeapOffsetOf(block);
  std::uint32_t length = Rounded(size);
  if (offset + length > top) return;
  auto next = holes.lower_bound(offset);
  if (next != holes.end() && offset + length == next->first) {
    length += next->second;
    next = holes.erase(next);
  }
  if (next != holes.begin()) {
    auto previous = std::prev(next);
    if (previous->first + previous->second == offset) {
      offset = previous->first;
      length += previous->second;
      holes.erase(previous);
    }
  }
  holes.emplace(offset, length);
  LowerTop();
}

std::uint32_t LargestFreeBlock() {
  std::uint32_t largest = arenaSize - top;
  for (const auto& [offset, size] : holes) largest = std::max(largest, size);
  return largest;
}

std::uint32_t HeapOffsetOf(const void* block) {
  return static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(block) - arena.get());
}

void* HeapAddress(std::uint32_t offset) {
  return arena.get() + offset;
}
