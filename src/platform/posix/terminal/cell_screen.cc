#include "platform/posix/terminal/cell_screen.h"

#include <algorithm>

#include "platform/direct_cursor.h"
#include "platform/posix/terminal/posix_signals.h"

namespace quorvelt {

void CellScreen::start(ScreenGeometry geometry, std::uint16_t real_columns, TerminalCharset charset,
                       const TerminalCaps& caps) {
  geometry_ = geometry;
  real_columns_ = real_columns;
  charset_ = charset;
  caps_ = caps;
  started_ = true;
}

void CellScreen::take_caps(const TerminalCaps& caps) {
  caps_ = caps;
  // A shape of the run's own is given back as the terminal now says.
  if (shown_style_ != 0) state_.keep_shape_undo(caps_.own_shape());
}

void CellScreen::finish() {
  if (!started_) return;
  sync_cursor_state(true);
  flush();
  started_ = false;
}

void CellScreen::resize(ScreenGeometry geometry, std::uint16_t real_columns) {
  geometry_ = geometry;
  real_columns_ = real_columns;
  shown_.clear();
  terminal_.known = false;
  display_.row =
      std::min<std::uint16_t>(display_.row, static_cast<std::uint16_t>(geometry.rows - 1));
  display_.column =
      std::min<std::uint16_t>(display_.column, static_cast<std::uint16_t>(geometry.columns - 1));
  display_wrap_ = false;
}

void CellScreen::emit_untracked(std::string_view bytes) {
  emit(bytes);
  lose_track();
}

std::uint16_t& CellScreen::shown_cell(std::uint16_t row, std::uint16_t column) {
  const std::size_t cells = std::size_t{geometry_.rows} * geometry_.columns;
  if (cells > kMaxCachedCells) {
    uncached_ = kUnknownCell;
    return uncached_;
  }
  if (shown_.size() != cells) shown_.assign(cells, kUnknownCell);
  return shown_[std::size_t{row} * geometry_.columns + column];
}

std::string CellScreen::column_move(std::uint16_t row, std::uint16_t column) const {
  std::string to_column = caps_.column_to(column);
  return to_column.empty() ? caps_.cursor_to(row, column) : to_column;
}

bool CellScreen::rewrite_to(std::uint16_t column) {
  const std::string move = column_move(terminal_.row, column);
  std::string glyphs;
  for (std::uint16_t c = terminal_.column; c < column; ++c) {
    const std::uint16_t shown = shown_cell(terminal_.row, c);
    if (shown == kUnknownCell) return false;
    append_glyph(glyphs, static_cast<std::uint8_t>(shown), charset_);
    if (glyphs.size() >= move.size()) return false;
  }
  emit(glyphs);
  return true;
}

void CellScreen::move_to(std::uint16_t row, std::uint16_t column) {
  Cursor& at = terminal_;
  if (at.known && at.row == row && at.column == column) return;
  if (!at.known) {
    emit(caps_.cursor_to(row, column));
  } else if (at.row == row) {
    const std::size_t back = column < at.column ? at.column - column : 0;
    if (column > at.column && rewrite_to(column)) {
      // The cells on the way show what they showed.
    } else if (column == 0) {
      emit("\r");
    } else if (const std::string move = column_move(row, column);
               back > 0 && caps_.backspace_moves_left() && back < move.size()) {
      emit(std::string(back, '\b'));
    } else {
      emit(move);
    }
  } else if (row > at.row && column == 0 && row <= window_last()) {
    // Line feeds that do not scroll: inside the window, down to its last
    // row at most (from below it a line feed would stay on the bottom row).
    // A terminal that wraps its rows anew when its width changes keeps a
    // row that a line feed ended, and may drop one that was only passed.
    for (std::uint16_t r = at.row; r < row; ++r) emit("\r\n");
  } else {
    emit(caps_.cursor_to(row, column));
  }
  at = {true, row, column};
}

void CellScreen::put_cell(CellPos pos, std::uint8_t byte) {
  if (fd_ < 0) return;
  if (pos.row >= geometry_.rows || pos.column >= geometry_.columns) return;
  if (posix_signals::take_continued()) lose_track();
  std::uint16_t& shown = shown_cell(pos.row, pos.column);
  if (shown == byte) return;
  move_to(pos.row, pos.column);
  append_glyph(buffer_, byte, charset_);
  shown = byte;
  if (buffer_.size() >= kBufferLimit) flush();
  if (pos.column + 1 < real_columns_) {
    terminal_.column = static_cast<std::uint16_t>(pos.column + 1);
  } else if (caps_.keeps_autowrap()) {
    // The last column with auto-wrap on: the next glyph would go to the
    // next row, so the next one is placed afresh.
    terminal_.known = false;
  }
  // Auto-wrap off: on the terminal's last column the cursor stays.
}

std::string CellScreen::row_text(std::uint16_t row) {
  std::string text(geometry_.columns, ' ');
  if (row >= geometry_.rows) return text;
  for (std::uint16_t c = 0; c < geometry_.columns; ++c) {
    const std::uint16_t shown = shown_cell(row, c);
    if (shown != kUnknownCell) text[c] = static_cast<char>(shown);
  }
  return text;
}

void CellScreen::shift_rows_up(std::uint16_t top, std::uint16_t bottom) {
  if (std::size_t{geometry_.rows} * geometry_.columns > kMaxCachedCells) return;
  for (std::uint16_t r = top; r <= bottom; ++r)
    for (std::uint16_t c = 0; c < geometry_.columns; ++c)
      shown_cell(r, c) =
          r < bottom ? shown_cell(static_cast<std::uint16_t>(r + 1), c) : std::uint16_t{0x20};
}

// A line feed on the window's last row scrolls the window, and only it (a
// screen of 1 or 2 rows has no region: its window is the whole screen).
void CellScreen::scroll_window() {
  const std::uint16_t last = window_last();
  if (!(terminal_.known && terminal_.row == last)) move_to(last, 0);
  emit("\n");
  shift_rows_up(0, last);
}

void CellScreen::scroll_up(std::uint16_t top, std::uint16_t bottom) {
  if (fd_ < 0) return;
  bottom = std::min<std::uint16_t>(bottom, static_cast<std::uint16_t>(geometry_.rows - 1));
  if (top == 0 && bottom == window_last()) {
    scroll_window();
    return;
  }
  if (top >= bottom) {
    clear_row(top);
    return;
  }
  // Any other block: a region of its own for one line feed, then the
  // window's again (setting a region may send the cursor home).
  emit(caps_.region(top, bottom));
  terminal_.known = false;
  move_to(bottom, 0);
  emit("\n");
  emit(geometry_.rows >= 3 ? caps_.region(0, window_last()) : caps_.region_reset(geometry_.rows));
  terminal_.known = false;
  shift_rows_up(top, bottom);
}

void CellScreen::clear_row(std::uint16_t row) {
  if (fd_ < 0 || row >= geometry_.rows) return;
  if (caps_.clear_to_end().empty()) {
    for (std::uint16_t c = 0; c < geometry_.columns; ++c) put_cell(CellPos{row, c}, 0x20);
    return;
  }
  move_to(row, 0);
  emit(caps_.clear_to_end());
  for (std::uint16_t c = 0; c < geometry_.columns; ++c) shown_cell(row, c) = 0x20;
}

void CellScreen::cursor_is_at(CellPos pos) { terminal_ = {true, pos.row, pos.column}; }

void CellScreen::direct_output(std::uint8_t byte) {
  const DirectStep step = direct_output_step(byte, geometry_, {display_, display_wrap_});
  if (step.scroll) scroll_window();
  if (step.cell) put_cell(*step.cell, byte);
  if (step.beep) emit("\a");
  display_ = step.cursor.at;
  display_wrap_ = step.cursor.wrap_pending;
}

// Bytes went to the terminal that are not followed, or it was given to
// others for a while: its cursor and cells are unknown.
void CellScreen::lose_track() {
  terminal_.known = false;
  shown_known_ = false;
  shown_.assign(shown_.size(), kUnknownCell);
}

// The display cursor's place, visibility and shape, as they are now.
void CellScreen::sync_cursor_state(bool final) {
  if (posix_signals::take_continued()) lose_track();
  const bool visible = shape_ != CursorShape::kHidden;
  if (visible || final || caps_.hide_cursor().empty()) {
    move_to(std::min<std::uint16_t>(display_.row, static_cast<std::uint16_t>(geometry_.rows - 1)),
            std::min<std::uint16_t>(display_.column,
                                    static_cast<std::uint16_t>(geometry_.columns - 1)));
    // Without a saved cursor, the end of the run places it here again once
    // the region is reset.
    if (caps_.save_cursor().empty())
      state_.keep_cursor_return(caps_.cursor_to(terminal_.row, terminal_.column));
  }
  if (visible) {
    int style = 0;
    if (shape_ == CursorShape::kUnderline) style = caps_.linux_console() ? 2 : 3;
    if (shape_ == CursorShape::kHalfBlock) style = caps_.linux_console() ? 4 : 1;
    if (!caps_.has_cursor_styles() || std::chrono::steady_clock::now() < shapes_held_) style = 0;
    if (!shown_known_ || style != shown_style_) {
      const std::string& reset = caps_.own_shape();
      if (style == 0) {
        if (shown_known_ ? shown_style_ != 0 : shape_changed_) emit(reset);
        state_.keep_shape_undo("");
      } else {
        emit(caps_.cursor_style(style));
        state_.keep_shape_undo(reset);
        shape_changed_ = true;
      }
      shown_style_ = style;
    }
    if (!shown_known_ || !shown_visible_) emit(caps_.show_cursor());
  } else if (!shown_known_ || shown_visible_) {
    emit(caps_.hide_cursor());
  }
  shown_visible_ = visible;
  shown_known_ = true;
}

void CellScreen::prepare_wait() {
  if (started_) sync_cursor_state();
  flush();
}

}  // namespace quorvelt
