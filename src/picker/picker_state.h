#pragma once

#include <cstdint>
#include <string_view>

#include "platform/heap.h"
#include "platform/screen_kit.h"
#include "strings/bounded_text.h"

// A link between heap records: the heap offset of the record, or kNoEntry.
using EntryLink = std::uint32_t;
constexpr EntryLink kNoEntry = 0xFFFFFFFF;

// A text of at most N characters stored inside a heap record.
template <std::size_t N>
struct PackedText {
  std::uint8_t length;
  char chars[N];

  std::string_view View() const { return {chars, length}; }
  void Assign(std::string_view s) {
    length = static_cast<std::uint8_t>(s.size() < N ? s.size() : N);
    for (std::size_t i = 0; i < length; ++i) chars[i] = s[i];
  }
};

// One list element, 32 bytes of the heap.
struct DirEntry {
  EntryLink Prev;
  EntryLink Next;
  std::int32_t Size;
  std::uint32_t Stamp;
  std::uint8_t Attr;
  PackedText<8> Name;
  PackedText<3> Ext;
};
constexpr std::uint32_t kDirEntryBytes = 32;
static_assert(sizeof(DirEntry) == kDirEntryBytes);

constexpr bool IsDirectory(std::uint8_t attr) {
  return (attr & 0x10) != 0;
}

// The record of one picker run; it lives on ChooseFile's stack.
struct PickerState {
  // Layout.
  std::uint8_t Detail = 0;
  std::uint8_t Cols = 0;
  std::uint8_t Left = 0;
  std::uint8_t Right = 0;
  std::uint8_t Top = 0;
  std::uint8_t Bottom = 0;
  std::uint8_t SepRow = 0;
  std::uint8_t Rows = 0;

  // List.
  Str80 Spec;
  Str80 StartDir;
  Str80 Dir;
  Str80 FileMask;
  std::uint16_t Count = 0;
  std::uint16_t DirCount = 0;
  std::int32_t TotalBytes = 0;
  EntryLink ListHead = kNoEntry;
  EntryLink ListTail = kNoEntry;
  bool InReadOrder = true;
  HeapMark ListMark = 0;
  // Why the directory's entries could not be read (a DOS error), 0 when they were read.
  std::uint16_t ReadError = 0;
  // When the list ran short of heap: the entries the directory holds; 0 when all are listed.
  std::uint32_t Held = 0;
  // The entry EntryAt returned last, so that drawing a page walks from nearby.
  std::int16_t RememberedIndex = 0;
  EntryLink RememberedEntry = kNoEntry;

  // Paging, entries counted from 1 in display order.
  std::int16_t PageFirst = 0;
  std::int16_t PageLast = 0;
  std::int16_t Current = 0;

  // Run.
  Str80 PickedPath;
  Cell* ScreenCopy = nullptr;
  CursorState StartCursor{};
  HeapMark RunMark = 0;
  std::int16_t Code = 0;
  bool Ended = false;
};
