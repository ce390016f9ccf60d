// How many bytes the line editor sends to a real terminal.
//
// The editor runs in a child process on the real Linux machine, with the
// slave side of a pseudo-terminal of 80x25 as its controlling terminal and
// its standard streams; the parent plays the terminal on the master side:
// it sends the bytes of keys, answers a cursor position query as a
// terminal would (row 1, column 1), and counts what comes back.  Lines of 10, 80 and 255 characters
// are typed (one key at a time, the editor waiting between keys) and pasted (all at once), then
// edited in the middle.  Beside each figure stands what a redraw of the whole line on every key
// would cost, computed for a single-row redraw as small line editors make it:
//   CR, prompt, line, ESC [ 0 K, CR, ESC [ n C
// (a lower bound: a line that wraps costs more to redraw).
//
// The keys are sent as the control characters of the same editing codes
// (Ctrl+] Left, Ctrl+R Ins, 08h Backspace, Ctrl+U for Esc), which every
// terminal set-up passes through unchanged.  A lone ESC would not do: it is
// the Esc key only once no byte follows it within the decoder's short wait,
// and the paste that comes next would make it Alt with the paste's first
// character.
//
// Usage: editor_bench        (prints its table on standard output)
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/line_editor.h"
#include "platform/posix/posix_machine.h"

namespace {

using quorvelt::Console;
using quorvelt::LineEditor;

const std::string kPrompt = "(e.g. c:\\emulator\\ultima\\u4c-brit.d64 )? ";
constexpr int kQuietMs = 5;    // no output for this long: the key is done
constexpr int kSettleMs = 60;  // at the end of a phase

int g_master = -1;

void die(const char* what) {
  std::perror(what);
  std::exit(1);
}

void send(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t r = ::write(g_master, bytes.data() + done, bytes.size() - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      die("write to the pty");
    }
    done += static_cast<std::size_t>(r);
  }
}

// The last bytes seen, to find a query that arrives in two reads.
std::string g_tail;

// Reads what the editor writes until it has been quiet for quiet_ms (or,
// before the first byte, for first_ms).
std::size_t drain(int quiet_ms, int first_ms = -1) {
  std::size_t count = 0;
  char buffer[4096];
  for (;;) {
    pollfd p{g_master, POLLIN, 0};
    const int r = ::poll(&p, 1, count == 0 && first_ms > 0 ? first_ms : quiet_ms);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return count;
    const ssize_t n = ::read(g_master, buffer, sizeof buffer);
    if (n <= 0) return count;
    count += static_cast<std::size_t>(n);
    g_tail.append(buffer, static_cast<std::size_t>(n));
    if (g_tail.find("\x1B[6n") != std::string::npos) {
      const std::string reply = "\x1B[1;1R";
      if (::write(g_master, reply.data(), reply.size()) < 0) die("reply");
      g_tail.clear();
    }
    if (g_tail.size() > 3) g_tail.erase(0, g_tail.size() - 3);
  }
}

// One key at a time: the bytes of each key, and the count that came back.
std::size_t type(const std::string& keys) {
  std::size_t total = 0;
  for (char c : keys) {
    send(std::string(1, c));
    total += drain(kQuietMs);
  }
  return total + drain(kSettleMs);
}

std::size_t paste(const std::string& keys) {
  send(keys);
  return drain(kSettleMs);
}

std::size_t digits(std::size_t n) { return std::to_string(n).size(); }

// A redraw of the whole line with the cursor at pos.
double full_redraw(std::size_t length, std::size_t pos) {
  const std::size_t column = kPrompt.size() + pos;
  return static_cast<double>(1 + kPrompt.size() + length + 4 + 1 +
                             (column > 0 ? 3 + digits(column) : 0));
}

double full_redraw_typing(std::size_t n) {
  double sum = 0;
  for (std::size_t i = 1; i <= n; ++i) sum += full_redraw(i, i);
  return sum / static_cast<double>(n);
}

std::string text_of(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('a' + i % 26));
  return s;
}

constexpr char kLeft = 0x1D;
constexpr char kIns = 0x12;
constexpr char kBackspace = 0x08;
constexpr char kEnter = 0x0D;
constexpr char kClearLine = 0x15;  // Ctrl+U, the code of Esc
constexpr int kEdits = 8;          // edits of each kind, averaged

struct Row {
  std::size_t n = 0;
  double typed = 0, pasted = 0;
  double overwrite = 0, insert = 0, backspace = 0, left = 0;
};

Row measure(std::size_t n) {
  Row row;
  row.n = n;
  const std::string text = text_of(n);

  // Typed.
  row.typed = static_cast<double>(type(text)) / static_cast<double>(n);
  type(std::string(1, kClearLine));
  // Pasted.
  row.pasted = static_cast<double>(paste(text)) / static_cast<double>(n);

  // To the middle, unmeasured.
  paste(std::string(n - n / 2, kLeft));

  // Each edit is undone by the next, so that the line stays as it is: an
  // overwrite and a move back; a Backspace and, in insert mode, the
  // character again (a full line has no room for an insert first).
  std::size_t overwrite = 0, left = 0, insert = 0, backspace = 0;
  for (int i = 0; i < kEdits; ++i) {
    overwrite += type(i % 2 == 0 ? "X" : "Z");  // each one changes the cell
    left += type(std::string(1, kLeft));
  }
  type(std::string(1, kIns));
  for (int i = 0; i < kEdits; ++i) {
    backspace += type(std::string(1, kBackspace));
    insert += type("Y");
  }
  type(std::string(1, kIns));
  type(std::string(1, kEnter));
  const auto per = [](std::size_t total) { return static_cast<double>(total) / kEdits; };
  row.overwrite = per(overwrite);
  row.left = per(left);
  row.insert = per(insert);
  row.backspace = per(backspace);
  return row;
}

// The child: three line inputs, then the end.
[[noreturn]] void editor_session() {
  ::setenv("TERM", "xterm", 1);
  // The platform sets the terminal up as it needs; a platform that does
  // not still gets its keys byte by byte and without echo.
  termios raw{};
  if (::tcgetattr(0, &raw) == 0) {
    ::cfmakeraw(&raw);
    ::tcsetattr(0, TCSANOW, &raw);
  }
  {
    const std::unique_ptr<quorvelt::Platform> platform = quorvelt::make_posix_machine();
    Console console(*platform);
    LineEditor editor(console, [] { std::_Exit(2); });
    console.console_init();
    for (int line = 0; line < 3; ++line) {
      console.write_text(kPrompt);
      editor.edit_line();
      console.line_end();
    }
    platform->console().key_waiting();  // sends what is still buffered
  }
  std::_Exit(0);
}

}  // namespace

int main() {
  std::fflush(stdout);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  const pid_t child = ::forkpty(&g_master, nullptr, nullptr, &size);
  if (child < 0) die("forkpty");
  if (child == 0) editor_session();

  std::vector<Row> rows;
  drain(kSettleMs, 3000);  // start-up and the first prompt
  for (std::size_t n : {10u, 80u, 255u}) {
    rows.push_back(measure(n));
    drain(kSettleMs);  // the line end and the next prompt
  }
  int status = 0;
  drain(kSettleMs);
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "editor_bench: the editor's process ended badly\n");
    return 1;
  }
  FILE* out = stdout;

  std::fprintf(out,
               "Bytes written to the terminal by the line editor (the Linux "
               "machine on a pty, 80x25,\nprompt of %zu columns). In brackets: a "
               "redraw of the whole line on every key.\n\n",
               kPrompt.size());
  std::fprintf(out, "%6s %18s %18s | %18s %18s %18s %8s\n", "line", "typed/char", "pasted/char",
               "overwrite mid", "insert mid", "backspace mid", "left");
  for (const Row& r : rows) {
    const std::size_t mid = r.n / 2;
    std::fprintf(out,
                 "%6zu %7.2f (%7.1f) %7.2f (%7.1f) | %7.2f (%7.1f) %7.2f (%7.1f)"
                 " %7.2f (%7.1f) %8.2f\n",
                 r.n, r.typed, full_redraw_typing(r.n), r.pasted, full_redraw_typing(r.n),
                 r.overwrite, full_redraw(r.n, mid + 1), r.insert, full_redraw(r.n, mid),
                 r.backspace, full_redraw(r.n - 1, mid - 1), r.left);
  }
  std::fflush(out);
  return 0;
}
