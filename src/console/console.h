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

  // A line input: from begin_input the typed line's echo goes to the
  // screen, where a line feed is a glyph; end_input ends both.
  void begin_input();
  void end_input();
  // The row of an echo that stood on the screen beside the stream ends
  // there too (nothing where the echo had no screen of its own).
  void end_echo_row();
  // The terminal of lines ended the row of the typed line itself.
  void terminal_ended_row();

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

  // The console cursor as a cell of the text window: 0 at its top left,
  // counted along the rows (the pending wrap is the next row's first
  // cell).
  long window_offset() const;
  long window_cells() const;
  // The console cursor to the cell at offset, 0 to window_cells() - 1.
  void set_window_offset(long offset);
  // The cursor is in the pending wrap of the window's last row: the next
  // printable byte scrolls the window.
  bool at_window_end() const;
  // The window up by one row, as a line end on its last row does.
  void scroll_window();
  // Takes the screen's size from the platform again: columns, rows and
  // window set anew, the cursor held inside; false when nothing changed.
  bool refresh_geometry();
  // The display cursor at the console cursor (the pending wrap shows on the
  // row's last cell).
  void show_cursor_position();
  // The function-key line on the bottom row, shown or taken away: for each
  // key from 1 to columns / 8 its number in a field of 8 cells.  A screen
  // of 1 or 2 rows has no row for it outside the window, and no such line.
  bool has_key_line_row() const;
  void draw_key_line(bool shown);
  // The line drawn or taken away, and so kept for the end of the run.
  void show_key_line(bool shown);
  // After a new size, a line that was shown is drawn again where the screen
  // still has a row outside the window for it, and is gone where not.
  void redraw_key_line();
  // Blanks the fields of a line drawn for a screen of columns, where that
  // line now stands (the screen took a new size).
  void wipe_key_line(int row, std::uint16_t columns);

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
  void take_geometry(ScreenGeometry geometry);
  void draw_key_fields(std::uint16_t row, std::uint16_t columns, bool shown);
  void stream_put(std::uint8_t c);

  Platform& platform_;
  ConsoleState state_;
  bool saved_break_check_ = false;
  bool display_behind_ = false;  // the display cursor lags the model
};

}  // namespace quorvelt
