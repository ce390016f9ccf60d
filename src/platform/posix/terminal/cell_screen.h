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
// A terminal of lines has no cells: it gets a LineScreen instead
// (line_screen.h), where the screen calls do nothing.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/terminal/terminal_caps.h"
#include "platform/posix/terminal/terminal_charset.h"
#include "platform/posix/terminal/terminal_screen.h"
#include "platform/posix/terminal/terminal_state.h"

namespace quorvelt {

class CellScreen final : public TerminalScreen {
 public:
  // state: what gives the terminal back, told how to put the cursor and
  // its shape back too.
  CellScreen(int fd, TerminalState& state) : TerminalScreen(fd), state_(state) {}

  // The run has the terminal from start to finish: its size (real_columns:
  // the terminal's own width, which geometry may hold below), how glyphs
  // reach it and what it can do.
  void start(ScreenGeometry geometry, std::uint16_t real_columns, TerminalCharset charset,
             const TerminalCaps& caps);
  // What the terminal can do, as its answers told more of it.
  void take_caps(const TerminalCaps& caps);
  // Until then the cursor keeps the terminal's own shape.
  void hold_shapes_until(std::chrono::steady_clock::time_point until) { shapes_held_ = until; }
  // The run has given the cursor a shape of its own since the start.
  bool shaped() const { return shape_changed_; }
  // The terminal has a new size: nothing it shows, nor its cursor, is known
  // any more.
  void resize(ScreenGeometry geometry, std::uint16_t real_columns);
  // Where the terminal's own cursor stands, when that is known.
  void cursor_is_at(CellPos pos);
  void cursor_unknown() { terminal_.known = false; }
  // Bytes went to the terminal that are not followed, or it was given to
  // others for a while: its cursor, cells and cursor state are unknown.
  void lose_track();

  void finish() override;
  void emit_untracked(std::string_view bytes) override;
  void prepare_wait() override;
  void put_cell(CellPos pos, std::uint8_t byte) override;
  void scroll_up(std::uint16_t top, std::uint16_t bottom) override;
  void clear_row(std::uint16_t row) override;
  void direct_output(std::uint8_t byte) override;
  // The glyphs the terminal is known to show on a row (blanks where not
  // known).
  std::string row_text(std::uint16_t row);

 private:
  struct Cursor {
    bool known = false;
    std::uint16_t row = 0;
    std::uint16_t column = 0;
  };
  // What the terminal shows in a cell, as far as it is known.
  static constexpr std::uint16_t kUnknownCell = 0x100;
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
  std::uint16_t& shown_cell(std::uint16_t row, std::uint16_t column);
  void shift_rows_up(std::uint16_t top, std::uint16_t bottom);
  // Moving right along a row over cells whose glyphs are known: writing
  // them again, when that is shorter than a cursor move.
  bool rewrite_to(std::uint16_t column);

  TerminalState& state_;
  TerminalCaps caps_;
  std::uint16_t real_columns_ = 80;
  Cursor terminal_;                        // where the terminal's cursor stands
  std::vector<std::uint16_t> shown_;       // per cell: its byte, or kUnknownCell
  std::uint16_t uncached_ = kUnknownCell;  // the cell of a screen too large
  bool shown_visible_ = true;              // what the terminal shows
  int shown_style_ = 0;                    // 0 the terminal's own, else our style
  bool shown_known_ = true;                // false after a stop: show it all again
  bool shape_changed_ = false;
  std::chrono::steady_clock::time_point shapes_held_{};
};

}  // namespace quorvelt
