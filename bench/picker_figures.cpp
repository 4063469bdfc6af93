#include "picker_figures.h"

#include <functional>
#include <optional>
#include <sstream>

#include "format.h"

namespace bench {

namespace {

constexpr const char* kPickerTools[] = {"quorvantel", "nnn", "fzf"};

const PickerResult* Find(const std::vector<PickerResult>& results, const std::string& tool) {
  for (const PickerResult& result : results) {
    if (result.tool == tool && result.error.empty()) return &result;
  }
  return nullptr;
}

const LargeResult* FindLarge(const std::vector<LargeResult>& results, const std::string& tool,
                             int entries) {
  for (const LargeResult& result : results) {
    if (result.tool == tool && result.entries == entries && result.error.empty()) return &result;
  }
  return nullptr;
}

}  // namespace

std::string PickerTable(const std::vector<PickerResult>& results,
                        const std::vector<LargeResult>& large, const std::vector<int>& rssSizes) {
  constexpr std::size_t kLabel = 44;
  constexpr std::size_t kColumn = 11;
  std::ostringstream out;
  const int entries = results.empty() ? 0 : results.front().entries;
  out << "\nPicking (" << entries
      << " entries; ours --choose-dir, nnn its start-up, fzf `find . | fzf`)\n";
  out << std::string(kLabel, ' ');
  for (const char* tool : kPickerTools) out << Pad(tool, kColumn, false);
  out << Pad("ours/nnn", kColumn, false) << '\n';
  for (const PickerResult& r : results) {
    if (!r.error.empty()) out << "  (" << r.tool << ": " << r.error << ")\n";
  }

  const auto line = [&](const std::string& label, int decimals,
                        const std::function<std::optional<double>(const std::string&)>& value) {
    out << Pad("  " + label, kLabel, true);
    for (const char* tool : kPickerTools) {
      const std::optional<double> v = value(tool);
      out << Pad(v ? Fixed(*v, decimals) : "-", kColumn, false);
    }
    const std::optional<double> ours = value("quorvantel");
    const std::optional<double> nnn = value("nnn");
    out << Pad(ours && nnn && *nnn > 0 ? Fixed(*ours / *nnn, 2) : "-", kColumn, false) << '\n';
  };
  const auto picked = [&](double PickerResult::*field) {
    return [&results, field](const std::string& tool) -> std::optional<double> {
      const PickerResult* r = Find(results, tool);
      if (r == nullptr) return std::nullopt;
      return r->*field;
    };
  };
  line("time to the whole first list, ms", 1, picked(&PickerResult::chooseMedianMs));
  line("start-up bytes, xterm-256color", 0, picked(&PickerResult::xtermBytes));
  line("start-up bytes, screen", 0, picked(&PickerResult::screenBytes));
  for (const int size : rssSizes) {
    line("peak RSS at " + std::to_string(size) + " entries, KiB", 0,
         [&large, size](const std::string& tool) -> std::optional<double> {
           const LargeResult* r = FindLarge(large, tool, size);
           if (r == nullptr) return std::nullopt;
           return r->peakRssKb;
         });
  }
  return out.str();
}

std::string PickerJson(const std::vector<PickerResult>& results) {
  std::ostringstream out;
  out << "{\"picking\": [\n";
  for (std::size_t i = 0; i < results.size(); ++i) {
    const PickerResult& r = results[i];
    out << "  {\"tool\": " << Quoted(r.tool) << ", \"entries\": " << r.entries;
    if (!r.error.empty()) {
      out << ", \"error\": " << Quoted(r.error) << "}";
    } else {
      out << ", \"first_list_ms\": " << NumberArray(r.chooseMs, 3)
          << ", \"first_list_median_ms\": " << Fixed(r.chooseMedianMs, 3)
          << ", \"start_up_bytes_xterm\": " << Fixed(r.xtermBytes, 0)
          << ", \"start_up_bytes_screen\": " << Fixed(r.screenBytes, 0) << "}";
    }
    out << (i + 1 < results.size() ? ",\n" : "\n");
  }
  out << "]}\n";
  return out.str();
}

}  // namespace bench
