// The console of the POSIX platform: direct output, keyboard and screen.
// A plain form: bytes go to the terminal as they are, keys are the bytes the
// terminal sends.
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix_platform.h"

namespace quorvelt {

void PosixPlatform::console_output(std::uint8_t byte) { out(&byte, 1); }

bool PosixPlatform::key_waiting() {
  flush_out();
  pollfd p{0, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}

KeyEvent PosixPlatform::read_key() {
  flush_out();
  std::uint8_t byte = 0;
  for (;;) {
    const ssize_t r = ::read(0, &byte, 1);
    if (r == 1) break;
    if (r < 0 && errno == EINTR) continue;
    return KeyEvent::Named(Key::kBreak);  // the keyboard is gone
  }
  return KeyEvent::Char(byte == '\n' ? 0x0D : byte);
}

void PosixPlatform::flush_keyboard() {
  flush_out();
  if (::isatty(0)) ::tcflush(0, TCIFLUSH);
}

std::uint8_t PosixPlatform::flush_and_read_char() {
  flush_keyboard();
  return read_key().character;
}

ScreenGeometry PosixPlatform::screen_geometry() {
  winsize ws{};
  if (tty_fd_ >= 0 && ::ioctl(tty_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 &&
      ws.ws_row > 1)
    return {static_cast<std::uint8_t>(ws.ws_col > 255 ? 255 : ws.ws_col),
            static_cast<std::uint8_t>(ws.ws_row > 255 ? 255 : ws.ws_row)};
  return {80, 25};
}

CellPos PosixPlatform::cursor_position() { return tty_cursor_; }

void PosixPlatform::set_cursor_position(CellPos pos) { tty_cursor_ = pos; }

void PosixPlatform::put_cell(CellPos pos, std::uint8_t glyph) {
  if (tty_fd_ < 0) return;
  if (pos.row != tty_cursor_.row) {
    static constexpr std::uint8_t kNewLine[2] = {'\r', '\n'};
    out(kNewLine, 2);
  }
  out(&glyph, 1);
  tty_cursor_ = {pos.row, static_cast<std::uint8_t>(pos.column + 1)};
}

void PosixPlatform::scroll_up(std::uint8_t, std::uint8_t) {}
void PosixPlatform::clear_row(std::uint8_t) {}
CursorShape PosixPlatform::cursor_shape() { return CursorShape::kStartUp; }
void PosixPlatform::set_cursor_shape(CursorShape) {}

}  // namespace quorvelt
