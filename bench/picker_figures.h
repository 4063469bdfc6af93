#pragma once

#include <string>
#include <vector>

#include "large_directory.h"

// Ours as a picker for a script, beside nnn and fzf: the time to the whole first list of the
// directory-choosing mode, what the plain start-up writes on an xterm-like terminal and under
// GNU screen's entry, and the peak memory at the large directories' sizes.

namespace bench {

struct PickerResult {
  std::string tool;
  int entries = 0;
  std::string error;             // empty when it was measured
  std::vector<double> chooseMs;  // one per start, to the whole first list
  double chooseMedianMs = 0;
  double xtermBytes = 0;   // TERM=xterm-256color, up to the settled first list
  double screenBytes = 0;  // TERM=screen, the same
};

// One table: a row per figure, a column for ours, nnn and fzf, then ours/nnn; the peak RSS rows
// come from the large directories' results.
std::string PickerTable(const std::vector<PickerResult>& results,
                        const std::vector<LargeResult>& large, const std::vector<int>& rssSizes);
std::string PickerJson(const std::vector<PickerResult>& results);

}  // namespace bench
