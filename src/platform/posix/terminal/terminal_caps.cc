#include "platform/posix/terminal/terminal_caps.h"

#include <optional>
#include <string_view>

#include "platform/posix/terminal/terminfo.h"

namespace quorvelt {
namespace {

// The DEC private mode 25: the cursor hidden and shown, and nothing else.
constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
// DEC's scrolling region (DECSTBM), as terminfo writes it.
constexpr std::string_view kDecRegion = "\x1b[%i%p1%d;%p2%dr";
// The Linux console's cursor types (console_codes(4)).
constexpr std::string_view kLinuxStyles = "\x1b[?%p1%dc";
// DECSCUSR, and its steady block.
constexpr std::string_view kDecStyles = "\x1b[%p1%d q";
constexpr std::string_view kSteadyBlock = "\x1b[2 q";
// DECRQSS for DECSCUSR, and the secondary device attributes.
constexpr std::string_view kStyleQuestion = "\x1bP$q q\x1b\\";
constexpr std::string_view kVersionQuestion = "\x1b[>c";

bool names_lines(std::string_view name) { return name.empty() || name == "dumb"; }

bool name_rewraps(std::string_view name) {
  for (std::string_view family :
       {"tmux", "xterm-kitty", "konsole", "foot", "alacritty", "wezterm", "vte", "gnome"})
    if (name.starts_with(family)) return true;
  return false;
}

std::string entry_string(const char* capability) {
  return terminfo::string_of(capability).value_or(std::string());
}

// Two strings that work only together (save and restore, off and on): both
// of them, or neither.
void entry_pair(const char* first_name, const char* second_name, std::string& first,
                std::string& second) {
  first = entry_string(first_name);
  second = entry_string(second_name);
  if (first.empty() || second.empty()) {
    first.clear();
    second.clear();
  }
}

}  // namespace

std::string expand_built_in(const std::string& capability, int p1, int p2) {
  std::string out;
  int params[2] = {p1, p2};
  int stack = 0;
  bool have = false;
  for (std::size_t i = 0; i < capability.size(); ++i) {
    const char c = capability[i];
    if (c != '%' || i + 1 == capability.size()) {
      out.push_back(c);
      continue;
    }
    const char op = capability[++i];
    if (op == '%') {
      out.push_back('%');
    } else if (op == 'i') {
      ++params[0];
      ++params[1];
    } else if (op == 'p' && i + 1 < capability.size()) {
      const char n = capability[++i];
      have = n == '1' || n == '2';
      if (have) stack = params[n - '1'];
    } else if (op == 'd' && have) {
      out.append(std::to_string(stack));
      have = false;
    }
  }
  return out;
}

TerminalCaps TerminalCaps::built_in(bool linux_console) {
  TerminalCaps caps;
  caps.source_ = Source::kBuiltIn;
  caps.linux_console_ = linux_console;
  caps.save_cursor_ =
      "\x1b"
      "7";
  caps.restore_cursor_ =
      "\x1b"
      "8";
  caps.hide_cursor_ = kHideCursor;
  caps.show_cursor_ = kShowCursor;
  caps.autowrap_off_ = "\x1b[?7l";
  caps.autowrap_on_ = "\x1b[?7h";
  caps.clear_to_end_ = "\x1b[K";
  caps.cursor_query_ = "\x1b[6n";
  caps.cup_ = "\x1b[%i%p1%d;%p2%dH";
  caps.csr_ = kDecRegion;
  caps.hpa_ = "\x1b[%i%p1%dG";
  caps.keypad_on_ = "\x1b[?1h\x1b=";
  caps.keypad_off_ = "\x1b[?1l\x1b>";
  caps.styles_ = linux_console ? kLinuxStyles : kDecStyles;
  caps.styles_built_in_ = true;
  // xterm's own entry gives its shape back as a steady block.
  caps.own_shape_ = linux_console ? "\x1b[?0c" : kSteadyBlock;
  return caps;
}

TerminalCaps TerminalCaps::for_terminal(const char* term) {
  const std::string_view name = term != nullptr ? term : "";
  if (names_lines(name)) {
    TerminalCaps caps;
    caps.path_ = Path::kLines;
    caps.source_ = Source::kName;
    return caps;
  }
  const bool linux_console = name.starts_with("linux");
  TerminalCaps caps =
      terminfo::load(term) ? from_entry(name, linux_console) : built_in(linux_console);
  caps.rewraps_ = name_rewraps(name);
  return caps;
}

TerminalCaps TerminalCaps::from_entry(std::string_view name, bool linux_console) {
  TerminalCaps caps;
  caps.source_ = Source::kEntry;
  caps.entry_strings_ = true;
  caps.linux_console_ = linux_console;
  caps.cup_ = entry_string("cup");
  caps.csr_ = entry_string("csr");
  if (caps.cup_.empty() || caps.csr_.empty()) {
    caps.path_ = Path::kLines;
    return caps;
  }
  caps.take_entry_strings();
  caps.take_cursor_strings(name);
  return caps;
}

void TerminalCaps::take_entry_strings() {
  hpa_ = entry_string("hpa");
  entry_pair("sc", "rc", save_cursor_, restore_cursor_);
  entry_pair("rmam", "smam", autowrap_off_, autowrap_on_);
  auto_margins_ = terminfo::flag("am");
  wrap_pending_ = terminfo::flag("xenl");
  clear_to_end_ = entry_string("el");
  cursor_query_ = entry_string("u7");
  backspace_ = entry_string("cub1") == "\b";
  entry_pair("smkx", "rmkx", keypad_on_, keypad_off_);
}

void TerminalCaps::take_cursor_strings(std::string_view name) {
  if (linux_console_) {
    hide_cursor_ = kHideCursor;
    show_cursor_ = kShowCursor;
    styles_ = kLinuxStyles;
    styles_built_in_ = true;
    own_shape_ = "\x1b[?0c";
    return;
  }
  hide_cursor_ = entry_string("civis");
  show_cursor_ = hide_cursor_ == kHideCursor ? std::string(kShowCursor) : entry_string("cnorm");
  if (show_cursor_.empty()) hide_cursor_.clear();
  styles_ = entry_string("Ss");
  own_shape_ = entry_string("Se");
  rxvt_unicode_ = name.starts_with("rxvt-unicode");
  if (styles_.empty() && rxvt_unicode_) {
    styles_ = kDecStyles;
    styles_built_in_ = true;
    own_shape_ = kSteadyBlock;
  }
  if (styles_.empty()) {
    own_shape_.clear();
  } else if (own_shape_.empty()) {
    own_shape_ = cursor_style(2);  // the steady block of most
  }
}

std::string TerminalCaps::expand(const std::string& capability, int p1, int p2) const {
  return entry_strings_ ? terminfo::expand(capability, p1, p2)
                        : expand_built_in(capability, p1, p2);
}

std::string TerminalCaps::cursor_to(int row, int column) const { return expand(cup_, row, column); }

std::string TerminalCaps::column_to(int column) const {
  return hpa_.empty() ? std::string() : expand(hpa_, column);
}

std::string TerminalCaps::region(int top, int bottom) const { return expand(csr_, top, bottom); }

std::string TerminalCaps::region_reset(int rows) const {
  // DEC's region without parameters is the whole screen, whatever its size
  // (also one resized since the run last looked); any other terminal gets
  // its own region over the rows it has.
  if (csr_ == kDecRegion) return "\x1b[r";
  return region(0, rows - 1);
}

std::string TerminalCaps::cursor_style(int style) const {
  if (styles_.empty()) return {};
  return styles_built_in_ ? expand_built_in(styles_, style, 0) : expand(styles_, style);
}

// A terminal that does not know a question ignores it (DCS and CSI are
// parsed whole by every terminal that follows ECMA-48); the answers come
// in order, before the cursor position report.
std::string TerminalCaps::terminal_questions() const {
  if (cursor_query_.empty() || linux_console_) return {};
  std::string questions;
  if (!styles_.empty()) questions += kStyleQuestion;
  questions += kVersionQuestion;
  return questions;
}

// A terminal that reports 0 has its own default style, which 0 gives back.
void TerminalCaps::take_cursor_style(int style) {
  if (styles_.empty() || linux_console_ || style < 0 || style > 6) return;
  own_shape_ = cursor_style(style);
}

void TerminalCaps::take_terminal_version(int kind, int /*version*/) {
  if (linux_console_) return;
  if (kind == kVteKind || kind == kTmuxKind) rewraps_ = true;
  if (kind == kVteKind && !styles_.empty() && !styles_built_in_) {
    // DECSCUSR 0 is the shape the user chose in VTE's preferences.
    own_shape_ = cursor_style(0);
  } else if (kind == kRxvtUnicodeKind && styles_.empty()) {
    styles_ = kDecStyles;
    styles_built_in_ = true;
    own_shape_ = kSteadyBlock;
  } else if (rxvt_unicode_ && styles_built_in_ && kind != kRxvtUnicodeKind) {
    // TERM says rxvt-unicode, the terminal says otherwise: no shapes.
    styles_.clear();
    styles_built_in_ = false;
    own_shape_.clear();
  }
}

}  // namespace quorvelt
