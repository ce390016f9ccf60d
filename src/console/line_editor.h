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
  // input raises 62.  Neither comes back.
  std::string edit_line();

  // The line as the editor holds it: after edit_line, or while it waits
  // for a key.
  const LineBuffer& line() const { return line_; }

 private:
  EditKey read_key();
  void handle(const EditKey& key);
  void act(std::uint8_t code);

  void put_pending();
  void put_group(std::string_view group);
  void echo_from(std::size_t first, std::size_t lost);
  void move_to(std::size_t index);
  void settle();
  void toggle_key_line();
  void leave_input();
  [[noreturn]] void end_of_input();
  [[noreturn]] void interrupt();

  bool both_redirected() const {
    return console_.state().stdin_redirected &&
           console_.state().stdout_redirected;
  }

  Console& console_;
  std::function<void()> break_run_;
  LineBuffer line_;
  bool done_ = false;
};

}  // namespace quorvelt
