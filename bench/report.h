#pragma once

#include <optional>
#include <string>
#include <vector>

namespace bench {

struct KeyResult {
  std::string key;
  int samples = 0;
  int noOps = 0;  // presses that left the screen as it was (the bar at an end): not samples
  double medianMs = 0;
  double p95Ms = 0;
  double meanBytes = 0;
  double maxBytes = 0;
  double meanChangedCells = 0;
  double meanBudgetBytes = 0;  // changed cells in UTF-8 plus 24 bytes per changed run
  int scrollSamples = 0;       // answers that scrolled the list up by one row
  double meanScrollBytes = 0;
};

struct ToolResult {
  std::string tool;
  int entries = 0;
  std::string error;              // empty when it was measured
  std::vector<double> startupMs;  // one per run, the designed delay taken off
  double startupMedianMs = 0;
  double startupBytes = 0;
  double idleCpuMs = 0;         // utime + stime from /proc/PID/stat, in clock ticks
  double idleCpuPreciseMs = 0;  // the sum of the threads' schedstat run times
  double idleBytes = 0;
  double peakRssKb = 0;
  std::vector<KeyResult> keys;

  const KeyResult* Key(const std::string& name) const;
};

struct HostMachine {
  int cpus = 0;
  std::string cpuModel;
  std::string kernel;
};
HostMachine DescribeMachine();

// One table for all sizes: a row per figure, a column per tool, then the best peer, ours against
// it and ours against nnn (below 1: ours is better).
std::string Table(const std::vector<ToolResult>& results, const std::vector<int>& sizes,
                  const std::vector<std::string>& tools);
std::string Json(const std::vector<ToolResult>& results, const HostMachine& machine, int keys,
                 int runs);

}  // namespace bench
