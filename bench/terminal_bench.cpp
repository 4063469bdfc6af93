// Runs ours and the peer file managers in a pseudo-terminal of 80x25 over generated directories
// and prints one table: start-up, bytes and latency per navigation key, peak memory, idle CPU.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench_tree.h"
#include "large_directory.h"
#include "peers.h"
#include "picker_figures.h"
#include "pty_session.h"
#include "report.h"

namespace bench {
namespace {

using std::chrono::milliseconds;

struct Options {
  std::string binary = QV_BINARY;
  std::string jsonPath = "bench-results.json";
  std::string tablePath = "bench-results.txt";
  std::vector<int> sizes = {40, 1500, 30000};
  std::string largeJsonPath = "large-results.json";
  std::vector<int> largeSizes = {1000, 20000, 30000};
  int listings = 10;      // re-listings of ours per large directory
  int pickerSize = 1500;  // entries of the picking figures' directory; 0: none
  std::string pickerJsonPath = "picker-results.json";
  std::vector<std::string> tools;  // empty: all that are installed
  // The number of samples wanted per key, not of presses: Measure presses up to four times as
  // often, because presses that change nothing are not samples.
  int keys = 200;
  int runs = 5;
  // Both limits go to ReadAnswer after a key press. The first can be set with --quiet-ms,
  // firstByte has no option and stays at 50 ms.
  milliseconds quiet{30};
  milliseconds firstByte{50};
  int idleSeconds = 5;
  bool verbose = false;
};

// Empty items are dropped, so "40,,1500," gives "40" and "1500". Blanks are kept as part of an
// item.
std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> items;
  std::stringstream stream(text);
  for (std::string item; std::getline(stream, item, ',');) {
    if (!item.empty()) items.push_back(item);
  }
  return items;
}

[[noreturn]] void Usage() {
  std::cerr << "usage: terminal_bench [--binary PATH] [--json FILE] [--table FILE]\n"
               "  [--sizes 40,1500,30000] [--tools quorvantel,nnn,...] [--keys N] [--runs N]\n"
               "  [--quiet-ms N] [--idle-s N] [--verbose]\n"
               "  [--large-json FILE] [--large-sizes 1000,20000,30000] [--listings N]\n"
               "  [--picker-json FILE] [--picker-size 1500]\n";
  std::exit(2);
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage();
      return argv[++i];
    };
    if (arg == "--binary") {
      options.binary = value();
    } else if (arg == "--json") {
      options.jsonPath = value();
    } else if (arg == "--table") {
      options.tablePath = value();
    } else if (arg == "--sizes") {
      options.sizes.clear();
      for (const std::string& size : SplitList(value())) options.sizes.push_back(std::stoi(size));
    } else if (arg == "--large-json") {
      options.largeJsonPath = value();
    } else if (arg == "--large-sizes") {
      options.largeSizes.clear();
      for (const std::string& size : SplitList(value())) {
        options.largeSizes.push_back(std::stoi(size));
      }
    } else if (arg == "--listings") {
      options.listings = std::max(1, std::stoi(value()));
    } else if (arg == "--picker-json") {
      options.pickerJsonPath = value();
    } else if (arg == "--picker-size") {
      options.pickerSize = std::max(0, std::stoi(value()));
    } else if (arg == "--tools") {
      options.tools = SplitList(value());
    } else if (arg == "--keys") {
      options.keys = std::max(1, std::stoi(value()));
    } else if (arg == "--runs") {
      options.runs = std::max(1, std::stoi(value()));
    } else if (arg == "--quiet-ms") {
      options.quiet = milliseconds{std::max(1, std::stoi(value()))};
    } else if (arg == "--idle-s") {
      options.idleSeconds = std::max(1, std::stoi(value()));
    } else if (arg == "--verbose") {
      options.verbose = true;
    } else {
      Usage();
    }
  }
  return options;
}

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Takes a copy because it sorts. An even count gives the mean of the two middle values: 1, 2, 3,
// 10 gives 2.5. No values give 0.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // The cast rounds the index down, so the result is a value that was measured, not an
  // interpolated one. With 200 values and 0.95, 0.95 * 199 = 189.05 picks index 189, the 190th
  // smallest.
  const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
  return values[index];
}

double Mean(const std::vector<double>& values) {
  if (values.empty()) return 0;
  // The 0.0 makes accumulate add in double; an int 0 would cut the sum to a whole number at each
  // step.
  return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

// The generated names a screen shows ("dr00012", "fl00034.txt"), each counted once: the long
// names are left out, since tools cut or alias them differently.
std::size_t NamesShown(const std::string& screen, int entries) {
  std::set<std::string> seen;
  // Seven characters are two letters and five digits, so the checks of the letters and digits
  // below stay inside the string. The later compare with ".txt" may meet the end of the screen; it
  // then compares a shorter piece and finds no match.
  for (std::size_t i = 0; i + 7 <= screen.size(); ++i) {
    const bool dir = screen.compare(i, 2, "dr") == 0;
    const bool file = screen.compare(i, 2, "fl") == 0;
    if (!dir && !file) continue;
    bool digits = true;
    for (std::size_t d = i + 2; d < i + 7; ++d) digits = digits && std::isdigit(screen[d]) != 0;
    if (!digits) continue;
    if (file && screen.compare(i + 7, 4, ".txt") != 0) continue;
    const int number = std::stoi(screen.substr(i + 2, 5));
    // Numbers outside 1 to entries are not names of this directory. The set keeps a name shown in
    // two places from counting twice; a directory name is 7 characters long, a file name 11 with
    // its ".txt".
    if (number >= 1 && number <= entries) seen.insert(screen.substr(i, file ? 11 : 7));
  }
  return seen.size();
}

// The names a screen shows once it lists the directory: ten, fewer in a small directory.
std::size_t EnoughNames(int entries) {
  // The limit of ten is reached from 13 entries on: 13 * 9 / 10 is 11 in whole numbers, less one
  // is 10. For 12 entries it is 10 - 1 = 9.
  return static_cast<std::size_t>(std::min(10, entries * 9 / 10 - 1));
}

// The first listing is complete at the first read after which the screen shows as many of the
// directory's names as it shows once the output has settled.
struct StartUp {
  // Empty when the tool ended or the time ran out before enough names were seen; callers test this
  // before they use the rest.
  std::optional<Clock::time_point> listed;
  std::size_t bytes = 0;
};

// Collects the number of names after each read until the output settles, then looks back for the
// read that completed the list. The time spent waiting for silence is therefore not part of the
// result.
StartUp WaitForListing(PtySession& session, int entries) {
  const std::size_t enough = EnoughNames(entries);
  const auto deadline = Clock::now() + milliseconds{120000};
  std::vector<std::pair<Clock::time_point, std::size_t>> counts;
  bool listed = false;
  while (Clock::now() < deadline) {
    // Before the list is there, a short wait lets the loop notice a tool that has ended. Once it
    // is there, 300 ms without output count as settled.
    if (session.Pump(listed ? milliseconds{300} : milliseconds{100})) {
      const std::size_t shown = NamesShown(session.ScreenText(), entries);
      counts.emplace_back(session.LastRead(), shown);
      // Stays true once set, so a later redraw that briefly shows fewer names does not undo it.
      listed = listed || shown >= enough;
    } else if (listed) {
      break;
    } else if (!session.Running()) {
      return {};
    }
  }
  StartUp result;
  if (!listed) return result;
  // counts cannot be empty here, since listed is set only after an entry was added. With counts of
  // 4, 12, 20, 20 the settled number is 20 and the third read gives the time.
  const std::size_t settled = counts.back().second;
  for (const auto& [when, shown] : counts) {
    if (shown >= settled) {
      result.listed = when;
      break;
    }
  }
  // All bytes up to the settled screen, including those that came after the read chosen above.
  result.bytes = session.BytesRead();
  return result;
}

// Two readings of the same CPU use, both running totals since the process or its threads began.
// Callers take the difference of two readings.
struct CpuTime {
  double statMs = 0;
  double schedMs = 0;
};

// A file that cannot be read, as when the process is gone, leaves its figure at 0.
CpuTime CpuOf(pid_t pid) {
  CpuTime cpu;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The program name stands in parentheses and may itself hold blanks or a ")", so the fields are
  // counted from the last ")". The + 2 skips it and the blank after it.
  const auto close = text.rfind(')');
  if (close != std::string::npos) {
    std::istringstream fields(text.substr(close + 2));
    std::vector<std::string> values;
    for (std::string field; fields >> field;) values.push_back(field);
    // After the name: state is field 3, utime 14, stime 15.
    if (values.size() > 12) {
      // values[0] is field 3, so field 14 is values[11] and field 15 is values[12]. With 100 ticks
      // a second one tick is 10 ms, too coarse for a nearly idle program; the schedstat sum below
      // is finer.
      const double ticks = std::stod(values[11]) + std::stod(values[12]);
      cpu.statMs = ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
  }
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  if (DIR* dir = opendir(tasks.c_str())) {
    while (const dirent* task = readdir(dir)) {
      if (task->d_name[0] == '.') continue;
      std::ifstream sched(tasks + "/" + task->d_name + "/schedstat");
      double ns = 0;
      // The first number in schedstat is the time spent on the CPU in nanoseconds. The sum covers
      // the threads listed at this moment.
      if (sched >> ns) cpu.schedMs += ns / 1e6;
    }
    closedir(dir);
  }
  return cpu;
}

// Measures keys one after another in a session that is already listing its directory. It holds
// references, so the session, tool and options must outlive it.
class KeyRunner {
 public:
  KeyRunner(PtySession& session, const Tool& tool, const Options& options)
      : session_(session), tool_(tool), options_(options) {}

  // The answer is read to its end so that its bytes do not count towards the next measured press.
  void ToFirstEntry() {
    session_.Send(tool_.toFirstEntry);
    session_.ReadAnswer(options_.firstByte, options_.quiet);
  }

  // Compares the screen before and after each press: a change makes a sample, no change a no-op.
  // Each run starts at the first entry, so the order of the keys does not decide where the bar
  // begins.
  KeyResult Measure(const std::string& name, const Strokes& strokes) {
    KeyResult result;
    result.key = name;
    std::vector<double> latencies, bytes, cells, budgets, scrollBytes;
    int idleStreak = 0;
    ToFirstEntry();
    // The limit on attempts ends the loop for a key that often does nothing: 200 wanted samples
    // allow at most 800 presses.
    for (int attempt = 0; result.samples < options_.keys && attempt < 4 * options_.keys;
         ++attempt) {
      const Snapshot before = session_.Look();
      const auto sent = session_.Send(strokes);
      const Answer answer = session_.ReadAnswer(options_.firstByte, options_.quiet);
      const Snapshot after = session_.Look();
      if (after == before) {
        // The bar is at the end it moves to: back to the top and press again.
        ++result.noOps;
        // Three presses without effect in a row, the later two made from the first entry, mean
        // that the key changes nothing there. Such a key from the start ends with 0 samples and 3
        // no-ops.
        if (++idleStreak >= 3) break;
        ToFirstEntry();
        continue;
      }
      idleStreak = 0;
      ++result.samples;
      // Runs from the write to the last byte of the answer, so the silence waited for afterwards
      // is not counted. Without a last byte the sample enters as 0, which keeps one latency per
      // sample.
      latencies.push_back(answer.lastByte ? Ms(*answer.lastByte - sent) : 0);
      bytes.push_back(static_cast<double>(answer.bytes));
      const ChangeCost cost = CostOfChange(before, after, session_.Columns());
      cells.push_back(cost.cells);
      budgets.push_back(cost.budgetBytes);
      // Scrolling answers are counted in bytes as well; this is a second, separate mean over part
      // of the samples.
      if (ScrolledUpOneRow(before, after, session_.Columns())) {
        scrollBytes.push_back(static_cast<double>(answer.bytes));
      }
    }
    result.medianMs = Median(latencies);
    result.p95Ms = Percentile(latencies, 0.95);
    result.meanBytes = Mean(bytes);
    // max_element on an empty vector returns end(), which must not be read. Median, Percentile and
    // Mean handle the empty case themselves.
    result.maxBytes = bytes.empty() ? 0 : *std::max_element(bytes.begin(), bytes.end());
    result.meanChangedCells = Mean(cells);
    result.meanBudgetBytes = Mean(budgets);
    result.scrollSamples = static_cast<int>(scrollBytes.size());
    result.meanScrollBytes = Mean(scrollBytes);
    return result;
  }

 private:
  PtySession& session_;
  const Tool& tool_;
  const Options& options_;
};

// The tool started in the directory, with its environment.
Launch ToolLaunch(const Tool& tool, const std::string& directory, const std::string& home) {
  Launch launch;
  launch.program = tool.program;
  launch.arguments = tool.arguments;
  launch.environment = ToolEnvironment(tool, home, directory);
  launch.directory = directory;
  return launch;
}

// Every run starts a fresh session and adds a start-up time. The first run also supplies the
// start-up bytes, idle figures, keys and peak memory, in that order, in one session.
ToolResult MeasureTool(const Tool& tool, const std::string& directory, int entries,
                       const std::string& home, const Options& options) {
  ToolResult result;
  result.tool = tool.name;
  result.entries = entries;
  const Launch launch = ToolLaunch(tool, directory, home);

  for (int run = 0; run < options.runs; ++run) {
    PtySession session(launch);
    session.Start();
    const StartUp startUp = WaitForListing(session, entries);
    if (!startUp.listed) {
      result.error = "no listing within 120 s";
      if (options.verbose) std::cerr << session.ScreenText();
      // Main goes on with the next tool. Times of earlier runs stay in startupMs, but the median
      // is not computed.
      return result;
    }
    result.startupMs.push_back(Ms(*startUp.listed - session.Started()) - tool.designedDelayMs);
    if (run > 0) {
      session.Finish();
      continue;
    }
    result.startupBytes = static_cast<double>(startUp.bytes);
    if (options.verbose) std::cerr << session.ScreenText();

    // Idle use is measured before the first key is sent, and as differences, so neither start-up
    // nor key handling counts in it.
    const CpuTime idleFrom = CpuOf(session.Pid());
    const std::size_t bytesFrom = session.BytesRead();
    const auto idleEnd = Clock::now() + std::chrono::seconds{options.idleSeconds};
    while (Clock::now() < idleEnd) {
      // The cast cuts the rest to whole milliseconds, so 0.4 ms would become a wait of 0 and the
      // loop would spin; the added 1 ms prevents that. Pump may return early on output, hence the
      // new calculation each time round.
      session.Pump(std::chrono::duration_cast<milliseconds>(idleEnd - Clock::now()) +
                   milliseconds{1});
    }
    const CpuTime idleTo = CpuOf(session.Pid());
    result.idleCpuMs = idleTo.statMs - idleFrom.statMs;
    result.idleCpuPreciseMs = idleTo.schedMs - idleFrom.schedMs;
    result.idleBytes = static_cast<double>(session.BytesRead() - bytesFrom);

    KeyRunner runner(session, tool, options);
    for (const std::string& key : kMeasuredKeys) {
      const auto strokes = tool.keys.find(key);
      // A tool without strokes for this key gets no KeyResult at all, rather than one filled with
      // zeros.
      if (strokes == tool.keys.end()) continue;
      result.keys.push_back(runner.Measure(key, strokes->second));
      if (options.verbose) {
        const KeyResult& k = result.keys.back();
        std::cerr << "  " << key << ": " << k.samples << " samples, " << k.noOps << " no-ops, "
                  << k.meanBytes << " bytes, " << k.medianMs << " ms\n"
                  << session.ScreenText();
      }
    }
    // On Linux ru_maxrss is in kilobytes. It is the peak of the whole session, key presses
    // included, and stays 0 when Finish returns no usage.
    if (const auto usage = session.Finish()) {
      result.peakRssKb = static_cast<double>(usage->ru_maxrss);
    }
  }
  result.startupMedianMs = Median(result.startupMs);
  return result;
}

// Pumps until `done` holds after a read: the time of that read.
std::optional<Clock::time_point> WaitUntil(PtySession& session, const std::function<bool()>& done) {
  const auto deadline = Clock::now() + milliseconds{120000};
  while (Clock::now() < deadline) {
    if (session.Pump(milliseconds{100})) {
      if (done()) return session.LastRead();
    } else if (!session.Running()) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// Ours lists the directory again and again (D, Enter) in one session with the largest heap,
// each listing from the write of Enter to the read after which neither the box nor the
// "Reading files" note is left and the names stand; nnn starts in the directory as often.
LargeResult MeasureLarge(const Tool& tool, const std::string& directory, int entries,
                         const std::string& home, const Options& options) {
  LargeResult result;
  result.tool = tool.name;
  result.entries = entries;
  Launch launch = ToolLaunch(tool, directory, home);
  const std::size_t enough = EnoughNames(entries);
  std::vector<double> peaks;

  if (tool.name == "quorvantel") {
    launch.environment["QUORVANTEL_HEAP"] = "1048576";
    PtySession session(launch);
    session.Start();
    if (!WaitForListing(session, entries).listed) {
      result.error = "no listing within 120 s";
      return result;
    }
    // Reads the screen anew at each call, so the conditions below see the state after the latest
    // read.
    const auto has = [&](const char* text) {
      return session.ScreenText().find(text) != std::string::npos;
    };
    for (int i = 0; i < options.listings; ++i) {
      session.Send({Stroke{VTERM_KEY_NONE, 'd'}});
      // The box must be on the screen before Enter is sent. Otherwise the old listing, which has
      // its names and no box, could pass for the new one in the wait below.
      if (!WaitUntil(session, [&] { return has("Directory of Files"); })) {
        result.error = "no drive and mask box";
        return result;
      }
      const auto sent = session.Send({Stroke{VTERM_KEY_ENTER}});
      const auto listed = WaitUntil(session, [&] {
        // The names are tested too because a screen between the box and the new list may show
        // neither text and still be unfinished.
        return !has("Directory of Files") && !has("Reading files") &&
               NamesShown(session.ScreenText(), entries) >= enough;
      });
      if (!listed) {
        result.error = "no listing after Enter within 120 s";
        return result;
      }
      result.listingMs.push_back(Ms(*listed - sent));
    }
    if (const auto usage = session.Finish()) peaks.push_back(static_cast<double>(usage->ru_maxrss));
  } else {
    for (int run = 0; run < options.listings; ++run) {
      PtySession session(launch);
      session.Start();
      const StartUp startUp = WaitForListing(session, entries);
      if (!startUp.listed) {
        result.error = "no listing within 120 s";
        return result;
      }
      // Here the start-up is part of the time, so the designed delay is taken off; the re-listings
      // above start from a running program and need no such correction.
      result.listingMs.push_back(Ms(*startUp.listed - session.Started()) - tool.designedDelayMs);
      if (const auto usage = session.Finish()) {
        peaks.push_back(static_cast<double>(usage->ru_maxrss));
      }
    }
  }
  result.listingMedianMs = Median(result.listingMs);
  // The re-listing session adds one peak, which covers all its listings; the other branch adds one
  // per start. No usage at all gives 0.
  result.peakRssKb = Median(peaks);
  return result;
}

// fzf as a picker of the tree: `find` output filtered, started by a shell as a script would.
std::optional<Tool> FzfTool() {
  if (access("/usr/bin/fzf", X_OK) != 0 || access("/usr/bin/find", X_OK) != 0) return std::nullopt;
  Tool fzf;
  fzf.name = "fzf";
  fzf.program = "/bin/sh";
  fzf.arguments = {"-c", "/usr/bin/find . | /usr/bin/fzf"};
  return fzf;
}

// The picking figures: ours in --choose-dir, the peers as they start, from the fork to the
// whole first list with no designed delay taken off; then the plain start-up's bytes with
// xterm's entry and with GNU screen's.
PickerResult MeasurePicker(const Tool& tool, const std::string& directory, int entries,
                           const std::string& home, const Options& options) {
  PickerResult result;
  result.tool = tool.name;
  result.entries = entries;
  Launch choose = ToolLaunch(tool, directory, home);
  if (tool.name == "quorvantel") choose.arguments = {"--choose-dir=" + home + "/chosen-dir"};
  for (int run = 0; run < options.runs; ++run) {
    PtySession session(choose);
    session.Start();
    const StartUp startUp = WaitForListing(session, entries);
    if (!startUp.listed) {
      result.error = "no listing within 120 s";
      return result;
    }
    result.chooseMs.push_back(Ms(*startUp.listed - session.Started()));
    session.Finish();
  }
  result.chooseMedianMs = Median(result.chooseMs);
  for (const char* term : {"xterm-256color", "screen"}) {
    Launch plain = ToolLaunch(tool, directory, home);
    plain.environment["TERM"] = term;
    PtySession session(plain);
    session.Start();
    const StartUp startUp = WaitForListing(session, entries);
    if (!startUp.listed) {
      result.error = std::string("no listing with TERM=") + term + " within 120 s";
      return result;
    }
    (std::string(term) == "screen" ? result.screenBytes : result.xtermBytes) =
        static_cast<double>(startUp.bytes);
    if (options.verbose) std::cerr << session.ScreenText();
    session.Finish();
  }
  return result;
}

int Main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  const std::vector<Tool> tools = ToolsToRun(options.binary, options.tools);
  if (tools.empty() || tools.front().name != "quorvantel") {
    std::cerr << "terminal_bench: " << options.binary << " is not there to measure\n";
    return 1;
  }
  std::vector<std::string> names;
  for (const Tool& tool : tools) names.push_back(tool.name);

  ScratchDirectory tree;
  const std::string home = tree.Path() + "/home";
  std::vector<ToolResult> results;
  for (const int entries : options.sizes) {
    const std::string directory =
        PopulateTree(tree, std::string("e").append(std::to_string(entries)), entries);
    for (const Tool& tool : tools) {
      std::cerr << "terminal_bench: " << tool.name << ", " << entries << " entries\n";
      results.push_back(MeasureTool(tool, directory, entries, home, options));
    }
  }

  std::vector<LargeResult> large;
  for (const int entries : options.largeSizes) {
    const std::string directory =
        PopulateTree(tree, std::string("large").append(std::to_string(entries)), entries);
    for (const Tool& tool : tools) {
      if (tool.name != "quorvantel" && tool.name != "nnn") continue;
      std::cerr << "terminal_bench: " << tool.name << ", listing " << entries << " entries\n";
      large.push_back(MeasureLarge(tool, directory, entries, home, options));
    }
  }

  std::vector<PickerResult> picking;
  if (options.pickerSize > 0) {
    const std::string directory = PopulateTree(tree, "medium", options.pickerSize);
    std::vector<Tool> pickers;
    for (const Tool& tool : tools) {
      if (tool.name == "quorvantel" || tool.name == "nnn") pickers.push_back(tool);
    }
    const bool wanted =
        options.tools.empty() ||
        std::find(options.tools.begin(), options.tools.end(), "fzf") != options.tools.end();
    if (const auto fzf = FzfTool(); fzf && wanted) pickers.push_back(*fzf);
    for (const Tool& tool : pickers) {
      std::cerr << "terminal_bench: " << tool.name << ", picking in " << options.pickerSize
                << " entries\n";
      picking.push_back(MeasurePicker(tool, directory, options.pickerSize, home, options));
    }
  }

  std::string table = Table(results, options.sizes, names) + LargeTable(large, options.largeSizes);
  if (!picking.empty()) table += PickerTable(picking, large, options.largeSizes);
  std::cout << table;
  std::ofstream(options.tablePath) << table;
  std::ofstream(options.jsonPath) << Json(results, DescribeMachine(), options.keys, options.runs);
  std::ofstream(options.largeJsonPath) << LargeJson(large);
  std::ofstream(options.pickerJsonPath) << PickerJson(picking);
  std::cout << "figures: " << options.jsonPath << ", " << options.largeJsonPath << ", "
            << options.pickerJsonPath << ", table: " << options.tablePath << '\n';
  return 0;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  return bench::Main(argc, argv);
}
