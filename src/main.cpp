#include <memory>

#include "platform/machine.h"
#include "platform/terminal_machine.h"
#include "shell/start_up.h"

int main(int argc, char** argv) {
  std::unique_ptr<Machine> machine = MakeTerminalMachine(argc, argv);
  if (!machine) return 1;
  InstallMachine(machine.get());
  StartSubsystems();
  ShellMain();
}
