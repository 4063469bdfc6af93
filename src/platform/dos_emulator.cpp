#include "platform/dos_emulator.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "dosfs/child_process.h"
#include "dosfs/dos_names.h"
#include "platform/dos_services.h"
#include "platform/machine.h"
#include "platform/run_failure.h"

namespace {

constexpr std::string_view kDefaultEmulator = "dosbox";
// The emulator keeps Z: for itself: its shell's commands (MOUNT among them) live there.
constexpr char kEmulatorDrive = 'Z';

// Asks for a regular file because X_OK also succeeds on a directory, where it means search
// permission. stat follows links, so a link to a program counts.
bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Characters the emulator's shell reads in a command line as redirection or a line's end.
bool ShellWouldActOn(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for control codes
    // without the cast.
    const auto code = static_cast<unsigned char>(c);
    return c == '<' || c == '>' || c == '|' || code < 0x20 || code == 0x7F;
  });
}

// A name such as 50%OFF is written as 50%%OFF, which the emulator's shell reads back as one
// percent sign.
void AppendEscaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    if (c == '%') out += '%';
    out += c;
  }
}

// Only these characters in a mount directory, so that no quoting is needed.
bool IsPlainHostPath(std::string_view path) {
  return !path.empty() && path.front() == '/' && std::all_of(path.begin(), path.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
           c == '.' || c == '_' || c == '-';
  });
}

// The sections dosbox 0.74 knows, [autoexec] apart. A header naming another (or not closed by
// `]`) does not change the section for dosbox: after it, the lines of an [autoexec] still run.
constexpr std::array<std::string_view, 13> kEmulatorSections = {
    "SDL", "DOSBOX",  "RENDER",   "CPU",    "MIXER", "MIDI", "SBLASTER",
    "GUS", "SPEAKER", "JOYSTICK", "SERIAL", "DOS",   "IPX"};

// What dosbox trims before it looks at a settings line's first character: not \v.
constexpr std::string_view kEmulatorBlanks = " \t\n\r\f";
// What another reader of the same file might trim as well.
constexpr std::string_view kAnyBlanks = " \t\n\v\r\f";

// Where a line's `[` stands once the blanks are trimmed, if it starts with one.
std::optional<std::size_t> BracketAt(std::string_view line, std::string_view blanks) {
  const std::size_t start = line.find_first_not_of(blanks);
  if (start == std::string_view::npos || line[start] != '[') return std::nullopt;
  return start;
}

// Whether a line heads a known section as dosbox reads it: `[` first once its blanks are
// trimmed, the name up to the first `]` compared without regard to ASCII case, text after it
// ignored. A NUL in the name, where dosbox would cut it, heads no section kept.
bool HeadsKnownSection(std::string_view line) {
  const auto start = BracketAt(line, kEmulatorBlanks);
  if (!start) return false;
  const std::size_t end = line.find(']', *start);
  if (end == std::string_view::npos) return false;
  const std::string name = DosUpper(line.substr(*start + 1, end - *start - 1));
  return std::find(kEmulatorSections.begin(), kEmulatorSections.end(), name) !=
         kEmulatorSections.end();
}

// The emulator's answer to -printconf: where it keeps the user's primary settings.
std::optional<std::string> PrimarySettingsFile(const std::string& emulator) {
  constexpr std::size_t kLongestAnswer = 4096;
  auto answer = HostProgramOutput(emulator, {"-printconf"}, kLongestAnswer);
  if (!answer) return std::nullopt;
  if (!answer->empty() && answer->back() == '\n') answer->pop_back();
  // Only a single line holding an absolute path is taken as the answer; anything else counts as
  // having no primary settings.
  if (answer->empty() || answer->front() != '/' || answer->find('\n') != std::string::npos) {
    return std::nullopt;
  }
  return answer;
}

// Files are read and written with the system's calls: the C++ file streams would bring their
// locales into the program, a third of its code and so of its memory.

// The last `most` bytes of a file, or nothing when it cannot be read.
std::optional<std::string> ReadFileEnd(const std::string& path, off_t most) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st;
  bool ok =
      fstat(fd, &st) == 0 && (st.st_size <= most || lseek(fd, st.st_size - most, SEEK_SET) >= 0);
  std::string content;
  char buffer[4096];
  while (ok) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      content.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      ok = false;
    }
  }
  close(fd);
  if (!ok) return std::nullopt;
  return content;
}

std::optional<std::string> ReadSettingsFile(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return ReadFileEnd(path, std::numeric_limits<off_t>::max());
}

// The end of what a log holds, where a program says why it stopped.
std::string LogTail(const std::string& path) {
  constexpr off_t kTail = 4096;
  return ReadFileEnd(path, kTail).value_or("");
}

// Writes a whole file anew: false when it could not be written.
bool WriteFile(const std::string& path, std::string_view content) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool written = true;
  while (written && !content.empty()) {
    const ssize_t put = write(fd, content.data(), content.size());
    if (put > 0) {
      content.remove_prefix(static_cast<std::size_t>(put));
    } else if (put == 0 || errno != EINTR) {
      written = false;
    }
  }
  return close(fd) == 0 && written;
}

// dosbox ends with status 0 even when it gives up before the program runs (no video device,
// a settings file it cannot use); it says so on a line of its own.
bool EmulatorGaveUp(std::string_view log, std::uint8_t status) {
  // dosbox's last words on a line of their own, the first line or after a line break.
  constexpr std::string_view kGaveUp = "\nExit to error:";
  return status != 0 || log.starts_with(kGaveUp.substr(1)) ||
         log.find(kGaveUp) != std::string_view::npos;
}

// A private directory for the emulator's settings and the links its drives are mounted on,
// removed with them when the run is over.
class PrivateDirectory {
 public:
  explicit PrivateDirectory(const char* tmpdir) {
    // The links made below this directory go into mount lines unquoted, so a TMPDIR with, say, a
    // blank in it is passed over for /tmp.
    std::string base = tmpdir != nullptr && IsPlainHostPath(tmpdir) ? tmpdir : "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string pattern = base + "/quorvantel-dosbox.XXXXXX";
    // mkdtemp replaces the X's in place and makes the directory for its owner alone. On failure
    // path_ stays empty, which Made reports and the destructor checks.
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~PrivateDirectory() {
    if (path_.empty()) return;
    // unlink removes a link itself, not the host directory it leads to. rmdir takes only an empty
    // directory, so whatever is made in here has to be listed in files_.
    for (const std::string& file : files_) unlink(file.c_str());
    rmdir(path_.c_str());
  }
  PrivateDirectory(const PrivateDirectory&) = delete;
  PrivateDirectory& operator=(const PrivateDirectory&) = delete;

  bool Made() const { return !path_.empty(); }
  std::string Link(char letter, const std::string& target) {
    const std::string link = path_ + "/" + static_cast<char>(letter - 'A' + 'a');
    if (symlink(target.c_str(), link.c_str()) != 0) return "";
    files_.push_back(link);
    return link;
  }
  std::string Write(const std::string& name, const std::string& content) {
    const std::string file = path_ + "/" + name;
    files_.push_back(file);
    return WriteFile(file, content) ? file : "";
  }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

}  // namespace

std::optional<std::string> FindEmulator(const std::optional<std::string>& setting,
                                        const std::optional<std::string>& path) {
  const std::string name = setting && !setting->empty() ? *setting : std::string(kDefaultEmulator);
  // A name with a slash is taken as a path and PATH is not searched, as in a shell.
  if (name.find('/') != std::string::npos) {
    if (IsExecutableFile(name)) return name;
    return std::nullopt;
  }
  if (!path) return std::nullopt;
  std::size_t start = 0;
  // With "/usr/bin:/bin" the entries start at 0 and 9; the next start, 14, is past the size of 13
  // and ends the loop.
  while (start <= path->size()) {
    std::size_t end = path->find(':', start);
    if (end == std::string::npos) end = path->size();
    if (end > start) {
      const std::string candidate = path->substr(start, end - start) + "/" + name;
      if (IsExecutableFile(candidate)) return candidate;
    }
    start = end + 1;
  }
  return std::nullopt;
}

std::string WithoutAutoexec(std::string_view settings) {
  std::string kept;
  bool keeping = false;  // lines before any header belong to no section
  std::size_t start = 0;
  while (start < settings.size()) {
    std::size_t end = settings.find('\n', start);
    end = end == std::string_view::npos ? settings.size() : end + 1;
    const std::string_view line = settings.substr(start, end - start);
    start = end;
    // Any line that may head a section ends what is kept unless it heads a known one: an
    // [autoexec] however written, a section dosbox does not know, a header it reads otherwise.
    if (BracketAt(line, kAnyBlanks)) keeping = HeadsKnownSection(line);
    if (keeping) kept += line;
  }
  return kept;
}

std::optional<std::string> EmulatorSettings(const std::vector<EmulatorMount>& mounts,
                                            const DosFileSystem::DosProgram& program,
                                            std::string_view directory) {
  // Mount directories are not checked here: the caller has to pass ones the shell takes as they
  // are, as RunInEmulator does with its links.
  if (ShellWouldActOn(program.tail) || ShellWouldActOn(program.name) ||
      ShellWouldActOn(directory)) {
    return std::nullopt;
  }
  std::string out = "[autoexec]\n";
  for (const EmulatorMount& mount : mounts) {
    out += "mount ";
    out += mount.letter;
    out += ' ';
    AppendEscaped(out, mount.directory);
    out += '\n';
  }
  out += program.drive;
  out += ":\nCD ";
  // An empty directory stands for the drive's root, and CD without an argument would not go there.
  AppendEscaped(out, directory.empty() ? "\\" : directory);
  out += '\n';
  if (program.batch) out += "CALL ";
  out += program.drive;
  out += ':';
  // With the directory \WORK this gives C:\WORK\GAME.EXE, with an empty one C:\GAME.EXE.
  AppendEscaped(out, directory);
  out += '\\';
  AppendEscaped(out, program.name);
  if (!program.tail.empty()) {
    out += ' ';
    AppendEscaped(out, program.tail);
  }
  out += "\nexit\n";
  return out;
}

std::uint16_t RunInEmulator(Machine& machine, const DosFileSystem& fileSystem,
                            const DosFileSystem::ChildCommand& command, std::string& why) {
  const DosFileSystem::DosProgram& program = *command.dos;
  const auto setting = machine.HostEnvironment("QUORVANTEL_DOSBOX");
  const bool named = setting && !setting->empty();
  const std::string emulatorName = HostText(named ? *setting : std::string(kDefaultEmulator));
  const auto emulator = FindEmulator(setting, machine.HostEnvironment("PATH"));
  if (!emulator) {
    why = named ? "a DOS program, and QUORVANTEL_DOSBOX names no program: " + emulatorName
                : "a DOS program: install the package dosbox to run it";
    return kDosBadFormat;
  }
  const auto display = machine.HostEnvironment("DISPLAY");
  const auto wayland = machine.HostEnvironment("WAYLAND_DISPLAY");
  if ((!display || display->empty()) && (!wayland || wayland->empty())) {
    why = "a DOS program; " + emulatorName + " needs a display (DISPLAY, WAYLAND_DISPLAY)";
    return kDosBadFormat;
  }
  if (program.drive == kEmulatorDrive) {
    why = "a DOS program on Z:, a drive " + emulatorName + " keeps for itself";
    return kDosBadFormat;
  }
  if (!program.plainName) {
    why = "a DOS program needs an 8.3 host name to run in " + emulatorName;
    return kDosBadFormat;
  }

  const auto tmpdir = machine.HostEnvironment("TMPDIR");
  PrivateDirectory scratch(tmpdir ? tmpdir->c_str() : nullptr);
  if (!scratch.Made()) {
    why = "no private directory for " + emulatorName +
          "'s settings: " + HostText(std::strerror(errno));
    return kDosAccessDenied;
  }
  // Where a directory on the way has no DOS name the emulator would give it too, the program's
  // drive is mounted on the program's own directory, which is then that drive's root.
  const std::string directory = program.plainDirectory ? program.directory : "";
  std::vector<EmulatorMount> mounts;
  for (char letter = 'A'; letter < kEmulatorDrive; ++letter) {
    auto root = fileSystem.DriveRoot(letter);
    if (letter == program.drive && !program.plainDirectory) root = program.hostDirectory;
    if (!root) continue;
    const std::string link = scratch.Link(letter, *root);
    if (link.empty()) {
      why = "no link for " + emulatorName + "'s drive " + letter + ": " +
            HostText(std::strerror(errno));
      return kDosAccessDenied;
    }
    mounts.push_back({letter, link});
  }
  const auto settings = EmulatorSettings(mounts, program, directory);
  if (!settings) {
    why = "the command holds < > | or a control code, which " + emulatorName + " would act on";
    return kDosAccessDenied;
  }

  // The user's settings, each a copy without its [autoexec], then ours: the emulator merges them
  // in order, the last one winning, and runs every [autoexec] it was given one after the other.
  struct Given {
    const char* copy;
    std::optional<std::string> settings;
  };
  const auto primary = PrimarySettingsFile(*emulator);
  const auto extra = machine.HostEnvironment("QUORVANTEL_DOSBOX_CONF");
  std::vector<Given> given = {
      {"primary.conf", primary ? ReadSettingsFile(*primary) : std::nullopt},
      {"program.conf", ReadSettingsFile(program.hostDirectory + "/dosbox.conf")},
  };
  if (extra && !extra->empty()) {
    given.push_back({"named.conf", ReadSettingsFile(*extra)});
    if (!given.back().settings) {
      why = "QUORVANTEL_DOSBOX_CONF names no file to read: " + HostText(*extra);
      return kDosFileNotFound;
    }
  }
  std::vector<std::string> arguments;
  for (const Given& user : given) {
    if (!user.settings) continue;
    arguments.push_back("-conf");
    arguments.push_back(scratch.Write(user.copy, WithoutAutoexec(*user.settings)));
  }
  arguments.push_back("-conf");
  arguments.push_back(scratch.Write("dosbox.conf", *settings));
  // Its banner, its settings' names and the sound library's complaints would cover the screen.
  const std::string log = scratch.Write("dosbox.log", "");
  if (log.empty() || std::find(arguments.begin(), arguments.end(), "") != arguments.end()) {
    why = "no room for " + emulatorName + "'s settings";
    return kDosAccessDenied;
  }
  const std::uint16_t error = machine.Execute(*emulator, arguments, log);
  if (error != kDosOk) {
    why = emulatorName + " did not start: " + HostText(*emulator);
    return error;
  }
  const std::string said = LogTail(log);
  if (!EmulatorGaveUp(said, machine.ChildExitCode())) return kDosOk;
  why = WhyEmulatorStopped(emulatorName, said, machine.ChildExitCode());
  return kDosBadFormat;
}
