// The console of the page's machine: direct output, keyboard and screen,
// on the page's screen (WebScreen) and its keyboard buffer (WebHost).
#include <memory>

#include "platform/web/web_keys.h"
#include "platform/web/web_services.h"

namespace quorvelt {
namespace {

// Joins the screen in memory to the page's keyboard. Output and cursor calls change only the
// WebScreen; within this class the page gets to see it when read_key shows it, so a loop that only
// polls key_waiting displays nothing new.
class WebConsole final : public ConsoleService {
 public:
  WebConsole(WebHost& host, WebScreen& screen) : host_(host), screen_(screen) {}

  // Standard output and direct output alike.
  void console_output(std::uint8_t byte) override {
    // output returns true when the byte calls for a beep, which is the host's to sound.
    if (screen_.output(byte)) host_.beep();
  }

  bool key_waiting() override { return host_.key_waiting(); }

  KeyEvent read_key() override {
    // Shown before the wait, since the page does not read the program's memory while the program
    // is suspended.
    host_.show(screen_);
    return key_of(host_.wait_key());
  }

  void flush_keyboard() override { host_.flush_keys(); }

  std::uint8_t flush_and_read_char() override {
    host_.flush_keys();
    const KeyEvent key = read_key();
    // A key that is no character gives 0.
    return key.key == Key::kCharacter ? key.character : 0;
  }

  ScreenGeometry screen_geometry() override { return WebScreen::kGeometry; }
  CellPos cursor_position() override { return screen_.cursor(); }
  void set_cursor_position(CellPos pos) override { screen_.set_cursor(pos); }
  void put_cell(CellPos pos, std::uint8_t glyph) override { screen_.put_cell(pos, glyph); }
  void scroll_up(std::uint16_t top, std::uint16_t bottom) override {
    screen_.scroll_up(top, bottom);
  }
  void clear_row(std::uint16_t row) override { screen_.clear_row(row); }
  CursorShape cursor_shape() override { return screen_.shape(); }
  void set_cursor_shape(CursorShape shape) override { screen_.set_shape(shape); }

 private:
  WebHost& host_;
  WebScreen& screen_;
};

}  // namespace

// Both are kept by reference and must outlive the console.
std::unique_ptr<ConsoleService> make_web_console(WebHost& host, WebScreen& screen) {
  return std::make_unique<WebConsole>(host, screen);
}

}  // namespace quorvelt
