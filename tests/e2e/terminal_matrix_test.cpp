#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "e2e/harness/multiplexer.h"
#include "e2e/harness/quorvantel_session.h"
#include "e2e/harness/terminal_session.h"
#include "support/host_helpers.h"

namespace e2e {
namespace {

// The lists of D:\*.* and D:\*.TXT are both expected to count this many: the directory ALPHA is
// not counted, and the files in it belong to its own list.
constexpr int kFiles = 119;

#ifdef QV_VTE_REPLAY
constexpr std::string_view kVteReplay = QV_VTE_REPLAY;
#else
constexpr std::string_view kVteReplay;  // built without VTE
#endif

// Every cell of a screen and the cursor, as a terminal shows them.
struct Picture {
  int columns = 0;
  int rows = 0;
  std::vector<CellInfo> cells;
  bool cursorVisible = false;
  CursorPosition cursor;

  // Columns and rows count from 1 and the cells lie row by row: in a picture 80 columns wide,
  // At(5, 3) is cells[2 * 80 + 5 - 1], index 164. There is no range check, so callers stay within
  // the picture's size.
  const CellInfo& At(int col, int row) const { return cells[(row - 1) * columns + col - 1]; }
};

Picture PictureOf(const TerminalSession& session) {
  Picture picture{session.Columns(), session.Rows(), {}, session.CursorVisible(), session.Cursor()};
  for (int row = 1; row <= picture.rows; ++row) {
    for (int col = 1; col <= picture.columns; ++col) {
      picture.cells.push_back(session.Cell(col, row));
    }
  }
  return picture;
}

// Seen swaps the colours of a reversed cell and drops the foreground, bold and blink of a blank
// without underline. A reversed blank of 7 on 4 therefore equals a plain blank on background 7.
bool SameCell(const CellInfo& expected, const CellInfo& actual) {
  const CellInfo a = Seen(expected);
  const CellInfo b = Seen(actual);
  return a.text == b.text && a.foreground == b.foreground && a.background == b.background &&
         a.bold == b.bold && a.underline == b.underline && a.blink == b.blink;
}

// Whether `session` shows `expected`, stopping at the first cell that differs: it is asked after
// every byte read.
bool Shows(const TerminalSession& session, const Picture& expected) {
  // The position of a hidden cursor is left out, since nobody can see it.
  if (session.Columns() != expected.columns || session.Rows() != expected.rows ||
      session.CursorVisible() != expected.cursorVisible ||
      (expected.cursorVisible && session.Cursor() != expected.cursor)) {
    return false;
  }
  for (int row = 1; row <= expected.rows; ++row) {
    for (int col = 1; col <= expected.columns; ++col) {
      if (!SameCell(expected.At(col, row), session.Cell(col, row))) return false;
    }
  }
  return true;
}

// A colour as one character, so that a row of them lines up under the row's text.
char ColourMark(int colour) {
  if (colour == kDefaultColour) return '.';
  if (colour >= 0 && colour < 16) return "0123456789abcdef"[colour];
  // Different colours outside the 16 share this mark, so two rows of marks can look alike where
  // the cells differ; Describe gives the numbers.
  return '?';
}

// Attributes are given as the cell holds them, not as Seen folds them, so a reversed cell can be
// told from one with swapped colours.
std::string Describe(const CellInfo& cell) {
  std::ostringstream out;
  out << "\"" << cell.text << "\" fg " << cell.foreground << " bg " << cell.background
      << (cell.bold ? " bold" : "") << (cell.underline ? " underline" : "")
      << (cell.blink ? " blink" : "") << (cell.reverse ? " reverse" : "");
  return out.str();
}

// Where `actual` differs from `expected`, row by row with the colours as they look beneath (. the
// default colour, 0-f a palette index); empty when they are the same.
std::string Differences(const Picture& expected, const Picture& actual, std::string_view name) {
  std::ostringstream out;
  if (expected.columns != actual.columns || expected.rows != actual.rows) {
    out << "libvterm is " << expected.columns << "x" << expected.rows << ", " << name << " "
        << actual.columns << "x" << actual.rows << "\n";
    // The pictures cannot be walked together when their sizes differ: the larger one's positions
    // would index past the cells of the other.
    return out.str();
  }
  const auto line = [](const Picture& picture, int row, auto part) {
    std::string text;
    for (int col = 1; col <= picture.columns; ++col) text += part(picture.At(col, row));
    return text;
  };
  const auto text = [](const CellInfo& cell) { return cell.text; };
  const auto fore = [](const CellInfo& cell) {
    // Seen comes first so that the marks show the colours SameCell compared.
    return std::string(1, ColourMark(Seen(cell).foreground));
  };
  const auto back = [](const CellInfo& cell) {
    return std::string(1, ColourMark(Seen(cell).background));
  };
  for (int row = 1; row <= expected.rows; ++row) {
    // Columns start at 1, so 0 can stand for a row without a difference.
    int first = 0;
    for (int col = 1; col <= expected.columns && first == 0; ++col) {
      if (!SameCell(expected.At(col, row), actual.At(col, row))) first = col;
    }
    if (first == 0) continue;
    // The name is padded to 11 characters to line up with the other labels: VTE gets 8 blanks. The
    // std::min keeps the count from wrapping below zero for a longer name.
    out << "row " << row << ", from column " << first << ": libvterm "
        << Describe(expected.At(first, row)) << ", " << name << " "
        << Describe(actual.At(first, row)) << "\n"
        << "  libvterm   |" << line(expected, row, text) << "|\n"
        << "  " << name << std::string(11 - std::min<size_t>(11, name.size()), ' ') << "|"
        << line(actual, row, text) << "|\n"
        << "  foreground |" << line(expected, row, fore) << "|\n"
        << "             |" << line(actual, row, fore) << "|\n"
        << "  background |" << line(expected, row, back) << "|\n"
        << "             |" << line(actual, row, back) << "|\n";
  }
  if (expected.cursorVisible != actual.cursorVisible ||
      (expected.cursorVisible && expected.cursor != actual.cursor)) {
    out << "cursor: libvterm " << expected.cursor << (expected.cursorVisible ? "" : " hidden")
        << ", " << name << " " << actual.cursor << (actual.cursorVisible ? "" : " hidden") << "\n";
  }
  return out.str();
}

// One step of the key script: keys, or a resize, and what the program shows after it.
struct Step {
  const char* what;
  std::string keys;
  std::optional<std::pair<int, int>> size;  // columns, rows
  std::function<bool(const TerminalSession&)> shows;
};

// The list window of either view, listing `pathTitle` with `files` matching.
std::function<bool(const TerminalSession&)> Listing(std::string_view pathTitle, int files) {
  // The closing blank makes the match exact: without it a list of 3 files would also be found in
  // "Matching files: 31".
  const std::string path = std::string(pathTitle) + " ";
  const std::string count = "Matching files: " + std::to_string(files) + " ";
  // The strings are captured by value because the function is kept in a Step and called after
  // Listing has returned.
  return [path, count](const TerminalSession& session) {
    return session.CellText(5, 3) == "┌" &&
           session.Text(7, 5, static_cast<int>(path.size())) == path &&
           session.Text(7, 6, static_cast<int>(count.size())) == count;
  };
}

std::string Repeated(std::string_view key, int times) {
  std::string keys;
  for (int i = 0; i < times; ++i) keys += key;
  return keys;
}

// Both views, scrolling in each, into a directory and out, the D box, a resize wider and back.
std::vector<Step> KeyScript() {
  const auto root = Listing("D:\\*.*", kFiles);
  // Each step starts from where the one before left the program, so the order matters: Enter opens
  // ALPHA because Ctrl+Home has just put the bar on the first entry. In the wider terminal 14 rows
  // down reach the bottom of 15 visible rows. 16 down therefore scroll twice, to entries 3 to 17,
  // and 15 up go from entry 17 to entry 2, one row above the top.
  return {
      {"the list", "", {}, root},
      {"a page down", std::string(xterm::kPgDn), {}, root},
      {"the last entry", std::string(xterm::kCtrlEnd), {}, root},
      {"three rows up",
       std::string(xterm::kUp) + std::string(xterm::kUp) + std::string(xterm::kUp),
       {},
       root},
      {"the detailed view", " ", {}, root},
      {"a page down and two rows in the detailed view",
       std::string(xterm::kPgDn) + std::string(xterm::kDown) + std::string(xterm::kDown),
       {},
       root},
      {"the first entry", std::string(xterm::kCtrlHome), {}, root},
      {"into ALPHA", std::string(xterm::kEnter), {}, Listing("D:\\ALPHA\\*.*", 3)},
      {"back out", std::string(xterm::kEnter), {}, root},
      {"the D box", "d", {}, DialogShown},
      {"a mask typed in the D box",
       std::string(xterm::kAltD) + "D:\\*.TXT" + std::string(xterm::kEnter),
       {},
       Listing("D:\\*.TXT", kFiles)},
      {"the names again", " ", {}, Listing("D:\\*.TXT", kFiles)},
      {"the D box closed with Escape",
       "d" + std::string(xterm::kEscape),
       {},
       Listing("D:\\*.TXT", kFiles)},
      {"a wider terminal", "", std::pair{100, 30}, Listing("D:\\*.TXT", kFiles)},
      {"the bottom row there",
       std::string(xterm::kCtrlHome) + Repeated(xterm::kDown, 14),
       {},
       Listing("D:\\*.TXT", kFiles)},
      {"a row's scroll there", std::string(xterm::kDown), {}, Listing("D:\\*.TXT", kFiles)},
      {"a page down there", std::string(xterm::kPgDn), {}, Listing("D:\\*.TXT", kFiles)},
      {"the detailed view there", " ", {}, Listing("D:\\*.TXT", kFiles)},
      {"the bottom row of the detailed view there",
       std::string(xterm::kCtrlHome) + Repeated(xterm::kDown, 14),
       {},
       Listing("D:\\*.TXT", kFiles)},
      {"a row's scroll in the detailed view there",
       std::string(xterm::kDown),
       {},
       Listing("D:\\*.TXT", kFiles)},
      {"a row's scroll back there",
       std::string(xterm::kCtrlHome) + Repeated(xterm::kDown, 16) + Repeated(xterm::kUp, 15),
       {},
       Listing("D:\\*.TXT", kFiles)},
      {"80x25 again", "", std::pair{80, 25}, Listing("D:\\*.TXT", kFiles)},
      {"a page up", std::string(xterm::kPgUp), {}, Listing("D:\\*.TXT", kFiles)},
  };
}

// Takes one step of the script in `session` and waits until the program has drawn it all.
testing::AssertionResult Take(TerminalSession& session, const Step& step) {
  if (step.size) session.Resize(step.size->first, step.size->second);
  session.Send(step.keys);
  auto shown = session.WaitFor([&] { return step.shows(session); }, step.what);
  if (!shown) return shown;
  // Many steps expect the same title and count as the step before, so the condition above can hold
  // before the keys are handled. This wait makes sure that the input was taken and the output
  // read.
  return session.WaitForIdle();
}

class TerminalMatrixTest : public QuorvantelTest {
 protected:
  void SetUp() override {
    directory_.AddDirectory("ALPHA");
    for (const char* name : {"ONE.TXT", "TWO.TXT", "THREE.DOC"}) {
      directory_.AddFile(std::string("ALPHA/") + name, name);
    }
    for (int n = 1; n <= kFiles; ++n) {
      char name[16];
      std::snprintf(name, sizeof name, "F%03d.TXT", n);
      // Sizes run from 7 to 833 bytes, each different, so a row in the wrong place shows in the
      // detailed view too.
      directory_.AddFile(name, std::string(static_cast<size_t>(n * 7), 'x'));
      // The remainders keep each part in range, and a day of at most 28 exists in every month.
      // File 119 gets 2019, 12, 8, 23 and 59.
      directory_.SetStamp(name, 1990 + n % 30, 1 + n % 12, 1 + n % 28, n % 24, n % 60);
    }
  }

  // Mapping D: on the scratch directory gives the titles a fixed path, whatever the directory is
  // called on the host.
  RunOptions Options() const {
    return {.setEnvironment = {{"QUORVANTEL_DRIVES", "D:" + directory_.Path()}}};
  }
};

struct MatrixCase {
  const char* name;
  MultiplexerKind kind;
  const char* term;
};

// GoogleTest finds this function by its name and argument type and uses it to print the parameter.
void PrintTo(const MatrixCase& matrix, std::ostream* out) {
  *out << matrix.name << " with TERM=" << matrix.term;
}

class MultiplexerMatrixTest : public TerminalMatrixTest,
                              public testing::WithParamInterface<MatrixCase> {};

// The script runs in the multiplexer and straight in libvterm side by side; at every step the
// multiplexer's picture, as its own terminal shows it, comes to be the direct one.
TEST_P(MultiplexerMatrixTest, EveryStepLooksAsInLibvterm) {
  const MatrixCase& matrix = GetParam();
  Multiplexer multiplexer(matrix.kind, matrix.term);
  if (const auto missing = multiplexer.Missing()) GTEST_SKIP() << *missing;
  ASSERT_TRUE(Run(Options()));
  TerminalSession inside(multiplexer.Around(QuorvantelOptions(directory_.Path(), Options())));
  ASSERT_TRUE(inside.Start());

  for (const Step& step : KeyScript()) {
    SCOPED_TRACE(step.what);
    // The multiplexer's run gets its input before Take waits for the direct one, so both programs
    // work on the step at the same time.
    if (step.size) inside.Resize(step.size->first, step.size->second);
    inside.Send(step.keys);
    ASSERT_TRUE(Take(*session_, step));
    const Picture expected = PictureOf(*session_);
    // The multiplexer may still be drawing, so its screen is compared after each byte until it
    // matches or the time is up. The direct screen is idle by now and its copy stays fixed.
    auto same = inside.WaitFor([&] { return Shows(inside, expected); },
                               std::string("the picture of libvterm in ") + matrix.name);
    // A failure ends the test here, because later steps would start from screens that already
    // differ.
    ASSERT_TRUE(same) << Differences(expected, PictureOf(inside), matrix.name);
  }
  session_->Send(xterm::kEscape);
  inside.Send(xterm::kEscape);
  ASSERT_TRUE(session_->WaitFor([&] { return FarewellShown(*session_); }, "the farewell"));
  // An empty result means that the multiplexer was still running when the time was up; the value
  // of its exit status is not checked.
  EXPECT_TRUE(inside.WaitExit()) << matrix.name << " did not end with the program";
}

INSTANTIATE_TEST_SUITE_P(
    Multiplexers, MultiplexerMatrixTest,
    testing::Values(MatrixCase{"tmux", MultiplexerKind::kTmux, "tmux-256color"},
                    MatrixCase{"tmux/xterm", MultiplexerKind::kTmux, "xterm-256color"},
                    MatrixCase{"screen", MultiplexerKind::kGnuScreen, "screen-256color"},
                    MatrixCase{"screen/xterm", MultiplexerKind::kGnuScreen, "xterm-256color"}),
    [](const testing::TestParamInfo<MatrixCase>& info) {
      std::string name;
      for (const char* c = info.param.name; *c != '\0'; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
      }
      return name + "_" + std::to_string(info.index);
    });

// The picture with only what VTE tells of a cell: its text, colours (any beyond the palette's 16
// as one) and underline.
Picture AsVteTellsIt(Picture picture) {
  // The replay's lines hold no cursor, and a Picture read from them keeps it hidden. Hiding it
  // here too takes it out of the comparison.
  picture.cursorVisible = false;
  for (CellInfo& cell : picture.cells) {
    if (cell.foreground > 15) cell.foreground = kRgbColour;
    if (cell.background > 15) cell.background = kRgbColour;
    cell.bold = cell.blink = cell.reverse = false;
  }
  return picture;
}

// The screens vte_replay printed, in its order.
std::vector<Picture> ReadReplay(const std::string& output) {
  std::vector<Picture> pictures;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    Picture picture;
    // A line that is no screen header ends the reading. The pictures read so far are returned, and
    // the caller notices the missing ones by their count.
    if (std::sscanf(line.c_str(), "screen %d %d", &picture.columns, &picture.rows) != 2) break;
    // The count is tested before the line is read; the other way round, a full picture would
    // swallow the header of the next.
    for (int n = 0; n < picture.columns * picture.rows && std::getline(lines, line); ++n) {
      CellInfo cell;
      int underline = 0;
      // A cell's line is foreground, background and underline, then a tab and the text: "7 4 0", a
      // tab and "A" is a plain A in 7 on 4.
      const auto tab = line.find('\t');
      if (tab == std::string::npos || std::sscanf(line.c_str(), "%d %d %d", &cell.foreground,
                                                  &cell.background, &underline) != 3) {
        break;
      }
      cell.text = line.substr(tab + 1);
      cell.underline = underline != 0;
      picture.cells.push_back(cell);
    }
    // A picture cut short is dropped, since At would index past its cells.
    if (static_cast<int>(picture.cells.size()) != picture.columns * picture.rows) break;
    pictures.push_back(std::move(picture));
  }
  return pictures;
}

// The run's output, as libvterm read it, replayed into VTE under Xvfb: at every step VTE shows
// what libvterm showed. The terminal answers as VTE does that it does not know the left and
// right margins, so that the program writes what it would write to VTE.
TEST_F(TerminalMatrixTest, VteShowsWhatLibvtermShowed) {
  if (kVteReplay.empty()) {
    GTEST_SKIP() << "built without VTE's development files (Debian: libvte-2.91-dev)";
  }
  const std::string xvfbRun = ProgramOnPath("xvfb-run");
  if (xvfbRun.empty()) GTEST_SKIP() << "Xvfb is not installed (Debian: xvfb)";
  if (ProgramOnPath("xauth").empty()) GTEST_SKIP() << "xvfb-run needs xauth (Debian: xauth)";
  SessionOptions options = QuorvantelOptions(directory_.Path(), Options());
  // OnOutput then replaces the answer about mode 69 with state 0, which stands for a mode the
  // terminal does not recognise.
  options.leftRightMargins = false;
  session_ = std::make_unique<TerminalSession>(options);
  ASSERT_TRUE(session_->Start());

  std::string commands = "size 80 25\n";
  size_t fed = 0;
  // Appends the output since the last call, with its length in front because the bytes may hold
  // newlines of their own. After 100 bytes fed and 130 received, it writes "feed 30" and the last
  // 30 bytes.
  const auto feed = [&] {
    const std::string_view bytes = std::string_view(session_->RawOutput()).substr(fed);
    commands += "feed " + std::to_string(bytes.size()) + "\n";
    commands += bytes;
    fed += bytes.size();
  };
  std::vector<Picture> expected;
  for (const Step& step : KeyScript()) {
    if (step.size) {
      // Output from before the resize has to reach VTE at the old size, so it goes in ahead of the
      // size command.
      feed();
      commands += "size " + std::to_string(step.size->first) + " " +
                  std::to_string(step.size->second) + "\n";
    }
    ASSERT_TRUE(Take(*session_, step)) << step.what;
    // Take has left the program idle, so the dump that follows shows the same bytes as the picture
    // stored for this step.
    feed();
    commands += "dump\n";
    expected.push_back(AsVteTellsIt(PictureOf(*session_)));
  }
  session_->Send(xterm::kEscape);
  ASSERT_TRUE(session_->WaitFor([&] { return FarewellShown(*session_); }, "the farewell"));

  // The file goes into the directory the program was listing, so it is written after the farewell,
  // when it can no longer change a list.
  directory_.AddFile("replay", commands);
  // The option -a lets xvfb-run look for a free display number, so a display already in use does
  // not stop the replay.
  const ProgramResult replay = RunInDirectory(
      directory_.Path(), xvfbRun, {"-a", std::string(kVteReplay), directory_.Path() + "/replay"});
  ASSERT_EQ(replay.status, 0) << replay.output.substr(0, 2000);
  const std::vector<Picture> shown = ReadReplay(replay.output);
  // The loop below indexes both lists with one counter, so a missing screen has to end the test
  // here.
  ASSERT_EQ(shown.size(), expected.size()) << replay.output.substr(0, 2000);
  const std::vector<Step> script = KeyScript();
  for (size_t i = 0; i < expected.size(); ++i) {
    // Each step is checked even after one has failed, as the replay is complete and the pictures
    // no longer depend on a running program.
    EXPECT_EQ(Differences(expected[i], shown[i], "VTE"), "") << "after " << script[i].what;
  }
}

}  // namespace
}  // namespace e2e
