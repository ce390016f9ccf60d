/*
 * Remembers the terminal modes found, derives the modes of the run from them, and switches between
 * the two for both normal code and signal handlers. The keep methods fill fixed storage first;
 * enter_modes and enter_screen then take the terminal, leave gives it back but keeps the records
 * so that enter can take it again, and release also forgets the devices. The active_ flag makes
 * enter and leave do nothing outside a run.
 */
#include "platform/posix/posix_terminal_state.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/posix_io.h"

namespace quorvelt {
namespace {

// The scrolling region reset (which homes the cursor, hence the save and
// restore around it), auto-wrap on, the cursor visible.
constexpr std::string_view kUndo = "\x1b" "7\x1b[r\x1b" "8\x1b[?7h\x1b[?25h";

void set_modes(int fd, int when, const termios& modes) {
  while (::tcsetattr(fd, when, &modes) != 0 && errno == EINTR) {
  }
}

}  // namespace

TerminalState& TerminalState::instance() {
  // Constant initialization means that a handler's first call runs no constructor.
  constinit static TerminalState state;
  return state;
}

TerminalState::Device* TerminalState::keep(int fd) {
  if (device_count_ == kMaxDevices) return nullptr;
  Device& d = devices_[device_count_];
  if (::tcgetattr(fd, &d.found) != 0) return nullptr;
  d.fd = fd;
  d.run = d.found;
  // Without output processing a line feed only moves down and does not return the carriage.
  d.run.c_oflag &= static_cast<tcflag_t>(~OPOST);
  // A read waits for at least one byte, with no time limit.
  d.run.c_cc[VMIN] = 1;
  d.run.c_cc[VTIME] = 0;
  ++device_count_;
  return &d;
}

bool TerminalState::keep_keyboard(int fd) {
  Device* d = keep(fd);
  if (d == nullptr) return false;
  d->run.c_iflag &= static_cast<tcflag_t>(
      ~(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT));
  // Without ISIG, Ctrl+C arrives as the byte 3 instead of raising SIGINT.
  d->run.c_lflag &= static_cast<tcflag_t>(~(ECHO | ICANON | ISIG | IEXTEN));
  return true;
}

// Keys typed on a screen that is not the keyboard must not show and move
// the cursor; output means exactly what it says.
bool TerminalState::keep_screen(int fd) {
  Device* d = keep(fd);
  if (d == nullptr) return false;
  d->run.c_lflag &= static_cast<tcflag_t>(~(ECHO | ICANON));
  return true;
}

std::uint8_t TerminalState::erase_character() const {
  for (int i = 0; i < device_count_; ++i) {
    if (devices_[i].fd != 0) continue;
    const cc_t erase = devices_[i].found.c_cc[VERASE];
    return (erase == _POSIX_VDISABLE || erase == 0) ? 0x7F : erase;
  }
  return 0x7F;
}

void TerminalState::keep_set_up(int screen_fd, std::string_view set_up) {
  screen_fd_ = screen_fd;
  // A sequence that does not fit is dropped whole, as a cut escape sequence would garble the
  // screen.
  set_up_length_ = set_up.size() < kSetUpRoom ? set_up.size() : 0;
  std::memcpy(set_up_, set_up.data(), set_up_length_);
}

void TerminalState::enter_modes(int when) {
  // Set before the modes change, so that a signal in the middle of the loop still restores them.
  active_ = 1;
  for (int i = 0; i < device_count_; ++i)
    set_modes(devices_[i].fd, when, devices_[i].run);
}

void TerminalState::enter_screen() {
  if (!active_) return;
  if (screen_fd_ >= 0) write_all(screen_fd_, set_up_, set_up_length_);
}

void TerminalState::enter() {
  if (!active_) return;
  enter_modes(TCSANOW);
  enter_screen();
}

void TerminalState::keep_shape_undo(std::string_view undo) {
  if (undo.size() > kShapeUndoRoom) return;
  // The length is zero during the copy, so a handler striking then writes no half-copied sequence.
  shape_undo_length_ = 0;
  std::memcpy(shape_undo_, undo.data(), undo.size());
  shape_undo_length_ = undo.size();
}

void TerminalState::leave(int when) {
  if (!active_) return;
  if (screen_fd_ >= 0) {
    write_all(screen_fd_, kUndo.data(), kUndo.size());
    write_all(screen_fd_, shape_undo_, shape_undo_length_);
  }
  for (int i = 0; i < device_count_; ++i)
    set_modes(devices_[i].fd, when, devices_[i].found);
}

void TerminalState::release(int when) {
  leave(when);
  active_ = 0;
  device_count_ = 0;
  shape_undo_length_ = 0;
}

}  // namespace quorvelt
