// The line editor: reads the one line of a line input, from the keyboard
// with editing and echo, or byte by byte from a redirected standard input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "console/console.h"
#include "console/edit_keys.h"
#include "console/line_buffer.h"

namespace quorvelt {

class LineEditor {
 public:
  // break_run ends the run and does not come back.
  LineEditor(Console& console, std::function<void()> break_run)
      : console_(console), break_run_(std::move(break_run)) {}

  // The typed line, 0 to 255 bytes, when Enter ends it.  Ctrl+C, Ctrl+Break
  // and a byte 03h end the run through break_run; the end of a redirected
  // input raises 62.  Neither comes back.  before: the text written in
  // front of the line on its row (the prompt), which a redraw of that row
  // shows again.  start: what the line holds when it begins (at most 255
  // bytes), shown and edited as though it had been typed, the cursor
  // behind it; the keys, or the bytes of a redirected input, go on from
  // there.
  //
  // The line's cells always include the cursor's: a line taller than the
  // window scrolls it as the cursor goes down; when the cursor goes back
  // above the window's top, the window shows the line again from the
  // cursor's row.  An echo writes no cell below the window past the
  // cursor.  When the screen takes a new size, the line is drawn again
  // for the new width from its first cell, which stays where it stood,
  // moved as the terminal moved its rows; a first cell past the new width
  // goes to the start of the next row.
  std::string edit_line(std::string_view before = {}, std::string_view start = {});

  // The line as the editor holds it: after edit_line, or while it waits
  // for a key.
  const LineBuffer& line() const { return line_; }

 private:
  // show: the editor is about to wait, so the display cursor shows.
  EditKey read_key(bool show);
  void show_cursor();
  void hide_cursor();
  void handle(const EditKey& key);
  void act(std::uint8_t code);
  void apply(const LineEdit& edit);
  void enter();

  void put_pending();
  void put_group(std::string_view group);
  void echo_from(std::size_t first, std::size_t lost);
  void move_to(std::size_t index);
  void settle();
  // The console cursor cells back along the line; above the window's top,
  // the window shows the line from the cursor's row.
  void back(std::size_t cells);
  // Draws the window's cells from offset from on, for a line whose first
  // cell is at window offset origin: the line, the text before it on its
  // row, blanks behind it.
  void draw_window(long origin, long from);
  void resized();
  void toggle_key_line();
  void leave_input();
  [[noreturn]] void end_of_input();
  [[noreturn]] void interrupt();

  bool both_redirected() const { return console_.state().mode.line_unseen(); }
  // The next byte of the redirected input; false at its end or on a failed
  // read.  A UTF-8 byte order mark at the very start of the input (as
  // Notepad and PowerShell write one) is read as nothing.
  bool read_input_byte(std::uint8_t& byte);

  Console& console_;
  std::function<void()> break_run_;
  LineBuffer line_;
  std::string before_;
  bool done_ = false;
  // The redirected input: whether its first bytes have been looked at, the
  // bytes read to do so that are still to come, and whether it ended
  // behind them.
  bool input_begun_ = false;
  std::string input_ahead_;
  bool input_ended_ = false;
};

}  // namespace quorvelt
