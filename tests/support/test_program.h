#pragma once

#include <string>

#include "support/scratch_directory.h"
#include "support/test_machine.h"

// Installs the machine and starts the run-time services and the screen kit: enough for the
// platform's and the input layer's tests, the fuzz targets and the micro-benchmarks, which then
// start their own subsystems.
void StartTestPlatform(TestMachine& machine);

// The program's whole start-up, as its main runs it. Defined by the shell library: only tests
// that link it (the picker's and the shell's) can use this.
void StartSubsystems();
inline void StartTestProgram(TestMachine& machine) {
  InstallMachine(&machine);
  StartSubsystems();
}
