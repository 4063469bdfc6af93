#include <memory>

#include "platform/machine.h"
#include "platform/terminal_machine.h"
#include "shell/start_up.h"
#include "shell/usage.h"

int main(int argc, char** argv) {
  if (const auto status = AnswerUsageRequest(argc, argv)) return *status;
  std::unique_ptr<Machine> machine = MakeTerminalMachine(argc, argv);
  if (!machine) return 1;
  InstallMachine(machine.get());
  StartSubsystems();
  ShellMain();
}
