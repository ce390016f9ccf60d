/*
 * Runs the program on the slave side of a pseudo-terminal and plays the terminal on the master
 * side with libvterm. pump_once() reads the program's output and feed() passes it to the emulator,
 * whose replies return through on_output() and are typed to the program, at once or after a delay.
 * There is no thread behind this: output is read and delayed answers are sent while a caller
 * pumps, so the waiting methods are loops around pump_once(). The constructor opens both sides,
 * show() and set_modes() prepare the terminal, start() forks, and wait_exit() collects the status.
 */
#include "support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "base/cp437.h"
#include "support/binary_run.h"

namespace quorvelt::testing {
namespace {

using Clock = std::chrono::steady_clock;

void output_callback(const char* s, std::size_t len, void* user) {
  static_cast<PtySession*>(user)->on_output(s, len);
}

// Passes on boolean and integer properties; for the other types, such as the title, value holds no
// number to read.
int prop_callback(VTermProp prop, VTermValue* value, void* user) {
  int v = 0;
  switch (vterm_get_prop_type(prop)) {
    case VTERM_VALUETYPE_BOOL: v = value->boolean; break;
    case VTERM_VALUETYPE_INT: v = value->number; break;
    default: return 1;
  }
  static_cast<PtySession*>(user)->on_prop(static_cast<int>(prop), v);
  return 1;
}

// Filled by position: prop_callback stands in the slot for terminal properties. The screen keeps a
// pointer to this table, so it has to outlive the sessions.
const VTermScreenCallbacks kCallbacks = {
    nullptr, nullptr, nullptr, prop_callback, nullptr, nullptr, nullptr, nullptr,
};

// Never negative, because poll() takes a negative timeout as waiting without end.
int left_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

// Compares field by field; the line speeds are left out.
bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

bool pty_available() {
  const int probe = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (probe < 0) return false;
  ::close(probe);
  return true;
}

PtySession::PtySession(PtyOptions options) : options_(std::move(options)) {
  vt_ = vterm_new(options_.rows, options_.columns);
  // Stays on UTF-8 for an ISO 8859-1 terminal too, since feed() recodes the bytes first.
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, output_callback, this);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen_, &kCallbacks, this);
  // Comes after the callbacks are set, so the properties' starting values reach props_.
  vterm_screen_reset(screen_, 1);

  master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
  ::grantpt(master_);
  ::unlockpt(master_);
  // Kept open here for the whole session: modes() and unread_input() still work after the program
  // has ended. O_NOCTTY keeps the terminal from becoming the test's own.
  slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
  // The size is set before start(), so the program finds it at its first query.
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(options_.rows);
  ws.ws_col = static_cast<unsigned short>(options_.columns);
  ::ioctl(master_, TIOCSWINSZ, &ws);
}

PtySession::~PtySession() {
  if (pid_ > 0 && !exited_) {
    // With job control the program is a child of the shell process; killing the shell alone would
    // leave it running.
    if (program_ != pid_) ::kill(program_, SIGKILL);
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
  vterm_free(vt_);
}

// Writes straight to the emulator, so the scene is not part of output_. Scene positions count from
// 0 and the escape sequence from 1: cursor row 3, column 0 becomes "4;1H".
void PtySession::show(const Scene& scene) {
  std::string bytes = "\x1b[H";
  for (std::size_t r = 0; r < scene.rows.size(); ++r) {
    if (r != 0) bytes += "\r\n";
    bytes += cp437_to_utf8(scene.rows[r]);
  }
  bytes += "\x1b[" + std::to_string(scene.cursor_row + 1) + ";" +
           std::to_string(scene.cursor_column + 1) + "H";
  vterm_input_write(vt_, bytes.data(), bytes.size());
}

void PtySession::shell_writes(std::string_view bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
}

namespace {

// In the child: standard streams, directory, environment, then the binary.
[[noreturn]] void exec_program(const PtyOptions& options, int slave,
                               const std::filesystem::path& dir) {
  if (options.stdin_file.empty()) {
    ::dup2(slave, 0);
  } else {
    const std::string path = (dir / options.stdin_file).string();
    ::dup2(::open(path.c_str(), O_RDONLY), 0);
  }
  if (options.stdout_file.empty()) {
    ::dup2(slave, 1);
  } else {
    const std::string path = (dir / options.stdout_file).string();
    ::dup2(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
  }
  // Otherwise the program's stderr stays the one inherited from the test.
  if (options.stderr_on_terminal) ::dup2(slave, 2);
  // LC_ALL and LC_CTYPE outrank LANG, so they are removed below to let options.lang decide.
  if (::chdir(dir.c_str()) != 0) ::_exit(126);
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_CTYPE");
  ::setenv("LANG", options.lang.c_str(), 1);
  if (options.term.empty()) {
    ::unsetenv("TERM");
  } else {
    ::setenv("TERM", options.term.c_str(), 1);
  }
  if (options.terminfo.empty()) {
    ::unsetenv("TERMINFO");
  } else {
    ::setenv("TERMINFO", options.terminfo.c_str(), 1);
  }
  ::unsetenv("TERMINFO_DIRS");
  exec_program_command();
}

// Follows the shell's convention: an end by SIGKILL (9) gives 137.
int status_code(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The shell's terminal, for its SIGUSR1: the test asks it to take the
// terminal back.
int g_shell_terminal = -1;

// Runs as a signal handler in the shell process. That process is in the background while the
// program runs, and would be stopped by this call if start() did not ignore SIGTTOU.
void take_terminal_back(int) { ::tcsetpgrp(g_shell_terminal, ::getpgrp()); }

}  // namespace

// Without job control the child becomes the program itself. With it the child plays the shell and
// forks once more; pid_ is then the shell and program_ the grandchild, whose number comes back
// through the report pipe. The child calls setsid() before TIOCSCTTY because only a session leader
// can take a controlling terminal.
void PtySession::start(const std::filesystem::path& dir) {
  int report[2] = {-1, -1};
  if (options_.job_control && ::pipe(report) != 0) return;
  pid_ = ::fork();
  if (pid_ != 0) {
    program_ = pid_;
    if (options_.job_control) {
      ::close(report[1]);
      pid_t program = -1;
      // Blocks until the shell has set everything up. The write end is closed first, so a shell
      // that dies early gives end of file here and not an endless wait.
      if (::read(report[0], &program, sizeof program) == sizeof program) program_ = program;
      ::close(report[0]);
    }
    return;
  }
  ::close(master_);
  ::setsid();
  ::ioctl(slave_, TIOCSCTTY, 0);
  if (!options_.job_control) exec_program(options_, slave_, dir);
  // A shell with job control: the program in a process group of its own in
  // the foreground, so that a stop really stops it.
  int go[2];
  // Holds the program back until it is the foreground group; started earlier, it could be stopped
  // for touching the terminal from the background.
  if (::pipe(go) != 0) ::_exit(125);
  const pid_t program = ::fork();
  if (program == 0) {
    ::setpgid(0, 0);
    char byte = 0;
    ::close(go[1]);
    if (::read(go[0], &byte, 1) != 1) ::_exit(125);
    exec_program(options_, slave_, dir);
  }
  ::setpgid(program, program);
  ::signal(SIGTTOU, SIG_IGN);
  ::tcsetpgrp(slave_, program);
  // Set before the handler is installed, which uses it.
  g_shell_terminal = slave_;
  ::signal(SIGUSR1, take_terminal_back);
  ::close(go[0]);
  if (::write(go[1], "g", 1) != 1) ::_exit(125);
  // Sent last, so that once start() returns in the test, the program is in the foreground and
  // SIGUSR1 has its handler; without one the signal would end the shell.
  if (::write(report[1], &program, sizeof program) != sizeof program) ::_exit(125);
  int status = 0;
  // EINTR means that a signal came in, not that the program ended. A stopped program does not end
  // the wait either, as WUNTRACED is not given.
  while (::waitpid(program, &status, 0) < 0 && errno == EINTR) {
  }
  ::_exit(status_code(status));
}

// write() may take fewer bytes than offered, hence the loop; when it fails, the rest is dropped.
void PtySession::type(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t r = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (r <= 0) return;
    done += static_cast<std::size_t>(r);
  }
}

// Called by the emulator from within vterm_input_write(). Answers are typed at once, queued as a
// whole, or queued byte by byte: with a delay of 50 ms, three bytes fall due after 54, 58 and 62
// ms.
void PtySession::on_output(const char* raw, std::size_t raw_size) {
  if (!options_.answer_cursor_query) return;
  std::string answer(raw, raw_size);
  static const std::string kOwnVersion = "\x1b[>0;100;0c";
  if (!options_.version_answer.empty() && answer.find(kOwnVersion) != std::string::npos)
    answer.replace(answer.find(kOwnVersion), kOwnVersion.size(), options_.version_answer);
  const char* bytes = answer.data();
  const std::size_t n = answer.size();
  if (options_.answer_delay_ms == 0 && !options_.answer_byte_by_byte) {
    type(answer);
    return;
  }
  constexpr auto kByteGap = std::chrono::milliseconds(4);
  auto due = Clock::now() + std::chrono::milliseconds(options_.answer_delay_ms);
  // A new answer is never due before one already queued, so the queue stays in order and looking
  // at its front is enough.
  if (!on_the_way_.empty()) due = std::max(due, on_the_way_.back().due);
  if (!options_.answer_byte_by_byte) {
    on_the_way_.push_back({due, std::string(bytes, n)});
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    due += kByteGap;
    on_the_way_.push_back({due, std::string(1, bytes[i])});
  }
}

// Gives -1 when nothing is queued and 0 when an answer is overdue.
long PtySession::next_answer_in_ms() const {
  if (on_the_way_.empty()) return -1;
  return std::max<long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(
                               on_the_way_.front().due - Clock::now())
                               .count());
}

void PtySession::deliver_answers() {
  while (!on_the_way_.empty() && on_the_way_.front().due <= Clock::now()) {
    type(on_the_way_.front().bytes);
    on_the_way_.pop_front();
  }
}

void PtySession::on_prop(int prop, int value) {
  switch (prop) {
    case VTERM_PROP_CURSORVISIBLE: props_.cursor_visible = value != 0; break;
    case VTERM_PROP_CURSORBLINK: props_.cursor_blink = value != 0; break;
    case VTERM_PROP_CURSORSHAPE: props_.cursor_shape = value; break;
    default: break;
  }
}

// The program's bytes into the emulator; the moment the cursor position is
// asked for, the keys meant to be typed before the answer go first.
void PtySession::feed(const char* bytes, std::size_t n) {
  output_.append(bytes, n);
  if (!typed_ahead_ && !options_.typed_before_answer.empty()) {
    // Collected across reads, because the query may arrive split between two of them. typed_ahead_
    // makes this happen once in a session.
    pending_query_.append(bytes, n);
    if (pending_query_.find("\x1b[6n") != std::string::npos) {
      typed_ahead_ = true;
      type(options_.typed_before_answer);
      ::usleep(20000);  // let the program read them before the answer
    }
  }
  if (options_.utf8) {
    vterm_input_write(vt_, bytes, n);
    return;
  }
  // An ISO 8859-1 terminal: each byte is the character of that number.
  std::string latin1;
  // Bytes from 80h up become two bytes of UTF-8: E4h gives C3h (C0h | 3) and A4h (80h | 24h).
  for (std::size_t i = 0; i < n; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      latin1.push_back(static_cast<char>(b));
    } else {
      latin1.push_back(static_cast<char>(0xC0 | (b >> 6)));
      latin1.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
  vterm_input_write(vt_, latin1.data(), latin1.size());
}

// Does at most one read, so callers loop. The wait is cut short when a queued answer falls due
// sooner, and answers are delivered on both sides of the poll so that one falling due meanwhile is
// not held up.
void PtySession::pump_once(int timeout_ms) {
  deliver_answers();
  if (!on_the_way_.empty()) timeout_ms = std::min(timeout_ms, left_ms(on_the_way_.front().due));
  pollfd p{master_, POLLIN, 0};
  const int ready = ::poll(&p, 1, timeout_ms);
  deliver_answers();
  if (ready <= 0) return;
  char buffer[4096];
  const ssize_t n = ::read(master_, buffer, sizeof buffer);
  if (n > 0) feed(buffer, static_cast<std::size_t>(n));
}

void PtySession::pump(int ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < deadline) pump_once(left_ms(deadline));
}

// The text has to lie within one row and be in code page 437, as row() gives it.
bool PtySession::wait_for(std::string_view text, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    for (const std::string& r : screen())
      if (r.find(text) != std::string::npos) return true;
    if (Clock::now() >= deadline) return false;
    pump_once(std::min(left_ms(deadline), 50));
  }
}

bool PtySession::wait_until(const std::function<bool()>& done, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // Tested before the deadline, so a condition that already holds succeeds even with a timeout
    // of 0.
    if (done()) return true;
    if (Clock::now() >= deadline) return false;
    pump_once(std::min(left_ms(deadline), 20));
  }
}

// Goes on reading while it waits: a program blocked on a full terminal buffer would never exit.
// Returns -1 at the deadline; after a success, later calls return the stored status.
int PtySession::wait_exit(int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!exited_) {
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      exited_ = true;
      status_ = status_code(status);
      break;
    }
    if (Clock::now() >= deadline) return -1;
    pump_once(10);
  }
  // What it wrote before it ended is still on its way.
  for (int quiet = 0; quiet < 3;) {
    // Three empty polls of 20 ms in a row count as the end. End of file cannot serve, since slave_
    // is still open in this process.
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, 20) > 0) {
      pump_once(0);
      quiet = 0;
    } else {
      ++quiet;
    }
  }
  return status_;
}

bool PtySession::wait_stopped(int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  const std::string stat = "/proc/" + std::to_string(program_) + "/stat";
  for (;;) {
    std::ifstream in(stat);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The state letter stands two places after the ')' that closes the command name. The name may
    // itself hold parentheses, hence the search from the end.
    const std::size_t close = text.rfind(')');
    if (close != std::string::npos && close + 2 < text.size() &&
        (text[close + 2] == 'T' || text[close + 2] == 't'))
      return true;
    if (Clock::now() >= deadline) return false;
    pump_once(10);
  }
}

void PtySession::send_signal(int sig) { ::kill(program_, sig); }

void PtySession::resize(int rows, int columns) {
  options_.rows = rows;
  options_.columns = columns;
  // The emulator changes before the program is told, so a redraw lands on a screen of the new
  // size.
  vterm_set_size(vt_, rows, columns);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(columns);
  ::ioctl(master_, TIOCSWINSZ, &ws);
  // The terminal device signals its foreground; a program in a session of
  // its own gets it from there, and once more from here, as some
  // terminals send it.
  ::kill(program_, SIGWINCH);
}

bool PtySession::shell_takes_terminal(int timeout_ms) {
  if (!options_.job_control || pid_ <= 0) return false;
  ::kill(pid_, SIGUSR1);
  // The signal's effect is not immediate, so this polls until the foreground group is the shell's.
  // setsid() made the shell the leader of its group, so the group's number is pid_.
  return wait_until(
      [&] {
        pid_t group = -1;
        return ::ioctl(master_, TIOCGPGRP, &group) == 0 && group == pid_;
      },
      timeout_ms);
}

std::string PtySession::row(int r) const {
  std::string out;
  for (int c = 0; c < options_.columns; ++c) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
    // Takes the cell's first character; combining marks after it are dropped.
    const std::uint32_t ch = cell.chars[0];
    if (ch == 0) {
      out.push_back(' ');
    } else if (const auto b = cp437_byte(ch)) {
      out.push_back(static_cast<char>(*b));
    } else {
      // Shown in place of a character that code page 437 does not have.
      out.push_back('?');
    }
  }
  return out;
}

std::vector<std::string> PtySession::screen() const {
  std::vector<std::string> rows;
  for (int r = 0; r < options_.rows; ++r) rows.push_back(row(r));
  return rows;
}

int PtySession::cursor_row() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row;
}

int PtySession::cursor_column() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col;
}

// Overwrites the screen, so it belongs after the last comparison. If a scrolling region ending
// above the bottom row were still set, the line feed there would not scroll and the M would stay.
bool PtySession::probe_full_screen_scrolls() {
  // A mark on the first row, the second blank: a scroll brings the blank up.
  const std::string probe =
      "\x1b[2;1H\x1b[2K\x1b[1;1HM\x1b[" + std::to_string(options_.rows) + ";1H\n";
  vterm_input_write(vt_, probe.data(), probe.size());
  return row(0)[0] == ' ';
}

// Writes A in the last column and then B; without auto-wrap, B would replace A and not begin the
// next row.
bool PtySession::probe_autowrap() {
  const std::string probe = "\x1b[1;" + std::to_string(options_.columns) + "HAB";
  vterm_input_write(vt_, probe.data(), probe.size());
  // A screen of one row scrolls the wrapped B into its only row.
  return row(options_.rows > 1 ? 1 : 0)[0] == 'B';
}

void PtySession::set_modes(const termios& modes) { ::tcsetattr(slave_, TCSANOW, &modes); }

// Counts bytes sent to the program that it did not read, which the shell would otherwise get as
// input.
int PtySession::unread_input() const {
  int n = 0;
  ::ioctl(slave_, FIONREAD, &n);
  return n;
}

termios PtySession::modes() const {
  termios t{};
  ::tcgetattr(slave_, &t);
  return t;
}

}  // namespace quorvelt::testing
