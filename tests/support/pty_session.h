// Runs the built quorvelt binary on a pseudo-terminal whose other side is a
// real terminal emulator (libvterm): what the program writes is drawn into
// the emulator's cells, what the emulator answers (the cursor position
// report) goes back, and the test types keys and reads cells.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace quorvelt::testing {

// What the shell left on the screen before the program starts.
struct Scene {
  std::vector<std::string> rows;  // code page 437 text, from row 0
  int cursor_row = 0;             // 0-based
  int cursor_column = 0;
};

struct PtyOptions {
  int rows = 25;
  int columns = 80;
  std::string lang = "C.UTF-8";
  // The program's bytes are UTF-8 for the emulator; false: ISO 8859-1.
  bool utf8 = true;
  bool answer_cursor_query = true;
  // A slow link: the emulator's answers reach the program this much later,
  // and (byte_by_byte) each byte in a write of its own, a few ms apart.
  int answer_delay_ms = 0;
  bool answer_byte_by_byte = false;
  // The emulator answers DA2 with this instead of its own (libvterm's
  // "CSI > 0 ; 100 ; 0 c"), as another terminal would; empty: its own.
  std::string version_answer;
  // Typed the moment the program asks for the cursor position, before the
  // terminal answers.
  std::string typed_before_answer;
  // Standard output to this file of the directory instead of the terminal.
  std::string stdout_file;
  // Standard input from this file of the directory instead of the terminal.
  std::string stdin_file;
  // Standard error on the terminal too, as a shell leaves it (else the
  // test's own).
  bool stderr_on_terminal = false;
  // Started as a shell with job control starts it: in a process group of
  // its own, in the terminal's foreground, so that SIGTSTP stops it.
  bool job_control = false;
  // The program's TERM (empty: unset), and TERMINFO (empty: unset).
  std::string term = "xterm";
  std::string terminfo;
};

struct TerminalProps {
  bool cursor_visible = true;
  bool cursor_blink = false;
  int cursor_shape = 0;
  friend bool operator==(const TerminalProps&, const TerminalProps&) = default;
};

// Whether this machine can give a pseudo-terminal at all.
bool pty_available();

class PtySession {
 public:
  explicit PtySession(PtyOptions options = {});
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Draws scene into the emulator directly, as a shell's output would have.
  void show(const Scene& scene);
  // Bytes into the emulator directly, as a shell writes them while the
  // program is stopped.
  void shell_writes(std::string_view bytes);
  void start(const std::filesystem::path& dir);

  void type(std::string_view bytes);
  // Runs the emulator until the screen shows text (code page 437) or the
  // time is up.
  bool wait_for(std::string_view text, int timeout_ms = 5000);
  // Runs the emulator until done() holds or the time is up; whether it held.
  bool wait_until(const std::function<bool()>& done, int timeout_ms = 5000);
  // Runs the emulator for a while.
  void pump(int ms);
  // Runs the emulator until the program has ended; the exit status, or
  // 128 + the signal that ended it; -1 when it did not end in time.
  int wait_exit(int timeout_ms = 5000);
  bool wait_stopped(int timeout_ms = 5000);
  void send_signal(int sig);
  // The window gets a new size, as a terminal emulator's does: its cells
  // first, then the terminal device's size, which tells the program
  // (SIGWINCH).
  void resize(int rows, int columns);
  // With job_control: the shell takes the terminal back, as one does when
  // the job's first command dies, and the program is a background process
  // group from now on.  Whether the shell had it in time.
  bool shell_takes_terminal(int timeout_ms = 5000);

  int rows() const { return options_.rows; }
  int columns() const { return options_.columns; }
  // The screen as code page 437 bytes, one string per row.
  std::vector<std::string> screen() const;
  std::string row(int r) const;
  int cursor_row() const;
  int cursor_column() const;
  TerminalProps props() const { return props_; }
  // The emulator's modes after the program: would a line feed on the last
  // row scroll the whole screen, does writing past the last column wrap?
  // (Both probe by writing into the emulator.)
  bool probe_full_screen_scrolls();
  bool probe_autowrap();

  termios modes() const;  // of the terminal device, as stty -g shows them
  void set_modes(const termios& modes);
  // Bytes typed on the terminal that nobody has read (a shell would).
  int unread_input() const;
  std::string output() const { return output_; }  // every byte the program wrote
  // Answers of the emulator still on their way over the slow link.
  bool answers_on_their_way() const { return !on_the_way_.empty(); }
  // How long until the next of them reaches the program; -1: none is on
  // its way.
  long next_answer_in_ms() const;

  // For libvterm's callbacks.
  void on_output(const char* bytes, std::size_t n);
  void on_prop(int prop, int value);

 private:
  void feed(const char* bytes, std::size_t n);
  void pump_once(int timeout_ms);
  // The answers on their way over a slow link that are due, typed.
  void deliver_answers();

  struct OnTheWay {
    std::chrono::steady_clock::time_point due;
    std::string bytes;
  };
  std::deque<OnTheWay> on_the_way_;
  PtyOptions options_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;      // the child the test waits for
  pid_t program_ = -1;  // the program itself, that signals go to
  int status_ = -1;
  bool exited_ = false;
  bool typed_ahead_ = false;
  std::string pending_query_;
  std::string output_;
  TerminalProps props_;
};

bool same_modes(const termios& a, const termios& b);

}  // namespace quorvelt::testing
