#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// --choose-file=FILE and --choose-file0=FILE: the pick is handed to a calling script as its host
// path, instead of being opened.

struct ChoiceRequest {
  std::string file;  // as the user named it; "-" is standard output
  char terminator = '\n';
  int outputFd = -1;  // where "-" writes: the standard output the program was started with
};

// Takes the --choose-file words out of the host's arguments, so that the DOS command line never
// sees them; the last one counts. Nothing when there are none. An error text when a word names
// no file.
struct ChoiceWords {
  std::optional<ChoiceRequest> request;
  std::string error;
};
ChoiceWords TakeChoiceWords(std::vector<std::string>& arguments);

// Writes the host path, exactly its bytes, and the terminator. A regular file (a new one, or the
// one a link the user named leads to) is replaced whole through a temporary file beside it, so
// that it is whole or untouched; a FIFO, a terminal or standard output is written in place.
// False, with the reason in error, when it could not be written.
bool WriteChoice(const ChoiceRequest& request, std::string_view hostPath, std::string& error);
