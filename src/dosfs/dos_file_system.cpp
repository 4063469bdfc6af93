#include "dosfs/dos_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <memory>

#include "dosfs/dos_names.h"
#include "dosfs/dos_stamp.h"
#include "strings/ascii.h"

namespace {

// A directory too deep for a DOS path is given a drive on which its path is at most this long,
// which leaves room to go deeper.
constexpr std::size_t kOwnDrivePath = 32;
constexpr int kProgramDrive = 25;  // Z:
constexpr std::int32_t kMaxDosSize = INT32_MAX;
// Enough for a listing's directory and the ancestors of a usual path.
constexpr std::size_t kCachedDirectories = 8;
// The bits of one word of a search's hits.
constexpr std::size_t kWordBits = 64;
// Reading a directory of so many names or more takes memory worth giving back after it.
constexpr std::size_t kTrimmedNames = 4096;

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

std::optional<int> DriveIndex(char letter) {
  const char upper = AsciiUpper(letter);
  if (upper >= 'A' && upper <= 'Z') return upper - 'A';
  return std::nullopt;
}

std::string NormalizedRoot(const std::string& hostRoot) {
  std::string root = hostRoot;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root.empty() ? "/" : root;
}

// The items of a QUORVANTEL_DRIVES value, between its ';'.
std::vector<std::string_view> DriveMappings(std::string_view setting) {
  std::vector<std::string_view> items;
  std::size_t start = 0;
  while (start <= setting.size()) {
    std::size_t end = setting.find(';', start);
    if (end == std::string_view::npos) end = setting.size();
    items.push_back(setting.substr(start, end - start));
    start = end + 1;
  }
  return items;
}

// "D:/mnt/usb": a letter, a colon, an absolute host path.
bool IsDriveMapping(std::string_view item) {
  return item.size() >= 3 && DriveIndex(item[0]) && item[1] == ':' && item[2] == '/';
}

std::string JoinHost(const std::string& directory, const std::string& name) {
  return directory == "/" ? "/" + name : directory + "/" + name;
}

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

class FdHandle {
 public:
  explicit FdHandle(int fd) : fd_(fd) {}
  FdHandle(const FdHandle&) = delete;
  FdHandle& operator=(const FdHandle&) = delete;
  ~FdHandle() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

int OpenDirectory(const std::string& hostPath) {
  return open(hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

std::vector<std::string_view> SplitComponents(std::string_view path) {
  std::vector<std::string_view> components;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || IsSeparator(path[i])) {
      if (i > start) components.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return components;
}

// A tail word written as a DOS path: on a drive (D:\DOCS, D:NOTES.TXT) or with a backslash
// (\DOCS, DOCS\A.TXT, ..\A.TXT). A plain word is left to the child, which finds a file of that
// name in the working directory it shares with the program, while the same word may as well be a
// command, a switch or a name the child makes itself.
bool IsPathWord(std::string_view word) {
  const bool onDrive = word.size() >= 2 && word[1] == ':' && DriveIndex(word[0]);
  return onDrive || word.find('\\') != std::string_view::npos;
}

bool IsDirectory(const std::string& hostPath) {
  struct stat st;
  return stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An entry looked at from its directory, for one whose own host path Linux does not take.
bool IsDirectoryIn(const std::string& hostDirectory, const std::string& name) {
  const FdHandle fd(OpenDirectory(hostDirectory));
  struct stat st;
  return fd.get() >= 0 && fstatat(fd.get(), name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
}

std::uint32_t StampOf(const std::string& hostPath) {
  struct stat st;
  return stat(hostPath.c_str(), &st) == 0 ? PackStamp(st.st_mtime) : PackStamp(kEarliestStamp);
}

DosSearchResult DotEntry(const char* name, std::uint32_t stamp) {
  DosSearchResult result;
  result.name = name;
  result.attributes = kAttrDirectory;
  result.stamp = stamp;
  return result;
}

// Whether the process may write what the mode bits forbid, as root of the host's own user
// namespace may (CAP_DAC_OVERRIDE over every inode). Asked anew for each search, since a
// process may give up its ids or capabilities.
bool OverridesPermissions() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  if ((data[0].effective & (1U << CAP_DAC_OVERRIDE)) == 0) return false;
  // Read without a stream: the first use of one sets up the C++ locales, a few hundred KiB.
  const int fd = open("/proc/self/uid_map", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[128];
  const ssize_t length = read(fd, text, sizeof text - 1);
  close(fd);
  if (length <= 0) return false;
  std::vector<std::string_view> fields;
  const std::string_view map(text, static_cast<std::size_t>(length));
  std::size_t start = 0;
  while (fields.size() < 3 && start < map.size()) {
    const std::size_t begin = map.find_first_not_of(" \t\n", start);
    if (begin == std::string_view::npos) break;
    const std::size_t end = std::min(map.find_first_of(" \t\n", begin), map.size());
    fields.push_back(map.substr(begin, end - begin));
    start = end;
  }
  return fields.size() == 3 && fields[0] == "0" && fields[1] == "0" && fields[2] == "4294967295";
}

// Where the mode bits and the effective ids alone give the kernel's answer to "may it be
// written": a read-write local file system whose permissions are the mode bits and ACLs, on
// which the directory's own entries live.
struct WriteCheck {
  dev_t device = 0;
  bool byMode = false;
  bool overrides = false;
  uid_t user = 0;
};

WriteCheck WriteCheckOf(int dirFd, const struct stat& dirStat) {
  constexpr unsigned long kByMode[] = {0xEF53, 0x58465342, 0x9123683E, 0x01021994};
  struct statfs fsStat;
  WriteCheck check;
  check.device = dirStat.st_dev;
  check.overrides = OverridesPermissions();
  check.user = geteuid();
  check.byMode = fstatfs(dirFd, &fsStat) == 0 && (fsStat.f_flags & ST_RDONLY) == 0 &&
                 std::find(std::begin(kByMode), std::end(kByMode),
                           static_cast<unsigned long>(fsStat.f_type)) != std::end(kByMode);
  return check;
}

// The answer of the mode bits, when it is certain. An ACL can let a user that is neither the
// owner nor root in through the group bits only; an immutable file is written by nobody.
std::optional<bool> WritableByMode(const struct statx& st, const WriteCheck& check) {
  if (!check.byMode || makedev(st.stx_dev_major, st.stx_dev_minor) != check.device) {
    return std::nullopt;
  }
  bool writable = false;
  if (check.overrides) {
    writable = true;
  } else if (st.stx_uid == check.user) {
    writable = (st.stx_mode & S_IWUSR) != 0;
  } else if ((st.stx_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return std::nullopt;
  }
  if (writable && ((st.stx_attributes_mask & STATX_ATTR_IMMUTABLE) == 0 ||
                   (st.stx_attributes & STATX_ATTR_IMMUTABLE) != 0)) {
    return std::nullopt;
  }
  return writable;
}

// An entry's status as a search result gives it. Packed: a large directory holds one each.
struct [[gnu::packed]] EntryStatus {
  std::uint32_t stamp = 0;
  std::int32_t size = 0;
  std::uint8_t attributes = 0;
};
// Attributes no entry has: not looked at since the program last waited, or gone since read.
constexpr std::uint8_t kUnexamined = 0xFF;
constexpr std::uint8_t kGone = 0xFE;

// The stamp of the time packed last: files made together share their second, and localtime
// takes a lock for each.
struct LastStamp {
  std::time_t time = 0;
  std::uint32_t stamp = 0;
  bool set = false;

  std::uint32_t Of(std::time_t t) {
    if (!set || t != time) *this = {t, PackStamp(t), true};
    return stamp;
  }
};

// Looks at an entry with statx only: opening it could block (a FIFO) or have effects (a
// device). One call for each entry the directory's type says is no link, one for a link that
// leads somewhere; a broken link is then looked at itself.

std::optional<EntryStatus> Examine(int dirFd, const char* hostName, unsigned char type,
                                   const WriteCheck& check, LastStamp& lastStamp) {
  constexpr unsigned kWanted = STATX_TYPE | STATX_MODE | STATX_UID | STATX_SIZE | STATX_MTIME;
  struct statx st;
  bool reachable = true;
  if (type == DT_LNK && statx(dirFd, hostName, 0, kWanted, &st) == 0) {
    // followed
  } else if (statx(dirFd, hostName, AT_SYMLINK_NOFOLLOW, kWanted, &st) != 0) {
    return std::nullopt;
  } else if (S_ISLNK(st.stx_mode)) {
    struct statx target;
    if (type != DT_LNK && statx(dirFd, hostName, 0, kWanted, &target) == 0) {
      st = target;
    } else {
      reachable = false;  // broken, or a loop
    }
  }
  EntryStatus result;
  if (reachable && S_ISDIR(st.stx_mode)) {
    result.attributes = kAttrDirectory;
  } else if (reachable && S_ISREG(st.stx_mode)) {
    result.attributes = kAttrArchive;
    result.size = static_cast<std::int32_t>(
        std::min<std::uint64_t>(st.stx_size, static_cast<std::uint64_t>(kMaxDosSize)));
  } else {
    result.attributes = kAttrSystem;
  }
  if (hostName[0] == '.') result.attributes |= kAttrHidden;
  if (reachable) {
    const auto writable = WritableByMode(st, check);
    const bool readOnly = writable ? !*writable
                                   : faccessat(dirFd, hostName, W_OK, AT_EACCESS) != 0 &&
                                         (errno == EACCES || errno == EROFS || errno == EPERM);
    if (readOnly) result.attributes |= kAttrReadOnly;
  }
  result.stamp = lastStamp.Of(static_cast<std::time_t>(st.stx_mtime.tv_sec));
  return result;
}

// A directory, or a device, FIFO or socket, that the search leaves out, known by the type the
// directory gives (DT_UNKNOWN tells nothing) without looking at the entry.
bool LeftOutByType(unsigned char type, std::uint8_t attr) {
  if (type == DT_DIR) return (attr & kAttrDirectory) == 0;
  const bool special = type == DT_FIFO || type == DT_CHR || type == DT_BLK || type == DT_SOCK;
  return special && (attr & kAttrSystem) == 0;
}

// Plain, read-only and archive entries always match; hidden, system and directory entries only
// when the search asks for them.
bool AttributesMatch(std::uint8_t entry, std::uint8_t searched) {
  constexpr std::uint8_t kSpecial = kAttrHidden | kAttrSystem | kAttrDirectory;
  return (entry & kSpecial & ~searched) == 0;
}

enum class ProgramKind { kHost, kDos, kDosBatch, kNone };

// What a regular file is to run, by its first bytes and its DOS name: ELF binaries and "#!"
// scripts the host runs itself; "MZ" binaries, and .COM and .BAT files of any other content,
// are DOS's. A file that cannot be read is the host's, left to exec when it may be run; nothing
// a shell would have to guess at runs.
ProgramKind KindOfProgram(const std::string& hostPath, std::string_view dosName,
                          const struct stat& st) {
  const int fd = open(hostPath.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return ProgramKind::kHost;
  char magic[4] = {};
  const ssize_t length = read(fd, magic, sizeof magic);
  close(fd);
  const std::string_view head(magic, length > 0 ? static_cast<std::size_t>(length) : 0);
  if (head.starts_with("#!") || head == "\177ELF") return ProgramKind::kHost;
  if (head.starts_with("MZ") || head.starts_with("ZM")) return ProgramKind::kDos;
  const std::string name = DosUpper(dosName);
  if (name.ends_with(".BAT")) return ProgramKind::kDosBatch;
  if (name.ends_with(".COM") && st.st_size > 0) return ProgramKind::kDos;
  return ProgramKind::kNone;
}

// A name another DOS machine over the same host directory gives the entry too: the host name
// itself, in ASCII.
bool IsPlainDosName(std::string_view host, std::string_view dos) {
  return dos == host &&
         std::all_of(host.begin(), host.end(), [](char c) { return (c & 0x80) == 0; });
}

}  // namespace

std::optional<std::string_view> KeptWords(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  if (text[limit - 1] != ' ' && text[limit] != ' ') return std::nullopt;
  return text.substr(0, limit);
}

// The DOS names of one host directory's entries, by DOS name, case-insensitively; an entry left
// without a DOS name is not kept. They depend on the entries' names alone. Two texts hold every
// name: `text` each host name as read, after its type (d_type) and followed by a NUL; `apart`
// the DOS name of each entry whose DOS name is not its host name, followed by a NUL and the
// place of the host name in `text`. An entry is the place of its host name in `text`, or
// kApart and the place of its DOS name in `apart`: 4 bytes, however long its names.
struct DirectoryNames {
  using Entry = std::uint32_t;
  static constexpr Entry kApart = 0x80000000;
  // The entries of one class of names only (see NameClassOfHost); '\0' for all of them.
  char nameClass = '\0';
  std::string text;
  std::string apart;
  std::vector<Entry> entries;

  std::uint32_t HostAt(Entry e) const {
    if ((e & kApart) == 0) return e;
    const char* dos = apart.c_str() + (e & ~kApart);
    std::uint32_t at;
    std::memcpy(&at, dos + std::strlen(dos) + 1, sizeof at);
    return at;
  }
  const char* HostCString(Entry e) const { return text.c_str() + HostAt(e); }
  std::string_view Host(Entry e) const { return HostCString(e); }
  std::string_view Dos(Entry e) const {
    return (e & kApart) != 0 ? std::string_view(apart.c_str() + (e & ~kApart)) : Host(e);
  }
  unsigned char Type(Entry e) const { return static_cast<unsigned char>(text[HostAt(e) - 1]); }
};

// The statuses of one table's entries, taken since the program last waited.
struct DirectorySnapshot {
  std::shared_ptr<const DirectoryNames> names;
  std::vector<EntryStatus> statuses;  // beside names->entries
};

std::uint32_t DosSearch::HitEntry(std::size_t rank) const {
  std::size_t left = rank;  // hits still to pass from `at` on, `at` included
  std::size_t at = 0;
  if (cursor_.set && rank >= cursor_.rank) {
    left = rank - cursor_.rank;
    at = cursor_.entry;
  }
  std::size_t word = at / kWordBits;
  std::uint64_t bits = hitBits_[word] & (~std::uint64_t{0} << (at % kWordBits));
  for (auto count = static_cast<std::size_t>(std::popcount(bits)); left >= count;
       count = static_cast<std::size_t>(std::popcount(bits))) {
    left -= count;
    bits = hitBits_[++word];
  }
  for (; left > 0; --left) bits &= bits - 1;
  const auto entry = static_cast<std::uint32_t>(word * kWordBits + std::countr_zero(bits));
  cursor_ = {rank, entry, true};
  return entry;
}

namespace {

// The names of the directory open at fd, the aliases given from the book; nullptr when it cannot
// be read. Given a class, only the entries of that class, unless the directory is too large for
// a class to be named alone.
std::shared_ptr<DirectoryNames> ReadNames(int fd, AliasBook& book, char nameClass) {
  const DirHandle dir(fdopendir(dup(fd)));
  if (!dir) return nullptr;
  auto table = std::make_shared<DirectoryNames>();
  std::string& text = table->text;
  // Each entry first holds the place of its host name, as read.
  std::vector<DirectoryNames::Entry>& entries = table->entries;
  const auto read = [&](char wanted) {
    std::size_t count = 0;
    while (const dirent* entry = readdir(dir.get())) {
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      ++count;
      if (wanted != '\0' && NameClassOfHost(name) != wanted) continue;
      text += static_cast<char>(entry->d_type);
      entries.push_back(static_cast<std::uint32_t>(text.size()));
      text += name;
      text += '\0';
    }
    return count;
  };
  table->nameClass = nameClass;
  if (read(nameClass) >= kClassNamedEntries && nameClass != '\0') {
    // Too large for a class to be named alone: every entry, read again.
    rewinddir(dir.get());
    text.clear();
    entries.clear();
    table->nameClass = '\0';
    read('\0');
  }
  text.shrink_to_fit();
  entries.shrink_to_fit();
  std::vector<std::uint32_t> order;
  const auto apart = NameEntries(NameList(text, entries), book, &order);

  // Host names stay where they were read; an entry whose DOS name differs has it in `apart`.
  std::size_t apartLength = 0;
  for (const NameApart& a : apart) {
    if (!a.name.empty()) apartLength += a.name.length + 1 + sizeof(std::uint32_t);
  }
  table->apart.reserve(apartLength);
  for (const NameApart& a : apart) {
    if (a.name.empty()) continue;
    const std::uint32_t host = entries[a.entry];
    entries[a.entry] = DirectoryNames::kApart | static_cast<std::uint32_t>(table->apart.size());
    table->apart += a.name.View();
    table->apart += '\0';
    table->apart.append(reinterpret_cast<const char*>(&host), sizeof host);
  }
  // By DOS name; an entry left without one is left out.
  for (std::uint32_t& e : order) e = entries[e];
  entries = std::move(order);
  return table;
}

}  // namespace

DosSearchResult DosSearch::operator[](std::size_t i) const {
  if (i < dots_.size()) return dots_[i];
  const std::uint32_t index = HitEntry(i - dots_.size());
  const EntryStatus status = snapshot_->statuses[index];
  DosSearchResult result;
  result.attributes = status.attributes;
  result.stamp = status.stamp;
  result.size = status.size;
  result.name = snapshot_->names->Dos(snapshot_->names->entries[index]);
  return result;
}

std::size_t DosFileSystem::LastComponentStart(std::string_view path) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (IsSeparator(path[i]) || (i == 1 && path[i] == ':')) start = i + 1;
  }
  return start;
}

std::string DosFileSystem::DrivesSettingProblem(std::string_view setting) {
  for (const std::string_view item : DriveMappings(setting)) {
    // A trailing or doubled ';' maps nothing and harms nothing.
    if (item.empty()) continue;
    if (!IsDriveMapping(item)) {
      return "\"" + std::string(item) +
             "\" maps no drive: a letter, a colon and an absolute path, such as D:/mnt/usb";
    }
    if (AsciiUpper(item[0]) == 'Z') {
      return "Z: is the program's own drive (COMMAND.COM and the viewers) and cannot be mapped";
    }
  }
  return {};
}

std::optional<std::pair<int, std::size_t>> DosFileSystem::DriveHolding(
    const std::string& hostPath) const {
  // Roots are compared as given and with their links resolved, since a working directory comes
  // resolved.
  std::optional<std::pair<int, std::size_t>> best;
  for (int drive = 0; drive < 26; ++drive) {
    if (!roots_[drive]) continue;
    std::vector<std::string> forms = {*roots_[drive]};
    if (char* resolved = realpath(roots_[drive]->c_str(), nullptr)) {
      forms.emplace_back(resolved);
      std::free(resolved);
    }
    for (const std::string& root : forms) {
      const bool inside =
          root == "/" || hostPath == root ||
          (hostPath.size() > root.size() && hostPath.compare(0, root.size(), root) == 0 &&
           hostPath[root.size()] == '/');
      if (inside && (!best || root.size() > best->second)) best = {{drive, root.size()}};
    }
  }
  return best;
}

DosFileSystem DosFileSystem::FromHost(const std::string& workingDirectory,
                                      const std::string& drivesSetting, const std::string& zRoot) {
  DosFileSystem fs;
  fs.MapDrive('C', "/");
  for (const std::string_view item : DriveMappings(drivesSetting)) {
    if (IsDriveMapping(item)) fs.MapDrive(item[0], std::string(item.substr(2)));
  }
  // Z: holds COMMAND.COM, which COMSPEC names by default: the setting cannot take it.
  if (!zRoot.empty()) fs.MapDrive('Z', zRoot);
  if (workingDirectory.empty()) {
    fs.workingDirectoryGone_ = true;
    return fs;
  }

  const auto holding = fs.DriveHolding(workingDirectory);
  if (!holding) return fs;
  const int best = holding->first;
  const std::size_t bestLength = holding->second;
  fs.currentDrive_ = best;

  std::string directory = *fs.roots_[best];
  bool named = true;
  for (const std::string_view host :
       SplitComponents(std::string_view(workingDirectory)
                           .substr(std::min(bestLength, workingDirectory.size())))) {
    Component component{std::string(host), {}};
    // Below a component with no DOS name the DOS path cannot go on.
    if (named) {
      if (const auto table = fs.NamesAt(directory, NameClassOfHost(component.host))) {
        const auto& entries = table->entries;
        const auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) {
          return table->Host(e) == component.host;
        });
        if (it != entries.end()) component.dos = table->Dos(*it);
      } else if (IsValidDosName(component.host)) {
        component.dos = component.host;
      }
      named = !component.dos.empty();
    }
    directory = JoinHost(directory, component.host);
    fs.currentDirs_[best].push_back(std::move(component));
  }
  const Location start{best, fs.currentDirs_[best]};
  if (named && fs.DosPathOf(start).size() > kMaxDirectoryPath) {
    if (const auto own = fs.OnOwnDrive(start)) {
      // DOS's other drives stand at their roots.
      fs.currentDirs_[best].clear();
      fs.currentDrive_ = own->drive;
      fs.currentDirs_[own->drive] = own->components;
    }
  }
  return fs;
}

void DosFileSystem::MapDrive(char letter, const std::string& hostRoot) {
  const auto drive = DriveIndex(letter);
  if (!drive) return;
  roots_[*drive] = NormalizedRoot(hostRoot);
  ownDrives_[*drive] = false;
  currentDirs_[*drive].clear();
}

std::optional<int> DosFileSystem::FreeLetter() const {
  // The letter after the mapped drives (Z: aside), else a free one between them; A: and B: are
  // the floppies' letters.
  int highest = 2;
  for (int drive = 0; drive < kProgramDrive; ++drive) {
    if (roots_[drive]) highest = drive;
  }
  if (highest + 1 < kProgramDrive) return highest + 1;
  for (int drive = 3; drive < highest; ++drive) {
    if (!roots_[drive]) return drive;
  }
  return std::nullopt;
}

std::optional<DosFileSystem::Location> DosFileSystem::OnOwnDrive(const Location& location) {
  const std::vector<Component>& components = location.components;
  // Climb while the path from the ancestor, "E:\" included, still fits.
  std::size_t first = components.size();
  std::size_t length = 3;
  while (first > 0) {
    const std::size_t longer =
        length + components[first - 1].dos.size() + (first < components.size() ? 1 : 0);
    if (longer > kOwnDrivePath) break;
    length = longer;
    --first;
  }
  const auto split = components.begin() + static_cast<std::ptrdiff_t>(first);
  const std::string root = HostPathOf(Location{location.drive, {components.begin(), split}});
  std::optional<int> letter;
  for (int drive = 0; drive < 26 && !letter; ++drive) {
    if (roots_[drive] == root) letter = drive;
  }
  if (!letter) {
    letter = FreeLetter();
    if (!letter) return std::nullopt;
    roots_[*letter] = root;
    ownDrives_[*letter] = true;
  }
  return Location{*letter, {split, components.end()}};
}

std::optional<std::string> DosFileSystem::FittedDirectory(std::string_view dosPath,
                                                          std::uint16_t& error) {
  const auto location = Resolve(dosPath, error);
  if (!location) {
    error = kDosPathNotFound;
    return std::nullopt;
  }
  if (std::string path = DosPathOf(*location); path.size() <= kMaxDirectoryPath) return path;
  const auto own = OnOwnDrive(*location);
  if (!own) {
    error = kDosInvalidDrive;
    return std::nullopt;
  }
  return DosPathOf(*own);
}

std::string DosFileSystem::OwnDrivesSetting() const {
  std::string setting;
  for (int drive = 0; drive < 26; ++drive) {
    if (!ownDrives_[drive] || roots_[drive]->find(';') != std::string::npos) continue;
    if (!setting.empty()) setting += ';';
    setting += static_cast<char>('A' + drive);
    setting += ':';
    setting += *roots_[drive];
  }
  return setting;
}

bool DosFileSystem::SetCurrentDirectory(std::string_view dosPath) {
  std::uint16_t error = kDosOk;
  const auto location = Resolve(dosPath, error);
  if (!location || !IsDirectory(HostPathOf(*location))) return false;
  const bool named = std::all_of(location->components.begin(), location->components.end(),
                                 [](const Component& c) { return !c.dos.empty(); });
  if (!named || DosPathOf(*location).size() > kMaxDirectoryPath) return false;
  currentDrive_ = location->drive;
  currentDirs_[location->drive] = location->components;
  workingDirectoryGone_ = false;
  return true;
}

std::string DosFileSystem::CurrentDirectory(int drive) const {
  const int index = drive >= 1 && drive <= 26 ? drive - 1 : currentDrive_;
  Location location{index, {}};
  if (!roots_[index]) return DosPathOf(location);
  // The deepest ancestor that has a DOS name and fits, where the directory got no drive of its
  // own: a component without a DOS name, or no letter left.
  for (const Component& component : currentDirs_[index]) {
    if (component.dos.empty()) break;
    location.components.push_back(component);
    if (DosPathOf(location).size() > kMaxDirectoryPath) {
      location.components.pop_back();
      break;
    }
  }
  return DosPathOf(location);
}

char DosFileSystem::CurrentDrive() const {
  return static_cast<char>('A' + currentDrive_);
}

std::shared_ptr<const DirectoryNames> DosFileSystem::NamesIn(const std::string& hostDirectory,
                                                             int fd, const struct stat& st,
                                                             char nameClass) const {
  const DirectoryIdentity identity{
      hostDirectory,
      static_cast<std::uint64_t>(st.st_dev),
      static_cast<std::uint64_t>(st.st_ino),
      {st.st_mtim.tv_sec, st.st_mtim.tv_nsec},
      {st.st_ctim.tv_sec, st.st_ctim.tv_nsec},
  };
  const auto cached = std::find_if(names_.begin(), names_.end(), [&](const CachedNames& c) {
    return c.first == identity && (c.second->nameClass == '\0' || c.second->nameClass == nameClass);
  });
  if (cached != names_.end()) {
    std::rotate(names_.begin(), cached, cached + 1);
    return names_.front().second;
  }

  // A change made while the directory is read gets a stamp no earlier than this.
  timespec now{};
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  auto table = ReadNames(fd, aliases_[hostDirectory], nameClass);
  if (!table) return nullptr;
  // What reading a large directory took for a while lies in holes of the C heap, which the
  // statuses of its search would not fit: given back, it does not stay in the program's memory.
  if (table->entries.size() >= kTrimmedNames) malloc_trim(0);

  // A directory changed in the clock's current tick could change again without a new stamp.
  if (Before(st.st_mtim, now) && Before(st.st_ctim, now)) {
    if (names_.size() == kCachedDirectories) names_.pop_back();
    names_.emplace(names_.begin(), identity, table);
  }
  return table;
}

std::shared_ptr<const DirectoryNames> DosFileSystem::NamesAt(const std::string& hostDirectory,
                                                             char nameClass) const {
  const FdHandle fd(OpenDirectory(hostDirectory));
  struct stat st;
  if (fd.get() < 0 || fstat(fd.get(), &st) != 0) return nullptr;
  return NamesIn(hostDirectory, fd.get(), st, nameClass);
}

std::optional<std::pair<std::string, std::string>> DosFileSystem::FindEntry(
    const std::string& hostDirectory, std::string_view dosName) const {
  const auto table = NamesAt(hostDirectory, NameClassOfDos(dosName));
  if (!table) {
    // A directory that may be passed but not read still leads to an entry named exactly.
    struct stat st;
    const std::string name(dosName);
    if (IsValidDosName(name) && lstat(JoinHost(hostDirectory, name).c_str(), &st) == 0) {
      return std::pair(name, name);
    }
    return std::nullopt;
  }
  // DOS names are unique in a directory whatever their case.
  const auto& entries = table->entries;
  const auto it = std::lower_bound(entries.begin(), entries.end(), dosName,
                                   [&](DirectoryNames::Entry e, std::string_view name) {
                                     return DosNameLess(table->Dos(e), name);
                                   });
  if (it == entries.end() || DosNameLess(dosName, table->Dos(*it))) return std::nullopt;
  return std::pair(std::string(table->Host(*it)), std::string(table->Dos(*it)));
}

std::optional<DosFileSystem::Location> DosFileSystem::Resolve(std::string_view dosPath,
                                                              std::uint16_t& error) const {
  Location location;
  location.drive = currentDrive_;
  std::string_view rest = dosPath;
  if (dosPath.size() >= 2 && dosPath[1] == ':') {
    const auto drive = DriveIndex(dosPath[0]);
    if (!drive) {
      error = kDosInvalidDrive;
      return std::nullopt;
    }
    location.drive = *drive;
    rest = dosPath.substr(2);
  }
  if (!roots_[location.drive]) {
    error = kDosInvalidDrive;
    return std::nullopt;
  }
  if (rest.empty() || !IsSeparator(rest.front())) {
    if (workingDirectoryGone_ && location.drive == currentDrive_) {
      error = kDosPathNotFound;
      return std::nullopt;
    }
    location.components = currentDirs_[location.drive];
  }

  const auto names = SplitComponents(rest);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string_view name = names[i];
    if (name == ".") continue;
    if (name == "..") {
      // Never above the drive's root.
      if (!location.components.empty()) location.components.pop_back();
      continue;
    }
    const std::string directory = HostPathOf(location);
    const auto entry = FindEntry(directory, name);
    if (!entry) {
      error = i + 1 == names.size() && IsDirectory(directory) ? kDosFileNotFound : kDosPathNotFound;
      return std::nullopt;
    }
    location.components.push_back({entry->first, entry->second});
  }
  error = kDosOk;
  return location;
}

std::string DosFileSystem::HostPathOf(const Location& location) const {
  std::string path = *roots_[location.drive];
  for (const Component& component : location.components) path = JoinHost(path, component.host);
  return path;
}

std::string DosFileSystem::DosPathOf(const Location& location) const {
  std::string path(1, static_cast<char>('A' + location.drive));
  path += ":\\";
  for (std::size_t i = 0; i < location.components.size(); ++i) {
    if (i > 0) path += '\\';
    path += location.components[i].dos;
  }
  return path;
}

std::optional<std::string> DosFileSystem::HostPath(std::string_view dosPath,
                                                   std::uint16_t& error) const {
  const auto location = Resolve(dosPath, error);
  if (!location) return std::nullopt;
  return HostPathOf(*location);
}

std::optional<std::string> DosFileSystem::HostPathToCreate(std::string_view dosPath,
                                                           std::uint16_t& error) const {
  const std::size_t split = LastComponentStart(dosPath);
  const std::string_view name = dosPath.substr(split);
  const auto directory = Resolve(dosPath.substr(0, split), error);
  if (!directory) {
    if (error == kDosFileNotFound) error = kDosPathNotFound;
    return std::nullopt;
  }
  const std::string hostDirectory = HostPathOf(*directory);
  if (!IsDirectory(hostDirectory)) {
    error = kDosPathNotFound;
    return std::nullopt;
  }
  if (const auto entry = FindEntry(hostDirectory, name)) {
    return JoinHost(hostDirectory, entry->first);
  }
  if (!IsValidDosName(name)) {
    error = kDosPathNotFound;
    return std::nullopt;
  }
  error = kDosOk;
  return JoinHost(hostDirectory, std::string(name));
}

std::uint16_t DosFileSystem::Erase(std::string_view dosPath) const {
  std::uint16_t error = kDosOk;
  const auto hostPath = HostPath(dosPath, error);
  if (!hostPath) return error;
  struct stat st;
  if (lstat(hostPath->c_str(), &st) != 0) return kDosFileNotFound;
  if (S_ISDIR(st.st_mode)) return kDosAccessDenied;
  if (unlink(hostPath->c_str()) != 0) return errno == ENOENT ? kDosFileNotFound : kDosAccessDenied;
  return kDosOk;
}

DosSearch DosFileSystem::Search(std::string_view pathWithMask, std::uint8_t attr,
                                std::uint16_t& error) const {
  const std::size_t split = LastComponentStart(pathWithMask);
  const std::string_view mask = pathWithMask.substr(split);
  const auto location = Resolve(pathWithMask.substr(0, split), error);
  if (!location) {
    if (error == kDosFileNotFound) error = kDosPathNotFound;
    return {};
  }
  const std::string hostDirectory = HostPathOf(*location);
  const FdHandle fd(OpenDirectory(hostDirectory));
  struct stat st;
  const bool opened = fd.get() >= 0 && fstat(fd.get(), &st) == 0;
  const int openError = errno;
  // A directory deeper than Linux takes a path to (too long, or through too many links) is found
  // all the same, and cannot be read.
  bool beyondReach = false;
  if (!opened && (openError == ENAMETOOLONG || openError == ELOOP) &&
      !location->components.empty()) {
    Location parent = *location;
    parent.components.pop_back();
    beyondReach = IsDirectoryIn(HostPathOf(parent), location->components.back().host);
  }
  if (!opened && !beyondReach && !IsDirectory(hostDirectory)) {
    error = kDosPathNotFound;
    return {};
  }

  DosSearch search;
  const auto readError = [](int hostError) -> std::uint16_t {
    if (hostError == ENAMETOOLONG || hostError == ELOOP) return kDosPathTooDeep;
    return hostError == EACCES || hostError == EPERM ? kDosAccessDenied : kDosReadFault;
  };
  if (!opened) search.readError_ = readError(openError);
  const DosMask dosMask(mask);
  const auto keep = [&](std::string_view name, std::uint8_t attributes) {
    return dosMask.Matches(name) && AttributesMatch(attributes, attr);
  };
  // Every directory but a root has its way back, even one that cannot be read.
  if (!location->components.empty()) {
    if (keep(".", kAttrDirectory)) {
      search.dots_.push_back(
          DotEntry(".", opened ? PackStamp(st.st_mtime) : StampOf(hostDirectory)));
    }
    if (keep("..", kAttrDirectory)) {
      Location parent = *location;
      parent.components.pop_back();
      search.dots_.push_back(DotEntry("..", StampOf(HostPathOf(parent))));
    }
  }

  const auto table = opened ? NamesIn(hostDirectory, fd.get(), st) : nullptr;
  if (opened && !table) search.readError_ = readError(errno);
  if (table) {
    if (!snapshot_ || snapshot_->names != table) {
      snapshot_ = std::make_shared<DirectorySnapshot>();
      snapshot_->names = table;
      snapshot_->statuses.assign(table->entries.size(), EntryStatus{0, 0, kUnexamined});
    }
    search.snapshot_ = snapshot_;
    search.hitBits_.assign((table->entries.size() + kWordBits - 1) / kWordBits, 0);
    std::optional<WriteCheck> check;
    LastStamp lastStamp;
    for (std::uint32_t i = 0; i < table->entries.size(); ++i) {
      const DirectoryNames::Entry e = table->entries[i];
      // A hidden entry is known by its name: no need to look at it when the search leaves it out.
      if (!dosMask.Matches(table->Dos(e)) ||
          (table->HostCString(e)[0] == '.' && (attr & kAttrHidden) == 0) ||
          LeftOutByType(table->Type(e), attr)) {
        continue;
      }
      EntryStatus& status = snapshot_->statuses[i];
      if (status.attributes == kUnexamined) {
        if (!check) check = WriteCheckOf(fd.get(), st);
        status = Examine(fd.get(), table->HostCString(e), table->Type(e), *check, lastStamp)
                     .value_or(EntryStatus{0, 0, kGone});
      }
      // Gone since the directory was read, or not what the search asks for.
      if (status.attributes == kGone || !AttributesMatch(status.attributes, attr)) continue;
      search.hitBits_[i / kWordBits] |= std::uint64_t{1} << (i % kWordBits);
      ++search.hitCount_;
    }
  }
  error = search.empty() ? kDosNoMoreFiles : kDosOk;
  return search;
}

std::optional<std::string> DosFileSystem::DriveRoot(char letter) const {
  const auto drive = DriveIndex(letter);
  if (!drive) return std::nullopt;
  return roots_[*drive];
}

std::optional<DosFileSystem::ChildCommand> DosFileSystem::PrepareChild(std::string_view program,
                                                                       std::string_view tail,
                                                                       std::uint16_t& error) const {
  const auto kept = KeptWords(program, kMaxChildProgram);
  if (!kept) {
    error = kDosPathNotFound;
    return std::nullopt;
  }
  std::string_view path = *kept;
  while (!path.empty() && path.back() == ' ') path.remove_suffix(1);
  const auto location = Resolve(path, error);
  if (!location) return std::nullopt;
  const std::string hostPath = HostPathOf(*location);
  struct stat st;
  if (location->components.empty() || stat(hostPath.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
    error = kDosFileNotFound;
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    error = kDosAccessDenied;
    return std::nullopt;
  }
  const std::string& dosName = location->components.back().dos;
  const ProgramKind kind = KindOfProgram(hostPath, dosName, st);
  std::optional<DosProgram> dosProgram;
  switch (kind) {
    case ProgramKind::kHost:
      if (access(hostPath.c_str(), X_OK) != 0) {
        error = kDosAccessDenied;
        return std::nullopt;
      }
      break;
    case ProgramKind::kDos:
    case ProgramKind::kDosBatch: {
      DosProgram dos;
      dos.drive = static_cast<char>('A' + location->drive);
      Location directory = *location;
      directory.components.pop_back();
      dos.hostDirectory = HostPathOf(directory);
      for (const Component& component : directory.components) {
        dos.directory += '\\';
        dos.directory += component.dos;
        dos.plainDirectory = dos.plainDirectory && IsPlainDosName(component.host, component.dos);
      }
      dos.name = dosName;
      dos.plainName = IsPlainDosName(location->components.back().host, dosName);
      dos.batch = kind == ProgramKind::kDosBatch;
      dosProgram = std::move(dos);
      break;
    }
    case ProgramKind::kNone:
      error = kDosBadFormat;
      return std::nullopt;
  }

  const auto keptTail = KeptWords(tail, kMaxChildTail);
  if (!keptTail) {
    error = kDosInvalidData;
    return std::nullopt;
  }
  error = kDosOk;
  if (dosProgram) {
    dosProgram->tail = std::string(*keptTail);
    return ChildCommand{hostPath, {}, std::move(dosProgram)};
  }
  ChildCommand command{hostPath, {}, std::nullopt};
  const std::string_view words = *keptTail;
  std::size_t start = 0;
  while (start < words.size()) {
    std::size_t end = words.find(' ', start);
    if (end == std::string_view::npos) end = words.size();
    if (end > start) {
      const std::string_view word = words.substr(start, end - start);
      std::uint16_t ignored = kDosOk;
      std::optional<std::string> host;
      if (IsPathWord(word)) host = HostPath(word, ignored);
      command.arguments.push_back(host ? *host : std::string(word));
    }
    start = end + 1;
  }
  return command;
}
