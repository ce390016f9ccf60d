// The controlling terminal as the PC's screen and keyboard.
//
// The screen is the terminal behind standard output, or behind standard
// input when only the output is redirected.  While the run lasts it is
// "taken": the keyboard in raw mode, rows 1 to rows - 1 a scrolling region,
// auto-wrap off (the console's own cursor model decides every wrap), output
// processing off (CR and LF mean what they say).  Everything goes back at the
// end, and from the signal handlers of posix_signals.h on a kill or a stop.
//
// Output is lazy: a cell whose glyph the terminal is known to show already
// is not written again, the terminal's cursor is moved only when the next
// cell is not where it already stands, and the display cursor's place,
// visibility and shape reach the terminal only when the program waits for
// input or ends (prepare_wait); a hidden cursor is not moved at all.
#pragma once

#include <termios.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/key_decoder.h"
#include "platform/posix/terminal_charset.h"

namespace quorvelt {

class PosixTerminal {
 public:
  PosixTerminal();
  ~PosixTerminal();
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  bool has_screen() const { return screen_fd_ >= 0; }
  bool has_keyboard() const { return keyboard_; }
  // The screen is standard output: its bytes share standard output's order.
  bool screen_is_stdout() const { return screen_fd_ == 1; }

  // Bytes for the screen's descriptor, in order, written at the next flush.
  void emit(std::string_view bytes);
  // Bytes whose effect on the cursor is not followed (a plain write to a
  // standard output that is the terminal).
  void emit_untracked(std::string_view bytes);
  void flush();
  // The display cursor to the terminal, then everything written: before
  // every wait for input and at the end.
  void prepare_wait();

  // Takes the terminal for the run (once); gives it back (idempotent).
  void take();
  void give_back();

  // Screen.
  ScreenGeometry geometry();
  CellPos display_cursor();
  void set_display_cursor(CellPos pos);
  void put_cell(CellPos pos, std::uint8_t byte);
  void scroll_up(std::uint8_t top, std::uint8_t bottom);
  void clear_row(std::uint8_t row);
  CursorShape shape() const { return shape_; }
  void set_shape(CursorShape shape) { shape_ = shape; }
  // The console device's own output: CR, LF and BEL act, every other byte
  // shows its glyph at the display cursor, which moves on (with a pending
  // wrap at the row's end, like the console's cursor model).
  void direct_output(std::uint8_t byte);

  // Keyboard.
  bool key_waiting();
  KeyEvent read_key();
  void flush_keyboard();
  std::uint8_t flush_and_read_char();

 private:
  struct Cursor {
    bool known = false;
    std::uint8_t row = 0;
    std::uint8_t column = 0;
  };

  void find_devices();
  void enter_modes();
  CellPos query_cursor();
  void move_to(std::uint8_t row, std::uint8_t column);
  void scroll_window();
  void emit_cup(std::uint8_t row, std::uint8_t column);
  // final: the terminal is given back, the cursor goes to its place even
  // when it is hidden.
  void sync_cursor_state(bool final = false);
  void lose_track();
  // What the terminal shows in a cell, as far as it is known.
  static constexpr std::uint16_t kUnknownCell = 0x100;
  std::uint16_t& shown_cell(std::uint8_t row, std::uint8_t column);
  void shift_rows_up(std::uint8_t top, std::uint8_t bottom);
  // Moving right along a row over cells whose glyphs are known: writing
  // them again, when that is shorter than a cursor move.
  bool rewrite_to(std::uint8_t column);
  enum class Fill : std::uint8_t { kBytes, kTimeout, kInterrupted, kEnded };
  // Reads what the keyboard has into the decoder, waiting at most
  // timeout_ms (-1: as long as it takes); with let_interrupt_in, a SIGINT
  // ends the wait.
  Fill fill(int timeout_ms, bool let_interrupt_in);

  // Devices.
  int screen_fd_ = -1;
  bool own_screen_fd_ = false;
  bool keyboard_ = false;           // standard input is a terminal
  bool keyboard_is_screen_ = false;  // ... the same one as the screen
  bool taken_ = false;
  termios keyboard_found_{};
  termios screen_found_{};
  bool linux_console_ = false;
  TerminalCharset charset_ = TerminalCharset::kUtf8;

  // Screen.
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

  // Keyboard.
  KeyDecoder decoder_;
  std::uint8_t erase_ = 0x7F;
  bool ended_ = false;
};

}  // namespace quorvelt
