#include "platform/posix/terminal/terminal_state.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/terminal/posix_io.h"

namespace quorvelt {
namespace {

void set_modes(int fd, int when, const termios& modes) {
  while (::tcsetattr(fd, when, &modes) != 0 && errno == EINTR) {
  }
}

bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Copies bytes into room, length first at 0, so that a handler that reads
// it in between sees nothing rather than half.
void keep_bytes(char* room, std::size_t size, volatile std::size_t& length,
                std::string_view bytes) {
  if (bytes.size() > size) return;
  length = 0;
  std::memcpy(room, bytes.data(), bytes.size());
  length = bytes.size();
}

}  // namespace

TerminalState::Device* TerminalState::keep(int fd, bool lines) {
  if (device_count_ == kMaxDevices) return nullptr;
  Device& d = devices_[device_count_];
  if (::tcgetattr(fd, &d.found) != 0) return nullptr;
  d.fd = fd;
  d.run = d.found;
  if (!lines) d.run.c_oflag &= static_cast<tcflag_t>(~OPOST);
  d.run.c_cc[VMIN] = 1;
  d.run.c_cc[VTIME] = 0;
  d.keys = d.run;
  ++device_count_;
  return &d;
}

bool TerminalState::keep_keyboard(int fd, bool lines) {
  Device* d = keep(fd, lines);
  if (d == nullptr) return false;
  constexpr tcflag_t kRawInput = IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT;
  constexpr tcflag_t kRawLocal = ECHO | ICANON | ISIG | IEXTEN;
  d->keys.c_iflag &= static_cast<tcflag_t>(~kRawInput);
  d->keys.c_lflag &= static_cast<tcflag_t>(~kRawLocal);
  if (lines) {
    // The line is read byte by byte and echoed by the run itself, so that
    // the screen shows only what the line takes (a terminal's own echo
    // shows an arrow key as ^[[D).  Enter ends the line (CR read as NL);
    // the terminal's break and suspend keys stay signals, and a stop keeps
    // what was typed ahead (NOFLSH).
    d->run.c_iflag |= ICRNL;
    d->run.c_iflag &= static_cast<tcflag_t>(~(INLCR | IGNCR));
    d->run.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | IEXTEN));
    d->run.c_lflag |= ISIG | NOFLSH;
  } else {
    d->run = d->keys;
  }
  return true;
}

// Keys typed on a screen that is not the keyboard must not show and move
// the cursor; output means exactly what it says.
bool TerminalState::keep_screen(int fd) {
  Device* d = keep(fd, false);
  if (d == nullptr) return false;
  d->run.c_lflag &= static_cast<tcflag_t>(~(ECHO | ICANON));
  d->keys = d->run;
  return true;
}

const termios* TerminalState::keyboard_found() const {
  for (int i = 0; i < device_count_; ++i)
    if (devices_[i].fd == 0) return &devices_[i].found;
  return nullptr;
}

std::uint8_t TerminalState::erase_character() const {
  const std::optional<std::uint8_t> erase = keyboard_key(VERASE);
  return erase.value_or(0x7F);
}

std::optional<std::uint8_t> TerminalState::keyboard_key(int which) const {
  const termios* found = keyboard_found();
  if (found == nullptr) return std::nullopt;
  const cc_t key = found->c_cc[which];
  if (key == _POSIX_VDISABLE || key == 0) return std::nullopt;
  return key;
}

bool TerminalState::keyboard_echoes() const {
  const termios* found = keyboard_found();
  return found != nullptr && (found->c_lflag & ECHO) != 0;
}

void TerminalState::keep_set_up(int screen_fd, std::string_view set_up, std::string_view undo,
                                std::string_view new_row) {
  screen_fd_ = screen_fd;
  new_row_length_ = new_row.size() <= sizeof new_row_ ? new_row.size() : 0;
  std::memcpy(new_row_, new_row.data(), new_row_length_);
  set_up_length_ = set_up.size() < kSetUpRoom ? set_up.size() : 0;
  std::memcpy(set_up_, set_up.data(), set_up_length_);
  undo_length_ = 0;
  if (undo.size() < kUndoRoom) {
    std::memcpy(undo_, undo.data(), undo.size());
    undo_length_ = undo.size();
  }
}

void TerminalState::set_device_modes(int when) {
  for (int i = 0; i < device_count_; ++i)
    set_modes(devices_[i].fd, when, single_keys_ ? devices_[i].keys : devices_[i].run);
}

void TerminalState::enter_modes(int when) {
  active_ = 1;
  set_device_modes(when);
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

void TerminalState::read_single_keys(bool on) {
  single_keys_ = on ? 1 : 0;
  if (active_) set_device_modes(TCSANOW);
}

void TerminalState::keep_shape_undo(std::string_view undo) {
  keep_bytes(shape_undo_, kShapeUndoRoom, shape_undo_length_, undo);
}

void TerminalState::keep_cursor_return(std::string_view bytes) {
  keep_bytes(cursor_return_, kCursorReturnRoom, cursor_return_length_, bytes);
}

void TerminalState::leave(int when, bool new_row) {
  if (!active_) return;
  // A process that is no longer in the terminal's foreground would be
  // stopped by SIGTTOU for changing the modes (and for writing, under
  // TOSTOP); blocked, the writes go through, and the modes are skipped.
  sigset_t ttou;
  sigset_t before;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  ::sigprocmask(SIG_BLOCK, &ttou, &before);
  if (screen_fd_ >= 0) {
    write_all(screen_fd_, undo_, undo_length_);
    write_all(screen_fd_, cursor_return_, cursor_return_length_);
    write_all(screen_fd_, shape_undo_, shape_undo_length_);
    if (new_row) write_all(screen_fd_, new_row_, new_row_length_);
  }
  // (A terminal that is not the process's controlling terminal has no
  // foreground to ask for and stops nobody.)
  // Modes that are no longer the run's were set by someone else since (a
  // shell without job control shares the process group): they stay.
  const pid_t group = ::getpgrp();
  for (int i = 0; i < device_count_; ++i) {
    const Device& d = devices_[i];
    const pid_t foreground = ::tcgetpgrp(d.fd);
    if (foreground >= 0 && foreground != group) continue;
    termios now{};
    if (::tcgetattr(d.fd, &now) == 0 && !same_modes(now, d.run) && !same_modes(now, d.keys))
      continue;
    set_modes(d.fd, when, d.found);
  }
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

void TerminalState::release(int when) {
  leave(when);
  active_ = 0;
  device_count_ = 0;
  single_keys_ = 0;
  shape_undo_length_ = 0;
  cursor_return_length_ = 0;
  undo_length_ = 0;
  set_up_length_ = 0;
}

}  // namespace quorvelt
