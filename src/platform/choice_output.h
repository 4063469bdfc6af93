#pragma once

#include <optional>
#include <string>
#include <vector>

// --choose-file=FILE and --choose-file0=FILE: the pick is handed to a calling script as its host
// path, instead of being opened. --choose-dir=FILE and --choose-dir0=FILE: at Escape, the
// directory listed last is. The words ending in 0 end the path with NUL instead of a newline.

struct ChoiceRequest {
  std::string file;  // as the user named it; "-" is standard output
  char terminator = '\n';
  int outputFd = -1;  // where "-" writes: the standard output the program was started with
};

// Takes the --choose-file and --choose-dir words out of the host's arguments, so that the DOS
// command line never sees them; the last one of each counts. Nothing when there are none. An
// error text when a word names no file.
struct ChoiceWords {
  std::optional<ChoiceRequest> request;     // the pick's
  std::optional<ChoiceRequest> dirRequest;  // the directory's, at Escape
  std::string error;
};
ChoiceWords TakeChoiceWords(std::vector<std::string>& arguments);

// Why WriteChoices would fail, as far as can be told before the run: the file is a directory, a
// link to nothing or a file the user may not write (as access(2) tells it, so root may), or the
// directory that would hold it is missing or not writable. Empty when nothing stands in the way.
std::string ChoiceTargetProblem(const ChoiceRequest& request);

// Writes the host paths, exactly their bytes, each followed by the terminator, at once. A regular
// file (a new one, or the one a link the user named leads to) is replaced whole through a
// temporary file beside it, so that it is whole or untouched, keeping an old file's owner, group
// and mode (where the new file cannot take its owner or group, the old one is written in place,
// as the shell's > writes it); a FIFO, a terminal or standard output is written in place. A file
// the user may not write is refused.
// False, with the reason in error, when it could not be written.
bool WriteChoices(const ChoiceRequest& request, const std::vector<std::string>& hostPaths,
                  std::string& error);
