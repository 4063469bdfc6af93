#include "platform/choice_output.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/option_words.h"

namespace {

// write may take fewer bytes than offered, so what it took is dropped and the rest offered again.
// On false, errno is still that of the failed write, which callers turn into text.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::string Reason() {
  return std::strerror(errno);
}

// "pick.txt" gives ".", "/pick.txt" gives "/" and "/tmp/pick.txt" gives "/tmp".
std::string DirectoryOf(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : file.substr(0, slash);
}

mode_t CurrentUmask() {
  // The mask can only be read by setting it, so it is put back at once.
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

bool WriteInPlace(const std::string& file, std::string_view text, std::string& error,
                  int flags = 0) {
  const int fd = open(file.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | flags);
  if (fd < 0) {
    error = Reason();
    return false;
  }
  bool written = WriteAll(fd, text);
  if (!written) error = Reason();
  if (close(fd) != 0 && written) {
    error = Reason();
    written = false;
  }
  return written;
}

// The new file is complete on disk before it takes the name, so that a crash or a full disk
// leaves the old file or none, never a part. An old file's owner, group and mode pass to the new
// one, as the shell's > keeps them; where the user may not give the new file that owner or group
// (another's file the user may write), the old one is written in place, as > writes it.
bool ReplaceFile(const std::string& destination, std::string_view text, std::string& error) {
  struct stat old {};
  const bool exists = stat(destination.c_str(), &old) == 0;
  std::string temporary = DirectoryOf(destination) + "/.quorvantel-XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    error = Reason();
    return false;
  }
  if (exists && fchown(fd, old.st_uid, old.st_gid) != 0) {
    close(fd);
    unlink(temporary.c_str());
    return WriteInPlace(destination, text, error, O_TRUNC);
  }
  const mode_t mode = exists ? old.st_mode & 07777 : 0666 & ~CurrentUmask();
  bool written = fchmod(fd, mode) == 0 && WriteAll(fd, text) && fsync(fd) == 0;
  if (!written) error = Reason();
  if (close(fd) != 0 && written) {
    error = Reason();
    written = false;
  }
  if (written && rename(temporary.c_str(), destination.c_str()) != 0) {
    error = Reason();
    written = false;
  }
  if (!written) unlink(temporary.c_str());
  return written;
}

// Where a new file would be made: a directory the user may write.
std::string DirectoryProblem(const std::string& directory) {
  struct stat st {};
  if (stat(directory.c_str(), &st) != 0) return directory + ": " + Reason();
  if (!S_ISDIR(st.st_mode)) return directory + ": " + std::strerror(ENOTDIR);
  // Making an entry in a directory takes both write and search permission.
  if (access(directory.c_str(), W_OK | X_OK) != 0) return directory + ": " + Reason();
  return {};
}

}  // namespace

ChoiceWords TakeChoiceWords(std::vector<std::string>& arguments) {
  ChoiceWords words;
  std::erase_if(arguments, [&](const std::string& argument) {
    const std::string_view word(argument);
    for (const std::string_view option :
         {kChooseFileWord, kChooseFile0Word, kChooseDirWord, kChooseDir0Word}) {
      if (word == option || word.starts_with(std::string(option) + "=")) {
        if (word.size() <= option.size() + 1) {
          words.error = std::string(option) + " needs a file: " + std::string(option) +
                        "=FILE, - for standard output";
        } else {
          const bool dir = option == kChooseDirWord || option == kChooseDir0Word;
          const bool nul = option == kChooseFile0Word || option == kChooseDir0Word;
          (dir ? words.dirRequest : words.request) =
              ChoiceRequest{std::string(word.substr(option.size() + 1)), nul ? '\0' : '\n'};
        }
        return true;
      }
    }
    return false;
  });
  return words;
}

std::string ChoiceTargetProblem(const ChoiceRequest& request) {
  if (request.outputFd >= 0 || request.file == "-") return {};
  struct stat st {};
  if (stat(request.file.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
    // A file the user may not write is refused, as the shell's > refuses it (root may).
    if (access(request.file.c_str(), W_OK) != 0) return Reason();
    if (!S_ISREG(st.st_mode)) return {};
    // The file is replaced through a temporary file beside the one a link leads to.
    char resolved[PATH_MAX];
    if (realpath(request.file.c_str(), resolved) == nullptr) return Reason();
    return DirectoryProblem(DirectoryOf(resolved));
  }
  const int failure = errno;
  if (failure == ENOENT && lstat(request.file.c_str(), &st) == 0) return "a link to nothing";
  if (std::string problem = DirectoryProblem(DirectoryOf(request.file)); !problem.empty()) {
    return problem;
  }
  return failure == ENOENT ? "" : std::strerror(failure);
}

bool WriteChoices(const ChoiceRequest& request, const std::vector<std::string>& hostPaths,
                  std::string& error) {
  std::string text;
  for (const std::string& path : hostPaths) {
    text += path;
    text += request.terminator;
  }
  // A reader that has gone away is an error to report, not a signal that kills the program.
  signal(SIGPIPE, SIG_IGN);
  if (request.outputFd >= 0) {
    if (WriteAll(request.outputFd, text)) return true;
    error = Reason();
    return false;
  }

  struct stat st {};
  if (stat(request.file.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      error = std::strerror(EISDIR);
      return false;
    }
    if (!S_ISREG(st.st_mode)) return WriteInPlace(request.file, text, error);
    // The user named the file: a link is followed to the file it names, which is replaced.
    char resolved[PATH_MAX];
    if (realpath(request.file.c_str(), resolved) == nullptr || access(resolved, W_OK) != 0) {
      error = Reason();
      return false;
    }
    return ReplaceFile(resolved, text, error);
  }
  if (errno != ENOENT) {
    error = Reason();
    return false;
  }
  if (lstat(request.file.c_str(), &st) == 0) {
    error = "a link to nothing";
    return false;
  }
  return ReplaceFile(request.file, text, error);
}
