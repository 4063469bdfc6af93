// COMMAND.COM's command line. Input: a flags byte, then text, a NUL and a file name. Bit 0
// builds "/C echo TEXT>FILE" (bit 1: ">>") and cuts it at blanks as the caller does; without
// it, the bytes after the flags are the words themselves, cut at NUL.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "command_line.h"
#include "dosfs/dos_names.h"
#include "fuzz_check.h"

namespace {

std::vector<std::string> CutAt(std::string_view text, char separator, bool dropEmpty) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start || !dropEmpty) words.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// One blank between words, none in front: what survives the cut at blanks.
std::string OneBlankEach(std::string_view text) {
  std::string result;
  for (const char c : text) {
    if (c == ' ' && (result.empty() || result.back() == ' ')) continue;
    result += c;
  }
  return result;
}

void CheckEcho(std::string_view input, bool append) {
  const std::size_t nul = input.find('\0');
  const std::string text = OneBlankEach(input.substr(0, nul));
  // "x>" then ">" reads as "x" and ">>" on DOS as well: no text ends in the operator's sign.
  if (!text.empty() && text.back() == '>') return;
  std::string file;
  if (nul != std::string_view::npos) {
    for (const char c : input.substr(nul + 1)) {
      if (c != '>' && c != '\0') file += c;
    }
  }
  file = OneBlankEach(file);
  if (!file.empty() && file.back() == ' ') file.pop_back();

  const std::string line = "/C echo " + text + (append ? ">>" : ">") + file;
  const ParsedCommand parsed = ParseCommandLine(CutAt(line, ' ', true));
  if (file.empty()) {
    Check(std::holds_alternative<CommandError>(parsed), "echo without a file is an error");
    return;
  }
  const auto* echo = std::get_if<EchoCommand>(&parsed);
  Check(echo != nullptr, "the command stays echo");
  Check(echo->text == text, "the text is what stood between echo and the operator");
  Check(echo->append == append, "the text does not change the operator");
  Check(echo->file == file, "the text does not change the file");
}

void CheckWords(const std::vector<std::string>& words) {
  const ParsedCommand parsed = ParseCommandLine(words);
  if (const auto* echo = std::get_if<EchoCommand>(&parsed)) {
    Check(!echo->file.empty() && echo->file.find('>') == std::string::npos,
          "the file is a name after the last >");
    Check(echo->file.front() != ' ' && echo->file.back() != ' ', "the file has no outer blanks");
  } else if (const auto* run = std::get_if<RunCommand>(&parsed)) {
    Check(!run->program.empty() && run->program.find(' ') == std::string::npos,
          "the program is one word");
    Check(DosUpper(run->program) != "ECHO", "echo is never run as a program");
  } else {
    Check(!std::get<CommandError>(parsed).message.empty(), "an error says what is wrong");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    CheckEcho(input, (data[0] & 2) != 0);
  } else {
    CheckWords(CutAt(input, '\0', false));
  }
  return 0;
}
