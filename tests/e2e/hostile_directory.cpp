/*
 * Builds directories full of awkward entries, records how a viewer was called, and checks what
 * came out on the terminal. The Make functions go through system calls and report a refusal as a
 * test failure without ending the test. RecordingViewer works through two scratch directories: a
 * script on its drive writes each run into the records directory, and TakeRecords reads those runs
 * back and deletes them. The screen helpers turn the short view's cells into list positions and
 * back, so reading names and moving the bar depend on the same grid. RunAsNobody wraps a session's
 * command in setpriv, with a copied program where the original is out of reach.
 */
#include "e2e/harness/hostile_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

#include "support/host_helpers.h"

namespace e2e {

namespace {

std::string Joined(const std::string& directory, std::string_view name) {
  return directory + "/" + std::string(name);
}

// The reason is taken from errno, so this must directly follow the failed call, before another
// call can overwrite it. The name is escaped because it may hold control bytes that would upset
// the log.
void Refused(std::string_view what, std::string_view name) {
  ADD_FAILURE() << what << " \"" << Escaped(name) << "\": " << std::strerror(errno);
}

void WriteHostFile(const std::string& directory, std::string_view name, std::string_view content,
                   mode_t mode) {
  const std::string path = Joined(directory, name);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return Refused("cannot create", name);
  std::string_view left = content;
  // write may take only part of the content, so the rest is offered again until nothing is left.
  // An interrupted call is repeated; any other error, or a write that takes nothing, is reported
  // and ends the loop, which keeps it from spinning.
  while (!left.empty()) {
    const ssize_t put = write(fd, left.data(), left.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      Refused("cannot write", name);
      break;
    }
    left.remove_prefix(static_cast<std::size_t>(put));
  }
  close(fd);
  // The umask must not take away what a test asked for.
  if (chmod(path.c_str(), mode) != 0) Refused("cannot set the mode of", name);
}

// The recording LIST.COM. Every run gets a directory of its own, so that nothing it writes can
// mix with another run's.
constexpr std::string_view kRecorder = R"(#!/bin/sh
run=$(mktemp -d "$QV_RECORDS/run.XXXXXX") || exit 1
printf '%s' "$#" > "$run/count"
printf '%s' "$1" > "$run/argument"
cat -- "$1" > "$run/content" 2>/dev/null
)";

// The lead bytes C0 and C1 could only begin overlong forms, and F5 and above would pass U+10FFFF,
// so they get 0 like continuation bytes. ASCII gets 0 too: the caller handles it before asking.
std::size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The length of a valid UTF-8 character at `at`, or 0.
std::size_t ValidUtf8At(std::string_view raw, std::size_t at) {
  const auto lead = static_cast<unsigned char>(raw[at]);
  const std::size_t length = Utf8Length(lead);
  if (length == 0 || at + length > raw.size()) return 0;
  // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four. Each continuation byte then adds six bits, so C3 A9 gives 3 << 6 | 0x29 = 0xE9.
  std::uint32_t code = lead & (0xFF >> (length + 1));
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(raw[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  // Indexed by length: the smallest code that needs that many bytes. E0 80 80 decodes to 0, below
  // 0x800, and is refused as overlong; surrogates are refused as well.
  const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  // C1 controls are well-formed UTF-8, yet a terminal may obey them: C2 9B is U+009B, the
  // one-character form of ESC [.
  if (code >= 0x80 && code <= 0x9F) return 0;
  return length;
}

// The length of the CSI sequence at `at` (ESC [ parameters intermediates final), or 0.
std::size_t CsiAt(std::string_view raw, std::size_t at) {
  std::size_t i = at + 1;
  if (i >= raw.size() || raw[i] != '[') return 0;
  ++i;
  while (i < raw.size() && raw[i] >= 0x30 && raw[i] <= 0x3F) ++i;
  while (i < raw.size() && raw[i] >= 0x20 && raw[i] <= 0x2F) ++i;
  // A sequence cut off by the end of the output has no final byte and counts as none. For ESC [ 3
  // 1 m the index stops at the m, and the length is 5.
  if (i >= raw.size() || raw[i] < 0x40 || raw[i] > 0x7E) return 0;
  return i + 1 - at;
}

// The length of one of the few other sequences the program sends itself when it puts modes back
// (keypad numeric, G0 as ASCII and shifted in, cursor saved and restored) or scrolls (index and
// reverse index), or 0.
std::size_t ModeResetAt(std::string_view raw, std::size_t at) {
  for (std::string_view reset : {"\x1b>", "\x1b(B",
                                 "\x1b"
                                 "D",
                                 "\x1b"
                                 "M",
                                 "\x1b"
                                 "7",
                                 "\x1b"
                                 "8",
                                 "\x0f"}) {
    // substr shortens itself at the end of the output, so a sequence cut off there compares
    // unequal instead of reading past it.
    if (raw.substr(at, reset.size()) == reset) return reset.size();
  }
  return 0;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  return text;
}

}  // namespace

void MakeHostFile(const std::string& directory, std::string_view name, std::string_view content) {
  WriteHostFile(directory, name, content, 0644);
}

void MakeHostProgram(const std::string& directory, std::string_view name,
                     std::string_view content) {
  WriteHostFile(directory, name, content, 0755);
}

void MakeHostDirectory(const std::string& directory, std::string_view name) {
  if (mkdir(Joined(directory, name).c_str(), 0755) != 0) Refused("cannot make directory", name);
}

void MakeHostLink(const std::string& directory, std::string_view name, std::string_view target) {
  if (symlink(std::string(target).c_str(), Joined(directory, name).c_str()) != 0) {
    Refused("cannot link", name);
  }
}

void MakeHostFifo(const std::string& directory, std::string_view name) {
  if (mkfifo(Joined(directory, name).c_str(), 0644) != 0) Refused("cannot make FIFO", name);
}

std::vector<HostileFile> FillHostileDirectory(const std::string& directory) {
  const std::vector<std::string> names = {
      "new\nline.txt",
      "esc\x1b]2;PWNED\x07.txt",
      "csi\x1b[2J\x1b[31mred.txt",
      "tab\tbel\a\x01\x7f.txt",
      "bad\xff\xfe.txt",
      "\xc3(half.txt",
      "back\\slash.txt",
      "co:lon.txt",
      "st*r.txt",
      "que?y.txt",
      "$(touch PWNED)",
      "`touch PWNED`",
      "x;touch PWNED",
      // Legal in DOS names, and so written into FDATA.BAT as they stand.
      "$(id)",
      "`id`",
      "%PATH%",
      "a&b",
      std::string(251, 'L') + ".txt",
      "a.txt",
      "A.TXT",
  };
  std::vector<HostileFile> files;
  // The index in the content makes each file distinct, so even the twins a.txt and A.TXT can be
  // told apart by what a viewer read. This needs a host file system that keeps case apart.
  for (std::size_t i = 0; i < names.size(); ++i) {
    HostileFile file{names[i], "contents of file " + std::to_string(i) + "\n"};
    MakeHostFile(directory, file.hostName, file.content);
    files.push_back(file);
  }
  // These three are left out of the result because they have no content to compare: the loop
  // points at itself, the broken link at nothing, and opening the FIFO for reading would block
  // until a writer came.
  MakeHostLink(directory, "loop", "loop");
  MakeHostLink(directory, "broken", "nowhere");
  MakeHostFifo(directory, "fifo");
  return files;
}

RecordingViewer::RecordingViewer() {
  MakeHostProgram(drive_.Path(), "LIST.COM", kRecorder);
  MakeHostLink(drive_.Path(), "COMMAND.COM", QV_BUILD_DOS_DIR "/COMMAND.COM");
}

// The script finds its records directory through QV_RECORDS. The drive is appended, so a list of
// D:/a becomes D:/a;R:/b, while an absent or empty list becomes R:/b with no leading semicolon.
// Settings the test makes in QUORVANTEL_DRIVES afterwards would drop the viewer's drive.
void RecordingViewer::AddTo(RunOptions& run) const {
  run.setEnvironment["COMSPEC"] = std::string(1, kDrive) + ":\\COMMAND.COM";
  run.setEnvironment["QV_RECORDS"] = records_.Path();
  std::string& drives = run.setEnvironment["QUORVANTEL_DRIVES"];
  if (!drives.empty()) drives += ';';
  drives += std::string(1, kDrive) + ":" + drive_.Path();
}

std::vector<RecordingViewer::Record> RecordingViewer::TakeRecords() {
  std::vector<std::string> runs;
  std::error_code error;
  // The paths are gathered before any is removed, so the directory does not change under the
  // iterator.
  for (const auto& entry : std::filesystem::directory_iterator(records_.Path(), error)) {
    runs.push_back(entry.path().string());
  }
  // Sorting goes by directory name, whose suffix mktemp chooses, so the order of the records does
  // not tell which run came first.
  std::sort(runs.begin(), runs.end());
  std::vector<Record> records;
  for (const std::string& run : runs) {
    Record record;
    record.argumentCount = std::atoi(ReadHostFile(run + "/count").c_str());
    record.argument = ReadHostFile(run + "/argument");
    record.content = ReadHostFile(run + "/content");
    records.push_back(record);
    // Removing each run once it is read is what limits the next call to newer runs. Call this only
    // after the viewer has finished, or a half-written run is taken and deleted.
    std::filesystem::remove_all(run, error);
  }
  return records;
}

std::vector<std::string> StrayTerminalBytes(std::string_view raw) {
  std::vector<std::string> strays;
  std::size_t at = 0;
  while (at < raw.size()) {
    const auto byte = static_cast<unsigned char>(raw[at]);
    std::size_t length = 0;
    if (byte == 0x1B) {
      length = CsiAt(raw, at);
      if (length == 0) length = ModeResetAt(raw, at);
    } else if (byte == 0x0F) {
      length = ModeResetAt(raw, at);
    } else if (byte == '\r' || byte == '\n' || byte == '\b' || byte == '\a' ||
               (byte >= 0x20 && byte < 0x7F)) {
      length = 1;
    } else if (byte >= 0x80) {
      length = ValidUtf8At(raw, at);
    }
    // Only the first byte of a refused sequence is reported, and the scan resumes right after it.
    // For ESC ] 2 ; that means the ESC is listed while the characters behind it pass as plain
    // text.
    if (length == 0) {
      char text[64];
      std::snprintf(text, sizeof text, "0x%02X at offset %zu", byte, at);
      strays.emplace_back(text);
      length = 1;
    }
    at += length;
  }
  return strays;
}

std::vector<std::string> ShortViewNames(const TerminalSession& session) {
  std::vector<std::string> names;
  // Slots are read across, then down, starting at columns 6, 20, 34, 48 and 62. The first blank
  // slot ends the list, so a result shorter than 75 names means the page was not full.
  for (int row = 8; row <= 22; ++row) {
    for (int slot = 0; slot < 5; ++slot) {
      std::string name = Trimmed(session.Text(6 + slot * 14, row, 14));
      if (name.empty()) return names;
      names.push_back(name);
    }
  }
  return names;
}

testing::AssertionResult MoveBarTo(TerminalSession& session, std::string_view name) {
  const std::vector<std::string> names = ShortViewNames(session);
  const auto target = std::find(names.begin(), names.end(), name);
  const std::optional<Bar> bar = FindBar(session);
  if (target == names.end() || !bar) {
    return testing::AssertionFailure() << "no entry " << name << " or no bar\n"
                                       << session.ScreenDump();
  }
  const int to = static_cast<int>(target - names.begin());
  // This inverts the slot layout: a bar at column 34, row 9 is entry 1 * 5 + 28 / 14 = 7. Moving
  // to entry 3 then takes four Lefts, and the bar is expected at column 3 * 14 + 6 = 48, row 8.
  const int from = (bar->row - 8) * 5 + (bar->col - 6) / 14;
  std::string keys;
  for (int i = from; i < to; ++i) keys += xterm::kRight;
  for (int i = to; i < from; ++i) keys += xterm::kLeft;
  session.Send(keys);
  auto moved = WaitForBar(session, ShortViewBar(to % 5 * 14 + 6, to / 5 + 8, name));
  if (!moved) return moved;
  return session.WaitForIdle();
}

std::vector<std::string> EntriesNamed(const std::string& root, std::string_view name) {
  std::vector<std::string> found;
  std::error_code error;
  std::filesystem::recursive_directory_iterator entries(
      root, std::filesystem::directory_options::skip_permission_denied, error);
  // An error ends the walk, and the entries found up to then are returned. Names are compared
  // exactly, case included.
  for (auto it = entries; !error && it != std::filesystem::recursive_directory_iterator();
       it.increment(error)) {
    if (it->path().filename() == name) found.push_back(it->path().string());
  }
  return found;
}

namespace {

// Walks from the program up to the root, which is not itself tested. The execute bit for others
// means running on the file and passing through on a directory, so one component without it puts
// the program out of reach.
bool OthersReach(const std::filesystem::path& program) {
  for (std::filesystem::path path = program; path != path.parent_path();
       path = path.parent_path()) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || (status.st_mode & S_IXOTH) == 0) return false;
  }
  return true;
}

// A copy of `program` with the dos directory beside it (its drive Z:), in a directory others may
// enter, made once for the test program and removed when it ends; empty when it cannot be made.
std::string ReachableCopy(const std::string& program) {
  static ScratchDirectory copies;
  static std::map<std::string, std::string> made;
  // Failures are remembered too, as an empty path, so a later call neither retries nor meets a
  // half-made copy.
  if (const auto found = made.find(program); found != made.end()) return found->second;
  const std::filesystem::path source(program);
  // The number of programs handled so far names the directory, 0 for the first, giving each
  // program its own place and its own dos directory beside it.
  const std::filesystem::path place =
      std::filesystem::path(copies.Path()) / std::to_string(made.size());
  const std::filesystem::path copy = place / source.filename();
  std::error_code error;
  std::filesystem::create_directories(place, error);
  if (!error) std::filesystem::copy_file(source, copy, error);
  if (!error && std::filesystem::exists(source.parent_path() / "dos")) {
    std::filesystem::copy(source.parent_path() / "dos", place / "dos",
                          std::filesystem::copy_options::recursive, error);
  }
  // The chmod calls open only the two directories made here; OthersReach then also tests those
  // above them and the copy's own execute bit.
  const bool open = !error && chmod(copies.Path().c_str(), 0755) == 0 &&
                    chmod(place.c_str(), 0755) == 0 && OthersReach(copy);
  return made[program] = open ? copy.string() : std::string();
}

}  // namespace

bool RunAsNobody(SessionOptions& options, const std::vector<std::string>& directories) {
  constexpr const char* kSetpriv = "/usr/bin/setpriv";
  if (access(kSetpriv, X_OK) != 0) return false;
  // Every directory on the way to the program must let others pass, and the program run: where
  // the checkout does not, nobody runs a copy.
  std::string program = options.program;
  if (!OthersReach(program)) program = ReachableCopy(program);
  if (program.empty()) return false;
  // Comes after the last return of false, so that a refused request leaves the directories' modes
  // alone.
  for (const std::string& directory : directories) {
    if (chmod(directory.c_str(), 0755) != 0) Refused("cannot open", directory);
  }
  // setpriv reads its options first and takes the next word as the program, so these go in front
  // of the program's own arguments, which follow it unchanged.
  options.arguments.insert(options.arguments.begin(),
                           {"--reuid=65534", "--regid=65534", "--clear-groups", program});
  options.program = kSetpriv;
  return true;
}

std::string FdataFor(std::string_view dosName) {
  const std::string name(dosName);
  std::string base = name;
  // The dot is looked for among the last four characters only, the fourth-last first.
  for (std::size_t back = std::min<std::size_t>(4, name.size()); back >= 1; --back) {
    if (name[name.size() - back] == '.') {
      base = name.substr(0, name.size() - back);
      break;
    }
  }
  // Only the base is put in capitals, and only its ASCII letters; FULLNAME keeps the case it was
  // given. So a&b yields NAME=A&B and FULLNAME=a&b.
  for (char& c : base) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return "SET NAME=" + base + " \r\nSET FULLNAME=" + name + " \r\n";
}

}  // namespace e2e
