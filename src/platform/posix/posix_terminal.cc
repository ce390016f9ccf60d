// Finding, taking and giving back the terminal; the start-up cursor.
#include "platform/posix/posix_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/posix/posix_signals.h"
#include "platform/posix/posix_terminal_state.h"
#include "platform/posix/terminal_charset.h"

namespace quorvelt {
namespace {

// How long a terminal may take to answer the cursor position query.
constexpr int kCursorReplyMs = 150;

bool same_device(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev;
}

// The screen's set-up: rows 1 to rows - 1 a scrolling region (setting it
// homes the cursor, hence the save and restore around it), auto-wrap off
// (the console's own cursor model decides every wrap).
std::string set_up_sequence(int rows) {
  return "\x1b" "7\x1b[1;" + std::to_string(rows - 1) + "r\x1b" "8\x1b[?7l";
}

}  // namespace

PosixTerminal::PosixTerminal()
    : devices_(find_devices()),
      screen_(devices_.screen_fd),
      keyboard_(devices_.keyboard, screen_) {}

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
  d.keyboard_is_screen =
      d.keyboard && d.screen_fd >= 0 && same_device(0, d.screen_fd);
  return d;
}

void PosixTerminal::take() {
  if (taken_ || devices_.screen_fd < 0) return;
  taken_ = true;
  const char* term = std::getenv("TERM");
  const bool linux_console = term != nullptr && std::strncmp(term, "linux", 5) == 0;
  const TerminalCharset charset = terminal_charset_from_locale();

  ScreenGeometry geometry{80, 25};
  std::uint16_t real_columns = 80;
  winsize ws{};
  if (::ioctl(devices_.screen_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 &&
      ws.ws_row > 1) {
    real_columns = ws.ws_col;
    geometry = {static_cast<std::uint8_t>(std::min<int>(ws.ws_col, 255)),
                static_cast<std::uint8_t>(std::min<int>(ws.ws_row, 255))};
  }
  screen_.start(geometry, real_columns, charset, linux_console);

  posix_signals::install_fatal_handlers();
  TerminalState& state = TerminalState::instance();
  if (devices_.keyboard) state.keep_keyboard(0);
  if (!devices_.keyboard_is_screen) state.keep_screen(devices_.screen_fd);
  keyboard_.start(state.erase_character(), charset == TerminalCharset::kLatin1);
  state.keep_set_up(devices_.screen_fd, set_up_sequence(geometry.rows));
  // TCSADRAIN: output already written is shown first, typed-ahead input is
  // kept for the line input.
  state.enter_modes(TCSADRAIN);
  screen_.set_display_cursor(query_cursor());
  screen_.flush();
  state.enter_screen();
}

// Asks the terminal where its cursor stands.  The key decoder reads the
// answer, and the keys typed around it stay there for the line input; a
// screen that is not the keyboard answers through a descriptor of its own,
// and what is typed there is dropped.  A terminal that does not answer
// costs the wait once, and the cursor is then taken to stand at the start
// of the bottom row.
CellPos PosixTerminal::query_cursor() {
  const ScreenGeometry geometry = screen_.geometry();
  const CellPos fallback{static_cast<std::uint8_t>(geometry.rows - 1), 0};
  screen_.cursor_unknown();
  int fd = devices_.keyboard_is_screen ? 0 : -1;
  bool own = false;
  if (fd < 0) {
    if (const char* name = ::ttyname(devices_.screen_fd)) {
      fd = ::open(name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      own = fd >= 0;
    }
  }
  if (fd < 0) return fallback;
  KeyDecoder screen_keys;
  KeyDecoder& decoder = own ? screen_keys : keyboard_.decoder();
  decoder.expect_cursor_report(true);
  screen_.emit("\x1b[6n");
  screen_.flush();

  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(kCursorReplyMs);
  while (!decoder.cursor_report()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - Clock::now()).count();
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
  const std::optional<CursorReport> report = decoder.cursor_report();
  if (!report || report->row < 1 || report->column < 1) return fallback;
  const int row = report->row;
  const int column = report->column;
  const CellPos at{static_cast<std::uint8_t>(std::min(row - 1, geometry.rows - 1)),
                   static_cast<std::uint8_t>(std::min(column - 1, geometry.columns - 1))};
  if (row <= geometry.rows && column <= geometry.columns) screen_.cursor_is_at(at);
  return at;
}

void PosixTerminal::give_back() {
  if (!taken_) return;
  screen_.finish();
  TerminalState::instance().release(TCSADRAIN);
  posix_signals::uninstall_fatal_handlers();
  taken_ = false;
}

ScreenGeometry PosixTerminal::geometry() {
  take();
  return screen_.geometry();
}

CellPos PosixTerminal::display_cursor() {
  take();
  return screen_.display_cursor();
}

}  // namespace quorvelt
