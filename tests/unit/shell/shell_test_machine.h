#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/test_program.h"

// A test machine that notes, at every child run, whether the console was handed over and what
// row 1 showed then, so that the order of swaps, clears and runs can be checked.
class WatchingMachine : public TestMachine {
 public:
  using TestMachine::TestMachine;

  struct RunView {
    bool handedOver;
    std::string row1;
  };
  std::vector<RunView> runViews;

  std::uint16_t Execute(const std::string& hostPath, const std::vector<std::string>& arguments,
                        const std::string& outputLog) override {
    runViews.push_back({consoleHandedOver, RowText(1)});
    return TestMachine::Execute(hostPath, arguments, outputLog);
  }
};

// Drive C: and drive Z: (the command interpreter and the viewers) in a fresh directory.
struct ShellDrives {
  ScratchDirectory tmp;
  std::string c = tmp.AddDirectory("c");
  std::string z = tmp.AddDirectory("z");

  ShellDrives() {
    for (const char* name : {"COMMAND.COM", "LIST.COM", "Q.EXE", "VPIC.EXE", "MYVIEW.EXE"}) {
      Program("z/" + std::string(name));
    }
  }

  // The runs only need a file the user may execute: the test machine records, it does not run.
  std::string Program(const std::string& relative) const {
    return tmp.AddProgram(relative, "#!/bin/sh\n");
  }

  void MapOn(TestMachine& machine, const char* currentDir) const {
    machine.fs.MapDrive('C', c);
    machine.fs.MapDrive('Z', z);
    machine.fs.SetCurrentDirectory(currentDir);
  }

  // "C/WORK/A.TXT" and "Z/LIST.COM" name host files on the drives; any other text stands.
  std::string Host(const std::string& text) const {
    if (text.rfind("C/", 0) == 0) return c + text.substr(1);
    if (text.rfind("Z/", 0) == 0) return z + text.substr(1);
    return text;
  }
};

inline TestMachineOptions WithArguments(std::vector<std::string> arguments) {
  TestMachineOptions options;
  options.arguments = std::move(arguments);
  return options;
}

inline TestMachineOptions WithEnvironment(std::map<std::string, std::string> environment) {
  TestMachineOptions options;
  options.environment = std::move(environment);
  return options;
}

// Runs the body to the program's end and returns the exit code.
inline int ExitCodeOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const ProgramEnded& ended) {
    return ended.code;
  }
  ADD_FAILURE() << "the program did not end";
  return -1;
}
