#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class DosFileSystem;

// Why a program could not run, in the terms a user knows. The run service writes one line on
// the child's screen, where the program would have drawn, instead of leaving it blank.

// A host text (a path, a setting) in code page 437, as the screen shows it: a byte that is no
// UTF-8 becomes "?".
std::string HostText(std::string_view host);

// Why the run service found nothing to run: the program's DOS path (as RunChild got it), its
// tail, the DOS error of the preparation and the COMSPEC setting, whose directory holds the
// viewers.
std::string WhyNotFound(const DosFileSystem& fileSystem, std::string_view program,
                        std::string_view tail, std::uint16_t error, std::string_view comspec);

// Why the file a viewer is run for (the tail's first word, the program in COMSPEC's directory)
// cannot be handed to it: gone since it was listed. Passed as it stands, its DOS path would reach
// the viewer as a file name of its own, under which an editor saves a new file. Nothing when it
// resolves, or when the run is no viewer's.
std::optional<std::string> WhyFileGone(const DosFileSystem& fileSystem, std::string_view program,
                                       std::string_view tail, std::string_view comspec,
                                       std::uint16_t& error);

// Why a host program that was found did not start.
std::string WhyNotStarted(std::uint16_t error);

// Why the DOS emulator gave up: the last line of its log that says something (not blank, no
// control codes), else its exit status.
std::string WhyEmulatorStopped(std::string_view emulatorName, std::string_view log,
                               std::uint8_t status);

// "README.TXT: reason", cut to the screen's 80 columns: the file picked when a viewer was run
// for it, else the program's name. Code page 437, as the screen takes it.
std::string RunFailureLine(std::string_view program, std::string_view tail, std::string_view why);
