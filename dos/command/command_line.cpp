#include "command_line.h"

#include <string_view>

#include "dosfs/dos_names.h"

namespace {

// words: what follows "echo ", up to and with the redirection. The last ">" is the operator:
// DOS names hold no ">", so any other one belongs to the text.
ParsedCommand ParseEcho(std::string_view words) {
  const std::size_t last = words.rfind('>');
  if (last == std::string_view::npos) return CommandError{"echo needs > FILE or >>FILE"};
  const bool append = last > 0 && words[last - 1] == '>';
  const std::string_view text = words.substr(0, append ? last - 1 : last);
  std::string_view file = words.substr(last + 1);
  while (!file.empty() && file.front() == ' ') file.remove_prefix(1);
  while (!file.empty() && file.back() == ' ') file.remove_suffix(1);
  if (file.empty()) return CommandError{"echo needs a file name after >"};
  return EchoCommand{std::string(text), append, std::string(file)};
}

}  // namespace

ParsedCommand ParseCommandLine(const std::vector<std::string>& words) {
  // Joined again with one blank each, the tail comes back, the blank before ">" included. DOS
  // names hold no blanks, so no run of them is lost.
  std::string line;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) line += ' ';
    line += words[i];
  }
  if (line.size() < 3 || (line.compare(0, 3, "/C ") != 0 && line.compare(0, 3, "/c ") != 0)) {
    return CommandError{"only /C COMMAND is understood"};
  }
  std::string_view command = std::string_view(line).substr(3);
  while (!command.empty() && command.front() == ' ') command.remove_prefix(1);
  const std::size_t blank = command.find(' ');
  const std::string_view verb = command.substr(0, blank);
  const std::string_view rest =
      blank == std::string_view::npos ? std::string_view() : command.substr(blank + 1);
  if (verb.empty()) return CommandError{"no command after /C"};
  if (DosUpper(verb) == "ECHO") return ParseEcho(rest);
  return RunCommand{std::string(verb), std::string(rest)};
}
