// Micro-benchmarks of the costs behind the terminal figures: reading a directory through the
// DOS search, drawing a page of the picker, and the renderer's flush of what a key changed.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench_tree.h"
#include "input/key_codes.h"
#include "input/key_input.h"
#include "picker/dir_list.h"
#include "picker/listing.h"
#include "picker/picker_settings.h"
#include "picker/picker_state.h"
#include "picker/window_layout.h"
#include "platform/dos_services.h"
#include "platform/screen_kit.h"
#include "support/test_program.h"
#include "terminal/renderer.h"

namespace {

// Generated directories, made once per process and removed at its end.
class Trees {
 public:
  static const std::string& Get(int entries, bool longNames) {
    static Trees trees;
    const auto key = std::pair(entries, longNames);
    auto found = trees.dirs_.find(key);
    if (found == trees.dirs_.end()) {
      const std::string name = std::to_string(entries) + (longNames ? "long" : "short");
      found = trees.dirs_.emplace(key, bench::PopulateTree(trees.tree_, name, entries, longNames))
                  .first;
    }
    return found->second;
  }

 private:
  ScratchDirectory tree_;
  std::map<std::pair<int, bool>, std::string> dirs_;
};

// The program's start-up on a test machine, with the largest heap so that 30,000 entries fit.
class Program {
 public:
  Program() : machine_(Options()) {
    StartTestPlatform(machine_);
    InitKeyInput();
    InitPicker();
    OutOfMemory = false;
  }
  TestMachine& Machine() { return machine_; }

 private:
  static TestMachineOptions Options() {
    TestMachineOptions options;
    options.environment["QUORVANTEL_HEAP"] = "1048576";
    return options;
  }
  TestMachine machine_;
};

// The shell's window (column 5, row 3, 15 rows, 5 columns) over a list of count files built
// in the heap as a listing builds it.
void StartPicker(PickerState& state, int count, bool detail) {
  PickerSettings.WindowLeft = 5;
  PickerSettings.WindowTop = 3;
  PickerSettings.ListRows = 15;
  PickerSettings.Columns = 5;
  state.Detail = detail;
  state.Cols = detail ? 1 : PickerSettings.Columns;
  ComputeLayout(state);
  state.ListMark = MarkHeap();
  for (int i = 1; i <= count; ++i) {
    FoundEntry found;
    found.Name = "FL" + std::to_string(100000 + i).substr(1) + ".TXT";
    found.Attributes = kAttrArchive;
    found.Size = i * 37 % 5000;
    found.Stamp = 0x5A2C6C21;
    DosErrorCode = kDosOk;
    AppendEntry(state, found, 0x27);
  }
  DrawFrame(state);
  state.PageFirst = 1;
  SetPageLast(state);
  state.Current = 1;
  RedrawPage(state);
}

// Arguments: entries, and 1 when every name is long and needs an alias.
void BM_ReadDirectory(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  const std::string& dir = Trees::Get(entries, state.range(1) != 0);
  Program program;
  program.Machine().fs.MapDrive('D', dir);
  for (auto _ : state) {
    // A listing after a key: the directory pass and the file pass, each entry looked at afresh.
    program.Machine().fs.EndSnapshot();
    int seen = 0;
    for (const std::uint8_t attr : {std::uint8_t{0x10}, std::uint8_t{0x27}}) {
      FoundEntry found;
      FindFirstEntry("D:\\*.*", attr, found);
      while (DosErrorCode == kDosOk) {
        if (attr == 0x27 || (found.Attributes & 0x10) != 0) ++seen;
        benchmark::DoNotOptimize(found.Name.data());
        FindNextEntry(found);
      }
    }
    if (seen != entries) {
      state.SkipWithError("the listing did not find every entry");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * entries);
  state.counters["per_entry"] = benchmark::Counter(
      entries, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadDirectory)
    ->ArgsProduct({{1000, 30000}, {0, 1}})
    ->ArgNames({"entries", "aliases"})
    ->Unit(benchmark::kMillisecond);

// Arguments: 1 for the detailed view, entries. The page flips between two pages in the middle of
// the list, as PgDn and PgUp do.
void BM_RedrawPage(benchmark::State& state) {
  const bool detail = state.range(0) != 0;
  const int count = static_cast<int>(state.range(1));
  Program program;
  PickerState picker;
  StartPicker(picker, count, detail);
  const int page = picker.Cols * picker.Rows;
  const auto first = static_cast<std::int16_t>(count / 2 / picker.Cols * picker.Cols + 1);
  const auto second = static_cast<std::int16_t>(first + page);
  bool flip = false;
  for (auto _ : state) {
    picker.PageFirst = flip ? second : first;
    flip = !flip;
    SetPageLast(picker);
    picker.Current = picker.PageFirst;
    RedrawPage(picker);
    benchmark::DoNotOptimize(VideoMemory());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * page);
}
BENCHMARK(BM_RedrawPage)
    ->ArgsProduct({{0, 1}, {1500, 30000}})
    ->ArgNames({"detail", "entries"})
    ->Unit(benchmark::kMicrosecond);

// Argument: the key whose screens the renderer flips between, a bar move (Down) or a new page
// (PgDn), in the short view over 1,500 entries. Bytes per flush are reported beside the time.
void BM_RendererFlush(benchmark::State& state) {
  const auto key = static_cast<KeyCode>(state.range(0));
  Program program;
  PickerState picker;
  StartPicker(picker, 1500, false);
  const int cells = ScreenRows * kScreenCols;
  const std::vector<Cell> before(VideoMemory(), VideoMemory() + cells);
  Navigate(picker, key);
  const std::vector<Cell> after(VideoMemory(), VideoMemory() + cells);

  Renderer renderer(true, false);
  renderer.SetTerminalSize(ScreenRows, kScreenCols);
  std::string out;
  renderer.Render(before, Cursor(), WholeScreenWrites(), out);
  std::size_t bytes = 0;
  bool flip = false;
  for (auto _ : state) {
    out.clear();
    renderer.Render(flip ? before : after, Cursor(), WholeScreenWrites(), out);
    flip = !flip;
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes_per_flush"] =
      static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RendererFlush)->Arg(KeyDown)->Arg(KeyPgDn)->ArgName("key");

}  // namespace

BENCHMARK_MAIN();
