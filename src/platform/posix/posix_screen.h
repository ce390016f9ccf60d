// The PC's text screen on the terminal: the cells the terminal is known to
// show, the window's scroll, the display cursor, and the least cursor
// movement that gets there.
//
// Output is lazy: a cell whose glyph the terminal is known to show already
// is not written again, the terminal's cursor is moved only when the next
// cell is not where it already stands, and the display cursor's place,
// visibility and shape reach the terminal only when the program waits for
// input or ends (prepare_wait); a hidden cursor is not moved at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/terminal_charset.h"

namespace quorvelt {

class TerminalScreen {
 public:
  // fd: the terminal's descriptor; -1 for none, and then nothing is written.
  explicit TerminalScreen(int fd) : fd_(fd) {}
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  // The run has the terminal from start to finish: its size, how glyphs
  // reach it and whether it is the Linux console (cursor shapes of its own).
  void start(ScreenGeometry geometry, std::uint16_t real_columns,
             TerminalCharset charset, bool linux_console);
  // The display cursor to its place, even when it is hidden, and every
  // byte written.
  void finish();

  // Bytes for the screen, in order, written at the next flush.
  void emit(std::string_view bytes);
  // Bytes whose effect on the cursor is not followed (a plain write to a
  // standard output that is the terminal).
  void emit_untracked(std::string_view bytes);
  void flush();
  // The display cursor to the terminal, then everything written: before
  // every wait for input.
  void prepare_wait();

  ScreenGeometry geometry() const { return geometry_; }
  CellPos display_cursor() const { return display_; }
  void set_display_cursor(CellPos pos);
  // Where the terminal's own cursor stands, when that is known.
  void cursor_is_at(CellPos pos);
  void cursor_unknown() { terminal_.known = false; }

  void put_cell(CellPos pos, std::uint8_t byte);
  void scroll_up(std::uint8_t top, std::uint8_t bottom);
  void clear_row(std::uint8_t row);
  CursorShape shape() const { return shape_; }
  void set_shape(CursorShape shape) { shape_ = shape; }
  // The console device's own output: CR, LF and BEL act, every other byte
  // shows its glyph at the display cursor, which moves on (with a pending
  // wrap at the row's end, like the console's cursor model).
  void direct_output(std::uint8_t byte);

 private:
  struct Cursor {
    bool known = false;
    std::uint8_t row = 0;
    std::uint8_t column = 0;
  };
  // What the terminal shows in a cell, as far as it is known.
  static constexpr std::uint16_t kUnknownCell = 0x100;
  // The buffer is written out once it holds this many bytes.
  static constexpr std::size_t kBufferLimit = 4096;

  void move_to(std::uint8_t row, std::uint8_t column);
  void scroll_window();
  void emit_cup(std::uint8_t row, std::uint8_t column);
  // final: the terminal is given back, the cursor goes to its place even
  // when it is hidden.
  void sync_cursor_state(bool final = false);
  void lose_track();
  std::uint16_t& shown_cell(std::uint8_t row, std::uint8_t column);
  void shift_rows_up(std::uint8_t top, std::uint8_t bottom);
  // Moving right along a row over cells whose glyphs are known: writing
  // them again, when that is shorter than a cursor move.
  bool rewrite_to(std::uint8_t column);

  int fd_;
  bool started_ = false;
  bool linux_console_ = false;
  TerminalCharset charset_ = TerminalCharset::kUtf8;
  std::string buffer_;
  ScreenGeometry geometry_{80, 25};
  std::uint16_t real_columns_ = 80;
  Cursor terminal_;      // where the terminal's cursor stands
  std::vector<std::uint16_t> shown_;  // per cell: its byte, or kUnknownCell
  CellPos display_{};    // the PC's display cursor
  bool display_wrap_ = false;  // direct output filled the row's last cell
  CursorShape shape_ = CursorShape::kStartUp;
  bool shown_visible_ = true;  // what the terminal shows
  int shown_style_ = 0;        // 0 the terminal's own, else our style
  bool shown_known_ = true;    // false after a stop: show it all again
  bool shape_changed_ = false;
};

}  // namespace quorvelt
