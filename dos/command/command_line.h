#pragma once

#include <string>
#include <variant>
#include <vector>

// What COMMAND.COM was asked to do, read from its argument words. Reading it touches nothing:
// the file and the program are only named here.
struct EchoCommand {
  std::string text;  // everything between "echo " and the operator, the blank before it included
  bool append = false;
  std::string file;
};

struct RunCommand {
  std::string program;
  std::string tail;
};

struct CommandError {
  std::string message;
};

using ParsedCommand = std::variant<EchoCommand, RunCommand, CommandError>;

// The words as the caller cut its command tail at blanks.
ParsedCommand ParseCommandLine(const std::vector<std::string>& words);
