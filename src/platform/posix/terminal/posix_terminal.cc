// Finding, taking and giving back the terminal; the start-up cursor; a new
// size.
#include "platform/posix/terminal/posix_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/posix/terminal/posix_signals.h"
#include "platform/posix/terminal/terminal_charset.h"

namespace quorvelt {
namespace {

// How long a terminal may take to answer the cursor position query.
constexpr int kCursorReplyMs = 150;

bool same_device(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev;
}

}  // namespace

PosixTerminal::PosixTerminal()
    : devices_(find_devices()),
      cells_(devices_.screen_fd, state_),
      lines_screen_(devices_.screen_fd),
      keyboard_(devices_.keyboard, cells_, state_) {}

PosixTerminal::~PosixTerminal() {
  give_back();
  if (devices_.own_screen_fd) ::close(devices_.screen_fd);
}

PosixTerminal::Devices PosixTerminal::find_devices() {
  Devices d;
  d.keyboard = ::isatty(0) == 1;
  if (::isatty(1) == 1) {
    d.screen_fd = 1;
  } else if (d.keyboard) {
    // Only the output is redirected: the screen is the keyboard's terminal.
    const int flags = ::fcntl(0, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY) {
      d.screen_fd = 0;
    } else if (const char* name = ::ttyname(0)) {
      d.screen_fd = ::open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
      d.own_screen_fd = d.screen_fd >= 0;
    }
  }
  d.keyboard_is_screen = d.keyboard && d.screen_fd >= 0 && same_device(0, d.screen_fd);
  return d;
}

ScreenGeometry PosixTerminal::read_geometry(std::uint16_t& real_columns) const {
  ScreenGeometry geometry{80, 25};
  real_columns = 80;
  winsize ws{};
  if (::ioctl(devices_.screen_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    real_columns = ws.ws_col;
    geometry = {std::min<std::uint16_t>(ws.ws_col, kMaxColumns), ws.ws_row};
  }
  // A last column that moves the cursor on at once would scroll the
  // window: the screen stops one column short of it.
  if (caps_.last_column_wraps() && geometry.columns > 1) --geometry.columns;
  return geometry;
}

// The window's region (rows 1 to rows - 1) and auto-wrap off, where the
// terminal can: the console's own cursor model decides every wrap.  A
// screen of 1 or 2 rows gets no region smaller than itself, only DEC's
// reset of one left from a larger size.  Setting a region sends the cursor
// home, hence the save and restore around it.
void PosixTerminal::keep_set_up(ScreenGeometry geometry) {
  const std::string reset = caps_.region_reset(geometry.rows);
  std::string region;
  if (geometry.rows >= 3) {
    region = caps_.region(0, geometry.rows - 2);
  } else if (reset == "\x1b[r") {
    region = reset;
  }
  std::string set_up;
  std::string undo;
  if (!region.empty()) {
    set_up = caps_.save_cursor() + region + caps_.restore_cursor();
    undo = caps_.save_cursor() + reset + caps_.restore_cursor();
  }
  set_up += caps_.autowrap_off();
  set_up += caps_.keypad_on();
  undo += caps_.autowrap_on();
  undo += caps_.keypad_off();
  undo += caps_.show_cursor();
  state_.keep_set_up(devices_.screen_fd, set_up, undo);
}

void PosixTerminal::take() {
  if (taken_ || devices_.screen_fd < 0) return;
  taken_ = true;
  caps_ = TerminalCaps::for_terminal(std::getenv("TERM"));
  const TerminalCharset charset = terminal_charset_from_locale();
  if (caps_.path() == TerminalCaps::Path::kLines) {
    take_lines(charset);
    return;
  }

  std::uint16_t real_columns = 80;
  const ScreenGeometry geometry = read_geometry(real_columns);
  cells_.start(geometry, real_columns, charset, caps_);

  posix_signals::install_fatal_handlers(state_);
  posix_signals::hold_resize();
  if (devices_.keyboard) state_.keep_keyboard(0);
  if (!devices_.keyboard_is_screen) state_.keep_screen(devices_.screen_fd);
  keyboard_.start(state_.erase_character(), charset == TerminalCharset::kLatin1, cells_, nullptr);
  keyboard_.on_resume([this] { show_key_prompt_again(); });
  keep_set_up(geometry);
  // TCSADRAIN: output already written is shown first, typed-ahead input is
  // kept for the line input.
  state_.enter_modes(TCSADRAIN);
  // A terminal that does not answer costs the wait once, and the cursor is
  // then taken to stand at the start of the bottom row.
  const std::optional<CellPos> at = query_cursor(true);
  answers_query_ = at.has_value();
  // The answers may have told the cursor's own shape, or shapes that the
  // entry does not know.
  cells_.start(geometry, real_columns, charset, caps_);
  cells_.set_display_cursor(at.value_or(CellPos{static_cast<std::uint16_t>(geometry.rows - 1), 0}));
  cells_.flush();
  state_.enter_screen();
  if (caps_.save_cursor().empty()) cells_.cursor_unknown();
}

// A terminal of lines: nothing is set up and no sequence is sent; only the
// keyboard edits its own lines.  A screen that is another device than the
// keyboard keeps its modes.
void PosixTerminal::take_lines(TerminalCharset charset) {
  lines_ = true;
  posix_signals::install_fatal_handlers(state_);
  if (devices_.keyboard) state_.keep_keyboard(0, true);
  keyboard_.start(state_.erase_character(), charset == TerminalCharset::kLatin1, lines_screen_,
                  &lines_screen_);
  std::uint16_t real_columns = 80;
  ScreenGeometry geometry = read_geometry(real_columns);
  geometry.lines_only = true;
  // A line feed returns the carriage where the terminal's own output
  // processing makes it do so.
  termios modes{};
  const bool lf_returns = ::tcgetattr(devices_.screen_fd, &modes) != 0 ||
                          ((modes.c_oflag & OPOST) != 0 && (modes.c_oflag & ONLCR) != 0);
  lines_screen_.start(geometry, charset, lf_returns);
  // Bytes of the screen from before it was taken go out first.
  cells_.flush();
  screen_ = &lines_screen_;
  state_.enter_modes(TCSADRAIN);
}

// Asks the terminal where its cursor stands.  The key decoder reads the
// answer, and the keys typed around it stay there for the line input; a
// screen that is not the keyboard answers through a descriptor of its own,
// and what is typed there is dropped.
std::optional<CellPos> PosixTerminal::query_cursor(bool first) {
  const ScreenGeometry geometry = cells_.geometry();
  cells_.cursor_unknown();
  if (caps_.cursor_query().empty()) return std::nullopt;
  int fd = devices_.keyboard_is_screen ? 0 : -1;
  bool own = false;
  if (fd < 0) {
    if (const char* name = ::ttyname(devices_.screen_fd)) {
      fd = ::open(name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      own = fd >= 0;
    }
  }
  if (fd < 0) return std::nullopt;
  KeyDecoder screen_keys;
  KeyDecoder& decoder = own ? screen_keys : keyboard_.decoder();
  decoder.expect_cursor_report(true);
  if (first) cells_.emit(caps_.terminal_questions());
  cells_.emit(caps_.cursor_query());
  cells_.flush();

  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(kCursorReplyMs);
  while (!decoder.cursor_report()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    std::uint8_t chunk[64];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) decoder.feed(chunk[i]);
  }
  decoder.expect_cursor_report(false);
  if (own) ::close(fd);
  if (const auto version = decoder.version_report())
    caps_.take_terminal_version(version->first, version->second);
  if (const auto style = decoder.style_report()) caps_.take_cursor_style(*style);
  const std::optional<CursorReport> report = decoder.cursor_report();
  if (!report || report->row < 1 || report->column < 1) return std::nullopt;
  const int row = report->row;
  const int column = report->column;
  const CellPos at{static_cast<std::uint16_t>(std::min(row - 1, geometry.rows - 1)),
                   static_cast<std::uint16_t>(std::min(column - 1, geometry.columns - 1))};
  if (row <= geometry.rows && column <= geometry.columns) cells_.cursor_is_at(at);
  return at;
}

// A new size, or the terminal back after a stop (with a size that may
// have changed meanwhile).  Where the terminal's cursor stands now says
// where the screen's rows went: a terminal that moved its rows up to keep
// the cursor in view moved the cursor with them, one that wraps its rows
// anew put the cursor where its text went, and after a stop the rows from
// the cursor's on are free.  A terminal that does not say gets a new line.
bool PosixTerminal::take_resize(bool resume_too) {
  const bool resumed = resume_too && posix_signals::take_resume();
  const bool resized = posix_signals::take_resized();
  if ((!resumed && !resized) || !taken_ || lines_) return false;
  std::uint16_t real_columns = 80;
  const ScreenGeometry geometry = read_geometry(real_columns);
  const ScreenGeometry before = cells_.geometry();
  const bool new_size = !(geometry == before);
  if (!new_size && !resumed) return false;
  if (resumed) {
    posix_signals::take_continued();
    cells_.lose_track();
  }
  if (new_size) {
    cells_.resize(geometry, real_columns);
    keep_set_up(geometry);
    cells_.flush();
    state_.enter_screen();
  }
  const std::optional<CellPos> at = answers_query_ ? query_cursor(false) : std::optional<CellPos>();
  if (!at) {
    change_ = ScreenChange::kLost;
    cells_.cursor_unknown();
    cells_.set_display_cursor(CellPos{static_cast<std::uint16_t>(geometry.rows - 1), 0});
    return true;
  }
  cells_.set_display_cursor(*at);
  if (resumed) {
    change_ = ScreenChange::kTakenBack;
  } else if (caps_.rewraps() && geometry.columns != before.columns) {
    change_ = ScreenChange::kRewrapped;
  } else {
    change_ = ScreenChange::kStayed;
  }
  return true;
}

// The key prompt's text (on the display cursor's row, or on the row above
// when the cursor stands at a row's start) drawn again on the row where the
// terminal's cursor stands after a stop (the next, when it is not at the
// row's start), or on a new row at the window's end where the terminal does
// not say; the display cursor behind it as before.
void PosixTerminal::show_key_prompt_again() {
  const CellPos before = cells_.display_cursor();
  const bool below = before.column == 0 && before.row > 0;
  const std::string text =
      cells_.row_text(static_cast<std::uint16_t>(before.row - (below ? 1 : 0)));
  if (!take_resize()) return;
  const ScreenGeometry geometry = cells_.geometry();
  const int last = window_rows(geometry) - 1;
  const CellPos at = cells_.display_cursor();
  int row = change_ == ScreenChange::kLost ? last + 1 : at.row + (at.column == 0 ? 0 : 1);
  const int needed = row + (below ? 1 : 0);
  for (int up = needed - last; up > 0; --up, --row)
    cells_.scroll_up(0, static_cast<std::uint16_t>(last));
  const auto r = static_cast<std::uint16_t>(std::max(row, 0));
  cells_.clear_row(r);
  for (std::uint16_t c = 0; c < geometry.columns && c < text.size(); ++c)
    cells_.put_cell(CellPos{r, c}, static_cast<std::uint8_t>(text[c]));
  cells_.set_display_cursor(below ? CellPos{static_cast<std::uint16_t>(r + 1), 0}
                                  : CellPos{r, before.column});
}

void PosixTerminal::give_back() {
  if (!taken_) return;
  screen_->finish();
  state_.release(TCSADRAIN);
  posix_signals::release_resize();
  posix_signals::uninstall_fatal_handlers();
  taken_ = false;
}

ScreenGeometry PosixTerminal::geometry() {
  take();
  take_resize(false);
  return screen_->geometry();
}

CellPos PosixTerminal::display_cursor() {
  take();
  return screen_->display_cursor();
}

}  // namespace quorvelt
