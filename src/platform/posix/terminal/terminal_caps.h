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
// An entry's cnorm is not taken as it stands, because it would not give
// the terminal back as it was (xterm's also stops the cursor from
// blinking): it is used only where the entry hides the cursor with more
// than the plain DEC private mode 25.  The cursor's own shape comes back
// as the terminal reported it where it answers the question for it
// (DECRQSS for DECSCUSR), else by the entry's Se; never by DECSCUSR 0
// unasked, which is a blinking block on xterm and rxvt.
//
// Some terminals can do more than their entries say.  Their family is
// known by TERM, by the terminal's answer to the secondary device
// attributes (DA2) or by its answer to XTVERSION; the table of families
// (terminal_caps.cc) says what each answered here and what it adds:
//   - shapes by DECSCUSR where the entry has none (rxvt-unicode, kitty,
//     mlterm), with a steady block as their own shape until the terminal
//     tells its own;
//   - DECSCUSR 0 as the user's own shape (VTE: GNOME Terminal,
//     xfce4-terminal, ...);
//   - rows wrapped anew when the width changes (VTE, tmux, kitty, foot, and
//     by TERM Konsole, Alacritty, WezTerm); the others cut or keep them;
//   - PuTTY's arrows (key_decoder.h);
//   - the question for the cursor's style (DECRQSS, a device control
//     string): only a family known to parse such strings and to answer it
//     is asked.  PuTTY and qterminal show its text, GNU screen sends it on
//     to its own terminal, where it shows.
// The Linux console is known by TERM=linux*: its cursor types
// (ESC [ ? n c) and plain hiding, and no questions but the cursor's.
// A family that TERM names and the terminal's DA2 answer says is another
// one known loses what the name gave, but for shapes already shown.
//
// Keys are read with the keypad in transmit mode (smkx) where the entry
// has it: st, for one, sends Del and Ins as the entry's kdch1 and kich1
// only then.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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
  // The keypad in transmit mode and out of it again (smkx, rmkx).
  const std::string& keypad_on() const { return keypad_on_; }
  const std::string& keypad_off() const { return keypad_off_; }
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
  // types); empty where the terminal has no shapes.
  std::string cursor_style(int style) const;
  bool has_cursor_styles() const { return !styles_.empty(); }
  bool linux_console() const { return linux_console_; }
  // The terminal wraps its rows anew for a new width.
  bool rewraps() const { return rewraps_; }
  // The bytes that give the cursor its own shape back.
  const std::string& own_shape() const { return own_shape_; }

  // The questions that tell what the terminal is beyond its entry, sent
  // before the question for the cursor, whose answer follows theirs: its
  // name (XTVERSION) and its kind and version (DA2); empty where there is
  // nothing to learn.  The question for the cursor's style (DECRQSS), where
  // the terminal has shapes and its family is known to answer it; empty
  // elsewhere.
  std::string identity_questions() const;
  std::string style_question() const;
  // Their answers, where they came: DA2's first two numbers, the name, and
  // the style the cursor had (DECSCUSR's number).  shapes_shown: the run
  // has shaped the cursor already, so the shapes it has stay, whatever
  // the answer says (the cursor is given back by them).
  void take_terminal_version(int kind, int version, bool shapes_shown = false);
  void take_terminal_name(std::string_view name);
  void take_cursor_style(int style);

  // The terminal is PuTTY: its arrows by its own convention.
  bool putty() const { return putty_; }
  // The keypad's transmit mode also puts the cursor keys in application
  // mode (DECCKM).
  bool application_cursor() const;

 private:
  // The terminal's entry, once it is loaded: a screen of cells where it has
  // cup and csr, with the strings below; else a terminal of lines.
  static TerminalCaps from_entry(bool linux_console);
  // The entry's strings for moving, wrapping, erasing and asking, and its
  // margins.
  void take_entry_strings();
  // How the cursor is hidden, shown and shaped, and its own shape given
  // back: the entry's strings, or the family's where it knows better.
  void take_cursor_strings();
  // What a family adds (traits of the table), by which it was known.
  void take_family(unsigned traits, bool by_name);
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
  std::string keypad_on_, keypad_off_;
  std::string own_shape_;
  int named_family_ = -1;  // the family that TERM names, in the table
  bool rewraps_ = false;
  bool styles_built_in_ = false;  // the shapes are the family's, not the entry's
  bool shapes_by_name_ = false;   // ... given for the family that TERM names
  bool answers_style_ = false;
  bool putty_ = false;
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
