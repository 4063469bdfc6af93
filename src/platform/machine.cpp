#include "platform/machine.h"

#include <cstdlib>

namespace {
Machine* installed = nullptr;
}

void InstallMachine(Machine* machine) {
  installed = machine;
}

Machine& TheMachine() {
  // Every service runs on an installed machine; reaching one without it is a programming error.
  if (installed == nullptr) std::abort();
  return *installed;
}
