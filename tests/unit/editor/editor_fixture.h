#pragma once

#include <gtest/gtest.h>

#include "editor/editor_settings.h"
#include "input/key_input.h"
#include "platform/screen_kit.h"
#include "support/test_program.h"

// The platform, the key reader and the editor's defaults on a fresh 25-row test machine.
class EditorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    StartTestPlatform(machine);
    InitKeyInput();
    ResetEditorSettings();
  }

  void ClearScreenCells() { ClearRect(1, 1, kScreenCols, ScreenRows, 7, 0); }

  TestMachine machine;
};
