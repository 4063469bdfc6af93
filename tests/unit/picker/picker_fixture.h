#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "input/key_input.h"
#include "picker/dir_list.h"
#include "picker/picker_settings.h"
#include "picker/picker_state.h"
#include "platform/dos_services.h"
#include "platform/screen_kit.h"
#include "support/test_program.h"

// The platform, the key reader and the picker's defaults on a test machine whose drive C is a
// fresh temporary directory holding WORK, the current directory.
class PickerFixture : public ::testing::Test {
 protected:
  explicit PickerFixture(TestMachineOptions options = {}) : machine(std::move(options)) {}

  void SetUp() override {
    StartTestPlatform(machine);
    InitKeyInput();
    InitPicker();
    ResetDirList();
    temp.AddDirectory("WORK");
    machine.fs.MapDrive('C', temp.Path());
    ASSERT_TRUE(machine.fs.SetCurrentDirectory("C:\\WORK"));
  }

  // A file below drive C, given by its host path relative to the drive's root.
  void File(const std::string& relative, std::size_t size = 0) {
    temp.AddFile(relative, std::string(size, 'x'));
  }
  void Dir(const std::string& relative) { temp.AddDirectory(relative); }

  // A key without a character, pressed `times` times.
  void Press(std::uint8_t scan, int times = 1) {
    for (int i = 0; i < times; ++i) machine.PressScan(scan);
  }

  // A list of count files F1, F2, ... built in the heap as a listing would build it.
  void SyntheticList(PickerState& state, int count) {
    state.ListMark = MarkHeap();
    for (int i = 1; i <= count; ++i) {
      FoundEntry found;
      found.Name = "F" + std::to_string(i);
      found.Attributes = kAttrArchive;
      found.Size = i;
      DosErrorCode = kDosOk;
      AppendEntry(state, found, 0x27);
    }
  }

  static std::uint32_t Stamp(int year, int month, int day, int hour, int minute) {
    const std::uint32_t date = ((year - 1980) << 9) | (month << 5) | day;
    const std::uint32_t time = (hour << 11) | (minute << 5);
    return date << 16 | time;
  }

  ScratchDirectory temp;
  TestMachine machine;
};
