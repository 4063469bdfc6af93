#pragma once

#include <string>

#include "support/test_machine.h"

// Installs the machine and starts the run-time services and the screen kit: enough for the
// platform's and the input layer's tests, which then start their own subsystem.
void StartTestPlatform(TestMachine& machine);

// The program's whole start-up, as its main runs it. Defined by the shell library: only tests
// that link it (the picker's and the shell's) can use this.
void StartSubsystems();
inline void StartTestProgram(TestMachine& machine) {
  InstallMachine(&machine);
  StartSubsystems();
}

// A fresh temporary directory, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // Creates a file (and its parent directories) below the directory, with the given content.
  std::string File(const std::string& relative, const std::string& content = "") const;
  std::string Dir(const std::string& relative) const;

 private:
  std::string path_;
};
