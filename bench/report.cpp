#include "report.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include "format.h"
#include "peers.h"

namespace bench {

namespace {

std::string Number(double value) {
  if (!std::isfinite(value)) return "null";
  return Fixed(value, 3);
}

const ToolResult* Find(const std::vector<ToolResult>& results, const std::string& tool,
                       int entries) {
  for (const ToolResult& result : results) {
    if (result.tool == tool && result.entries == entries && result.error.empty()) return &result;
  }
  return nullptr;
}

std::string Ratio(std::optional<double> ours, std::optional<double> theirs) {
  if (!ours || !theirs) return "-";
  if (*theirs > 0) return Fixed(*ours / *theirs, 2);
  return *ours > 0 ? "inf" : "1.00";
}

struct Row {
  std::string label;
  int decimals;
  std::function<std::optional<double>(const ToolResult&)> value;
};

std::vector<Row> Rows() {
  std::vector<Row> rows = {
      {"start-up to listing, ms", 1, [](const ToolResult& r) { return r.startupMedianMs; }},
      {"start-up bytes", 0, [](const ToolResult& r) { return r.startupBytes; }},
  };
  for (const std::string& name : kMeasuredKeys) {
    rows.push_back({name + " bytes/key", 0, [name](const ToolResult& r) -> std::optional<double> {
                      const KeyResult* k = r.Key(name);
                      if (k == nullptr || k->samples == 0) return std::nullopt;
                      return k->meanBytes;
                    }});
    if (name == "Down") {
      rows.push_back(
          {"Down scrolling bytes/key", 0, [name](const ToolResult& r) -> std::optional<double> {
             const KeyResult* k = r.Key(name);
             if (k == nullptr || k->scrollSamples == 0) return std::nullopt;
             return k->meanScrollBytes;
           }});
    }
    rows.push_back({name + " median ms", 3, [name](const ToolResult& r) -> std::optional<double> {
                      const KeyResult* k = r.Key(name);
                      if (k == nullptr || k->samples == 0) return std::nullopt;
                      return k->medianMs;
                    }});
  }
  rows.push_back({"peak RSS, KiB", 0, [](const ToolResult& r) { return r.peakRssKb; }});
  rows.push_back({"idle CPU, ms", 2, [](const ToolResult& r) { return r.idleCpuMs; }});
  return rows;
}

}  // namespace

const KeyResult* ToolResult::Key(const std::string& name) const {
  for (const KeyResult& key : keys) {
    if (key.key == name) return &key;
  }
  return nullptr;
}

HostMachine DescribeMachine() {
  HostMachine machine;
  machine.cpus = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
  std::ifstream cpuinfo("/proc/cpuinfo");
  for (std::string line; std::getline(cpuinfo, line);) {
    if (line.starts_with("model name")) {
      const auto colon = line.find(':');
      if (colon != std::string::npos) machine.cpuModel = line.substr(colon + 2);
      break;
    }
  }
  utsname names{};
  if (uname(&names) == 0) machine.kernel = std::string(names.sysname) + " " + names.release;
  return machine;
}

std::string Table(const std::vector<ToolResult>& results, const std::vector<int>& sizes,
                  const std::vector<std::string>& tools) {
  constexpr std::size_t kLabel = 30;
  constexpr std::size_t kColumn = 11;
  std::ostringstream out;
  out << Pad("", kLabel, true);
  for (const std::string& tool : tools) out << Pad(tool, kColumn, false);
  out << Pad("best peer", kColumn, false) << Pad("ours/best", kColumn, false)
      << Pad("ours/nnn", kColumn, false) << '\n';

  for (const int entries : sizes) {
    out << entries << " entries\n";
    for (const ToolResult& result : results) {
      if (result.entries == entries && !result.error.empty()) {
        out << "  (" << result.tool << ": " << result.error << ")\n";
      }
    }
    for (const Row& row : Rows()) {
      std::optional<double> ours;
      std::optional<double> nnn;
      std::optional<double> best;
      std::string bestTool;
      std::ostringstream line;
      line << Pad("  " + row.label, kLabel, true);
      bool any = false;
      for (const std::string& tool : tools) {
        const ToolResult* result = Find(results, tool, entries);
        const std::optional<double> value = result ? row.value(*result) : std::nullopt;
        line << Pad(value ? Fixed(*value, row.decimals) : "-", kColumn, false);
        if (!value) continue;
        any = true;
        if (tool == "nnn") nnn = value;
        if (tool == tools.front()) {
          ours = value;
        } else if (!best || *value < *best) {
          best = value;
          bestTool = tool;
        }
      }
      if (!any) continue;
      line << Pad(best ? bestTool : "-", kColumn, false);
      line << Pad(Ratio(ours, best), kColumn, false) << Pad(Ratio(ours, nnn), kColumn, false);
      out << line.str() << '\n';
    }
  }
  return out.str();
}

std::string Json(const std::vector<ToolResult>& results, const HostMachine& machine, int keys,
                 int runs) {
  std::ostringstream out;
  out << "{\n  \"machine\": {\"cpus\": " << machine.cpus
      << ", \"cpu_model\": " << Quoted(machine.cpuModel)
      << ", \"kernel\": " << Quoted(machine.kernel) << "},\n";
  out << "  \"keys_per_motion\": " << keys << ",\n  \"start_up_runs\": " << runs << ",\n";
  out << "  \"results\": [\n";
  for (std::size_t i = 0; i < results.size(); ++i) {
    const ToolResult& r = results[i];
    out << "    {\"tool\": " << Quoted(r.tool) << ", \"entries\": " << r.entries;
    if (!r.error.empty()) {
      out << ", \"error\": " << Quoted(r.error) << "}";
    } else {
      out << ", \"start_up_ms\": [";
      for (std::size_t s = 0; s < r.startupMs.size(); ++s) {
        out << (s ? ", " : "") << Number(r.startupMs[s]);
      }
      out << "], \"start_up_median_ms\": " << Number(r.startupMedianMs)
          << ", \"start_up_bytes\": " << Number(r.startupBytes)
          << ", \"idle_cpu_ms\": " << Number(r.idleCpuMs)
          << ", \"idle_cpu_schedstat_ms\": " << Number(r.idleCpuPreciseMs)
          << ", \"idle_bytes\": " << Number(r.idleBytes)
          << ", \"peak_rss_kib\": " << Number(r.peakRssKb) << ",\n     \"keys\": [";
      for (std::size_t k = 0; k < r.keys.size(); ++k) {
        const KeyResult& key = r.keys[k];
        out << (k ? ",\n              " : "") << "{\"key\": " << Quoted(key.key)
            << ", \"samples\": " << key.samples << ", \"no_ops\": " << key.noOps
            << ", \"median_ms\": " << Number(key.medianMs) << ", \"p95_ms\": " << Number(key.p95Ms)
            << ", \"mean_bytes\": " << Number(key.meanBytes)
            << ", \"max_bytes\": " << Number(key.maxBytes)
            << ", \"mean_changed_cells\": " << Number(key.meanChangedCells)
            << ", \"mean_budget_bytes\": " << Number(key.meanBudgetBytes)
            << ", \"scroll_samples\": " << key.scrollSamples
            << ", \"mean_scroll_bytes\": " << Number(key.meanScrollBytes) << "}";
      }
      out << "]}";
    }
    out << (i + 1 < results.size() ? ",\n" : "\n");
  }
  out << "  ]\n}\n";
  return out.str();
}

}  // namespace bench
