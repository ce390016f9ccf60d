// What the terminal shows of the PC's screen, and the bytes on their way to
// it: the part that a screen of cells (CellScreen, cell_screen.h) and a
// terminal of lines (LineScreen, line_screen.h) share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/posix/terminal/terminal_charset.h"

namespace quorvelt {

class TerminalScreen {
 public:
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;
  virtual ~TerminalScreen() = default;

  // The display cursor to its place, even when it is hidden, and every
  // byte written.
  virtual void finish() = 0;
  // A plain write to a standard output that is the terminal: on a screen of
  // cells bytes whose effect on the cursor is not followed, on a terminal
  // of lines the console's text.
  virtual void emit_untracked(std::string_view bytes) = 0;
  // The display cursor to the terminal, then everything written: before
  // every wait for input.
  virtual void prepare_wait() = 0;
  virtual void put_cell(CellPos pos, std::uint8_t byte) = 0;
  virtual void scroll_up(std::uint16_t top, std::uint16_t bottom) = 0;
  virtual void clear_row(std::uint16_t row) = 0;
  // The console device's own output at the display cursor
  // (direct_cursor.h).
  virtual void direct_output(std::uint8_t byte) = 0;

  // Bytes for the screen, in order, written at the next flush.
  void emit(std::string_view bytes);
  void flush();

  ScreenGeometry geometry() const { return geometry_; }
  CellPos display_cursor() const { return display_; }
  void set_display_cursor(CellPos pos) {
    display_ = pos;
    display_wrap_ = false;
  }
  CursorShape shape() const { return shape_; }
  void set_shape(CursorShape shape) { shape_ = shape; }

 protected:
  // fd: the terminal's descriptor; -1 for none, and then nothing is written.
  explicit TerminalScreen(int fd) : fd_(fd) {}
  // The buffer is written out once it holds this many bytes.
  static constexpr std::size_t kBufferLimit = 4096;

  int fd_;
  bool started_ = false;
  TerminalCharset charset_ = TerminalCharset::kUtf8;
  std::string buffer_;
  ScreenGeometry geometry_{80, 25};
  CellPos display_{};          // the PC's display cursor
  bool display_wrap_ = false;  // direct output filled the row's last cell
  CursorShape shape_ = CursorShape::kStartUp;
};

}  // namespace quorvelt
