// What a run changes on the terminal and must give back, in the hands of
// one owner: the terminal (posix_terminal.h), which hands it to its screen,
// its keyboard and the signal handlers (posix_signals.h).
//
// While the run has a screen of cells, the keyboard is raw (no echo, no
// line editing, no signals from keys, CR and LF as typed), a screen that
// is not the keyboard is quiet (no echo, output as written), the screen is
// set up (a scrolling region over the window, auto-wrap off, as far as the
// terminal can) and the cursor may be hidden and shaped.  On a terminal of
// lines the keyboard gives its bytes one by one to the run, which edits
// the line with the terminal's erase and kill keys and echoes it where the
// terminal echoed; the break and suspend keys stay signals.  Only the key
// prompt reads single keys there.  Entering sets all of
// it, leaving gives every part back as it was found.  Both use
// async-signal-safe calls only, and all they need lives in the state's own
// rooms of fixed size: the ends of the run and the signal handlers call
// the same functions.
//
// Leaving never stops the process: SIGTTOU is blocked around it, and the
// modes of a terminal whose foreground the process no longer is (a shell
// with job control has taken it back), or whose modes are no longer the
// run's (someone set others since), are left to their new owner.
#pragma once

#include <termios.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvelt {

class TerminalState {
 public:
  constexpr TerminalState() = default;
  TerminalState(const TerminalState&) = delete;
  TerminalState& operator=(const TerminalState&) = delete;

  // Before entering: the devices' modes as found, and the run's modes made
  // from them.  The keyboard becomes raw, or (lines) edits its own lines; a
  // screen that is another device becomes quiet.  False when fd is no
  // terminal.
  bool keep_keyboard(int fd, bool lines = false);
  bool keep_screen(int fd);
  // The erase character of the keyboard as found; 7Fh when it is switched
  // off or there is no keyboard.
  std::uint8_t erase_character() const;
  // A control key of the keyboard as found (VERASE, VKILL, VEOF, ...);
  // none when it is switched off or there is no keyboard.
  std::optional<std::uint8_t> keyboard_key(int which) const;
  // The keyboard echoed what was typed when the run found it.
  bool keyboard_echoes() const;
  // The screen's descriptor, the bytes that set it up for the run and
  // those that give it back; new_row: those that start a new row, as the
  // screen's output processing takes them.
  void keep_set_up(int screen_fd, std::string_view set_up, std::string_view undo,
                   std::string_view new_row = "\r\n");

  // Entering: the devices to the run's modes (from now on leaving gives
  // them back), then the screen's set-up.  The first entry makes the two
  // steps with the question for the cursor between them; after a stop both
  // come at once.
  void enter_modes(int when);
  void enter_screen();
  void enter();

  // A keyboard that edits its own lines reads single keys, raw and
  // without echo, for a while (the key prompt), and lines again.
  void read_single_keys(bool on);

  // The bytes that give the cursor's shape back; empty while it has the
  // terminal's own shape.
  void keep_shape_undo(std::string_view undo);
  // The bytes that put the cursor back at its place after the undo, for a
  // terminal that cannot save the cursor across the region's reset.
  void keep_cursor_return(std::string_view bytes);

  // Leaving: the screen's undo and the cursor's shape given back, then the
  // devices' modes as found.  when: TCSADRAIN on the normal ways, TCSANOW
  // in a signal handler.  new_row (a stop): the cursor then goes to the
  // start of a new row, where a shell that does not start one itself (fish)
  // writes its job's news.
  void leave(int when, bool new_row = false);
  // Leaving for good: nothing is given back twice, by an end or a handler,
  // and a later take keeps the devices afresh.
  void release(int when);

 private:
  struct Device {
    int fd = -1;
    termios found{};
    termios run{};
    termios keys{};  // a keyboard of lines reading single keys
  };
  static constexpr int kMaxDevices = 2;
  // A device's modes as found, and the run's modes with reads of single
  // bytes (and, but for lines, output as written); none when fd is no
  // terminal.
  Device* keep(int fd, bool lines);
  const termios* keyboard_found() const;
  static constexpr std::size_t kSetUpRoom = 96;
  static constexpr std::size_t kUndoRoom = 96;
  static constexpr std::size_t kShapeUndoRoom = 16;
  static constexpr std::size_t kCursorReturnRoom = 32;
  void set_device_modes(int when);

  // Written by the main line only while the handlers cannot see it
  // (active_ clear), or length first.
  Device devices_[kMaxDevices];
  int device_count_ = 0;
  int screen_fd_ = -1;
  char set_up_[kSetUpRoom] = {};
  std::size_t set_up_length_ = 0;
  char undo_[kUndoRoom] = {};
  std::size_t undo_length_ = 0;
  char shape_undo_[kShapeUndoRoom] = {};
  volatile std::size_t shape_undo_length_ = 0;
  char cursor_return_[kCursorReturnRoom] = {};
  char new_row_[2] = {'\r', '\n'};
  std::size_t new_row_length_ = 2;
  volatile std::size_t cursor_return_length_ = 0;
  volatile sig_atomic_t single_keys_ = 0;
  volatile sig_atomic_t active_ = 0;
};

}  // namespace quorvelt
