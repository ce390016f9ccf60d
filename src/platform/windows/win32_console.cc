#include "platform/windows/win32_console.h"

#include <atomic>
#include <limits>

#include "base/cp437.h"
#include "platform/direct_cursor.h"
#include "platform/windows/console_keys.h"

namespace quorvelt {
namespace {

using Columns = decltype(ScreenGeometry::columns);
using Rows = decltype(ScreenGeometry::rows);

// The cursor sizes, in per cent of the cell, of the PC's two shapes: the
// thin underline of overwrite mode and the lower half block of insert mode.
constexpr DWORD kUnderlinePercent = 12;
constexpr DWORD kHalfBlockPercent = 50;

// Up to this many input records are read at once.
constexpr DWORD kRecordsAtOnce = 64;

// What every end gives back, kept where the Ctrl+C handler's thread finds
// it too.
struct Saved {
  HANDLE input = nullptr;
  HANDLE screen = nullptr;
  DWORD input_mode = 0;
  DWORD output_mode = 0;
  CONSOLE_CURSOR_INFO cursor{};
  bool has_input = false;
  bool has_screen = false;
};
Saved g_saved;
std::atomic<bool> g_taken{false};

std::atomic<bool> g_handler_installed{false};
std::atomic<bool> g_held{false};
std::atomic<bool> g_waiting{false};
HANDLE g_break_event = nullptr;

// What the key read gives for Ctrl+C and Ctrl+Break.
constexpr std::uint8_t kCtrlC = 0x03;

void give_back_saved() {
  if (!g_taken.exchange(false)) return;
  if (g_saved.has_input) ::SetConsoleMode(g_saved.input, g_saved.input_mode);
  if (g_saved.has_screen) {
    ::SetConsoleMode(g_saved.screen, g_saved.output_mode);
    ::SetConsoleCursorInfo(g_saved.screen, &g_saved.cursor);
  }
}

BOOL WINAPI on_control(DWORD type) {
  switch (control_action(type, g_held, g_waiting)) {
    case ControlAction::kWakeTheWait: ::SetEvent(g_break_event); return TRUE;
    case ControlAction::kDrop: return TRUE;
    case ControlAction::kEnd:
      // As SIGINT ends the Linux program: with the status a shell shows.
      give_back_saved();
      ::ExitProcess(130);
    case ControlAction::kWindowsOwn: break;
  }
  give_back_saved();
  return FALSE;
}

bool has_mode(HANDLE handle, DWORD& mode) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

template <typename T>
T clamped(int value) {
  if (value < 1) return 1;
  const int most = std::numeric_limits<T>::max();
  return static_cast<T>(value > most ? most : value);
}

wchar_t glyph_of(std::uint8_t byte) {
  const char32_t c = cp437_glyph(byte);
  return c == 0 ? L' ' : static_cast<wchar_t>(c);
}

}  // namespace

namespace windows_break {

void install() {
  if (g_handler_installed.exchange(true)) return;
  if (g_break_event == nullptr) g_break_event = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ::SetConsoleCtrlHandler(on_control, TRUE);
}

void remove() {
  if (!g_handler_installed.exchange(false)) return;
  ::SetConsoleCtrlHandler(on_control, FALSE);
}

void hold() { g_held = true; }
void release() { g_held = false; }
bool held() { return g_held; }

}  // namespace windows_break

Win32Console::Win32Console() {
  input_ = ::GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  keyboard_ = has_mode(input_, mode);
  if (has_mode(output, mode)) {
    screen_ = output;
    screen_is_stdout_ = true;
  } else if (keyboard_) {
    // Only the output is redirected: the screen is the keyboard's console.
    const HANDLE own =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (own != INVALID_HANDLE_VALUE) {
      screen_ = own;
      own_screen_ = true;
    }
  }
}

Win32Console::~Win32Console() {
  give_back();
  if (own_screen_) ::CloseHandle(screen_);
}

void Win32Console::take() {
  if (taken_) return;
  taken_ = true;
  windows_break::install();
  g_saved = Saved{};
  if (keyboard_ && ::GetConsoleMode(input_, &g_saved.input_mode)) {
    g_saved.input = input_;
    g_saved.has_input = true;
  }
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (screen_ != nullptr && ::GetConsoleScreenBufferInfo(screen_, &info) &&
      ::GetConsoleMode(screen_, &g_saved.output_mode) &&
      ::GetConsoleCursorInfo(screen_, &g_saved.cursor)) {
    g_saved.screen = screen_;
    g_saved.has_screen = true;
    origin_ = {info.srWindow.Left, info.srWindow.Top};
    geometry_.columns = clamped<Columns>(info.srWindow.Right - info.srWindow.Left + 1);
    geometry_.rows = clamped<Rows>(info.srWindow.Bottom - info.srWindow.Top + 1);
    attributes_ = info.wAttributes;
    const int row = info.dwCursorPosition.Y - origin_.Y;
    const int column = info.dwCursorPosition.X - origin_.X;
    display_.row = static_cast<Row>(row < 0 ? 0 : row >= geometry_.rows ? geometry_.rows - 1 : row);
    display_.column = static_cast<Column>(column < 0                    ? 0
                                          : column >= geometry_.columns ? geometry_.columns - 1
                                                                        : column);
    shown_ = g_saved.cursor;
    shown_at_ = info.dwCursorPosition;
  } else {
    screen_ = nullptr;
  }
  g_taken = true;
  if (g_saved.has_input) {
    // Keys one by one, no echo; Ctrl+C to the handler.  Quick edit and the
    // console's insert mode stay as the user has them.
    const DWORD kept = g_saved.input_mode & (ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE);
    ::SetConsoleMode(input_, kept | ENABLE_EXTENDED_FLAGS | ENABLE_PROCESSED_INPUT);
  }
}

void Win32Console::give_back() {
  if (!taken_) return;
  if (screen_ != nullptr) {
    flush_cells();
    const COORD at = cell(display_.row, display_.column);
    if (at.X != shown_at_.X || at.Y != shown_at_.Y) ::SetConsoleCursorPosition(screen_, at);
  }
  give_back_saved();
  windows_break::remove();
  taken_ = false;
}

ScreenGeometry Win32Console::geometry() { return geometry_; }
CellPos Win32Console::display_cursor() { return display_; }

void Win32Console::set_display_cursor(CellPos pos) {
  display_ = pos;
  display_wrap_ = false;
}

COORD Win32Console::cell(Row row, Column column) const {
  return {static_cast<SHORT>(origin_.X + column), static_cast<SHORT>(origin_.Y + row)};
}

void Win32Console::flush_cells() {
  if (run_.empty()) return;
  DWORD written = 0;
  ::WriteConsoleOutputCharacterW(screen_, run_.data(), static_cast<DWORD>(run_.size()), run_at_,
                                 &written);
  run_.clear();
}

void Win32Console::put_cell(CellPos pos, std::uint8_t glyph) {
  put_character(pos, glyph_of(glyph));
}

void Win32Console::put_character(CellPos pos, wchar_t character) {
  if (screen_ == nullptr || pos.row >= geometry_.rows || pos.column >= geometry_.columns) return;
  const COORD at = cell(pos.row, pos.column);
  // Cells side by side on one row go out in one call.
  if (!run_.empty() && !(at.Y == run_at_.Y && at.X == run_at_.X + static_cast<SHORT>(run_.size())))
    flush_cells();
  if (run_.empty()) run_at_ = at;
  run_.push_back(character);
}

void Win32Console::scroll_up(Row top, Row bottom) {
  if (screen_ == nullptr) return;
  flush_cells();
  if (top >= bottom) {
    clear_row(top);
    return;
  }
  // The console's own scrolling, clipped to the rows: the row below them
  // (the key prompt's) stays as it is.
  const SHORT left = origin_.X;
  const SHORT right = static_cast<SHORT>(origin_.X + geometry_.columns - 1);
  const SMALL_RECT moved{left, static_cast<SHORT>(origin_.Y + top + 1), right,
                         static_cast<SHORT>(origin_.Y + bottom)};
  const SMALL_RECT clip{left, static_cast<SHORT>(origin_.Y + top), right,
                        static_cast<SHORT>(origin_.Y + bottom)};
  CHAR_INFO blank{};
  blank.Char.UnicodeChar = L' ';
  blank.Attributes = attributes_;
  ::ScrollConsoleScreenBufferW(screen_, &moved, &clip, cell(top, 0), &blank);
}

void Win32Console::clear_row(Row row) {
  if (screen_ == nullptr || row >= geometry_.rows) return;
  flush_cells();
  DWORD done = 0;
  ::FillConsoleOutputCharacterW(screen_, L' ', geometry_.columns, cell(row, 0), &done);
  ::FillConsoleOutputAttribute(screen_, attributes_, geometry_.columns, cell(row, 0), &done);
}

void Win32Console::write_note(std::wstring_view text) {
  for (const wchar_t c : text) {
    if (c == L'\n') {
      direct_output(0x0D);
      direct_output(0x0A);
    } else {
      // A printable byte moves the cursor as any character does.
      direct_character('x', c);
    }
  }
}

void Win32Console::direct_output(std::uint8_t byte) { direct_character(byte, glyph_of(byte)); }

void Win32Console::direct_character(std::uint8_t byte, wchar_t character) {
  if (screen_ == nullptr) return;
  const DirectStep step = direct_output_step(byte, geometry_, {display_, display_wrap_});
  if (step.scroll) scroll_up(0, static_cast<Row>(window_rows(geometry_) - 1));
  if (step.cell) put_character(*step.cell, character);
  if (step.beep) {
    flush_cells();
    DWORD written = 0;
    ::WriteConsoleW(screen_, L"\a", 1, &written, nullptr);
  }
  display_ = step.cursor.at;
  display_wrap_ = step.cursor.wrap_pending;
}

void Win32Console::write_stream(std::string_view bytes) {
  if (screen_ == nullptr || bytes.empty()) return;
  flush_cells();
  ::SetConsoleCursorPosition(screen_, cell(display_.row, display_.column));
  std::wstring text;
  text.reserve(bytes.size());
  for (const char ch : bytes) {
    const auto byte = static_cast<std::uint8_t>(ch);
    const bool acts = byte == 0x07 || byte == 0x08 || byte == 0x09 || byte == 0x0A || byte == 0x0D;
    text.push_back(acts ? static_cast<wchar_t>(byte) : glyph_of(byte));
  }
  DWORD written = 0;
  ::WriteConsoleW(screen_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  // The console moved its cursor: the display cursor is where it stands.
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (::GetConsoleScreenBufferInfo(screen_, &info)) {
    shown_at_ = info.dwCursorPosition;
    const int row = info.dwCursorPosition.Y - origin_.Y;
    const int column = info.dwCursorPosition.X - origin_.X;
    if (row >= 0 && row < geometry_.rows && column >= 0 && column < geometry_.columns) {
      display_ = {static_cast<Row>(row), static_cast<Column>(column)};
    }
  }
}

void Win32Console::prepare_wait() {
  if (screen_ == nullptr) return;
  flush_cells();
  CONSOLE_CURSOR_INFO wanted = g_saved.cursor;
  switch (shape_) {
    case CursorShape::kStartUp: break;
    case CursorShape::kHidden: wanted.bVisible = FALSE; break;
    case CursorShape::kUnderline: wanted = {kUnderlinePercent, TRUE}; break;
    case CursorShape::kHalfBlock: wanted = {kHalfBlockPercent, TRUE}; break;
  }
  // A hidden cursor is not moved: it shows nowhere.
  if (wanted.bVisible) {
    const COORD at = cell(display_.row, display_.column);
    if (at.X != shown_at_.X || at.Y != shown_at_.Y) {
      ::SetConsoleCursorPosition(screen_, at);
      shown_at_ = at;
    }
  }
  if (wanted.dwSize != shown_.dwSize || wanted.bVisible != shown_.bVisible) {
    ::SetConsoleCursorInfo(screen_, &wanted);
    shown_ = wanted;
  }
}

Win32Console::Fill Win32Console::fill(DWORD timeout_ms, bool let_break_in) {
  if (!keyboard_ || ended_) return Fill::kEnded;
  HANDLE waits[2] = {input_, g_break_event};
  if (let_break_in) {
    ::ResetEvent(g_break_event);
    g_waiting = true;
  }
  const DWORD got = ::WaitForMultipleObjects(let_break_in ? 2 : 1, waits, FALSE, timeout_ms);
  g_waiting = false;
  if (got == WAIT_TIMEOUT) return Fill::kTimeout;
  if (got == WAIT_OBJECT_0 + 1) return Fill::kBreak;
  if (got != WAIT_OBJECT_0) {
    ended_ = true;
    return Fill::kEnded;
  }
  INPUT_RECORD records[kRecordsAtOnce];
  DWORD count = 0;
  if (!::ReadConsoleInputW(input_, records, kRecordsAtOnce, &count)) {
    ended_ = true;
    return Fill::kEnded;
  }
  for (DWORD i = 0; i < count; ++i) {
    if (records[i].EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& k = records[i].Event.KeyEvent;
    // A character composed on the numeric pad with Alt held comes with
    // Alt's release; every other key counts when it goes down.
    const bool composed = !k.bKeyDown && k.wVirtualKeyCode == VK_MENU && k.uChar.UnicodeChar != 0;
    if (!k.bKeyDown && !composed) continue;
    const std::optional<KeyEvent> key =
        pc_key_of({k.wVirtualKeyCode, k.wVirtualScanCode,
                   static_cast<char16_t>(k.uChar.UnicodeChar), k.dwControlKeyState});
    if (!key) continue;
    for (WORD n = 0; n < (k.wRepeatCount == 0 ? 1 : k.wRepeatCount); ++n) keys_.push_back(*key);
  }
  return Fill::kKeys;
}

bool Win32Console::key_waiting() {
  if (!keys_.empty()) return true;
  while (fill(0, false) == Fill::kKeys && keys_.empty()) {
  }
  return !keys_.empty();
}

KeyEvent Win32Console::read_key(bool let_break_in) {
  // Keys already there (typed ahead, a paste) are taken without a wait, and
  // without showing the cursor in between.
  if (key_waiting()) {
    const KeyEvent key = keys_.front();
    keys_.pop_front();
    return key;
  }
  prepare_wait();
  for (;;) {
    if (!keys_.empty()) {
      const KeyEvent key = keys_.front();
      keys_.pop_front();
      return key;
    }
    switch (fill(INFINITE, let_break_in)) {
      case Fill::kKeys:
      case Fill::kTimeout: break;
      case Fill::kBreak:
      case Fill::kEnded: return KeyEvent::Named(Key::kBreak);
    }
  }
}

void Win32Console::flush_keyboard() {
  keys_.clear();
  if (keyboard_) ::FlushConsoleInputBuffer(input_);
}

std::uint8_t Win32Console::flush_and_read_char() {
  // The keyboard is emptied before the waiting text shows, so that a key
  // pressed once it shows is never thrown away.
  flush_keyboard();
  prepare_wait();
  if (!keyboard_) {
    std::uint8_t byte = 0;
    DWORD got = 0;
    if (!::ReadFile(input_, &byte, 1, &got, nullptr) || got == 0) return 0;
    return byte;
  }
  // Ctrl+C and Ctrl+Break are a key here like any other, read as 03h.
  while (keys_.empty()) {
    const Fill got = fill(INFINITE, true);
    if (got == Fill::kEnded) return 0;
    if (got == Fill::kBreak) return kCtrlC;
  }
  const KeyEvent key = keys_.front();
  keys_.clear();
  if (key.key == Key::kBreak) return kCtrlC;
  return key.key == Key::kCharacter ? key.character : 0;
}

}  // namespace quorvelt
