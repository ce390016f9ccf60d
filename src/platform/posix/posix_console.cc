// The console of the POSIX platform: direct output, keyboard and screen,
// all on the controlling terminal (posix_terminal.h).
#include "platform/posix/posix_services.h"

namespace quorvelt {
namespace {

class PosixConsoleService final : public ConsoleService {
 public:
  PosixConsoleService(PosixStreams& streams, PosixTerminal& terminal)
      : streams_(streams), terminal_(terminal) {}

  // A redirected standard output gets the byte itself; the screen shows its
  // glyph, with CR, LF and BEL acting.
  void console_output(std::uint8_t byte) override {
    if (terminal_.screen_is_stdout()) {
      terminal_.screen().direct_output(byte);
    } else {
      streams_.out(&byte, 1);
    }
  }

  bool key_waiting() override { return terminal_.keyboard().key_waiting(); }

  // The screen's bytes are written by the terminal itself, at the moment
  // that keeps what is typed once they show.
  KeyEvent read_key() override {
    streams_.flush_stream();
    // A new size that came during the wait is taken before the run hears of
    // it; one that changed nothing is no event.
    for (;;) {
      const KeyEvent key = terminal_.keyboard().read_key();
      if (key.key != Key::kResized || terminal_.take_resize()) return key;
    }
  }

  void flush_keyboard() override { terminal_.keyboard().flush(); }

  std::uint8_t flush_and_read_char() override {
    streams_.flush_stream();
    return terminal_.keyboard().flush_and_read_char();
  }

  ScreenGeometry screen_geometry() override { return terminal_.geometry(); }
  ScreenChange screen_change() override { return terminal_.screen_change(); }
  CellPos cursor_position() override { return terminal_.display_cursor(); }
  void set_cursor_position(CellPos pos) override { terminal_.screen().set_display_cursor(pos); }
  void put_cell(CellPos pos, std::uint8_t glyph) override {
    terminal_.screen().put_cell(pos, glyph);
  }
  void scroll_up(std::uint16_t top, std::uint16_t bottom) override {
    terminal_.screen().scroll_up(top, bottom);
  }
  void clear_row(std::uint16_t row) override { terminal_.screen().clear_row(row); }
  CursorShape cursor_shape() override { return terminal_.screen().shape(); }
  void set_cursor_shape(CursorShape shape) override { terminal_.screen().set_shape(shape); }

 private:
  PosixStreams& streams_;
  PosixTerminal& terminal_;
};

}  // namespace

std::unique_ptr<ConsoleService> make_posix_console(PosixStreams& streams, PosixTerminal& terminal) {
  return std::make_unique<PosixConsoleService>(streams, terminal);
}

}  // namespace quorvelt
