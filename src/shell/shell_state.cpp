/*
 * Defines the shared record; a reset assigns a fresh one, clearing every field.
 */
#include "shell/shell_state.h"

ShellStateRecord ShellState;

void ResetShellState() {
  ShellState = ShellStateRecord{};
}
