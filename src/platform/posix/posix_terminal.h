// The controlling terminal as the PC's screen and keyboard.
//
// The screen is the terminal behind standard output, or behind standard
// input when only the output is redirected; the keyboard is standard input
// when that is a terminal.  While the run lasts the terminal is "taken":
// its modes and set-up are those of TerminalState (posix_terminal_state.h),
// and the fatal and stop signals give it back.  The cells and cursor are
// TerminalScreen's, the keys TerminalKeyboard's.
#pragma once

#include "platform/platform.h"
#include "platform/posix/posix_keyboard.h"
#include "platform/posix/posix_screen.h"

namespace quorvelt {

class PosixTerminal {
 public:
  PosixTerminal();
  ~PosixTerminal();
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  // The screen is standard output: its bytes share standard output's order.
  bool screen_is_stdout() const { return devices_.screen_fd == 1; }

  // Takes the terminal for the run (once); gives it back (idempotent).
  void take();
  void give_back();

  // The screen's size and the display cursor, with the terminal taken.
  ScreenGeometry geometry();
  CellPos display_cursor();

  TerminalScreen& screen() { return screen_; }
  TerminalKeyboard& keyboard() { return keyboard_; }

 private:
  struct Devices {
    int screen_fd = -1;
    bool own_screen_fd = false;
    bool keyboard = false;            // standard input is a terminal
    bool keyboard_is_screen = false;  // ... the same one as the screen
  };
  static Devices find_devices();
  // Asks the terminal where its cursor stands (the start-up's question).
  CellPos query_cursor();

  Devices devices_;
  bool taken_ = false;
  TerminalScreen screen_;
  TerminalKeyboard keyboard_;
};

}  // namespace quorvelt
