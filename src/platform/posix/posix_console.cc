// The console of the POSIX platform: direct output, keyboard and screen,
// all on the controlling terminal (posix_terminal.h).
#include "platform/posix/posix_platform.h"

namespace quorvelt {

// A redirected standard output gets the byte itself; the screen shows its
// glyph, with CR, LF and BEL acting.
void PosixPlatform::console_output(std::uint8_t byte) {
  if (terminal_.screen_is_stdout()) {
    terminal_.screen().direct_output(byte);
  } else {
    out(&byte, 1);
  }
}

bool PosixPlatform::key_waiting() { return terminal_.keyboard().key_waiting(); }

// The screen's bytes are written by the terminal itself, at the moment
// that keeps what is typed once they show.
KeyEvent PosixPlatform::read_key() {
  flush_stream();
  // A new size that came during the wait is taken before the run hears of
  // it; one that changed nothing is no event.
  for (;;) {
    const KeyEvent key = terminal_.keyboard().read_key();
    if (key.key != Key::kResized || terminal_.take_resize()) return key;
  }
}

void PosixPlatform::flush_keyboard() { terminal_.keyboard().flush(); }

std::uint8_t PosixPlatform::flush_and_read_char() {
  flush_stream();
  return terminal_.keyboard().flush_and_read_char();
}

ScreenGeometry PosixPlatform::screen_geometry() { return terminal_.geometry(); }
CellPos PosixPlatform::cursor_position() { return terminal_.display_cursor(); }

void PosixPlatform::set_cursor_position(CellPos pos) {
  terminal_.screen().set_display_cursor(pos);
}

void PosixPlatform::put_cell(CellPos pos, std::uint8_t glyph) {
  terminal_.screen().put_cell(pos, glyph);
}

void PosixPlatform::scroll_up(std::uint16_t top, std::uint16_t bottom) {
  terminal_.screen().scroll_up(top, bottom);
}

void PosixPlatform::clear_row(std::uint16_t row) {
  terminal_.screen().clear_row(row);
}

CursorShape PosixPlatform::cursor_shape() { return terminal_.screen().shape(); }

void PosixPlatform::set_cursor_shape(CursorShape shape) {
  terminal_.screen().set_shape(shape);
}

}  // namespace quorvelt
