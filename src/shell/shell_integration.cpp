#include "shell/shell_integration.h"

#include "shell/shell_files.h"

std::optional<std::string_view> ShellIntegration(std::string_view shell) {
  if (shell == "bash") return kBashIntegration;
  if (shell == "zsh") return kZshIntegration;
  if (shell == "fish") return kFishIntegration;
  return std::nullopt;
}
