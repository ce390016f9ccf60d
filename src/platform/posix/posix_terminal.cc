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

#include "platform/posix/posix_io.h"
#include "platform/posix/posix_signals.h"

namespace quorvelt {
namespace {

constexpr std::size_t kBufferLimit = 4096;
// How long a terminal may take to answer the cursor position query.
constexpr int kCursorReplyMs = 150;

// The give-back sequence: the scrolling region reset (which homes the
// cursor, hence the save and restore around it), auto-wrap on, the cursor
// visible.
constexpr std::string_view kGiveBack = "\x1b" "7\x1b[r\x1b" "8\x1b[?7h\x1b[?25h";

bool same_device(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev;
}

void set_modes(int fd, const termios& modes) {
  // TCSADRAIN: output already written is shown first, typed-ahead input is
  // kept for the line input.
  while (::tcsetattr(fd, TCSADRAIN, &modes) != 0 && errno == EINTR) {
  }
}

std::string region_sequence(int rows) {
  return "\x1b" "7\x1b[1;" + std::to_string(rows - 1) + "r\x1b" "8";
}

}  // namespace

PosixTerminal::PosixTerminal() { find_devices(); }

PosixTerminal::~PosixTerminal() {
  give_back();
  if (own_screen_fd_) ::close(screen_fd_);
}

void PosixTerminal::find_devices() {
  keyboard_ = ::isatty(0) == 1;
  if (::isatty(1) == 1) {
    screen_fd_ = 1;
  } else if (keyboard_) {
    // Only the output is redirected: the screen is the keyboard's terminal.
    const int flags = ::fcntl(0, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY) {
      screen_fd_ = 0;
    } else if (const char* name = ::ttyname(0)) {
      screen_fd_ = ::open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
      own_screen_fd_ = screen_fd_ >= 0;
    }
  }
  keyboard_is_screen_ = keyboard_ && screen_fd_ >= 0 && same_device(0, screen_fd_);
}

void PosixTerminal::emit(std::string_view bytes) {
  if (screen_fd_ < 0) return;
  buffer_.append(bytes);
  if (buffer_.size() >= kBufferLimit) flush();
}

void PosixTerminal::emit_untracked(std::string_view bytes) {
  emit(bytes);
  lose_track();
}

void PosixTerminal::flush() {
  if (buffer_.empty()) return;
  write_all(screen_fd_, buffer_.data(), buffer_.size());
  buffer_.clear();
}

void PosixTerminal::take() {
  if (taken_ || screen_fd_ < 0) return;
  taken_ = true;
  const char* term = std::getenv("TERM");
  linux_console_ = term != nullptr && std::strncmp(term, "linux", 5) == 0;
  charset_ = terminal_charset_from_locale();

  winsize ws{};
  if (::ioctl(screen_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 1) {
    real_columns_ = ws.ws_col;
    geometry_ = {static_cast<std::uint8_t>(std::min<int>(ws.ws_col, 255)),
                 static_cast<std::uint8_t>(std::min<int>(ws.ws_row, 255))};
  }

  posix_signals::install_fatal_handlers();
  enter_modes();
  display_ = query_cursor();
  emit(region_sequence(geometry_.rows));
  emit("\x1b[?7l");
  flush();
}

void PosixTerminal::enter_modes() {
  posix_signals::TerminalModes modes[2];
  int count = 0;
  if (keyboard_ && ::tcgetattr(0, &keyboard_found_) == 0) {
    termios raw = keyboard_found_;
    raw.c_iflag &= static_cast<tcflag_t>(
        ~(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT));
    raw.c_oflag &= static_cast<tcflag_t>(~OPOST);
    raw.c_lflag &= static_cast<tcflag_t>(~(ECHO | ICANON | ISIG | IEXTEN));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    const cc_t erase = keyboard_found_.c_cc[VERASE];
    erase_ = (erase == _POSIX_VDISABLE || erase == 0) ? 0x7F : erase;
    decoder_ = KeyDecoder(erase_, charset_ == TerminalCharset::kLatin1);
    modes[count++] = {0, keyboard_found_, raw};
  }
  if (!keyboard_is_screen_ && ::tcgetattr(screen_fd_, &screen_found_) == 0) {
    // A screen that is not the keyboard: keys typed there must not show
    // and move the cursor; output means exactly what it says.
    termios quiet = screen_found_;
    quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ICANON));
    quiet.c_oflag &= static_cast<tcflag_t>(~OPOST);
    quiet.c_cc[VMIN] = 1;
    quiet.c_cc[VTIME] = 0;
    modes[count++] = {screen_fd_, screen_found_, quiet};
  }
  std::string take_again = region_sequence(geometry_.rows) + "\x1b[?7l";
  posix_signals::set_terminal_state(modes, count, screen_fd_, kGiveBack,
                                    take_again);
  for (int i = 0; i < count; ++i) set_modes(modes[i].fd, modes[i].run);
}

// Asks the terminal where its cursor stands.  Keys typed meanwhile are kept
// for the line input; a terminal that does not answer costs the wait once,
// and the cursor is then taken to stand at the start of the bottom row.
CellPos PosixTerminal::query_cursor() {
  const CellPos fallback{static_cast<std::uint8_t>(geometry_.rows - 1), 0};
  terminal_.known = false;
  int fd = keyboard_is_screen_ ? 0 : -1;
  bool own = false;
  if (fd < 0) {
    if (const char* name = ::ttyname(screen_fd_)) {
      fd = ::open(name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      own = fd >= 0;
    }
  }
  if (fd < 0) return fallback;
  emit("\x1b[6n");
  flush();

  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(kCursorReplyMs);
  std::string sequence;  // a control sequence that may be the answer
  int row = 0;
  int column = 0;
  bool answered = false;
  auto pass_on = [&](std::uint8_t byte) {
    if (!own) decoder_.feed(byte);  // typed on the keyboard: keep it
  };
  while (!answered) {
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
    for (ssize_t i = 0; i < n; ++i) {
      const std::uint8_t byte = chunk[i];
      if (answered) {
        pass_on(byte);
        continue;
      }
      if (byte == 0x1B) {
        // A new sequence begins; what came before is not the answer.
        for (char c : sequence) pass_on(static_cast<std::uint8_t>(c));
        sequence.assign(1, '\x1b');
        continue;
      }
      if (sequence.empty()) {
        pass_on(byte);
        continue;
      }
      sequence.push_back(static_cast<char>(byte));
      const bool in_csi = sequence.size() >= 2 && sequence[1] == '[';
      if (in_csi && byte == 'R' && sequence.size() > 3) {
        const std::string body = sequence.substr(2, sequence.size() - 3);
        const std::size_t semi = body.find(';');
        if (semi != std::string::npos && semi > 0 && semi + 1 < body.size()) {
          row = std::atoi(body.substr(0, semi).c_str());
          column = std::atoi(body.substr(semi + 1).c_str());
          answered = true;
          sequence.clear();
          continue;
        }
      }
      const bool continues =
          sequence.size() == 2 ? byte == '['
                               : in_csi && ((byte >= '0' && byte <= '9') || byte == ';');
      if (!continues || sequence.size() > 16) {
        for (char c : sequence) pass_on(static_cast<std::uint8_t>(c));
        sequence.clear();
      }
    }
  }
  for (char c : sequence) pass_on(static_cast<std::uint8_t>(c));
  if (own) ::close(fd);
  if (!answered || row < 1 || column < 1) return fallback;
  const CellPos at{static_cast<std::uint8_t>(std::min(row - 1, geometry_.rows - 1)),
                   static_cast<std::uint8_t>(std::min(column - 1, geometry_.columns - 1))};
  if (row <= geometry_.rows && column <= geometry_.columns)
    terminal_ = {true, at.row, at.column};
  return at;
}

void PosixTerminal::give_back() {
  if (!taken_) return;
  sync_cursor_state(true);
  flush();
  posix_signals::restore_terminal();
  posix_signals::uninstall_fatal_handlers();
  taken_ = false;
}

ScreenGeometry PosixTerminal::geometry() {
  take();
  return geometry_;
}

}  // namespace quorvelt
