#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Runs an executable host file with fork and exec (never a shell) and waits for it, ignoring
// SIGINT and SIGQUIT meanwhile. 0, or the DOS error code of a program that could not start.
// exitCode, when given, receives the child's exit code (128 and the signal that ended it), or 0
// when it did not start. With an outputLog, an existing file it names (not a link) receives the
// child's standard output and error in place of the terminal.
std::uint16_t RunHostProgram(const std::string& hostPath, const std::vector<std::string>& arguments,
                             std::uint8_t* exitCode = nullptr, const std::string& outputLog = "");

// Runs an executable host file as above, with standard input and standard error on /dev/null,
// and returns what it wrote to standard output (at most `limit` bytes) when it exited with 0;
// nothing when it did not start or failed.
std::optional<std::string> HostProgramOutput(const std::string& hostPath,
                                             const std::vector<std::string>& arguments,
                                             std::size_t limit);
