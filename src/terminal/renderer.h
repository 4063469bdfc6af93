#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "terminal/cells.h"

// What the terminal can do beyond cursor addressing and colours, as its terminfo entry says (the
// margins once the terminal itself says so). The defaults are those of a terminal without an
// entry.
struct TerminalCapabilities {
  bool backColorErase = false;  // erasing and scrolling fill with the current background
  bool scrollRegion = true;
  bool eraseChars = false;        // ECH
  bool leftRightMargins = false;  // DECLRMM and DECSLRM
  bool repeatChar = false;        // REP: the character just written, n times more
  bool repeatAsciiOnly = false;   // REP after an ASCII character only
  bool columnAddress = false;     // CHA
  // The alternate character set (enacs, smacs, rmacs, acsc): the VT100 graphics the map has are
  // sent as one byte each in it, where that is shorter than their UTF-8. Empty: none.
  std::string acsEnable;
  std::string acsEnter;
  std::string acsExit;
  std::string acsMap;
};

// Turns video memory into the bytes that bring a terminal from what it shows to those cells:
// changed cells only, the shortest cursor moves, colour changes only where the attribute changes,
// a run of one cell as the cell and REP where the terminal repeats and that is shorter.
// It never writes: the caller sends the bytes. It expects auto-wrap off and no output processing
// (a line feed only moves down). Rows that moved up or down by a few rows are scrolled with a
// scroll region when that is cheaper than sending their cells: with bce the line scrolled in
// comes in the colours it needs, and left and right margins keep what does not move out of the
// scroll. The region and the margins are left set for the next scroll.
class Renderer {
 public:
  Renderer(bool utf8, bool monochrome, TerminalCapabilities capabilities = {});

  // The terminal's size; cells beyond it are never addressed.
  void SetTerminalSize(int rows, int cols);
  // Repaint everything at the next Render.
  void Invalidate();
  // Someone else drew on the terminal (the shell before start, a child program): only cells that
  // change are sent from now on, and the next whole-screen write repaints in full.
  void ContentsUnknown(std::uint32_t wholeScreenWrites);
  // The terminal was cleared in its default colours with the cursor at the top left.
  void Cleared();
  // The terminal's cursor was reset to the user's own shape and shown; cursor is the BIOS cursor
  // that stands for that state.
  void CursorReset(const CursorState& cursor);
  // Text went to the terminal behind the renderer's back: its cursor position is unknown.
  void CursorLost();
  // The terminal said it has the left and right margins: scroll between them from now on.
  void UseLeftRightMargins() { capabilities_.leftRightMargins = true; }
  // Appends what puts back the modes only the renderer sets (the scroll region, the left and
  // right margins and their mode), the cursor left where it is, before someone else writes to
  // the terminal.
  void Release(std::string& out);
  // A mode is set that Release would reset.
  bool ScrollModesSet() const {
    return regionInDoubt_ || regionTop_ != 0 || regionBottom_ != -1 || marginsMode_;
  }

  // Appends to out what brings the terminal to these cells (rows x 80) and this cursor. With
  // holdNewBlanks, blanks the terminal does not show yet are left to the next Render.
  void Render(std::span<const Cell> cells, const CursorState& cursor,
              std::uint32_t wholeScreenWrites, std::string& out, bool holdNewBlanks = false);
  // Appends a move of the terminal's cursor to a cell, counted from 0; none to a cell beyond the
  // terminal.
  void MoveTo(int row, int col, std::string& out);

  struct Style {
    int fg = -1;  // SGR colour code, -1 the terminal's default
    int bg = -1;
    bool bold = false;
    bool underline = false;
    bool reverse = false;
    bool blink = false;
    bool operator==(const Style&) const = default;
  };

 private:
  Cell Shown(Cell cell) const;
  Style PenFor(Cell cell, const std::optional<Style>& next) const;
  bool ShowsAs(Cell cell, const Style& pen) const;
  Style ScrollPen(Cell blank) const;
  bool Erasable(Cell cell) const;
  void Move(int row, int col, std::string& out);
  std::string MoveSequence(int row, int col) const;
  Style StyleOf(std::uint8_t attr) const;
  std::string StyleSequence(const Style& style) const;
  void SetStyle(const Style& style, std::string& out);
  void SendRow(std::span<const Cell> cells, int row, int cols, std::string& out);
  void SendRows(std::span<const Cell> cells, int rows, int cols, std::string& out);
  void SendColumns(std::span<const Cell> cells, const std::vector<int>& rows, int cols,
                   std::string& out);
  bool NewBlank(std::span<const Cell> cells, int row, int col, int cols) const;
  bool Held(std::span<const Cell> cells, int row, int col, int cols) const;
  bool Sends(std::span<const Cell> cells, int row, int col, int cols) const;
  bool LoneCellsOnly(std::span<const Cell> cells, int row, int cols) const;
  bool ShowsInAcs(std::uint8_t ch) const { return acs_[ch] != 0 || ch == ' ' || ch == 0; }
  int AcsGain(std::uint8_t ch) const { return acsGain_[ch]; }
  int AcsSaving(std::span<const Cell> cells, int row, int col, int cols) const;
  void EnterAcsIfShorter(int saving, std::string& out);
  void LeaveAcsFor(std::uint8_t ch, std::string& out);
  void PutGlyph(std::uint8_t ch, std::string& out) const;
  void Repaint(std::string& out);

  // Rows top to bottom of the terminal scrolled up by shift rows (down when it is negative), in
  // the columns left to right only when those are narrower than the terminal.
  struct Scroll {
    int top;
    int bottom;
    int shift;
    int left = 0;
    int right = -1;  // -1 the terminal's last column
  };
  bool MarginsSet() const { return marginLeft_ != 0 || marginRight_ != -1; }
  // Notes that the terminal has no scroll region, no margins and their mode off.
  void NoteScrollModesOff();
  void ResetMargins(std::string& out);
  std::optional<Scroll> Narrowed(const Scroll& scroll, int cols) const;
  std::optional<Scroll> FindScroll(std::span<const Cell> cells, int rows, int cols);
  Cell ScrolledIn(const Scroll& scroll, int cols, std::span<const Cell> besides = {}) const;
  void SendBestScroll(const Scroll& scroll, std::span<const Cell> cells, int rows, int cols,
                      std::string& out);
  void MovedRow(const Scroll& scroll, int row, Cell blank, int cols,
                std::array<Cell, kScreenCols>& moved) const;
  int ScrollGain(const Scroll& scroll, int cols) const;
  std::string ScrollSequence(const Scroll& scroll, Cell blank) const;
  void SendScroll(const Scroll& scroll, Cell blank, std::string& out);

  bool utf8_;
  bool mono_;
  TerminalCapabilities capabilities_;
  // For each CP437 code the byte the alternate character set shows it by, 0 none.
  std::array<char, 256> acs_{};
  std::array<std::uint8_t, 256> acsGain_{};  // the bytes each saves over its UTF-8
  bool acsEnabled_ = false;  // acsEnable sent since someone else last had the terminal
  bool acsOn_ = false;       // the terminal is in the alternate character set
  int termRows_ = kMinScreenRows;
  int termCols_ = kScreenCols;
  bool repaint_ = false;
  std::optional<std::uint32_t> unknownSince_;
  std::vector<Cell> shown_;  // what the terminal shows, kMaxScreenRows x kScreenCols
  // shown_ holds what the terminal shows, not only the cells sent since someone else drew.
  bool known_ = false;
  std::vector<Cell> want_;  // the cells being rendered as the terminal shows them
  std::optional<int> row_;  // the terminal's cursor, when known
  std::optional<int> col_;
  std::optional<Style> pen_;
  std::optional<bool> cursorVisible_;
  std::optional<int> cursorShape_;  // DECSCUSR parameter
  // The scroll region set on the terminal, rows counted from 0; -1 the terminal's last row.
  int regionTop_ = 0;
  int regionBottom_ = -1;
  // The left and right margins, columns counted from 0; -1 the terminal's last column. They
  // take effect once their mode is on.
  bool marginsMode_ = false;
  int marginLeft_ = 0;
  int marginRight_ = -1;
  // A resize left the terminal's region and margins in doubt: the next Render resets them.
  bool regionInDoubt_ = false;
  bool holdNewBlanks_ = false;  // during a Render that leaves new blanks to the next one
  // What the last Render was given: the same again needs no work.
  std::vector<Cell> lastCells_;
  CursorState lastCursor_{};
  std::uint32_t lastWholeScreenWrites_ = 0;
};
