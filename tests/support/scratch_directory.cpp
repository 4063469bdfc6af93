/*
 * Gives each test a private directory tree on the host and takes it away again. The constructor
 * creates the root and keeps its path in path_; the other methods join their name to that path and
 * work on the host directly. Errors are collected as error codes and turned into exceptions by
 * Fail, except in the destructor, which ignores them.
 */
#include "support/scratch_directory.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A default error_code counts as no error, so the message is then `what` alone.
[[noreturn]] void Fail(const std::string& what, const std::error_code& error = {}) {
  throw std::runtime_error(error ? what + ": " + error.message() : what);
}

}  // namespace

ScratchDirectory::ScratchDirectory() {
  // mkdtemp replaces the six X characters in place, so `pattern` holds the real path afterwards.
  std::string pattern = (fs::temp_directory_path() / "quorvantel-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    Fail("mkdtemp " + pattern, std::error_code(errno, std::generic_category()));
  }
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  // The error_code overloads keep these calls from throwing file system errors out of a
  // destructor.
  std::error_code ignored;
  // Tests may leave directories without permissions behind; give them back before removing.
  for (auto it = fs::recursive_directory_iterator(
           path_, fs::directory_options::skip_permission_denied, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // is_directory follows links, so the second test keeps a link's target, perhaps outside the
    // tree, from having its permissions changed. The iterator enters a directory only on the next
    // increment, when the permissions are back.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  // The iterator visits what lies below path_, not path_ itself.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

std::string ScratchDirectory::AddFile(std::string_view name, std::string_view content) const {
  // `name` must be relative: joining an absolute path would drop path_.
  const fs::path file = fs::path(path_) / name;
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  if (error) Fail("cannot make the directory of " + file.string(), error);
  std::ofstream out(file, std::ios::binary);
  out << content;
  if (!out) Fail("cannot write " + file.string());
  return file.string();
}

std::string ScratchDirectory::AddProgram(std::string_view name, std::string_view content) const {
  const std::string file = AddFile(name, content);
  std::error_code error;
  // Adds the execute bits to those the file already has, leaving read and write as they were
  // created.
  fs::permissions(file, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::add, error);
  if (error) Fail("cannot make " + file + " executable", error);
  return file;
}

std::string ScratchDirectory::AddDirectory(std::string_view name) const {
  const fs::path directory = fs::path(path_) / name;
  std::error_code error;
  fs::create_directories(directory, error);
  if (error) Fail("cannot make " + directory.string(), error);
  return directory.string();
}

std::string ScratchDirectory::AddLink(std::string_view name, const std::string& target) const {
  const fs::path link = fs::path(path_) / name;
  std::error_code error;
  // The target is stored as given and need not exist, so a dangling link can be made too.
  fs::create_symlink(target, link, error);
  if (error) Fail("cannot link " + link.string() + " to " + target, error);
  return link.string();
}

void ScratchDirectory::SetStamp(std::string_view name, int year, int month, int day, int hour,
                                int minute) const {
  std::tm local{};
  // struct tm counts years from 1900 and months from 0: March 1994 becomes 94 and 2. The day stays
  // 1-based.
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  // Lets mktime work out whether daylight saving time applies on that date.
  local.tm_isdst = -1;
  const std::time_t when = std::mktime(&local);
  // The first entry is the access time, the second the modification time; both get the same whole
  // second.
  const timespec times[2] = {{when, 0}, {when, 0}};
  const std::string host = (fs::path(path_) / name).string();
  if (utimensat(AT_FDCWD, host.c_str(), times, 0) != 0) {
    Fail("cannot set the time of " + host, std::error_code(errno, std::generic_category()));
  }
}

std::optional<std::string> ScratchDirectory::Contents(std::string_view name) const {
  std::ifstream file(fs::path(path_) / name, std::ios::binary);
  if (!file) return std::nullopt;
  // An empty file gives an empty string, which differs from the nullopt of one that cannot be
  // opened.
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
