// The console of the POSIX platform: direct output, keyboard and screen,
// all on the controlling terminal (posix_terminal.h).
#include "platform/posix/posix_platform.h"

namespace quorvelt {

// A redirected standard output gets the byte itself; the screen shows its
// glyph, with CR, LF and BEL acting.
void PosixConsoleService::console_output(std::uint8_t byte) {
  if (terminal_.screen_is_stdout()) {
    terminal_.screen().direct_output(byte);
  } else {
    streams_.out(&byte, 1);
  }
}

bool PosixConsoleService::key_waiting() { return terminal_.keyboard().key_waiting(); }

// The screen's bytes are written by the terminal itself, at the moment
// that keeps what is typed once they show.
KeyEvent PosixConsoleService::read_key() {
  streams_.flush_stream();
  // A new size that came during the wait is taken before the run hears of
  // it; one that changed nothing is no event.
  for (;;) {
    const KeyEvent key = terminal_.keyboard().read_key();
    if (key.key != Key::kResized || terminal_.take_resize()) return key;
  }
}

void PosixConsoleService::flush_keyboard() { terminal_.keyboard().flush(); }

std::uint8_t PosixConsoleService::flush_and_read_char() {
  streams_.flush_stream();
  return terminal_.keyboard().flush_and_read_char();
}

ScreenGeometry PosixConsoleService::screen_geometry() { return terminal_.geometry(); }
CellPos PosixConsoleService::cursor_position() { return terminal_.display_cursor(); }

void PosixConsoleService::set_cursor_position(CellPos pos) {
  terminal_.screen().set_display_cursor(pos);
}

void PosixConsoleService::put_cell(CellPos pos, std::uint8_t glyph) {
  terminal_.screen().put_cell(pos, glyph);
}

void PosixConsoleService::scroll_up(std::uint16_t top, std::uint16_t bottom) {
  terminal_.screen().scroll_up(top, bottom);
}

void PosixConsoleService::clear_row(std::uint16_t row) {
  terminal_.screen().clear_row(row);
}

CursorShape PosixConsoleService::cursor_shape() { return terminal_.screen().shape(); }

void PosixConsoleService::set_cursor_shape(CursorShape shape) {
  terminal_.screen().set_shape(shape);
}

}  // namespace quorvelt
