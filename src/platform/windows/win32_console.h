// The Windows console as the PC's screen and keyboard.
//
// The screen is the console screen buffer behind standard output, or the
// console's own (CONOUT$) when only standard output is redirected; its
// window is the PC's screen, cell (0, 0) at the window's top left.  The
// keyboard is standard input when that is the console.  While the run lasts
// the console is "taken": its input mode is the one the line input needs,
// and every end gives back the input and output modes and the cursor's
// place, size and visibility (also from the Ctrl+C handler's thread).
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace quorvelt {

class Win32Console {
 public:
  // Rows and columns in the interface's own types.
  using Row = decltype(CellPos::row);
  using Column = decltype(CellPos::column);

  Win32Console();
  ~Win32Console();
  Win32Console(const Win32Console&) = delete;
  Win32Console& operator=(const Win32Console&) = delete;

  bool screen_is_stdout() const { return screen_ != nullptr && screen_is_stdout_; }
  bool keyboard() const { return keyboard_; }

  // Takes the console for the run (once, by the first screen or key call);
  // gives it back (idempotent).
  void take();
  void give_back();

  // ---- the screen (nothing is shown where there is none)
  ScreenGeometry geometry();
  CellPos display_cursor();
  void set_display_cursor(CellPos pos);
  void put_cell(CellPos pos, std::uint8_t glyph);
  void scroll_up(Row top, Row bottom);
  void clear_row(Row row);
  CursorShape shape() const { return shape_; }
  void set_shape(CursorShape shape) { shape_ = shape; }
  // The console device's own output at the display cursor
  // (direct_cursor.h).
  void direct_output(std::uint8_t byte);
  // A note (LF line ends) at the display cursor, each character in a cell
  // as direct output puts a byte's glyph there, each line end a CR LF: the
  // window wraps and scrolls it as the run's own output.
  void write_note(std::wstring_view text);
  // Bytes that standard output, being the console, was given: each byte's
  // glyph through WriteConsoleW, CR, LF, BEL, BS and Tab acting.
  void write_stream(std::string_view bytes);
  // The cells written, the display cursor's place and shape on the console:
  // before every wait for input and at the end.
  void prepare_wait();

  // ---- the keyboard
  bool key_waiting();
  // The next key; Key::kBreak for Ctrl+C or Ctrl+Break while it waits, and
  // when there is no keyboard.  let_break_in: the break key is held, and
  // this wait is where it counts.
  KeyEvent read_key(bool let_break_in);
  void flush_keyboard();
  // The character of the next key (0 for none), after the keyboard is
  // emptied; without a keyboard, the next byte of standard input.
  std::uint8_t flush_and_read_char();

 private:
  enum class Fill : std::uint8_t { kKeys, kTimeout, kBreak, kEnded };
  Fill fill(DWORD timeout_ms, bool let_break_in);
  COORD cell(Row row, Column column) const;
  void put_character(CellPos pos, wchar_t character);
  // What direct output does with byte, character in the cell it fills.
  void direct_character(std::uint8_t byte, wchar_t character);
  void flush_cells();

  HANDLE input_ = nullptr;
  HANDLE screen_ = nullptr;
  bool screen_is_stdout_ = false;
  bool own_screen_ = false;
  bool keyboard_ = false;
  bool taken_ = false;
  bool ended_ = false;

  COORD origin_{0, 0};  // the window's top left in the buffer
  ScreenGeometry geometry_{};
  WORD attributes_ = 0x07;  // what blanks are filled with
  CellPos display_{};
  bool display_wrap_ = false;  // direct output filled the row's last cell
  CursorShape shape_ = CursorShape::kStartUp;
  CONSOLE_CURSOR_INFO shown_{};  // what the console shows now
  COORD shown_at_{-1, -1};
  // Cells of one row waiting to be written in one call.
  std::wstring run_;
  COORD run_at_{0, 0};
  std::deque<KeyEvent> keys_;
};

// Whether the note of a failed run goes on the screen before the key
// prompt: the process is the only one attached to its console (attached,
// as GetConsoleProcessList counts, 0 where it fails), which therefore goes
// away with it (Explorer started it in a window of its own), and standard
// error writes to that console.  A console that cmd or PowerShell shares
// stays: there the note follows the key prompt, once all is given back.
constexpr bool note_before_key_prompt(unsigned long attached, bool stderr_on_console) {
  return attached == 1 && stderr_on_console;
}

// The Ctrl+C and Ctrl+Break handling of the process: installed with the
// console, removed when it is given back.
namespace windows_break {
void install();
void remove();
// Held (break checking off): a break counts only while a keyboard wait lets
// it in, else it is dropped.  Released: it ends the process with 130, the
// console given back first.
void hold();
void release();
bool held();
}  // namespace windows_break

}  // namespace quorvelt
