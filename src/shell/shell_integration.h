#pragma once

#include <optional>
#include <string_view>

// --shell=NAME: the shell integration (qcd, the Alt-I key, the completions) for a start-up file
// to read, as `eval "$(quorvantel --shell=bash)"` does. The text is that of the shell files under
// shell/, built into the program, so that one line works wherever the program is installed.

inline constexpr std::string_view kShellNames = "bash, zsh or fish";

// The integration's text for the shell of that name, or nothing for a shell without one.
std::optional<std::string_view> ShellIntegration(std::string_view shell);
