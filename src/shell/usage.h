#pragma once

#include <optional>
#include <span>
#include <string>

// --help and --version (-h and -? for the one, -V for the other): the only words the program
// answers without starting. They are looked for before anything else, so they work without a
// terminal; every other word keeps its meaning.

// The text asked for by the first --help or --version among the words, or nothing.
std::optional<std::string> UsageAnswer(std::span<const char* const> words);

// Writes the answer to standard output when the command line (program name first) asks for one
// and returns the exit status: 0, or 1 when the answer could not be written. Nothing otherwise.
std::optional<int> AnswerUsageRequest(int argc, char** argv);
