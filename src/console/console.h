// Console output: the screen path, the stream path, and the direct output
// that the report and the break end use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/console_state.h"
#include "platform/platform.h"

namespace quorvelt {

class Console {
 public:
  explicit Console(Platform& platform) : platform_(platform) {}
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Start-up: classifies the two handles, saves and switches off break
  // checking, reads the screen geometry and the cursor.
  void console_init();
  // End of run: function-key line off, display cursor back at the console
  // cursor with its start-up shape.
  void console_shutdown();
  // Gives back the break-check setting found by console_init.
  void restore_break_check();

  void print_text_line(std::string_view text);
  void ensure_room(std::size_t length);
  void write_text(std::string_view text);
  void put_char(std::uint8_t c);
  void line_end() { put_char(0x0D); }
  void write_message(std::uint16_t id);
  void beep() { put_raw(0x07); }
  void put_raw(std::uint8_t c);

  // The report's line end: CR LF directly, then, when they reached the
  // screen, the console cursor to column 1 of the row below the display
  // cursor, the window's bottom at most.
  void raw_line_end();

  // One cell left, from column 1 to the last column of the row above.
  void cursor_left();
  // The display cursor at the console cursor (the pending wrap shows on the
  // row's last cell).
  void show_cursor_position();
  // The function-key line on the bottom row, shown or taken away: for each
  // key from 1 to columns / 8 its number in a field of 8 cells.  A screen
  // of 1 or 2 rows has no row for it outside the window, and no such line.
  bool has_key_line_row() const;
  void draw_key_line(bool shown);

  // The first access to the screen in the run: the screen counts as used,
  // the display cursor is hidden, and a start on the bottom row scrolls the
  // window once.
  void touch_screen();

  ConsoleState& state() { return state_; }
  const ConsoleState& state() const { return state_; }
  Platform& platform() { return platform_; }

 private:
  void screen_put(std::uint8_t c);
  void screen_next_line();
  void scroll_window();
  void stream_put(std::uint8_t c);

  Platform& platform_;
  ConsoleState state_;
  bool saved_break_check_ = false;
  bool display_behind_ = false;  // the display cursor lags the model
};

}  // namespace quorvelt
