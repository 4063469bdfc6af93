/*
 * Wraps a session's command so that it runs inside tmux or GNU screen, kept apart from the user's
 * own sessions by a configuration and a socket under directory_. The constructor looks up the
 * multiplexer on the path and writes the configuration, Around rewrites the session options to
 * start it, and the destructor tells the server to quit over the same socket. The object therefore
 * has to outlive a session started from its options.
 */
#include "e2e/harness/multiplexer.h"

#include <sys/stat.h>

#include <utility>
#include <vector>

#include "support/host_helpers.h"

namespace e2e {

namespace {

// Around starts the session under this name and the destructor quits it by the same name, so the
// two have to agree.
constexpr const char* kScreenSession = "quorvantel-test";

}  // namespace

Multiplexer::Multiplexer(MultiplexerKind kind, std::string innerTerm)
    : kind_(kind),
      innerTerm_(std::move(innerTerm)),
      executable_(ProgramOnPath(kind == MultiplexerKind::kTmux ? "tmux" : "screen")) {
  if (kind_ == MultiplexerKind::kTmux) {
    // No status line: the program has the whole terminal.
    directory_.AddFile("tmux.conf",
                       "set -g status off\nset -g default-terminal " + innerTerm_ + "\n");
  } else {
    directory_.AddFile("screenrc", "startup_message off\n");
    // GNU screen refuses a socket directory that others may enter.
    chmod(directory_.AddDirectory("sockets").c_str(), 0700);
  }
}

Multiplexer::~Multiplexer() {
  if (executable_.empty()) return;
  if (kind_ == MultiplexerKind::kTmux) {
    RunInDirectory(directory_.Path(), executable_,
                   {"-S", directory_.Path() + "/socket", "kill-server"});
  } else {
    RunInDirectory(directory_.Path(), executable_, {"-S", kScreenSession, "-X", "quit"},
                   {{"SCREENDIR", directory_.Path() + "/sockets"}});
  }
}

std::optional<std::string> Multiplexer::Missing() const {
  if (!executable_.empty()) return std::nullopt;
  return kind_ == MultiplexerKind::kTmux ? "tmux is not installed (Debian: tmux)"
                                         : "GNU screen is not installed (Debian: screen)";
}

SessionOptions Multiplexer::Around(SessionOptions program) const {
  std::vector<std::string> arguments;
  if (kind_ == MultiplexerKind::kTmux) {
    // tmux hands a command of one word to the shell, which would cut a path at its blanks.
    std::string command = "exec " + ShellQuoted(program.program);
    for (const std::string& argument : program.arguments) command += " " + ShellQuoted(argument);
    // The quoted command already holds the arguments; left in place, the insert below would pass
    // them to tmux a second time.
    program.arguments.clear();
    arguments = {"-f",          directory_.Path() + "/tmux.conf",
                 "-S",          directory_.Path() + "/socket",
                 "new-session", command};
  } else {
    arguments = {
        "-c",           directory_.Path() + "/screenrc", "-T", innerTerm_, "-S", kScreenSession,
        program.program};
    program.setEnvironment["SCREENDIR"] = directory_.Path() + "/sockets";
    // An empty system-wide configuration keeps the host's settings out of the run.
    program.setEnvironment["SYSSCREENRC"] = "/dev/null";
  }
  arguments.insert(arguments.end(), program.arguments.begin(), program.arguments.end());
  program.program = executable_;
  program.arguments = std::move(arguments);
  return program;
}

}  // namespace e2e
