#include "console/line_editor.h"

#include <exception>

#include "base/error.h"
#include "console/resize_layout.h"

namespace quorvelt {

std::string LineEditor::edit_line(std::string_view before, std::string_view start) {
  line_ = LineBuffer();
  before_ = before;
  done_ = false;
  ConsoleState& state = console_.state();
  // A new size that came before the line starts holds from here on.
  console_.refresh_geometry();
  console_.begin_input();
  // The line's echo, or at least the display cursor, is on the screen.
  if (!both_redirected()) console_.touch_screen();
  settle();
  put_group(start.substr(0, kMaxInputLine));
  Platform& platform = console_.platform();
  while (!done_) {
    // Keys that are already waiting are gathered into one group; the
    // group goes into the line when the keyboard falls quiet.  A
    // redirected input is read on without this check.
    bool will_wait = true;
    if (state.mode.keyboard()) {
      will_wait = !platform.console().key_waiting();
      if (will_wait) put_pending();
    }
    const EditKey key = read_key(will_wait && !both_redirected());
    // A key the tables do not know is as if it had never been pressed;
    // going round again puts a gathered group into the line if nothing
    // follows it.
    if (key.kind == EditKey::Kind::kDropped) continue;
    handle(key);
  }
  return std::string(line_.text());
}

EditKey LineEditor::read_key(bool show) {
  Platform& platform = console_.platform();
  if (show) show_cursor();
  EditKey key;
  if (!console_.state().mode.keyboard()) {
    std::uint8_t byte = 0;
    if (!read_input_byte(byte)) {
      if (show) hide_cursor();
      end_of_input();
    }
    key = translate_input_byte(byte);
  } else {
    key = translate_key(platform.console().read_key());
  }
  if (show) hide_cursor();
  return key;
}

bool LineEditor::read_input_byte(std::uint8_t& byte) {
  static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  FileService& files = console_.platform().files();
  // A read that fails counts as the end of the input: taking whatever
  // stood in the buffer as a byte could go on for ever.
  const auto read = [&files](std::uint8_t& into) {
    const CountResult r = files.read(kStdinHandle, &into, 1);
    return r.error == kDosOk && r.count == 1;
  };
  // A terminal of lines is no file: what it gives is typed.
  if (!input_begun_ && console_.state().mode.input == ConsoleInput::kStream) {
    input_begun_ = true;
    // Only as far as the bytes match the mark: a byte of the answer is read
    // ahead only where the line goes on behind it anyway (the mark's bytes
    // are plain characters).
    for (const char mark : kByteOrderMark) {
      std::uint8_t next = 0;
      if (!read(next)) {
        input_ended_ = true;
        break;
      }
      input_ahead_.push_back(static_cast<char>(next));
      if (next != static_cast<std::uint8_t>(mark)) break;
    }
    if (input_ahead_ == kByteOrderMark) input_ahead_.clear();
  }
  if (input_ahead_.empty()) return !input_ended_ && read(byte);
  byte = static_cast<std::uint8_t>(input_ahead_.front());
  input_ahead_.erase(0, 1);
  return true;
}

void LineEditor::show_cursor() {
  console_.show_cursor_position();
  console_.platform().console().set_cursor_shape(line_.insert_mode() ? CursorShape::kHalfBlock
                                                                     : CursorShape::kUnderline);
}

void LineEditor::hide_cursor() {
  console_.platform().console().set_cursor_shape(CursorShape::kHidden);
}

void LineEditor::handle(const EditKey& key) {
  switch (key.kind) {
    case EditKey::Kind::kRefused:
      put_pending();
      console_.beep();
      break;
    case EditKey::Kind::kPlain:
      if (line_.pending_full()) put_pending();
      line_.add_pending(key.value);
      break;
    case EditKey::Kind::kFunctionKey: put_pending(); break;
    case EditKey::Kind::kEditCode:
      put_pending();
      act(key.value);
      break;
    case EditKey::Kind::kDropped: break;
    case EditKey::Kind::kResized:
      put_pending();
      resized();
      break;
  }
}

// The key table's codes: the editor's own acts, or an edit of the line.
void LineEditor::act(std::uint8_t code) {
  const KeyTableRow* row = key_table_row(code);
  if (row == nullptr) {
    console_.beep();
    return;
  }
  if (row->overwrite_first) line_.set_insert_mode(false);
  switch (code) {
    case kEditBreak: interrupt();
    case kEditEnter: enter(); return;
    case kEditNothing: return;
    case kEditInsert: line_.set_insert_mode(!line_.insert_mode()); return;
    case kEditKeyLine: toggle_key_line(); return;
    case kEditTab: put_group(std::string(8 - line_.cursor() % 8, ' ')); return;
    case kEditRight:
      // At the end of the line Right types a blank.
      if (line_.cursor() == line_.length()) {
        line_.add_pending(0x20);
        return;
      }
      break;
    default: break;
  }
  LineEdit edit;
  switch (code) {
    case kEditWordLeft: edit = line_.word_left(); break;
    case kEditWordRight: edit = line_.word_right(); break;
    case kEditHome: edit = line_.home(); break;
    case kEditEnd: edit = line_.end(); break;
    case kEditLeft: edit = line_.left(); break;
    case kEditRight: edit = line_.right(); break;
    case kEditDeleteToEnd: edit = line_.delete_to_end(); break;
    case kEditClear: edit = line_.clear(); break;
    case kEditBackspace: edit = line_.backspace(); break;
    case kEditDelete: edit = line_.delete_at_cursor(); break;
    default: return;
  }
  apply(edit);
}

// The one echo of an edit: the screen follows the cursor, then shows the
// line again from the erased bytes on.
void LineEditor::apply(const LineEdit& edit) {
  move_to(edit.cursor);
  if (!edit.erases) return;
  line_.erase(edit.from, edit.count);
  echo_from(edit.from, edit.count);
}

void LineEditor::enter() {
  console_.end_input();
  // A terminal of lines shows the line it let the user type already.
  if (console_.state().mode.writes_line_at_enter()) console_.write_text(line_.text());
  line_.set_cursor(line_.length());
  done_ = true;
}

void LineEditor::put_pending() {
  const std::string group(line_.pending());
  line_.clear_pending();
  put_group(group);
}

void LineEditor::put_group(std::string_view group) {
  if (group.empty()) return;
  const std::size_t first = line_.cursor();
  if (!line_.put(group)) {
    console_.beep();
    return;
  }
  echo_from(first, 0);
}

// The screen stands at index first.  Writes the line from there to its end,
// wipes lost cells of a tail that went away, and goes back to the cursor.
// Past the cursor, what lies below the window is not written: the window
// does not scroll for it.
void LineEditor::echo_from(std::size_t first, std::size_t lost) {
  const std::size_t length = line_.length();
  const std::size_t cursor = line_.cursor();
  std::size_t at = first;  // the index whose cell the console cursor is on
  for (; at < length + lost; ++at) {
    if (at > cursor && console_.at_window_end()) break;
    console_.put_char(at < length ? line_.at(at) : std::uint8_t{0x20});
  }
  if (both_redirected()) return;
  back(at - cursor);
  settle();
}

void LineEditor::back(std::size_t cells) {
  if (cells == 0) return;  // the cursor may stand in the pending wrap
  const long at = console_.window_offset() - static_cast<long>(cells);
  if (at >= 0) {
    console_.set_window_offset(at);
    return;
  }
  // The cursor's cell lies above the window: the window shows the line
  // from the cursor's row, each cell in its column.
  const long width = console_.state().columns;
  const long shown = (at % width + width) % width;
  draw_window(shown - static_cast<long>(line_.cursor()), 0);
  console_.set_window_offset(shown);
}

void LineEditor::draw_window(long origin, long from) {
  const long length = static_cast<long>(line_.length());
  const long before = static_cast<long>(before_.size());
  console_.set_window_offset(from);
  for (long cell = from; cell < console_.window_cells(); ++cell) {
    const long i = cell - origin;
    std::uint8_t byte = 0x20;
    if (i >= 0 && i < length) {
      byte = line_.at(static_cast<std::size_t>(i));
    } else if (i < 0 && -i <= before) {
      byte = static_cast<std::uint8_t>(before_[static_cast<std::size_t>(before + i)]);
    }
    console_.put_char(byte);
  }
}

// The prompt and the line are drawn again from the prompt's row down to
// the window's end, the line behind the prompt (wrapped at the new width
// like it), where resize_layout finds the prompt's row.
void LineEditor::resized() {
  ConsoleState& state = console_.state();
  const LineLayout old{state.columns,
                       {state.cursor.row - state.window_top, state.cursor.column - 1},
                       state.rows - state.window_top,
                       static_cast<long>(before_.size()),
                       static_cast<long>(line_.cursor())};
  ConsoleService& platform = console_.platform().console();
  const ScreenChange change = platform.screen_change();
  if (!console_.refresh_geometry() && change == ScreenChange::kStayed) return;
  if (both_redirected()) return;
  const CellPos host = platform.cursor_position();
  const long width = state.columns;
  const ResizeLayout layout =
      resize_layout(change, old, {host.row + 1 - state.window_top, host.column}, width,
                    console_.window_cells() / width);
  if (state.key_line_shown && layout.key_line_row)
    console_.wipe_key_line(static_cast<int>(state.window_top - 1 + *layout.key_line_row),
                           static_cast<std::uint16_t>(old.width));
  for (long up = layout.scrolls; up > 0; --up) console_.scroll_window();
  // The rows are cleared whole first and only the text is written: a
  // terminal that wraps its rows anew counts written blanks as text.
  for (long r = layout.first_row; r < console_.window_cells() / width; ++r)
    platform.clear_row(static_cast<std::uint16_t>(state.window_top - 1 + r));
  draw_window(layout.origin, layout.first_row * width);
  console_.set_window_offset(layout.cursor);
  console_.redraw_key_line();
}

// Moves the cursor index, and the screen cursor with it: left without echo,
// right by echoing the bytes passed over.
void LineEditor::move_to(std::size_t index) {
  const std::size_t from = line_.cursor();
  line_.set_cursor(index);
  if (index < from) {
    if (!both_redirected()) back(from - index);
  } else if (index > from) {
    for (std::size_t i = from; i < index; ++i) console_.put_char(line_.at(i));
    settle();
  }
}

// The cursor never rests in the pending wrap: the byte under it (a blank at
// the end of the line) is written and the cursor goes back one cell, so that
// it shows at column 1 of the next row.
void LineEditor::settle() {
  const ConsoleState& state = console_.state();
  const bool echo_on_screen = state.mode.cells() || (state.echo_to_screen && state.mode.keyboard());
  if (!echo_on_screen) return;
  if (state.cursor.column <= state.columns) return;
  const std::size_t at = line_.cursor();
  console_.put_char(at < line_.length() ? line_.at(at) : 0x20);
  back(1);
}

// The line is drawn and taken away by its cells alone, without the console
// cursor.  Without a bottom row outside the window there is nothing to
// show it on, and Ctrl+T does nothing.
void LineEditor::toggle_key_line() {
  if (!console_.has_key_line_row()) return;
  console_.show_key_line(!console_.state().key_line_shown);
}

void LineEditor::leave_input() {
  console_.end_input();
  move_to(line_.length());
}

void LineEditor::end_of_input() {
  leave_input();
  raise_error(kErrInputPastEnd);
}

void LineEditor::interrupt() {
  leave_input();
  break_run_();
  std::terminate();  // break_run does not come back
}

}  // namespace quorvelt
