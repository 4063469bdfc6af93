#include "large_directory.h"

#include <functional>
#include <optional>
#include <sstream>

#include "format.h"

namespace bench {

namespace {

const LargeResult* Find(const std::vector<LargeResult>& results, const std::string& tool,
                        int entries) {
  for (const LargeResult& result : results) {
    if (result.tool == tool && result.entries == entries) return &result;
  }
  return nullptr;
}

}  // namespace

std::string LargeTable(const std::vector<LargeResult>& results, const std::vector<int>& sizes) {
  constexpr std::size_t kLabel = 30;
  constexpr std::size_t kColumn = 11;
  std::ostringstream out;
  out << "\nLarge directories (ours: D, Enter on the directory shown, QUORVANTEL_HEAP=1048576; "
         "nnn: start-up)\n";
  out << std::string(kLabel, ' ') << Pad("quorvantel", kColumn, false) << Pad("nnn", kColumn, false)
      << Pad("ours/nnn", kColumn, false) << '\n';
  struct Figure {
    const char* label;
    int decimals;
    std::function<double(const LargeResult&)> value;
  };
  const Figure figures[] = {
      {"listing, ms", 1, [](const LargeResult& r) { return r.listingMedianMs; }},
      {"listing per entry, us", 3,
       [](const LargeResult& r) { return r.listingMedianMs * 1000 / r.entries; }},
      {"peak RSS, KiB", 0, [](const LargeResult& r) { return r.peakRssKb; }}};
  for (const int entries : sizes) {
    out << entries << " entries\n";
    const LargeResult* ours = Find(results, "quorvantel", entries);
    const LargeResult* nnn = Find(results, "nnn", entries);
    for (const LargeResult* r : {ours, nnn}) {
      if (r != nullptr && !r->error.empty()) out << "  (" << r->tool << ": " << r->error << ")\n";
    }
    const auto measured = [](const LargeResult* r) { return r != nullptr && r->error.empty(); };
    for (const Figure& figure : figures) {
      std::optional<double> a, b;
      if (measured(ours)) a = figure.value(*ours);
      if (measured(nnn)) b = figure.value(*nnn);
      out << Pad(std::string("  ") + figure.label, kLabel, true)
          << Pad(a ? Fixed(*a, figure.decimals) : "-", kColumn, false)
          << Pad(b ? Fixed(*b, figure.decimals) : "-", kColumn, false)
          << Pad(a && b && *b > 0 ? Fixed(*a / *b, 2) : "-", kColumn, false) << '\n';
    }
  }
  return out.str();
}

std::string LargeJson(const std::vector<LargeResult>& results) {
  std::ostringstream out;
  out << "{\"large_directories\": [\n";
  for (std::size_t i = 0; i < results.size(); ++i) {
    const LargeResult& r = results[i];
    out << "  {\"tool\": " << Quoted(r.tool) << ", \"entries\": " << r.entries;
    if (!r.error.empty()) {
      out << ", \"error\": " << Quoted(r.error) << "}";
    } else {
      out << ", \"listing_ms\": " << NumberArray(r.listingMs, 3)
          << ", \"listing_median_ms\": " << Fixed(r.listingMedianMs, 3)
          << ", \"peak_rss_kib\": " << Fixed(r.peakRssKb, 0) << "}";
    }
    out << (i + 1 < results.size() ? ",\n" : "\n");
  }
  out << "]}\n";
  return out.str();
}

}  // namespace bench
