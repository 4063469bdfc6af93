#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dosfs/dos_names.h"
#include "dosfs/dos_types.h"

struct stat;
struct DirectoryNames;
struct DirectorySnapshot;

// The first limit characters of a program path or command tail; nothing when the cut would fall
// inside a word, whose kept part would name another file.
std::optional<std::string_view> KeptWords(std::string_view text, std::size_t limit);

// The results of one directory search, in DOS order: "." and ".." first, then entries of one
// directory's table, each read from the statuses the search took.
class DosSearch {
 public:
  std::size_t size() const { return dots_.size() + hitCount_; }
  bool empty() const { return size() == 0; }
  DosSearchResult operator[](std::size_t i) const;
  DosSearchResult front() const { return (*this)[0]; }
  // The directory's own entries could not be read: the DOS error why (5 access denied, 30 read
  // fault); its "." and ".." are found all the same. 0 when they were read.
  std::uint16_t ReadError() const { return readError_; }

  class Iterator {
   public:
    Iterator(const DosSearch* search, std::size_t i) : search_(search), i_(i) {}
    DosSearchResult operator*() const { return (*search_)[i_]; }
    Iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator==(const Iterator&) const = default;

   private:
    const DosSearch* search_;
    std::size_t i_;
  };
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, size()}; }

 private:
  friend class DosFileSystem;
  // The entry of the snapshot's table that is hit `rank` (from 0).
  std::uint32_t HitEntry(std::size_t rank) const;

  std::vector<DosSearchResult> dots_;
  std::shared_ptr<const DirectorySnapshot> snapshot_;
  // One bit for each entry of the snapshot's table, set for the entries found: a large
  // directory's search costs an eighth of a byte an entry.
  std::vector<std::uint64_t> hitBits_;
  std::size_t hitCount_ = 0;
  // The hit found last, for results read in order to step on from.
  struct Cursor {
    std::size_t rank = 0;
    std::uint32_t entry = 0;
    bool set = false;
  };
  mutable Cursor cursor_;
  std::uint16_t readError_ = 0;
};

// The DOS drives over host directories. Every DOS path to host path mapping goes through
// Resolve; DOS names of host entries are kept beside the host names.
class DosFileSystem {
 public:
  DosFileSystem() = default;

  // C: at "/", the drives of a QUORVANTEL_DRIVES value, Z: at zRoot; the current drive and
  // directory from the host's working directory, on a drive of its own when its DOS path is
  // longer than 64 characters (see FittedDirectory). An empty one is a working directory that is
  // gone: C: is current at its root, and a relative path on it names nothing (3), so that no file
  // meant for the working directory (FDATA.BAT) is made or deleted anywhere else.
  static DosFileSystem FromHost(const std::string& workingDirectory,
                                const std::string& drivesSetting, const std::string& zRoot);

  // Why a QUORVANTEL_DRIVES value is bad, in a few words; empty when it is good. FromHost
  // leaves a bad item out.
  static std::string DrivesSettingProblem(std::string_view setting);

  // The drive whose root is the longest prefix of a host path, and that root's length; nothing
  // when the path lies on no drive.
  std::optional<std::pair<int, std::size_t>> DriveHolding(const std::string& hostPath) const;

  void MapDrive(char letter, const std::string& hostRoot);
  // Makes a DOS directory ("C:\WORK") the current drive and directory; false if it is none.
  bool SetCurrentDirectory(std::string_view dosPath);
  // "C:\WORK", or "C:\" at a root; drive 0 is the current drive, 1 is A.
  std::string CurrentDirectory(int drive) const;
  char CurrentDrive() const;

  // A directory's DOS path within the 64 characters DOS keeps of one: its own path when that
  // fits, else its path on a drive of its own, as DOS's SUBST makes one. That drive is rooted at
  // the directory's highest ancestor from which the path fits 32 characters, so that ".." climbs
  // a few levels and there is room to go deeper; a root keeps its letter for the rest of the run.
  // On failure error holds 3 (no such directory) or 15 (no drive letter is left).
  std::optional<std::string> FittedDirectory(std::string_view dosPath, std::uint16_t& error);

  // The drives FittedDirectory and FromHost made, as QUORVANTEL_DRIVES items ("E:/home/a/b",
  // ';' between), so that a child program's own DOS machine (COMMAND.COM) knows them too. A
  // root that holds a ';' cannot be written so and is left out.
  std::string OwnDrivesSetting() const;

  // A DOS path, absolute or relative to the current directory, to its host path. On failure
  // error holds the DOS error code.
  std::optional<std::string> HostPath(std::string_view dosPath, std::uint16_t& error) const;

  // The host path for a file to be written: the entry of that DOS name, or a new entry of that
  // name in an existing directory.
  std::optional<std::string> HostPathToCreate(std::string_view dosPath, std::uint16_t& error) const;

  // Deletes the file a DOS path names, a link itself and never its target: 0, or the DOS error
  // (a directory is refused with 5).
  std::uint16_t Erase(std::string_view dosPath) const;

  // Where a path's last component starts: after its last separator, or after its drive.
  static std::size_t LastComponentStart(std::string_view path);

  // One directory search: the last component of the path is the mask. Results in DOS order.
  DosSearch Search(std::string_view pathWithMask, std::uint8_t attr, std::uint16_t& error) const;
  // The program is about to wait (for a key, a delay or a child): the statuses of entries taken
  // since the last wait are not used again. Until then every search of an unchanged directory
  // takes each entry's status once, so the picker's two passes look at an entry once.
  void EndSnapshot() { snapshot_.reset(); }

  // What a DOS program run becomes on the host: the program's DOS path (first 79 characters,
  // trailing blanks dropped) as an executable host file, the command tail (first 126
  // characters) cut at blanks. A word written as a DOS path (on a drive or with a backslash)
  // that names an existing entry, through the drive's current directory when it is relative,
  // is handed over as its host path; every other word as it stands. A path or tail whose cut
  // would fall inside a word fails (3 or 13): it would name another file.
  // A DOS program or batch file (an MZ binary, or a .COM or .BAT file the host cannot run
  // itself) runs in a DOS emulator instead, with the tail as DOS gave it.
  struct DosProgram {
    char drive = 'C';
    std::string directory;      // its DOS directory below the drive's root: "\WORK\GAMES"
    std::string hostDirectory;  // where that directory is on the host
    // Every directory on the way has a host name that is its DOS name, plain ASCII: another DOS
    // machine over the same host directories names it alike.
    bool plainDirectory = true;
    std::string name;  // "GAME.EXE"
    bool plainName = true;
    bool batch = false;
    std::string tail;
  };
  struct ChildCommand {
    std::string hostPath;
    std::vector<std::string> arguments;
    std::optional<DosProgram> dos;
  };
  std::optional<ChildCommand> PrepareChild(std::string_view program, std::string_view tail,
                                           std::uint16_t& error) const;

  // The host directory a drive letter is mapped on.
  std::optional<std::string> DriveRoot(char letter) const;

 private:
  struct Component {
    std::string host;
    std::string dos;  // empty when the host directory gave no DOS name for it
  };
  struct Location {
    int drive = 2;
    std::vector<Component> components;  // below the drive's root
  };

  // A directory's names stay valid while its inode and both its stamps are unchanged, read with
  // the book of the path it was reached by.
  struct DirectoryIdentity {
    std::string path;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t modified[2] = {};
    std::int64_t changed[2] = {};
    bool operator==(const DirectoryIdentity&) const = default;
  };
  using CachedNames = std::pair<DirectoryIdentity, std::shared_ptr<const DirectoryNames>>;

  // The names of the directory at hostDirectory, open at fd, whose fstat is st; nullptr when it
  // cannot be read. Given a class of names (see NameClassOfHost), a table may hold that class
  // only: finding one entry then names a few of a large directory's entries, not all.
  std::shared_ptr<const DirectoryNames> NamesIn(const std::string& hostDirectory, int fd,
                                                const struct stat& st, char nameClass = '\0') const;
  std::shared_ptr<const DirectoryNames> NamesAt(const std::string& hostDirectory,
                                                char nameClass) const;
  // The host name and DOS name of the entry a DOS name names in a host directory.
  std::optional<std::pair<std::string, std::string>> FindEntry(const std::string& hostDirectory,
                                                               std::string_view dosName) const;
  std::optional<Location> Resolve(std::string_view dosPath, std::uint16_t& error) const;
  std::string HostPathOf(const Location& location) const;
  // The location on a drive of its own, made or found again (see FittedDirectory); nothing when
  // no letter is left.
  std::optional<Location> OnOwnDrive(const Location& location);
  std::optional<int> FreeLetter() const;
  std::string DosPathOf(const Location& location) const;

  std::array<std::optional<std::string>, 26> roots_;
  std::array<bool, 26> ownDrives_{};  // made for directories too deep for a DOS path
  // Relative paths start from the host's own working directory, even where the DOS path shown
  // for it is an ancestor that fits 64 characters (when it could get no drive of its own).
  std::array<std::vector<Component>, 26> currentDirs_;
  int currentDrive_ = 2;  // C:
  bool workingDirectoryGone_ = false;
  // The directories searched or passed last, most recent first: a listing's two searches and
  // the resolving of its ancestors read each directory once.
  mutable std::vector<CachedNames> names_;
  // The aliases given in each directory during the run, by its host path: a directory replaced
  // by another of that path (made beside it and renamed over it) keeps its book, whatever its
  // inode, so an alias on the screen never comes to name another file.
  mutable std::map<std::string, AliasBook> aliases_;
  // The statuses taken since the program last waited, of the directory searched last.
  mutable std::shared_ptr<DirectorySnapshot> snapshot_;
};
