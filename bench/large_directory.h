#pragma once

#include <string>
#include <vector>

// Large directories, ours beside nnn: how long a listing of the whole directory takes, and the
// peak memory. Ours re-lists the directory it shows (D, Enter: the box holds the directory and
// mask listed), nnn starts in it; both count until the screen shows the listing.

namespace bench {

struct LargeResult {
  std::string tool;
  int entries = 0;
  std::string error;              // empty when it was measured
  std::vector<double> listingMs;  // one per listing
  double listingMedianMs = 0;
  double peakRssKb = 0;
};

// A row per size and figure: ours, nnn and ours/nnn (below 1: ours is better).
std::string LargeTable(const std::vector<LargeResult>& results, const std::vector<int>& sizes);
std::string LargeJson(const std::vector<LargeResult>& results);

}  // namespace bench
