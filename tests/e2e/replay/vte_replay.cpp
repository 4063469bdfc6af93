// Replays a recorded terminal stream into VTE and prints its screens, for the end-to-end tests
// to compare with libvterm's: vte_replay FILE. FILE holds commands:
//   size COLUMNS ROWS   the terminal's size from here on
//   feed LENGTH         then LENGTH bytes of output, as a program wrote them
//   dump                prints the screen after what came so far: "screen COLUMNS ROWS", then
//                       one line a cell, row by row: its foreground and background (a palette
//                       index 0-15, -1 the default colour, -2 any other), whether it is
//                       underlined, a tab and its text
#include <gtk/gtk.h>
#include <vte/vte.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

namespace {

// xterm's colours, so that a colour VTE shows can be named by its index.
const char* const kPalette[16] = {"#000000", "#cd0000", "#00cd00", "#cdcd00", "#0000ee", "#cd00cd",
                                  "#00cdcd", "#e5e5e5", "#7f7f7f", "#ff0000", "#00ff00", "#ffff00",
                                  "#5c5cff", "#ff00ff", "#00ffff", "#ffffff"};
// Default colours unlike any of the palette's.
const char* const kForeground = "#123456";
const char* const kBackground = "#654321";

GdkRGBA Rgba(const char* spec) {
  GdkRGBA colour;
  gdk_rgba_parse(&colour, spec);
  return colour;
}

int ColourIndex(const PangoColor& colour, const char* defaultSpec) {
  const auto same = [&](const char* spec) {
    const GdkRGBA rgba = Rgba(spec);
    const auto channel = [](double value) { return static_cast<int>(value * 255 + 0.5); };
    return colour.red >> 8 == channel(rgba.red) && colour.green >> 8 == channel(rgba.green) &&
           colour.blue >> 8 == channel(rgba.blue);
  };
  if (same(defaultSpec)) return -1;
  for (int index = 0; index < 16; ++index) {
    if (same(kPalette[index])) return index;
  }
  return -2;
}

struct Size {
  long columns;
  long rows;
};
using Step = std::variant<Size, std::string>;

bool answered = false;

void OnCommit(VteTerminal*, gchar* text, guint size, gpointer) {
  if (size > 0 && text[size - 1] == 'R') answered = true;
}

// VTE reads its input in its main loop: a cursor report asked for after the bytes, once
// answered, shows that all of them have been read.
void Feed(VteTerminal* terminal, const std::string& bytes) {
  answered = false;
  vte_terminal_feed(terminal, bytes.data(), static_cast<gssize>(bytes.size()));
  vte_terminal_feed(terminal, "\x1b[6n", 4);
  while (!answered) g_main_context_iteration(nullptr, TRUE);
}

// The attributes' type is deprecated, but it is the one way this VTE tells a cell's colours.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

// The terminal is reset for each screen and then marked up to be read: VTE leaves the blanks at
// the end of a row out of what it tells, so one column more is added with a mark in it on every
// row, after which none of the row's own cells is at its end.
void Dump(VteTerminal* terminal, const std::vector<Step>& steps) {
  vte_terminal_reset(terminal, TRUE, TRUE);
  for (const Step& step : steps) {
    if (const auto* size = std::get_if<Size>(&step)) {
      vte_terminal_set_size(terminal, size->columns, size->rows);
    } else {
      Feed(terminal, std::get<std::string>(step));
    }
  }
  Feed(terminal, "");
  const long columns = vte_terminal_get_column_count(terminal);
  const long rows = vte_terminal_get_row_count(terminal);
  vte_terminal_set_size(terminal, columns + 1, rows);
  std::string marks = "\x1b[0m";
  for (long row = 1; row <= rows; ++row) {
    marks += "\x1b[" + std::to_string(row) + ";" + std::to_string(columns + 1) + "H|";
  }
  Feed(terminal, marks);

  // The screen's rows follow the scrollback in VTE's numbers.
  GtkAdjustment* adjustment = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(terminal));
  const long top = static_cast<long>(gtk_adjustment_get_upper(adjustment)) - rows;
  std::printf("screen %ld %ld\n", columns, rows);
  for (long row = 0; row < rows; ++row) {
    GArray* attributes = g_array_new(FALSE, FALSE, sizeof(VteCharAttributes));
    char* text = vte_terminal_get_text_range(terminal, top + row, 0, top + row, columns, nullptr,
                                             nullptr, attributes);
    const std::string line = text != nullptr ? text : "";
    g_free(text);
    // Each byte has its attributes; a character's are those of its first byte.
    std::vector<std::string> cells(static_cast<size_t>(columns), " ");
    std::vector<std::string> looks(static_cast<size_t>(columns), "-1 -1 0");
    for (size_t at = 0; at < line.size() && at < attributes->len;) {
      size_t length = 1;
      while (at + length < line.size() && (line[at + length] & 0xC0) == 0x80) ++length;
      const auto& cell = g_array_index(attributes, VteCharAttributes, at);
      if (cell.column >= 0 && cell.column < columns && line[at] != '\n') {
        cells[static_cast<size_t>(cell.column)] = line.substr(at, length);
        looks[static_cast<size_t>(cell.column)] =
            std::to_string(ColourIndex(cell.fore, kForeground)) + " " +
            std::to_string(ColourIndex(cell.back, kBackground)) + " " +
            std::to_string(cell.underline ? 1 : 0);
      }
      at += length;
    }
    g_array_free(attributes, TRUE);
    for (long col = 0; col < columns; ++col) {
      std::printf("%s\t%s\n", looks[static_cast<size_t>(col)].c_str(),
                  cells[static_cast<size_t>(col)].c_str());
    }
  }
  std::fflush(stdout);
}

#pragma GCC diagnostic pop

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vte_replay FILE\n");
    return 2;
  }
  std::ifstream input(argv[1], std::ios::binary);
  if (!input) {
    std::fprintf(stderr, "vte_replay: cannot read %s\n", argv[1]);
    return 2;
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "vte_replay: no display to open\n");
    return 2;
  }
  // VTE warns at every read of the attributes that they are deprecated.
  g_log_set_handler(
      "VTE", G_LOG_LEVEL_WARNING, [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {},
      nullptr);
  VteTerminal* terminal = VTE_TERMINAL(g_object_ref_sink(vte_terminal_new()));
  GdkRGBA palette[16];
  for (int index = 0; index < 16; ++index) palette[index] = Rgba(kPalette[index]);
  const GdkRGBA foreground = Rgba(kForeground);
  const GdkRGBA background = Rgba(kBackground);
  vte_terminal_set_colors(terminal, &foreground, &background, palette, 16);
  vte_terminal_set_bold_is_bright(terminal, FALSE);
  g_signal_connect(terminal, "commit", G_CALLBACK(OnCommit), nullptr);
  std::vector<Step> steps;
  std::string command;
  while (std::getline(input, command)) {
    long a = 0;
    long b = 0;
    if (std::sscanf(command.c_str(), "size %ld %ld", &a, &b) == 2) {
      steps.emplace_back(Size{a, b});
    } else if (std::sscanf(command.c_str(), "feed %ld", &a) == 1) {
      std::string bytes(static_cast<size_t>(a), '\0');
      input.read(bytes.data(), a);
      steps.emplace_back(std::move(bytes));
    } else if (command == "dump") {
      Dump(terminal, steps);
    } else {
      std::fprintf(stderr, "vte_replay: unknown command: %s\n", command.c_str());
      return 2;
    }
  }
  return 0;
}
