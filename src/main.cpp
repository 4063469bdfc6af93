/*
 * Answers a usage request, or else installs the terminal machine, starts the subsystems on it and
 * runs the shell.
 */
#include "platform/exit_status.h"
#include "platform/machine.h"
#include "platform/terminal_machine.h"
#include "shell/start_up.h"
#include "shell/usage.h"

int main(int argc, char** argv) {
  if (const auto status = AnswerUsageRequest(argc, argv)) return *status;
  const auto machine = MakeTerminalMachine(argc, argv);
  if (!machine) return kExitFailed;
  InstallMachine(machine.get());
  StartSubsystems();
  ShellMain();
}
