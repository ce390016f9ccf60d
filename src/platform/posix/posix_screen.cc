/*
 * Keeps a terminal in step with a text screen while sending few bytes: it remembers the cells,
 * cursor place and cursor shape last sent and emits what differs. Sequences gather in buffer_,
 * which goes out when full, before a wait and at finish. Drawing and scrolling place the
 * terminal's cursor through move_to and update the record; lose_track voids that record, and the
 * next move is then absolute. The display cursor is kept apart and reaches the terminal in
 * sync_cursor_state.
 */
#include "platform/posix/posix_screen.h"

#include <algorithm>

#include "platform/posix/posix_io.h"
#include "platform/posix/posix_signals.h"
#include "platform/posix/posix_terminal_state.h"

namespace quorvelt {
namespace {

std::string csi(int n, char final) {
  return "\x1b[" + std::to_string(n) + final;
}

}  // namespace

void TerminalScreen::start(ScreenGeometry geometry, std::uint16_t real_columns,
                           TerminalCharset charset, bool linux_console) {
  geometry_ = geometry;
  real_columns_ = real_columns;
  charset_ = charset;
  linux_console_ = linux_console;
  started_ = true;
}

void TerminalScreen::finish() {
  if (!started_) return;
  sync_cursor_state(true);
  flush();
  started_ = false;
}

void TerminalScreen::emit(std::string_view bytes) {
  if (fd_ < 0) return;
  buffer_.append(bytes);
  if (buffer_.size() >= kBufferLimit) flush();
}

void TerminalScreen::emit_untracked(std::string_view bytes) {
  emit(bytes);
  lose_track();
}

void TerminalScreen::flush() {
  if (buffer_.empty()) return;
  write_all(fd_, buffer_.data(), buffer_.size());
  buffer_.clear();
}

void TerminalScreen::emit_cup(std::uint8_t row, std::uint8_t column) {
  std::string s = "\x1b[";
  s.append(std::to_string(row + 1));
  // The terminal counts from 1 and takes a missing column as 1: row 4 gives ESC[5H at column 0 and
  // ESC[5;10H at column 9.
  if (column != 0) {
    s.push_back(';');
    s.append(std::to_string(column + 1));
  }
  s.push_back('H');
  emit(s);
}

std::uint16_t& TerminalScreen::shown_cell(std::uint8_t row, std::uint8_t column) {
  const std::size_t cells = std::size_t{geometry_.rows} * geometry_.columns;
  if (shown_.size() != cells) shown_.assign(cells, kUnknownCell);
  return shown_[std::size_t{row} * geometry_.columns + column];
}

// Moves right by printing again what the cells already show, if that takes fewer bytes than the
// sequence: from column 10 to 12, two one-byte glyphs beat the five bytes of ESC[13G. Nothing is
// sent before the whole stretch has passed, so after false the caller can still choose another
// way.
bool TerminalScreen::rewrite_to(std::uint8_t column) {
  const std::size_t move = csi(column + 1, 'G').size();
  std::string glyphs;
  for (std::uint8_t c = terminal_.column; c < column; ++c) {
    const std::uint16_t shown = shown_cell(terminal_.row, c);
    if (shown == kUnknownCell) return false;
    append_glyph(glyphs, static_cast<std::uint8_t>(shown), charset_);
    if (glyphs.size() >= move) return false;
  }
  emit(glyphs);
  return true;
}

void TerminalScreen::move_to(std::uint8_t row, std::uint8_t column) {
  Cursor& at = terminal_;
  if (at.known && at.row == row && at.column == column) return;
  if (!at.known) {
    emit_cup(row, column);
  } else if (at.row == row) {
    if (column > at.column && rewrite_to(column)) {
      // The cells on the way show what they showed.
    } else if (column == 0) {
      emit("\r");
    } else if (const std::size_t back = column < at.column ? at.column - column : 0;
               back > 0 && back < csi(column + 1, 'G').size()) {
      // From column 11 to 9, two backspaces replace the five bytes of ESC[10G.
      emit(std::string(back, '\b'));
    } else {
      emit(csi(column + 1, 'G'));
    }
  } else if (row == at.row + 1 && column == 0 && row + 1 < geometry_.rows) {
    // A line feed inside the window, above its bottom row: no scroll.
    emit("\r\n");
  } else {
    emit_cup(row, column);
  }
  at = {true, row, column};
}

void TerminalScreen::put_cell(CellPos pos, std::uint8_t byte) {
  if (fd_ < 0) return;
  // Asked before the comparison below: while the process was stopped others may have drawn on the
  // terminal, and a stale record would leave the cell wrong.
  if (posix_signals::take_continued()) lose_track();
  std::uint16_t& shown = shown_cell(pos.row, pos.column);
  if (shown == byte) return;
  move_to(pos.row, pos.column);
  append_glyph(buffer_, byte, charset_);
  shown = byte;
  if (buffer_.size() >= kBufferLimit) flush();
  // Auto-wrap is off: on the terminal's last column the cursor stays.
  if (pos.column + 1 < real_columns_)
    terminal_.column = static_cast<std::uint8_t>(pos.column + 1);
}

// Changes the record alone and sends nothing. Rows are copied from the top down, so each is read
// before it is overwritten: for 0 to 2, row 1 goes to 0, row 2 to 1, and row 2 becomes spaces.
void TerminalScreen::shift_rows_up(std::uint8_t top, std::uint8_t bottom) {
  for (std::uint8_t r = top; r <= bottom; ++r)
    for (std::uint8_t c = 0; c < geometry_.columns; ++c)
      shown_cell(r, c) = r < bottom ? shown_cell(static_cast<std::uint8_t>(r + 1), c)
                                    : std::uint16_t{0x20};
}

// A line feed on the window's bottom row scrolls the window, and only it.
void TerminalScreen::scroll_window() {
  const auto bottom = static_cast<std::uint8_t>(geometry_.rows - 2);
  // A line feed scrolls from any column, so a cursor already on this row is not moved first. With
  // 25 rows this is row 23; row 24 lies outside the window.
  if (!(terminal_.known && terminal_.row == bottom)) move_to(bottom, 0);
  emit("\n");
  shift_rows_up(0, bottom);
}

void TerminalScreen::scroll_up(std::uint8_t top, std::uint8_t bottom) {
  if (fd_ < 0) return;
  if (top == 0 && bottom + 2 == geometry_.rows) {
    scroll_window();
    return;
  }
  if (top >= bottom) {
    clear_row(top);
    return;
  }
  // Any other block: a region of its own for one line feed, then the
  // window's again (setting a region sends the cursor home).
  emit("\x1b[" + std::to_string(top + 1) + ";" + std::to_string(bottom + 1) + "r");
  // Without this, move_to would reckon from a place the cursor has left. With 25 rows, a block
  // from 5 to 10 sets ESC[6;11r and afterwards ESC[1;24r.
  terminal_.known = false;
  move_to(bottom, 0);
  emit("\n\x1b[1;" + std::to_string(geometry_.rows - 1) + "r");
  terminal_.known = false;
  shift_rows_up(top, bottom);
}

void TerminalScreen::clear_row(std::uint8_t row) {
  if (fd_ < 0) return;
  move_to(row, 0);
  emit("\x1b[2K");
  for (std::uint8_t c = 0; c < geometry_.columns; ++c) shown_cell(row, c) = 0x20;
}

void TerminalScreen::set_display_cursor(CellPos pos) {
  display_ = pos;
  display_wrap_ = false;
}

void TerminalScreen::cursor_is_at(CellPos pos) {
  terminal_ = {true, pos.row, pos.column};
}

// Wrapping is put off until the next character: on 80 columns the 80th leaves the cursor at column
// 79 with display_wrap_ set, and the 81st starts the next row. A carriage return or line feed in
// between drops the pending wrap, so CR LF after a full row advances one row, not two.
void TerminalScreen::direct_output(std::uint8_t byte) {
  const auto bottom = static_cast<std::uint8_t>(geometry_.rows - 1);
  auto next_row = [&] {
    // On the row above the bottom one the window scrolls and the cursor keeps its row; on the
    // bottom row itself neither branch applies.
    if (display_.row + 1 == bottom) {
      scroll_window();
    } else if (display_.row < bottom) {
      ++display_.row;
    }
  };
  switch (byte) {
    case 0x07:
      emit("\a");
      return;
    case 0x0D:
      display_.column = 0;
      display_wrap_ = false;
      return;
    case 0x0A:
      display_wrap_ = false;
      next_row();
      return;
    default:
      break;
  }
  if (display_wrap_) {
    display_.column = 0;
    display_wrap_ = false;
    next_row();
  }
  put_cell(display_, byte);
  if (display_.column + 1 < geometry_.columns) {
    ++display_.column;
  } else {
    display_wrap_ = true;
  }
}

// Bytes went to the terminal that are not followed, or it was given to
// others for a while: its cursor and cells are unknown.
void TerminalScreen::lose_track() {
  terminal_.known = false;
  shown_known_ = false;
  shown_.assign(shown_.size(), kUnknownCell);
}

// The display cursor's place, visibility and shape, as they are now.
void TerminalScreen::sync_cursor_state(bool final) {
  if (posix_signals::take_continued()) lose_track();
  const bool visible = shape_ != CursorShape::kHidden;
  if (visible || final)
    move_to(display_.row,
            std::min<std::uint8_t>(display_.column,
                                   static_cast<std::uint8_t>(geometry_.columns - 1)));
  if (visible) {
    int style = 0;
    if (shape_ == CursorShape::kUnderline) style = linux_console_ ? 2 : 3;
    if (shape_ == CursorShape::kHalfBlock) style = linux_console_ ? 4 : 1;
    if (!shown_known_ || style != shown_style_) {
      const std::string reset = linux_console_ ? "\x1b[?0c" : "\x1b[0 q";
      if (style == 0) {
        // With the record void, the reset is sent if this screen has set a shape before; otherwise
        // the terminal's own shape is left alone.
        if (shown_known_ ? shown_style_ != 0 : shape_changed_) emit(reset);
        TerminalState::instance().keep_shape_undo("");
      } else {
        emit(linux_console_ ? "\x1b[?" + std::to_string(style) + "c"
                            : "\x1b[" + std::to_string(style) + " q");
        TerminalState::instance().keep_shape_undo(reset);
        shape_changed_ = true;
      }
      shown_style_ = style;
    }
    if (!shown_known_ || !shown_visible_) emit("\x1b[?25h");
  } else if (!shown_known_ || shown_visible_) {
    emit("\x1b[?25l");
  }
  shown_visible_ = visible;
  shown_known_ = true;
}

void TerminalScreen::prepare_wait() {
  if (started_) sync_cursor_state();
  flush();
}

}  // namespace quorvelt
