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
// DECRQSS for DECSCUSR, XTVERSION, and the secondary device attributes.
constexpr std::string_view kStyleQuestion = "\x1bP$q q\x1b\\";
constexpr std::string_view kNameQuestion = "\x1b[>0q";
constexpr std::string_view kVersionQuestion = "\x1b[>c";

bool names_lines(std::string_view name) { return name.empty() || name == "dumb"; }

// What a family of terminals can do beyond its entry.
enum Trait : unsigned {
  kAnswersStyle = 1u,  // parses a device control string and answers DECRQSS
  kShapes = 2u,        // DECSCUSR's shapes, where the entry has none
  kRewraps = 4u,       // wraps its rows anew for a new width
  kOwnShapeZero = 8u,  // DECSCUSR 0 is the user's own shape
  kPuttyArrows = 16u,  // PuTTY's arrows
};

struct Family {
  const char* term;  // the start of a TERM that names it; nullptr: none
  const char* name;  // the start of its XTVERSION answer; nullptr: none
  int kind;          // DA2's first number; -1: not known by DA2
  int version;       // ... and its second, where others share the kind; -1: any
  unsigned traits;
};

// The families, with what each answered here (DA2; XTVERSION where it
// answers; the style question) in the version that Debian 12 packages.
// Answering no XTVERSION, and no family of their own: qterminal 1.2
// (DA2 0;115;0: it shows a DECRQSS's text), zutty 0.14 (64;0;0: it refuses
// DECRQSS), GNU screen 4.9 (83;40900;0: it sends a DECRQSS's text on to its
// own terminal) and st 0.9 (no DA2 answer).  All of them, and all below,
// parse XTVERSION and DA2 quietly.
// clang-format off
constexpr Family kFamilies[] = {
    // xterm 379: 41;379;0, "XTerm(379)", DECRQSS answered.
    {nullptr, "XTerm(", 41, -1, kAnswersStyle},
    // VTE 0.70 (GNOME Terminal, xfce4-terminal 1.0): 65;7006;1, no
    // XTVERSION, DECRQSS answered with 0 for the user's own shape.
    {"vte", nullptr, 65, -1, kAnswersStyle | kRewraps | kOwnShapeZero},
    {"gnome", nullptr, 65, -1, kAnswersStyle | kRewraps | kOwnShapeZero},
    // kitty 0.26: 1;4000;26 (4000 in every version), "kitty(0.26.5)",
    // DECRQSS answered; TERM=xterm-kitty, whose entry has no Ss.
    {"xterm-kitty", "kitty(", 1, 4000, kAnswersStyle | kShapes | kRewraps},
    // mlterm 3.9: 24;279;0, no XTVERSION, DECRQSS answered; TERM=mlterm,
    // whose entry has no Ss.
    {"mlterm", nullptr, 24, -1, kAnswersStyle | kShapes},
    // foot 1.13: 1;11301;0 (its version in digits), "foot(1.13.1)", DECRQSS
    // answered; TERM=foot.
    {"foot", "foot(", -1, -1, kAnswersStyle | kRewraps},
    // libvterm 0.1 (Neovim's and Vim's terminals, Emacs' vterm): 0;100;0
    // in every version, DECRQSS answered.
    {nullptr, nullptr, 0, 100, kAnswersStyle},
    // rxvt-unicode 9.30: 85;95;0, no XTVERSION, no DECRQSS answer; its
    // entry has no Ss.
    {"rxvt-unicode", nullptr, 85, -1, kShapes},
    // tmux 3.3a: 84;0;0, "tmux 3.3a", no DECRQSS answer; TERM=tmux* or
    // screen* (its default-terminal).
    {"tmux", "tmux ", 84, -1, kRewraps},
    // Konsole 22.12: 1;115;0, "Konsole 22.12.3", no DECRQSS answer;
    // TERM=xterm-256color by default.  Not known by its answers: taken for
    // one that wraps its rows anew, it had the row above the prompt drawn
    // over; taken for one that keeps them, it shows the line rightly for
    // all but the narrowest widths.
    {"konsole", nullptr, -1, -1, kRewraps},
    // PuTTY 0.78 (pterm): 0;136;0 in every version, no XTVERSION; it shows a
    // DECRQSS's text.  TERM=xterm by default.
    {"putty", nullptr, 0, 136, kPuttyArrows},
    // Alacritty 0.11: 0;1700;1, no XTVERSION, no DECRQSS answer.
    {"alacritty", nullptr, -1, -1, kRewraps},
    {"wezterm", "WezTerm", -1, -1, kRewraps},
};
// clang-format on
constexpr int kFamilyCount = sizeof kFamilies / sizeof kFamilies[0];

int family_named(std::string_view term) {
  for (int i = 0; i < kFamilyCount; ++i)
    if (kFamilies[i].term != nullptr && term.starts_with(kFamilies[i].term)) return i;
  return -1;
}

int family_of_version(int kind, int version) {
  for (int i = 0; i < kFamilyCount; ++i)
    if (kFamilies[i].kind == kind && (kFamilies[i].version < 0 || kFamilies[i].version == version))
      return i;
  return -1;
}

int family_of_name(std::string_view name) {
  for (int i = 0; i < kFamilyCount; ++i)
    if (kFamilies[i].name != nullptr && name.starts_with(kFamilies[i].name)) return i;
  return -1;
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
  TerminalCaps caps = terminfo::load(term) ? from_entry(linux_console) : built_in(linux_console);
  caps.named_family_ = family_named(name);
  if (caps.named_family_ >= 0) caps.take_family(kFamilies[caps.named_family_].traits, true);
  return caps;
}

TerminalCaps TerminalCaps::from_entry(bool linux_console) {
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
  caps.take_cursor_strings();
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

void TerminalCaps::take_cursor_strings() {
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
  if (styles_.empty()) {
    own_shape_.clear();
  } else if (own_shape_.empty()) {
    own_shape_ = cursor_style(2);  // the steady block of most
  }
}

void TerminalCaps::take_family(unsigned traits, bool by_name) {
  if (linux_console_ || path_ == Path::kLines) return;
  if (traits & kAnswersStyle) answers_style_ = true;
  if (traits & kRewraps) rewraps_ = true;
  if (traits & kPuttyArrows) putty_ = true;
  if ((traits & kShapes) && styles_.empty()) {
    styles_ = kDecStyles;
    styles_built_in_ = true;
    shapes_by_name_ = by_name;
    own_shape_ = kSteadyBlock;
  }
  // DECSCUSR 0 is the shape the user chose in VTE's preferences.
  if ((traits & kOwnShapeZero) && !styles_.empty() && !styles_built_in_)
    own_shape_ = cursor_style(0);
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

// The identity questions are a CSI sequence each, which every terminal
// that follows ECMA-48 parses whole and, where it does not know them,
// ignores; the answers come in order, before the cursor position report.
std::string TerminalCaps::identity_questions() const {
  if (cursor_query_.empty() || linux_console_) return {};
  return std::string(kNameQuestion) + std::string(kVersionQuestion);
}

std::string TerminalCaps::style_question() const {
  if (!has_cursor_styles() || !answers_style_ || cursor_query_.empty() || linux_console_) return {};
  return std::string(kStyleQuestion);
}

bool TerminalCaps::application_cursor() const {
  return keypad_on_.find("\x1b[?1h") != std::string::npos;
}

// A terminal that reports 0 has its own default style, which 0 gives back.
void TerminalCaps::take_cursor_style(int style) {
  if (styles_.empty() || linux_console_ || style < 0 || style > 6) return;
  own_shape_ = cursor_style(style);
}

void TerminalCaps::take_terminal_version(int kind, int version, bool shapes_shown) {
  if (linux_console_) return;
  const int family = family_of_version(kind, version);
  if (family >= 0 && named_family_ >= 0 && family != named_family_ &&
      kFamilies[named_family_].kind >= 0) {
    // TERM names one family, the terminal says it is another: what the
    // name gave goes.
    if (shapes_by_name_ && !shapes_shown) {
      styles_.clear();
      styles_built_in_ = false;
      shapes_by_name_ = false;
      own_shape_.clear();
    }
    if (kFamilies[named_family_].traits & kAnswersStyle) answers_style_ = false;
    if (kFamilies[named_family_].traits & kPuttyArrows) putty_ = false;
  }
  if (family >= 0) take_family(kFamilies[family].traits, false);
}

void TerminalCaps::take_terminal_name(std::string_view name) {
  const int family = family_of_name(name);
  if (family >= 0) take_family(kFamilies[family].traits, false);
}

}  // namespace quorvelt
