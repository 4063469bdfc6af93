// The README's screenshot: the real program in a pseudo-terminal of 80x25, started in a demo
// directory made here, read by libvterm once its list stands, and each cell written into an
// SVG in the PC's colours. The screen's text goes to standard output.
//
//   screenshot OUT.svg

#include <array>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>

#include "e2e/harness/quorvantel_session.h"
#include "e2e/harness/terminal_session.h"
#include "support/scratch_directory.h"

namespace {

// The PC's sixteen colours in the order of the terminal's palette (1 red, 4 blue, ...).
constexpr std::array<const char*, 16> kPcColours = {
    "#000000", "#AA0000", "#00AA00", "#AA5500", "#0000AA", "#AA00AA", "#00AAAA", "#AAAAAA",
    "#555555", "#FF5555", "#55FF55", "#FFFF55", "#5555FF", "#FF55FF", "#55FFFF", "#FFFFFF"};

// Attribute 07h is drawn in the terminal's default colours: on the PC, light grey on black.
constexpr int kDefaultForeground = 7;
constexpr int kDefaultBackground = 0;

constexpr double kCellWidth = 9.6;
constexpr double kCellHeight = 19;
constexpr double kFontSize = 16;

// The directory the README's text block shows: D:\WORK with two directories and eight files of
// 2007 bytes, one of them with a long name.
void MakeDemo(const ScratchDirectory& demo) {
  demo.AddDirectory("WORK");
  demo.AddDirectory("WORK/DOCS");
  demo.AddDirectory("WORK/GAMES");
  const std::pair<const char*, std::size_t> files[] = {
      {"BUDGET.ZIP", 512}, {"LETTER.TXT", 180}, {"NOTES.DOC", 240},
      {"PHOTO.GIF", 600},  {"README.TXT", 95},  {"Report for the board.txt", 300},
      {"SETUP.EXE", 64},   {"START.BAT", 16},
  };
  for (const auto& [name, size] : files) {
    demo.AddFile(std::string("WORK/") + name, std::string(size, 'x'));
  }
}

int Colour(int index, int fallback) {
  return index >= 0 && index < 16 ? index : fallback;
}

std::string Escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string Number(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

struct Colours {
  int foreground;
  int background;
};

Colours ColoursOf(const e2e::CellInfo& cell) {
  Colours colours{Colour(cell.foreground, kDefaultForeground),
                  Colour(cell.background, kDefaultBackground)};
  if (cell.reverse) std::swap(colours.foreground, colours.background);
  return colours;
}

// A rectangle per run of one background on a row, a text per run of non-blank cells of one
// foreground with each character placed on its own cell, so that the picture does not depend on
// the font's widths.
std::string Svg(const e2e::TerminalSession& session) {
  const int columns = session.Columns();
  const int rows = session.Rows();
  std::ostringstream out;
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Number(columns * kCellWidth)
      << "\" height=\"" << Number(rows * kCellHeight) << "\" font-family=\"DejaVu Sans Mono, "
      << "Menlo, Consolas, monospace\" font-size=\"" << Number(kFontSize)
      << "\" shape-rendering=\"crispEdges\">\n";
  for (int row = 1; row <= rows; ++row) {
    const double top = (row - 1) * kCellHeight;
    for (int col = 1; col <= columns;) {
      const int background = ColoursOf(session.Cell(col, row)).background;
      int end = col + 1;
      while (end <= columns && ColoursOf(session.Cell(end, row)).background == background) ++end;
      out << "<rect x=\"" << Number((col - 1) * kCellWidth) << "\" y=\"" << Number(top)
          << "\" width=\"" << Number((end - col) * kCellWidth) << "\" height=\""
          << Number(kCellHeight) << "\" fill=\"" << kPcColours[background] << "\"/>\n";
      col = end;
    }
  }
  const double baseline = kCellHeight * 0.76;
  for (int row = 1; row <= rows; ++row) {
    const double y = (row - 1) * kCellHeight + baseline;
    for (int col = 1; col <= columns;) {
      if (session.CellText(col, row) == " ") {
        ++col;
        continue;
      }
      const int foreground = ColoursOf(session.Cell(col, row)).foreground;
      std::string text;
      std::string xs;
      int end = col;
      while (end <= columns) {
        const e2e::CellInfo cell = session.Cell(end, row);
        if (cell.text == " " || ColoursOf(cell).foreground != foreground) break;
        text += Escaped(cell.text);
        xs += (xs.empty() ? "" : " ") + Number((end - 1) * kCellWidth);
        ++end;
      }
      out << "<text x=\"" << xs << "\" y=\"" << Number(y) << "\" fill=\"" << kPcColours[foreground]
          << "\">" << text << "</text>\n";
      col = end;
    }
  }
  out << "</svg>\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: screenshot OUT.svg\n";
    return 2;
  }
  ScratchDirectory demo;
  MakeDemo(demo);
  e2e::TerminalSession session(e2e::QuorvantelOptions(
      demo.Path() + "/WORK", {.setEnvironment = {{"QUORVANTEL_DRIVES", "D:" + demo.Path()}}}));
  auto shown = session.Start();
  if (shown) shown = e2e::WaitForListing(session, "D:\\WORK\\*.*", 8);
  if (!shown) {
    std::cerr << "screenshot: no list: " << shown.message() << "\n";
    return 1;
  }
  std::ofstream svg(argv[1], std::ios::binary);
  svg << Svg(session);
  svg.close();
  if (!svg) {
    std::cerr << "screenshot: cannot write " << argv[1] << "\n";
    return 1;
  }
  for (int row = 1; row <= session.Rows(); ++row) std::cout << session.RowText(row) << "\n";
  const auto ended = e2e::QuitToFarewell(session);
  if (!ended) std::cerr << "screenshot: " << ended.message() << "\n";
  return ended ? 0 : 1;
}
