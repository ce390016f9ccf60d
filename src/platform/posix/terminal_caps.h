// What the terminal can do, as far as the screen uses it, and the bytes
// that make it do so.
//
// Which way a terminal is used:
//   - TERM unset, empty or "dumb": a terminal of lines (below).
//   - Otherwise, with terminfo built in, the terminal's entry decides: one
//     with cursor addressing (cup) and a scrolling region (csr) is a
//     screen of cells, and its own strings are used; one without either is
//     a terminal of lines.  A name that has no entry gets the built-in set.
//   - Without terminfo, every other name gets the built-in set.
// The built-in set is what xterm and the terminals that follow it (VTE,
// tmux, screen, rxvt, the Linux console) understand.
//
// A screen of cells needs cup and csr.  The other capabilities are used
// where the terminal has them and done without where not: no cursor to
// hide (civis), no cursor shapes (Ss), no question for the cursor (u7), no
// column address (hpa: cup stands in), no erase to the end of the row (el:
// blanks stand in), no saving of the cursor (sc, rc: it is placed again),
// and auto-wrap that cannot be switched off (rmam) is lived with.  The
// plain controls CR, LF and BEL are taken as every terminal has them.
//
// Two strings are not taken as an entry gives them, because they would not
// give the terminal back as it was: an entry's cnorm (xterm's also stops
// the cursor from blinking) is used only where the entry hides the cursor
// with more than the plain DEC private mode 25; and the shape is given back
// with shape 0 (the terminal's own) rather than by Se (xterm's entry has a
// steady block there).  The Linux console's entry describes no shapes; its
// cursor types (ESC [ ? n c) and plain hiding are built in for TERM=linux*.
#pragma once

#include <cstdint>
#include <string>

namespace quorvelt {

class TerminalCaps {
 public:
  enum class Path : std::uint8_t {
    kCells,  // a screen of cells
    kLines,  // plain lines: no cursor addressing or no scrolling region
  };
  enum class Source : std::uint8_t {
    kEntry,    // the terminal's terminfo entry
    kBuiltIn,  // no entry (or no terminfo): the built-in set
    kName,     // the name alone says lines (unset, empty, dumb)
  };

  // The capabilities of the terminal called term (nullptr: TERM unset).
  static TerminalCaps for_terminal(const char* term);
  // The built-in set.
  static TerminalCaps built_in(bool linux_console);

  Path path() const { return path_; }
  Source source() const { return source_; }

  // Sequences without parameters; empty where the terminal lacks them.
  const std::string& save_cursor() const { return save_cursor_; }
  const std::string& restore_cursor() const { return restore_cursor_; }
  const std::string& hide_cursor() const { return hide_cursor_; }
  const std::string& show_cursor() const { return show_cursor_; }
  const std::string& autowrap_off() const { return autowrap_off_; }
  const std::string& autowrap_on() const { return autowrap_on_; }
  const std::string& clear_to_end() const { return clear_to_end_; }
  const std::string& cursor_query() const { return cursor_query_; }
  // BS moves the cursor one cell left (the entry's cub1 is ^H).
  bool backspace_moves_left() const { return backspace_; }
  // Writing the last column moves the cursor (am) without the wait of a
  // pending wrap (xenl), and auto-wrap cannot be switched off: the last
  // column is not usable.
  bool last_column_wraps() const {
    return auto_margins_ && !wrap_pending_ && autowrap_off_.empty();
  }
  // Auto-wrap stays on while the run draws.
  bool keeps_autowrap() const { return auto_margins_ && autowrap_off_.empty(); }

  // Sequences with parameters, rows and columns 0-based.
  std::string cursor_to(int row, int column) const;
  // Empty without a column address.
  std::string column_to(int column) const;
  // Rows top to bottom as the scrolling region.
  std::string region(int top, int bottom) const;
  // The whole screen of rows as the scrolling region again.
  std::string region_reset(int rows) const;
  // A cursor style (DECSCUSR's numbers, or the Linux console's cursor
  // types); empty where the terminal has no shapes.  0 is the terminal's
  // own.
  std::string cursor_style(int style) const;
  bool has_cursor_styles() const { return !styles_.empty(); }
  bool linux_console() const { return linux_console_; }

 private:
  std::string expand(const std::string& capability, int p1, int p2 = 0) const;

  Path path_ = Path::kCells;
  Source source_ = Source::kBuiltIn;
  bool entry_strings_ = false;  // parameters put in by the terminfo library
  bool linux_console_ = false;
  std::string save_cursor_, restore_cursor_;
  std::string hide_cursor_, show_cursor_;
  std::string autowrap_off_, autowrap_on_;
  std::string clear_to_end_;
  std::string cursor_query_;
  bool backspace_ = true;
  bool auto_margins_ = true;
  bool wrap_pending_ = true;
  // In terminfo's notation.
  std::string cup_, csr_, hpa_, styles_;
};

// Puts the parameters into a string of the notation the built-in set uses
// (%i, %p1, %p2, %d and %%, as terminfo writes them); what it does not
// know it leaves out.
std::string expand_built_in(const std::string& capability, int p1, int p2);

}  // namespace quorvelt
