#include "platform/machine.h"

#include <cstdlib>

namespace {
Machine* installed = nullptr;
}

Machine* InstallMachine(Machine* machine) {
  Machine* const before = installed;
  installed = machine;
  return before;
}

Machine& TheMachine() {
  // Every service runs on an installed machine; reaching one without it is a programming error.
  if (installed == nullptr) std::abort();
  return *installed;
}
