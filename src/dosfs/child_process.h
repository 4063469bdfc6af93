#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Runs an executable host file with fork and exec (never a shell) and waits for it, ignoring
// SIGINT and SIGQUIT meanwhile. 0, or the DOS error code of a program that could not start.
std::uint16_t RunHostProgram(const std::string& hostPath,
                             const std::vector<std::string>& arguments);
