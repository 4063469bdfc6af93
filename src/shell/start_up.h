#pragma once

// The start-up of every subsystem, in the order each relies on: the run-time services, the
// screen kit, the key reader, the field editor, the picker, the shell: every unit's global state
// as at start.
void StartSubsystems();

// The program's main body, after StartSubsystems: title, COMSPEC, options, then the
// pick-and-launch loop. Every way out goes through Farewell.
[[noreturn]] void ShellMain();

void ShowTitleScreen();
void ReadOptions();
