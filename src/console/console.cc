/*
 * Keeps a 1-based model of the cursor and the text window in state_ and writes text through it.
 * Each character passes put_char, which sends it to the screen's cells, to handle 1, or nowhere.
 * Cell output moves only the model, and display_behind_ records that the platform's cursor lags,
 * so put_raw can catch up before the platform writes at that cursor. console_init must come first,
 * since it fixes the mode, the geometry and the saved break setting that the rest relies on.
 */
#include "console/console.h"

#include <algorithm>
#include <string>

#include "base/message_table.h"

namespace quorvelt {
namespace {

// A failed query counts as no console, so that handle is treated as a stream. Either console bit
// is enough, whichever handle is asked about.
bool is_console(const DeviceInfoResult& r) {
  return r.error == kDosOk && (r.info & kDevInfoDevice) != 0 &&
         (r.info & (kDevInfoConsoleInput | kDevInfoConsoleOutput)) != 0;
}

}  // namespace

void Console::console_init() {
  const bool stdout_console = is_console(platform_.files().device_info(kStdoutHandle));
  const bool stdin_console = is_console(platform_.files().device_info(kStdinHandle));

  // Read before it is switched off, or restore_break_check would give back false instead of the
  // setting found.
  saved_break_check_ = platform_.process().break_check();
  platform_.process().set_break_check(false);

  const ScreenGeometry g = platform_.console().screen_geometry();
  state_.mode = ConsoleMode::decide(stdout_console, stdin_console, g.lines_only);
  take_geometry(g);

  // The platform counts cells from 0, the model from 1. The column stops at columns, so a run
  // never starts in the pending wrap.
  const CellPos at = platform_.console().cursor_position();
  state_.cursor.row = static_cast<std::uint16_t>(std::min<int>(at.row + 1, state_.rows));
  state_.cursor.column = static_cast<std::uint16_t>(std::min<int>(at.column + 1, state_.columns));
  // On 25 rows the window ends at row 24, so a start on row 25 is moved to 24. The scroll this
  // calls for waits for touch_screen: a run that writes only to a stream leaves the screen
  // unmoved.
  if (state_.cursor.row > state_.window_bottom) {
    state_.cursor.row = state_.window_bottom;
    state_.scroll_pending = true;
  }
  state_.stream_column = 1;
}

void Console::console_shutdown() {
  // The size comes first, so that the key line is blanked on the present bottom row and the cursor
  // placed inside the present window.
  refresh_geometry();
  if (state_.key_line_shown) {
    state_.key_line_shown = false;
    draw_key_line(false);
  }
  show_cursor_position();
  platform_.console().set_cursor_shape(CursorShape::kStartUp);
}

bool Console::has_key_line_row() const {
  return !state_.mode.terminal_lines() && state_.window_bottom < state_.rows;
}

void Console::draw_key_line(bool shown) {
  if (!has_key_line_row()) return;
  draw_key_fields(static_cast<std::uint16_t>(state_.rows - 1), state_.columns, shown);
}

// row counts from 0 here, unlike the cursor's rows. columns is the width the line was drawn for;
// cells beyond the present width are left out.
void Console::wipe_key_line(int row, std::uint16_t columns) {
  if (state_.mode.terminal_lines() || row < 0 || row >= state_.rows) return;
  draw_key_fields(static_cast<std::uint16_t>(row), std::min(columns, state_.columns), false);
}

// Writes the cells of the fields and no others: a cell right of the last
// field (column 81 of an 81-column screen) keeps what it shows.
void Console::draw_key_fields(std::uint16_t row, std::uint16_t columns, bool shown) {
  // On 80 columns the keys are 1 to 10, and key 10 puts its digits in cells 72 and 73 and blanks
  // 74 to 79. With shown false the number is empty, so all 8 cells become blanks.
  for (int key = 1; key <= columns / 8; ++key) {
    const std::string number = shown ? std::to_string(key) : std::string();
    for (std::size_t i = 0; i < 8; ++i)
      platform_.console().put_cell(
          CellPos{row, static_cast<std::uint16_t>((key - 1) * 8 + static_cast<int>(i))},
          i < number.size() ? static_cast<std::uint8_t>(number[i]) : std::uint8_t{0x20});
  }
}

void Console::begin_input() {
  state_.input_active = true;
  state_.echo_to_screen = true;
}

void Console::end_input() {
  state_.echo_to_screen = false;
  state_.input_active = false;
}

void Console::end_echo_row() {
  if (!state_.mode.echo_beside_stream()) return;
  // Without this flag put_char would send the line end to the stream instead of the screen.
  state_.echo_to_screen = true;
  line_end();
  state_.echo_to_screen = false;
}

// Only the count is reset and nothing is written; otherwise ensure_room would add a line end for a
// row already left.
void Console::terminal_ended_row() { state_.stream_column = 1; }

void Console::show_key_line(bool shown) {
  touch_screen();  // so that the end of the run takes the line away
  state_.key_line_shown = shown;
  draw_key_line(shown);
}

void Console::redraw_key_line() {
  if (!state_.key_line_shown) return;
  if (has_key_line_row()) {
    draw_key_line(true);
  } else {
    // Forgotten for good: a screen that grows again does not bring the line back by itself.
    state_.key_line_shown = false;
  }
}

void Console::restore_break_check() { platform_.process().set_break_check(saved_break_check_); }

void Console::print_text_line(std::string_view text) {
  ensure_room(text.size());
  write_text(text);
  line_end();
}

void Console::ensure_room(std::size_t length) {
  const std::size_t column = state_.mode.cells() ? state_.cursor.column : state_.stream_column;
  // At column 71 of 80, 10 characters still fit (70 + 10 = 80) and 11 go to a new row. At column 1
  // no line end is added, however long the text.
  if (column != 1 && (length > 255 || (column - 1) + length > state_.columns)) line_end();
}

void Console::write_text(std::string_view text) {
  for (char c : text) put_char(static_cast<std::uint8_t>(c));
}

void Console::put_char(std::uint8_t c) {
  if (state_.mode.cells()) {
    screen_put(c);
  } else if (state_.echo_to_screen) {
    // With no keyboard echo to show, the character is dropped: it reaches neither screen nor
    // stream.
    if (state_.mode.echo_beside_stream()) screen_put(c);
  } else {
    stream_put(c);
  }
}

// An id without a text writes nothing.
void Console::write_message(std::uint16_t id) {
  const auto text = lookup_message(message_id_of(id));
  if (text) write_text(*text);
}

void Console::put_raw(std::uint8_t c) {
  // The platform writes at its own cursor, so that must first stand where the model does. The
  // model does not follow the byte; raw_line_end reads the position back.
  if (display_behind_) show_cursor_position();
  platform_.console().console_output(c);
}

void Console::raw_line_end() {
  put_raw(0x0D);
  put_raw(0x0A);
  // A redirected output took the bytes: the screen has not moved.
  if (!state_.mode.cells()) return;
  // The platform's own output has moved the screen, and a text longer than
  // the rest of its row wrapped there: go on from where it stands.
  refresh_geometry();
  const int row = platform_.console().cursor_position().row + 1;
  state_.cursor.column = 1;
  state_.cursor.row =
      static_cast<std::uint16_t>(std::clamp<int>(row, state_.window_top, state_.window_bottom));
}

void Console::take_geometry(ScreenGeometry geometry) {
  // At least one column, because set_window_offset divides by this number.
  state_.columns = std::clamp<std::uint16_t>(geometry.columns, 1, kMaxColumns);
  state_.rows = std::max<std::uint16_t>(geometry.rows, 1);
  state_.window_top = 1;
  state_.window_bottom = window_rows({state_.columns, state_.rows});
}

bool Console::refresh_geometry() {
  if (state_.mode.terminal_lines()) return false;
  const ScreenGeometry g = platform_.console().screen_geometry();
  if (g.columns == state_.columns && g.rows == state_.rows) return false;
  take_geometry(g);
  CursorPos& at = state_.cursor;
  at.row = std::clamp(at.row, state_.window_top, state_.window_bottom);
  // One past the last column is allowed, which keeps a pending wrap. From 80 to 40 columns, a
  // cursor at column 60 lands on 41.
  at.column = std::min<std::uint16_t>(at.column, static_cast<std::uint16_t>(state_.columns + 1));
  display_behind_ = true;
  return true;
}

// On 80 columns, row 2 column 5 gives 80 + 4 = 84; row 1 column 81, the pending wrap, gives 80,
// the same as row 2 column 1.
long Console::window_offset() const {
  return static_cast<long>(state_.cursor.row - state_.window_top) * state_.columns +
         (state_.cursor.column - 1);
}

long Console::window_cells() const {
  return static_cast<long>(state_.window_bottom - state_.window_top + 1) * state_.columns;
}

// Offset 80 on 80 columns gives row 2 column 1, so the result is never a pending wrap.
void Console::set_window_offset(long offset) {
  state_.cursor.row = static_cast<std::uint16_t>(state_.window_top + offset / state_.columns);
  state_.cursor.column = static_cast<std::uint16_t>(offset % state_.columns + 1);
  display_behind_ = true;
}

bool Console::at_window_end() const {
  return state_.cursor.row == state_.window_bottom && state_.cursor.column > state_.columns;
}

void Console::show_cursor_position() {
  const CursorPos& at = state_.cursor;
  const int column = std::min<int>(at.column, state_.columns);
  platform_.console().set_cursor_position(
      CellPos{static_cast<std::uint16_t>(at.row - 1), static_cast<std::uint16_t>(column - 1)});
  display_behind_ = false;
}

void Console::touch_screen() {
  if (state_.screen_used) return;
  state_.screen_used = true;
  platform_.console().set_cursor_shape(CursorShape::kHidden);
  if (state_.scroll_pending) {
    state_.scroll_pending = false;
    scroll_window();
  }
}

void Console::screen_put(std::uint8_t c) {
  touch_screen();
  // Outside a line input CR and LF each end the row, so a pair of them moves down two.
  if (c == 0x0D || (!state_.input_active && c == 0x0A)) {
    screen_next_line();
    return;
  }
  // The wrap waits for the next character, so a text that exactly fills the last row does not
  // scroll the window.
  if (state_.cursor.column > state_.columns) screen_next_line();
  platform_.console().put_cell(CellPos{static_cast<std::uint16_t>(state_.cursor.row - 1),
                                       static_cast<std::uint16_t>(state_.cursor.column - 1)},
                               c);
  ++state_.cursor.column;
  display_behind_ = true;
}

void Console::screen_next_line() {
  CursorPos& at = state_.cursor;
  at.column = 1;
  if (at.row >= state_.window_bottom) {
    at.row = state_.window_bottom;
    scroll_window();
  } else {
    ++at.row;
  }
  display_behind_ = true;
}

// scroll_up gets rows counted from 0: for a window of rows 1 to 24 that is 0 to 23, which leaves
// the key line below in place.
void Console::scroll_window() {
  platform_.console().scroll_up(static_cast<std::uint16_t>(state_.window_top - 1),
                                static_cast<std::uint16_t>(state_.window_bottom - 1));
}

void Console::stream_put(std::uint8_t c) {
  // Either byte alone is written as CR LF, so a pair in the text would give two line ends.
  if (c == 0x0D || c == 0x0A) {
    static constexpr std::uint8_t kLineEnd[2] = {0x0D, 0x0A};
    platform_.files().write(kStdoutHandle, kLineEnd, 2);
    state_.stream_column = 1;
    return;
  }
  if (c == 0x00) return;
  platform_.files().write(kStdoutHandle, &c, 1);
  // Held at the top value, since wrapping to 0 would break the count from 1 that ensure_room
  // subtracts from.
  if (state_.stream_column < 0xFFFF) ++state_.stream_column;
}

}  // namespace quorvelt
