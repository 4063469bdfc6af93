#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dosfs/dos_file_system.h"

class Machine;

// DOS programs run in a DOS emulator, Debian's dosbox unless QUORVANTEL_DOSBOX names another:
// every drive mounted on its host directory, the program's drive and directory current, the
// command tail as DOS gave it, and the emulator gone when the program ends. The user's own
// settings (the emulator's primary settings file, a dosbox.conf beside the program, the file
// QUORVANTEL_DOSBOX_CONF names) come before ours, without their [autoexec].

// The emulator's program: the setting, a path or a name looked for on PATH, else dosbox on
// PATH. Empty PATH entries are skipped: the working directory is never searched.
std::optional<std::string> FindEmulator(const std::optional<std::string>& setting,
                                        const std::optional<std::string>& path);

struct EmulatorMount {
  char letter;
  std::string directory;  // a host path the emulator's shell takes as one word
};

// The emulator's settings for one run: its [autoexec] mounts the drives, makes the program's
// drive and directory current, runs the program (a batch file through CALL, so that the exit
// after it is reached) and exits. `%` is doubled, since the emulator's shell expands variables
// in these lines. Nothing when the tail holds what its shell would act on (<, >, |, a control
// code).
std::optional<std::string> EmulatorSettings(const std::vector<EmulatorMount>& mounts,
                                            const DosFileSystem::DosProgram& program,
                                            std::string_view directory);

// A user's settings file as the emulator is given it: only the lines of the sections the
// emulator knows other than [autoexec], whose lines would run before ours (mounting over our
// drives, starting another program), each kept byte for byte. Headers are read as dosbox reads
// them; lines before any header, under a header it knows no section of, and under one it might
// read otherwise than we do are left out with the [autoexec].
std::string WithoutAutoexec(std::string_view settings);

// Runs a DOS program in the emulator and waits for it: 0, or a DOS error code with the reason
// in `why`, in the terms a user knows.
std::uint16_t RunInEmulator(Machine& machine, const DosFileSystem& fileSystem,
                            const DosFileSystem::ChildCommand& command, std::string& why);
