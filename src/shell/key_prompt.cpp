#include "shell/key_prompt.h"

#include "input/key_codes.h"
#include "input/key_input.h"
#include "platform/dos_services.h"
#include "platform/screen_kit.h"
#include "shell/shell_state.h"

namespace {

bool IsMouseCode(KeyCode code) {
  return code >= MouseUp && code <= MouseLeftButton;
}

// Only a keyboard key ends the prompt, and that key is consumed. A mouse button held in the
// same poll pass makes ReadKeyCode return its code and leave the key waiting, where it would
// become the picker's first key (an Enter would open a file nobody chose): take it from the
// keyboard service then, with the scan code of an extended key.
void WaitForKeyboardKey() {
  while (!KeyWaiting()) {
  }
  if (IsMouseCode(ReadKeyCode()) && KeyWaiting()) {
    if (ReadRawKey() == 0) ReadRawKey();
  }
}

}  // namespace

void PromptForKey() {
  PutText(1, kStatusRow, ShellState.TitleFore, ShellState.TitleBack, " Press a key to continue ");
  WaitForKeyboardKey();
}
