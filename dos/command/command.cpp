// COMMAND.COM, the command interpreter of drive Z:. It understands what the launcher asks of
// it: "/C echo TEXT > FILE", "/C echo TEXT >>FILE" and "/C PROGRAM TAIL". Nothing is handed to
// a shell, so no character of TEXT has a meaning.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

#include "platform/child_process.h"
#include "platform/dos_file_system.h"
#include "platform/dos_names.h"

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

DosFileSystem HostDrives() {
  char cwd[PATH_MAX];
  const char* drives = std::getenv("QUORVANTEL_DRIVES");
  return DosFileSystem::FromHost(getcwd(cwd, sizeof cwd) ? cwd : "/", drives ? drives : "",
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

// words: what follows "echo ", up to and with the redirection.
int Echo(std::string_view words) {
  const std::size_t last = words.rfind('>');
  if (last == std::string_view::npos) return Fail("echo needs > FILE or >>FILE");
  const bool append = last > 0 && words[last - 1] == '>';
  const std::string_view text = words.substr(0, append ? last - 1 : last);
  std::string_view file = words.substr(last + 1);
  while (!file.empty() && file.front() == ' ') file.remove_prefix(1);
  while (!file.empty() && file.back() == ' ') file.remove_suffix(1);
  if (file.empty()) return Fail("echo needs a file name after >");

  const std::string name(file);
  std::uint16_t error = 0;
  const auto hostPath = HostDrives().HostPathToCreate(name, error);
  if (!hostPath) return Fail("cannot write " + name + ": no such directory or bad file name");
  // O_NONBLOCK: a FIFO with no reader must fail, not hang the launcher.
  const int fd = open(
      hostPath->c_str(),
      O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0666);
  if (fd < 0) return Fail("cannot write " + name + ": " + std::strerror(errno));
  const bool written = WriteAll(fd, std::string(text) + "\r\n");
  const int writeError = errno;
  if (close(fd) != 0 || !written) {
    return Fail("cannot write " + name + ": " + std::strerror(written ? errno : writeError));
  }
  return 0;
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
  // The caller cut its command tail at blanks: joined again with one blank each, the tail comes
  // back, the blank before ">" included. DOS names hold no blanks, so no run of them is lost.
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  if (line.size() < 3 || (line.compare(0, 3, "/C ") != 0 && line.compare(0, 3, "/c ") != 0)) {
    return Fail("only /C COMMAND is understood");
  }
  std::string_view command = std::string_view(line).substr(3);
  while (!command.empty() && command.front() == ' ') command.remove_prefix(1);
  const std::size_t blank = command.find(' ');
  const std::string_view verb = command.substr(0, blank);
  const std::string_view rest =
      blank == std::string_view::npos ? std::string_view() : command.substr(blank + 1);
  if (verb.empty()) return Fail("no command after /C");
  if (DosUpper(verb) == "ECHO") return Echo(rest);
  return Run(verb, rest);
}
