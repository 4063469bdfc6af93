#pragma once

#include <optional>
#include <string>

#include "e2e/harness/terminal_session.h"
#include "support/scratch_directory.h"

// A terminal multiplexer run in a test's terminal session with one program full-screen in it:
// the session's libvterm then shows what the multiplexer drew of the program's screen. Each run
// has a server of its own, with its socket and a configuration of its own in a scratch
// directory, so that neither the user's multiplexers nor their settings take part.

namespace e2e {

enum class MultiplexerKind { kTmux, kGnuScreen };

class Multiplexer {
 public:
  // `innerTerm` is the TERM the multiplexer gives the program.
  Multiplexer(MultiplexerKind kind, std::string innerTerm);
  ~Multiplexer();  // ends the server, should a failed test have left it running
  Multiplexer(const Multiplexer&) = delete;
  Multiplexer& operator=(const Multiplexer&) = delete;

  // Why the multiplexer cannot run here (it is not installed), for GTEST_SKIP.
  std::optional<std::string> Missing() const;
  // The session options that run the multiplexer, showing the program of `program`.
  SessionOptions Around(SessionOptions program) const;

 private:
  MultiplexerKind kind_;
  std::string innerTerm_;
  std::string executable_;  // empty when it is not installed
  ScratchDirectory directory_;
};

}  // namespace e2e
