#pragma once

#include <optional>
#include <span>
#include <string>

// --help and --version (-h and -? for the one, -V for the other), and --shell=SHELL: the only
// words the program answers without starting. They are looked for before anything else, so they
// work without a terminal; every other word keeps its meaning.

// The text asked for by the first --help, --version or --shell=SHELL among the words, or
// nothing. A --shell word that names no shell of kShellNames is answered with nothing, and the
// line that says why goes into `refusal` when it is given.
std::optional<std::string> UsageAnswer(std::span<const char* const> words,
                                       std::string* refusal = nullptr);

// Writes the answer to standard output when the command line (program name first) asks for one
// and returns the exit status: 0, or 1 when the answer could not be written, or 2 with one line
// on standard error for a --shell word it refuses. Nothing otherwise.
std::optional<int> AnswerUsageRequest(int argc, char** argv);
