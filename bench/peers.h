#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pty_session.h"

namespace bench {

// The navigation keys measured, in the order they are run.
inline const std::vector<std::string> kMeasuredKeys = {"Down", "Right", "PgDn", "End", "Space"};

// How one tool is started and steered.
struct Tool {
  std::string name;
  std::string program;
  std::vector<std::string> arguments;
  // The keys it has for the measured motions; a motion it lacks (or whose key would leave the
  // list, as Right enters a directory in most file managers) is not measured.
  std::map<std::string, Strokes> keys;
  Strokes toFirstEntry;     // brings the bar back to the top after a key that did nothing
  int designedDelayMs = 0;  // start-up time spent by design, taken off the start-up figure
};

// Ours and the peers found installed (all of them, or those named in `only`), in table order.
std::vector<Tool> ToolsToRun(const std::string& ourBinary, const std::vector<std::string>& only);

// The whole environment a tool runs in: a throwaway HOME and XDG directories below `home`, so
// that no tool reads or writes the user's configuration, a fixed terminal and locale, and PWD as
// a shell sets it for the directory the tool starts in.
std::map<std::string, std::string> ToolEnvironment(const Tool& tool, const std::string& home,
                                                   const std::string& directory);

}  // namespace bench
