// COMMAND.COM, the command interpreter of drive Z:. It understands what the launcher asks of
// it: "/C echo TEXT > FILE", "/C echo TEXT >>FILE" and "/C PROGRAM TAIL". Nothing is handed to
// a shell, so no character of TEXT has a meaning.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "command_line.h"
#include "dosfs/child_process.h"
#include "dosfs/dos_file_system.h"

namespace {

int Fail(std::string_view message) {
  std::cerr << "COMMAND.COM: " << message << '\n';
  return 1;
}

std::string DirectoryOfThisProgram() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  std::string program(path, static_cast<std::size_t>(length));
  const std::size_t slash = program.rfind('/');
  return slash == 0 ? "/" : program.substr(0, slash);
}

// A working directory that is gone (deleted while the launcher ran) is none: FDATA.BAT is
// written where the caller is, or not at all.
DosFileSystem HostDrives() {
  char cwd[PATH_MAX];
  const char* drives = std::getenv("QUORVANTEL_DRIVES");
  return DosFileSystem::FromHost(getcwd(cwd, sizeof cwd) ? cwd : "", drives ? drives : "",
                                 DirectoryOfThisProgram());
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// DOS's answers for what a redirection meets; the exit status is that code.
constexpr int kAccessDenied = 5;
constexpr int kDiskFull = 39;

int CannotWrite(const std::string& name, int error) {
  const int code = error == ENOSPC || error == EDQUOT ? kDiskFull : kAccessDenied;
  Fail("cannot write " + name + ": " + std::strerror(error) + " (DOS error " +
       std::to_string(code) + ")");
  return code;
}

// The file is written whole or not at all: a write that fails takes back what it began, the
// file it created or emptied, or the bytes it appended. A symbolic link is never followed, so
// nothing is written through one planted in the file's place and no dangling target is created.
int Echo(const EchoCommand& echo) {
  const std::string& name = echo.file;
  std::uint16_t error = 0;
  const auto hostPath = HostDrives().HostPathToCreate(name, error);
  if (!hostPath) return Fail("cannot write " + name + ": no such directory or bad file name");
  // O_NONBLOCK: a FIFO with no reader must fail, not hang the launcher.
  const int fd = open(hostPath->c_str(),
                      O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC |
                          (echo.append ? O_APPEND : O_TRUNC),
                      0666);
  if (fd < 0 && errno == ELOOP) {
    Fail(name + " is a symbolic link: not written (DOS error 5)");
    return kAccessDenied;
  }
  if (fd < 0) return CannotWrite(name, errno);
  struct stat st;
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const off_t before = regular && echo.append ? st.st_size : 0;
  bool written = WriteAll(fd, echo.text + "\r\n");
  int writeError = errno;
  if (written && regular && fsync(fd) != 0) {
    written = false;
    writeError = errno;
  }
  if (!written && regular && echo.append) {
    const int ignored = ftruncate(fd, before);
    (void)ignored;  // nothing more can be done about a file that cannot be cut back
  }
  if (close(fd) != 0 && written) {
    written = false;
    writeError = errno;
  }
  if (!written && regular && !echo.append) unlink(hostPath->c_str());
  return written ? 0 : CannotWrite(name, writeError);
}

int Run(std::string_view program, std::string_view tail) {
  std::uint16_t error = 0;
  const auto command = HostDrives().PrepareChild(program, tail, error);
  if (command) error = RunHostProgram(command->hostPath, command->arguments);
  if (error != 0) {
    return Fail("cannot run " + std::string(program) + " (DOS error " + std::to_string(error) +
                ")");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const ParsedCommand parsed = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (const auto* echo = std::get_if<EchoCommand>(&parsed)) return Echo(*echo);
  if (const auto* run = std::get_if<RunCommand>(&parsed)) return Run(run->program, run->tail);
  return Fail(std::get<CommandError>(parsed).message);
}
