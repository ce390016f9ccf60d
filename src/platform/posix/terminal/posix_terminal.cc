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

// How long the run waits for the answer to a question for the cursor
// before it goes on without (the start, a new size).
constexpr auto kCursorReply = std::chrono::milliseconds(150);
// How long answers may still come after their question: a round trip over
// the slowest link that a user meets (a satellite's is about 600 ms).
// Until then the cursor keeps its own shape while the answer that tells it
// may come, and the end of the run waits for the answers still awaited.
constexpr auto kAnswerWait = std::chrono::milliseconds(1000);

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

// The keyboard's device where it is the screen's; else one of the screen's
// own, for reading only (what is typed there is no key of the run).
void PosixTerminal::open_answers() {
  if (devices_.keyboard_is_screen) {
    answer_fd_ = 0;
    return;
  }
  if (const char* name = ::ttyname(devices_.screen_fd)) {
    answer_fd_ = ::open(name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    own_answer_fd_ = answer_fd_ >= 0;
  }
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
  keyboard_.on_answers([this] { take_answers(); });
  keyboard_.decoder().putty_arrows(caps_.putty(), caps_.application_cursor());
  open_answers();
  keep_set_up(geometry);
  // TCSADRAIN: output already written is shown first, typed-ahead input is
  // kept for the line input.
  state_.enter_modes(TCSADRAIN);
  // A terminal that does not answer costs the wait once, and the cursor is
  // then taken to stand at the start of the bottom row.
  const std::optional<CellPos> at = query_cursor(true);
  answers_query_ = at.has_value();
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
  // Nothing to set up, but the screen to end a row on at a stop.
  state_.keep_set_up(devices_.screen_fd, "", "", lf_returns ? "\n" : "\r\n");
  state_.enter_modes(TCSADRAIN);
}

// Asks the terminal where its cursor stands.  The key decoder reads the
// answer, and the keys typed around it stay there for the line input; a
// screen that is not the keyboard answers through a descriptor of its own,
// and what is typed there is dropped.  At the start the wait also takes
// the answer to the style question that the terminal's first answers may
// call for; it never lasts longer than the one for the cursor.
std::optional<CellPos> PosixTerminal::query_cursor(bool first) {
  const ScreenGeometry geometry = cells_.geometry();
  cells_.cursor_unknown();
  if (caps_.cursor_query().empty() || answer_fd_ < 0) return std::nullopt;
  KeyDecoder& decoder = answers();
  if (first) {
    first_asked_ = Clock::now();
    const std::string style = caps_.style_question();
    if (!style.empty()) {
      ask(Question::kStyle, style);
      style_asked_ = true;
    }
    const std::string identity = caps_.identity_questions();
    if (!identity.empty()) {
      cells_.emit(identity);
      decoder.ask(Question::kName);
      decoder.ask(Question::kVersion);
    }
  }
  cursor_question_ = ask(Question::kCursor, caps_.cursor_query());
  cursor_answer_.reset();
  cells_.flush();
  const auto deadline = Clock::now() + kCursorReply;
  while (first ? decoder.awaiting() : decoder.awaiting_through(cursor_question_)) {
    if (!read_answers(deadline)) break;
  }
  take_answers();
  const std::optional<CursorReport> report = cursor_answer_;
  if (!report || report->row < 1 || report->column < 1) return std::nullopt;
  const int row = report->row;
  const int column = report->column;
  const CellPos at{static_cast<std::uint16_t>(std::min(row - 1, geometry.rows - 1)),
                   static_cast<std::uint16_t>(std::min(column - 1, geometry.columns - 1))};
  if (row <= geometry.rows && column <= geometry.columns) cells_.cursor_is_at(at);
  return at;
}

std::uint32_t PosixTerminal::ask(Question question, const std::string& bytes) {
  cells_.emit(bytes);
  last_asked_ = Clock::now();
  return answers().ask(question);
}

bool PosixTerminal::read_answers(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return false;
  pollfd p{answer_fd_, POLLIN, 0};
  const int ready = ::poll(&p, 1, static_cast<int>(left));
  if (ready < 0 && errno == EINTR) return true;
  if (ready <= 0) return false;
  std::uint8_t chunk[64];
  const ssize_t n = ::read(answer_fd_, chunk, sizeof chunk);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (n <= 0) return false;
  KeyDecoder& decoder = answers();
  for (ssize_t i = 0; i < n; ++i) decoder.feed(chunk[i]);
  take_answers();
  return true;
}

void PosixTerminal::take_answers() {
  KeyDecoder& decoder = answers();
  bool learnt = false;
  while (decoder.has_answer()) {
    const Answer answer = decoder.next_answer();
    if (!answer.answered) continue;
    switch (answer.question) {
      case Question::kCursor:
        if (answer.number == cursor_question_) cursor_answer_ = answer.cursor;
        break;
      case Question::kVersion:
        caps_.take_terminal_version(answer.kind, answer.version, cells_.shaped());
        learnt = true;
        break;
      case Question::kName:
        caps_.take_terminal_name(answer.name);
        learnt = true;
        break;
      case Question::kStyle:
        caps_.take_cursor_style(answer.style);
        learnt = true;
        break;
    }
  }
  // The style question, once the answers say that the terminal takes it:
  // only while the cursor still has the terminal's own shape, which the
  // answer then tells.  A question for the cursor behind it tells, by its
  // answer, that none is coming where the terminal gives none.
  if (!style_asked_ && !ending_ && !cells_.shaped()) {
    const std::string style = caps_.style_question();
    if (!style.empty()) {
      ask(Question::kStyle, style);
      ask(Question::kCursor, caps_.cursor_query());
      cells_.flush();
      style_asked_ = true;
    }
  }
  if (learnt) {
    cells_.take_caps(caps_);
    keyboard_.decoder().putty_arrows(caps_.putty(), caps_.application_cursor());
  }
  const Clock::time_point held = shapes_held_until();
  cells_.hold_shapes_until(held);
  keyboard_.wake_at(held > Clock::now() ? std::optional<Clock::time_point>(held) : std::nullopt);
}

PosixTerminal::Clock::time_point PosixTerminal::shapes_held_until() {
  if (!caps_.has_cursor_styles()) return {};
  KeyDecoder& decoder = answers();
  const bool style_may_come = decoder.awaiting(Question::kStyle) ||
                              (!style_asked_ && (decoder.awaiting(Question::kVersion) ||
                                                 decoder.awaiting(Question::kName)));
  return style_may_come ? first_asked_ + kAnswerWait : Clock::time_point{};
}

void PosixTerminal::drop_late_answers() {
  if (answer_fd_ < 0) return;
  ending_ = true;
  KeyDecoder& decoder = answers();
  if (decoder.awaiting()) {
    decoder.keep_typed_bytes(true);
    const auto deadline = last_asked_ + kAnswerWait;
    while (decoder.awaiting() && read_answers(deadline)) {
    }
    // A key typed meanwhile was meant for what runs next: the device takes
    // it back as typed, where it lets itself (else it is lost, as a key
    // typed during the run is).
    for (const char c : decoder.typed_bytes()) {
      if (::ioctl(answer_fd_, TIOCSTI, &c) != 0) break;
    }
    decoder.keep_typed_bytes(false);
  }
  if (own_answer_fd_) ::close(answer_fd_);
  answer_fd_ = -1;
  own_answer_fd_ = false;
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
  drop_late_answers();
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
