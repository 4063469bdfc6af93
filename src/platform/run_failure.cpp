#include "platform/run_failure.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "dosfs/dos_file_system.h"
#include "dosfs/dos_names.h"
#include "platform/dos_services.h"
#include "platform/screen_kit.h"
#include "strings/ascii.h"
#include "strings/cp437.h"

namespace {

// A line that cannot run fits one row.
constexpr std::size_t kLineWidth = kScreenCols;
// Eight characters, a dot and three more.
constexpr std::size_t kMaxDosName = 12;
// COMSPEC less the length of "COMMAND.COM" is where viewers are looked for.
constexpr std::string_view kInterpreterName = "COMMAND.COM";

std::string_view WithoutTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::string_view LastComponent(std::string_view path) {
  const std::size_t cut = path.find_last_of("\\/:");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// "C:\DOS\COMMAND.COM" has 18 characters and loses 11, which leaves "C:\DOS\" with its backslash.
// The cut goes by length alone, so WhyNoViewer compares the file name itself.
std::string_view ComspecDirectory(std::string_view comspec) {
  return comspec.substr(0, comspec.size() < kInterpreterName.size()
                               ? comspec.size()
                               : comspec.size() - kInterpreterName.size());
}

// The program's path as it is run. A viewer's name comes padded with blanks, which may run past
// what is kept.
std::string_view RunPath(std::string_view program) {
  // When KeptWords gives nothing, the whole text stands in, so that the failure line still has a
  // name to show.
  return WithoutTrailingBlanks(KeptWords(program, kMaxChildProgram).value_or(program));
}

// A viewer run gives the picked file as the tail; the command interpreter gets a /C switch.
bool TailNamesAFile(std::string_view tail) {
  return !tail.empty() && tail.front() != '/';
}

// The run of a viewer: a program in COMSPEC's directory, given a file.
bool IsViewerRun(std::string_view path, std::string_view tail, std::string_view comspec) {
  // An empty directory, as from a COMSPEC of just "COMMAND.COM", is a prefix of every path; the
  // tail alone then decides.
  return TailNamesAFile(tail) && DosUpper(path).starts_with(DosUpper(ComspecDirectory(comspec)));
}

// Call it only once IsViewerRun holds: the path then starts with the directory, and cutting that
// many characters off leaves the viewer's name.
std::string WhyNoViewer(std::string_view path, std::string_view comspec) {
  const std::string_view directory = ComspecDirectory(comspec);
  const std::string_view viewer = WithoutTrailingBlanks(path.substr(directory.size()));
  if (viewer.empty()) return "no viewer for its kind of file";
  std::string why = "no viewer ";
  why += viewer;
  // With another file name at its end, COMSPEC was cut at a meaningless place, so the setting is
  // shown whole instead of a directory.
  if (DosUpper(LastComponent(comspec)) != kInterpreterName) {
    why += ": COMSPEC=";
    why += comspec;
    why += " names no COMMAND.COM";
    return why;
  }
  why += " in ";
  why += directory.empty() ? std::string_view("the current directory") : directory;
  if (viewer.find_first_of("\\/:") != std::string_view::npos) {
    why += "; a viewer is a file name there";
  } else {
    why += ", the directory of COMSPEC";
  }
  return why;
}

}  // namespace

// If the text does not convert as a whole, every byte from 80h up becomes "?", so a two-byte
// character in it gives two.
std::string HostText(std::string_view host) {
  if (auto cp437 = Cp437FromUtf8(host)) return *cp437;
  std::string out;
  for (const char c : host) out += (c & 0x80) != 0 ? '?' : c;
  return out;
}

// The checks go from the path's length to its drive and the drive's host directory before the
// error code is looked at, so that a missing drive is not reported as a missing file.
std::string WhyNotFound(const DosFileSystem& fileSystem, std::string_view program,
                        std::string_view tail, std::uint16_t error, std::string_view comspec) {
  const auto kept = KeptWords(program, kMaxChildProgram);
  if (!kept) {
    return "its path is too long to run (more than " + std::to_string(kMaxChildProgram) +
           " characters)";
  }
  const std::string_view path = WithoutTrailingBlanks(*kept);
  // A path without a drive letter is judged by the current drive.
  const char letter =
      path.size() >= 2 && path[1] == ':' ? AsciiUpper(path[0]) : fileSystem.CurrentDrive();
  const auto root = fileSystem.DriveRoot(letter);
  if (!root) return std::string("there is no drive ") + letter + ":";
  struct stat st;
  if (stat(root->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    if (letter == 'Z') return "Z: is missing, looked for at " + HostText(*root);
    return std::string("drive ") + letter + ": is missing: " + HostText(*root);
  }

  const bool viewerRun = IsViewerRun(path, tail, comspec);
  switch (error) {
    case kDosFileNotFound:
    case kDosPathNotFound:
      if (viewerRun) return WhyNoViewer(path, comspec);
      return "not found: " + std::string(path);
    case kDosAccessDenied: {
      // The reason is already chosen by the caller's error, so the one HostPath may set here is
      // dropped.
      std::uint16_t ignored = kDosOk;
      const auto host = fileSystem.HostPath(path, ignored);
      if (!host || stat(host->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return "not a file a program runs from";
      }
      // Only a file that lacks both permissions ends here; one that can be read but not executed
      // gets the text below.
      if (access(host->c_str(), R_OK) != 0 && access(host->c_str(), X_OK) != 0) {
        return "may be neither read nor run";
      }
      return "not executable: it lacks the permission to run";
    }
    case kDosBadFormat:
      return "neither a DOS nor a Linux program";
    case kDosInvalidData:
      return "its command is too long to run (a word would be cut)";
    default:
      return "cannot run (DOS error " + std::to_string(error) + ")";
  }
}

std::optional<std::string> WhyFileGone(const DosFileSystem& fileSystem, std::string_view program,
                                       std::string_view tail, std::string_view comspec,
                                       std::uint16_t& error) {
  const std::string_view path = RunPath(program);
  if (!IsViewerRun(path, tail, comspec)) return std::nullopt;
  // Without a blank, find gives npos and the whole tail is the file.
  const std::string_view file = tail.substr(0, tail.find(' '));
  if (fileSystem.HostPath(file, error)) return std::nullopt;
  return "not found: " + std::string(file);
}

std::string WhyNotStarted(std::uint16_t error) {
  switch (error) {
    case kDosFileNotFound:
      return "cannot start: the interpreter it names (#! line or ELF loader) is missing";
    case kDosBadFormat:
      return "not a program this system can run";
    case kDosAccessDenied:
      return "the system refused to run it";
    default:
      return "too little memory to start it";
  }
}

std::string WhyEmulatorStopped(std::string_view emulatorName, std::string_view log,
                               std::uint8_t status) {
  std::string_view said;
  std::size_t end = log.size();
  while (said.empty() && end > 0) {
    const std::size_t start = log.rfind('\n', end - 1);
    const std::size_t from = start == std::string_view::npos ? 0 : start + 1;
    std::string_view line = log.substr(from, end - from);
    end = start == std::string_view::npos ? 0 : start;
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\n')) {
      line.remove_suffix(1);
    }
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    const bool plain = std::none_of(line.begin(), line.end(), [](char c) {
      const auto code = static_cast<unsigned char>(c);
      return (code < 0x20 && c != '\t') || code == 0x7F;
    });
    if (plain) said = line;
  }
  std::string why(emulatorName);
  if (said.empty()) return why + " ended with status " + std::to_string(status);
  why += ": ";
  why += HostText(said);
  return why;
}

// For the tail "C:\DOC\README.TXT" the line starts "README.TXT: ". A tail that starts with "/", or
// a last component over 12 characters, leaves the program's name as the subject.
std::string RunFailureLine(std::string_view program, std::string_view tail, std::string_view why) {
  const std::string_view path = RunPath(program);
  std::string_view subject = LastComponent(path);
  if (TailNamesAFile(tail)) {
    const std::string_view file = LastComponent(tail.substr(0, tail.find(' ')));
    if (!file.empty() && file.size() <= kMaxDosName) subject = file;
  }
  // A path that ends in a separator has an empty last component, so the full path is shown.
  if (subject.empty()) subject = path;
  std::string line(subject);
  line += ": ";
  line += why;
  if (line.size() > kLineWidth) line.resize(kLineWidth);
  return line;
}
