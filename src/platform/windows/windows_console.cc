// The console service of the Windows machine: direct output, keyboard and
// screen, all on the console (win32_console.h).
#include <memory>

#include "platform/windows/windows_services.h"

namespace quorvelt {
namespace {

class WindowsConsoleService final : public ConsoleService {
 public:
  WindowsConsoleService(WindowsStreams& streams, Win32Console& console)
      : streams_(streams), console_(console) {}

  // A redirected standard output gets the byte itself; the screen shows its
  // glyph, with CR, LF and BEL acting.
  void console_output(std::uint8_t byte) override {
    if (console_.screen_is_stdout()) {
      console_.direct_output(byte);
    } else {
      streams_.out(&byte, 1);
    }
  }

  bool key_waiting() override { return console_.key_waiting(); }

  KeyEvent read_key() override {
    streams_.flush_out();
    return console_.read_key(windows_break::held());
  }

  void flush_keyboard() override { console_.flush_keyboard(); }

  std::uint8_t flush_and_read_char() override {
    streams_.flush_out();
    return console_.flush_and_read_char();
  }

  ScreenGeometry screen_geometry() override { return console_.geometry(); }
  CellPos cursor_position() override { return console_.display_cursor(); }
  void set_cursor_position(CellPos pos) override { console_.set_display_cursor(pos); }
  void put_cell(CellPos pos, std::uint8_t glyph) override { console_.put_cell(pos, glyph); }
  void scroll_up(std::uint16_t top, std::uint16_t bottom) override {
    console_.scroll_up(top, bottom);
  }
  void clear_row(std::uint16_t row) override { console_.clear_row(row); }
  CursorShape cursor_shape() override { return console_.shape(); }
  void set_cursor_shape(CursorShape shape) override { console_.set_shape(shape); }

 private:
  WindowsStreams& streams_;
  Win32Console& console_;
};

}  // namespace

std::unique_ptr<ConsoleService> make_windows_console(WindowsStreams& streams,
                                                     Win32Console& console) {
  return std::make_unique<WindowsConsoleService>(streams, console);
}

}  // namespace quorvelt
