// What a run changes on the terminal and must give back, in the hands of
// one owner.
//
// While the run has the terminal, the keyboard is raw (no echo, no line
// editing, no signals from keys, CR and LF as typed), a screen that is not
// the keyboard is quiet (no echo, output as written), rows 1 to rows - 1
// are a scrolling region and auto-wrap is off; the cursor may be hidden and
// shaped.  Entering sets all of it, leaving gives every part back as it was
// found.  Both use async-signal-safe calls only, and all they need lives in
// static storage: the ends of the run and the signal handlers call the same
// two functions.
#pragma once

#include <termios.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorvelt {

class TerminalState {
 public:
  // The one owner, in static storage.
  static TerminalState& instance();

  TerminalState(const TerminalState&) = delete;
  TerminalState& operator=(const TerminalState&) = delete;

  // Before entering: the devices' modes as found, and the run's modes made
  // from them.  The keyboard becomes raw, a screen that is another device
  // quiet; false when fd is no terminal.
  bool keep_keyboard(int fd);
  bool keep_screen(int fd);
  // The erase character of the keyboard as found; 7Fh when it is switched
  // off or there is no keyboard.
  std::uint8_t erase_character() const;
  // The screen's descriptor, and the bytes that set it up for the run.
  void keep_set_up(int screen_fd, std::string_view set_up);

  // Entering: the devices to the run's modes (from now on leaving gives
  // them back), then the screen's set-up.  The first entry makes the two
  // steps with the question for the cursor between them; after a stop both
  // come at once.
  void enter_modes(int when);
  void enter_screen();
  void enter();

  // The bytes that give the cursor's shape back; empty while it has the
  // terminal's own shape.
  void keep_shape_undo(std::string_view undo);

  // Leaving: the screen's region reset, auto-wrap on, the cursor shown and
  // its shape given back, then the devices' modes as found.  when:
  // TCSADRAIN on the normal ways, TCSANOW in a signal handler.
  void leave(int when);
  // Leaving for good: nothing is given back twice, by an end or a handler,
  // and a later take keeps the devices afresh.
  void release(int when);

 private:
  constexpr TerminalState() = default;

  struct Device {
    int fd = -1;
    termios found{};
    termios run{};
  };
  static constexpr int kMaxDevices = 2;
  // A device's modes as found, and the run's modes with output as written
  // and reads of single bytes; none when fd is no terminal.
  Device* keep(int fd);
  static constexpr std::size_t kSetUpRoom = 96;
  static constexpr std::size_t kShapeUndoRoom = 16;

  // Written by the main line only while the handlers cannot see it
  // (active_ clear), or length first.
  Device devices_[kMaxDevices];
  int device_count_ = 0;
  int screen_fd_ = -1;
  char set_up_[kSetUpRoom] = {};
  std::size_t set_up_length_ = 0;
  char shape_undo_[kShapeUndoRoom] = {};
  volatile std::size_t shape_undo_length_ = 0;
  volatile sig_atomic_t active_ = 0;
};

}  // namespace quorvelt
