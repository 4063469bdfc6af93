/*
 * Brings up a test's base platform, installing the machine before either start-up call.
 */
#include "support/test_program.h"

#include "platform/dos_services.h"
#include "platform/screen_kit.h"

void StartTestPlatform(TestMachine& machine) {
  InstallMachine(&machine);
  InitRunTime();
  InitScreenKit();
}
