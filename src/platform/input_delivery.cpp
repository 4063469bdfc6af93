/*
 * Sends each decoded event, in the order given, to the keyboard buffer or the mouse driver, by the
 * type its variant holds.
 */
#include "platform/input_delivery.h"

#include <variant>

#include "platform/keyboard_buffer.h"
#include "platform/mouse_driver.h"

void DeliverInput(const std::vector<InputEvent>& events) {
  for (const InputEvent& event : events) {
    if (const auto* key = std::get_if<BiosKey>(&event)) {
      PushBiosKey(*key);
    } else if (const auto* mouse = std::get_if<MouseReport>(&event)) {
      DeliverMouseReport(*mouse);
    }
  }
}
