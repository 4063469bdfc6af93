#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Host-side helpers of the tests: files and programs on the host.

inline std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

inline bool HostFileExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// A word as a POSIX shell reads it back whatever it holds (a checkout's path may have blanks):
// in single quotes, each single quote closed, escaped and opened again. fish reads it alike.
inline std::string ShellQuoted(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Where PATH finds the program `name`; empty when it does not.
inline std::string ProgramOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream directories(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string directory; std::getline(directories, directory, ':');) {
    const std::string candidate = directory + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

inline void MakeExecutable(const std::string& path) {
  chmod(path.c_str(), 0755);
}

// Tests run as root, whom permissions do not stop. Work that needs them to count runs in a
// child that has given up root (as nobody); its result comes back as text.
inline std::string AsUnprivileged(const std::function<std::string()>& work) {
  int result[2];
  if (pipe(result) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child == 0) {
    close(result[0]);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    const std::string text = work();
    const ssize_t ignored = write(result[1], text.data(), text.size());
    static_cast<void>(ignored);
    _exit(0);
  }
  close(result[1]);
  std::string text;
  char buffer[4096];
  ssize_t got;
  while ((got = read(result[0], buffer, sizeof buffer)) > 0) text.append(buffer, got);
  close(result[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return text;
}

struct ProgramResult {
  int status = -1;     // the exit status, or -1 when the program did not exit
  std::string output;  // standard output and standard error
};

// Runs a host program in a directory with some environment variables set, reading what it
// writes.
inline ProgramResult RunInDirectory(const std::string& directory, const std::string& program,
                                    const std::vector<std::string>& arguments,
                                    const std::map<std::string, std::string>& environment = {},
                                    bool unprivileged = false, long fileSizeLimit = -1) {
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int output[2];
  ProgramResult result;
  if (pipe(output) != 0) return result;
  const pid_t child = fork();
  if (child == 0) {
    close(output[0]);
    dup2(output[1], 1);
    dup2(output[1], 2);
    if (unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
    if (chdir(directory.c_str()) != 0) _exit(126);
    // A write past the limit then fails with EFBIG, as on a full disk, instead of a signal.
    if (fileSizeLimit >= 0) {
      const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
      signal(SIGXFSZ, SIG_IGN);
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(output[1]);
  char buffer[4096];
  ssize_t got;
  while ((got = read(output[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, got);
  close(output[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}
