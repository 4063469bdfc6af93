#include "platform/machine.h"
#include "platform/terminal_machine.h"
#include "shell/start_up.h"
#include "shell/usage.h"

int main(int argc, char** argv) {
  if (const auto status = AnswerUsageRequest(argc, argv)) return *status;
  TerminalStart start = MakeTerminalMachine(argc, argv);
  if (!start.machine) return start.refusedStatus;
  InstallMachine(start.machine.get());
  StartSubsystems();
  ShellMain();
}
