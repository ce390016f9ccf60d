// The PC's text screen on the terminal: the cells the terminal is known to
// show, the window's scroll, the display cursor, and the least cursor
// movement that gets there, in the terminal's own sequences
// (terminal_caps.h).
//
// Output is lazy: a cell whose glyph the terminal is known to show already
// is not written again, the terminal's cursor is moved only when the next
// cell is not where it already stands, and the display cursor's place,
// visibility and shape reach the terminal only when the program waits for
// input or ends (prepare_wait); a hidden cursor is not moved at all.
//
// A terminal of lines has no cells: the screen calls do nothing there, and
// the console's bytes go out as plain text in the terminal's encoding, a
// line end as the terminal's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/terminal_caps.h"
#include "platform/posix/terminal_charset.h"

namespace quorvelt {

class TerminalScreen {
 public:
  // fd: the terminal's descriptor; -1 for none, and then nothing is written.
  explicit TerminalScreen(int fd) : fd_(fd) {}
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  // The run has the terminal from start to finish.  A screen of cells: its
  // size (real_columns: the terminal's own width, which geometry may hold
  // below), how glyphs reach it and what it can do.
  void start(ScreenGeometry geometry, std::uint16_t real_columns,
             TerminalCharset charset, const TerminalCaps& caps);
  // A terminal of lines.  lf_returns: the terminal's output processing
  // makes a line feed return the carriage too (OPOST and ONLCR).
  void start_lines(ScreenGeometry geometry, TerminalCharset charset, bool lf_returns);
  // The display cursor to its place, even when it is hidden, and every
  // byte written.
  void finish();
  // The terminal has a new size: nothing it shows, nor its cursor, is known
  // any more.
  void resize(ScreenGeometry geometry, std::uint16_t real_columns);

  // Bytes for the screen, in order, written at the next flush.
  void emit(std::string_view bytes);
  // A plain write to a standard output that is the terminal: on a screen of
  // cells bytes whose effect on the cursor is not followed, on a terminal
  // of lines the console's text.
  void emit_untracked(std::string_view bytes);
  void flush();
  // The display cursor to the terminal, then everything written: before
  // every wait for input.
  void prepare_wait();

  ScreenGeometry geometry() const { return geometry_; }
  bool lines_only() const { return lines_; }
  CellPos display_cursor() const { return display_; }
  void set_display_cursor(CellPos pos);
  // Where the terminal's own cursor stands, when that is known.
  void cursor_is_at(CellPos pos);
  void cursor_unknown() { terminal_.known = false; }

  void put_cell(CellPos pos, std::uint8_t byte);
  void scroll_up(std::uint16_t top, std::uint16_t bottom);
  void clear_row(std::uint16_t row);
  CursorShape shape() const { return shape_; }
  void set_shape(CursorShape shape) { shape_ = shape; }
  // The console device's own output: CR, LF and BEL act, every other byte
  // shows its glyph at the display cursor, which moves on (with a pending
  // wrap at the row's end, like the console's cursor model).
  void direct_output(std::uint8_t byte);

  // A terminal of lines: the glyphs of the typed text, echoed where the
  // terminal does not (they are no part of the console's output); and the
  // console's text since the last line end once more from the row's start,
  // after others wrote on the terminal.
  void echo(std::string_view cp437);
  void show_open_line_again();

 private:
  struct Cursor {
    bool known = false;
    std::uint16_t row = 0;
    std::uint16_t column = 0;
  };
  // What the terminal shows in a cell, as far as it is known.
  static constexpr std::uint16_t kUnknownCell = 0x100;
  // The buffer is written out once it holds this many bytes.
  static constexpr std::size_t kBufferLimit = 4096;
  // A larger screen is not cached: each of its cells is written as it comes.
  static constexpr std::size_t kMaxCachedCells = std::size_t{1} << 22;

  // The row that a line feed scrolls at: the window's last.
  std::uint16_t window_last() const {
    return static_cast<std::uint16_t>(window_rows(geometry_) - 1);
  }
  void move_to(std::uint16_t row, std::uint16_t column);
  void scroll_window();
  // The shortest sequence that moves the cursor along its row.
  std::string column_move(std::uint16_t row, std::uint16_t column) const;
  // final: the terminal is given back, the cursor goes to its place even
  // when it is hidden.
  void sync_cursor_state(bool final = false);
  void lose_track();
  std::uint16_t& shown_cell(std::uint16_t row, std::uint16_t column);
  void shift_rows_up(std::uint16_t top, std::uint16_t bottom);
  // Moving right along a row over cells whose glyphs are known: writing
  // them again, when that is shorter than a cursor move.
  bool rewrite_to(std::uint16_t column);
  // One byte of the console's text on a terminal of lines.
  void line_output(std::uint8_t byte);

  int fd_;
  bool started_ = false;
  bool lines_ = false;
  TerminalCaps caps_;
  TerminalCharset charset_ = TerminalCharset::kUtf8;
  std::string buffer_;
  ScreenGeometry geometry_{80, 25};
  std::uint16_t real_columns_ = 80;
  Cursor terminal_;      // where the terminal's cursor stands
  std::vector<std::uint16_t> shown_;  // per cell: its byte, or kUnknownCell
  std::uint16_t uncached_ = kUnknownCell;  // the cell of a screen too large
  CellPos display_{};    // the PC's display cursor
  bool display_wrap_ = false;  // direct output filled the row's last cell
  CursorShape shape_ = CursorShape::kStartUp;
  bool shown_visible_ = true;  // what the terminal shows
  int shown_style_ = 0;        // 0 the terminal's own, else our style
  bool shown_known_ = true;    // false after a stop: show it all again
  bool shape_changed_ = false;
  // A terminal of lines.
  bool lf_returns_ = true;
  bool pending_cr_ = false;
  std::string open_line_;  // the glyphs written since the last line end
};

}  // namespace quorvelt
