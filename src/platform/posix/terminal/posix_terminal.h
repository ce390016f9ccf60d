// The controlling terminal as the PC's screen and keyboard.
//
// The screen is the terminal behind standard output, or behind standard
// input when only the output is redirected; the keyboard is standard input
// when that is a terminal.  While the run lasts the terminal is "taken":
// its modes and set-up are those of TerminalState (terminal_state.h),
// and the fatal and stop signals give it back.  What the terminal can do
// comes from TerminalCaps (terminal_caps.h): a screen of cells (CellScreen)
// or a terminal of lines (LineScreen).  The keys are TerminalKeyboard's.  A
// new size (SIGWINCH) is taken when the run waits for a key or asks for the
// geometry.
//
// The terminal is asked what it is and where its cursor stands; its
// answers are read whenever they come, among the keys or from the screen's
// own device, and what they tell is taken then.  The start waits a short
// while for the first ones, never longer; the end reads those still on
// their way (for as long as they may come) and drops them, so that none
// reaches the shell.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/platform.h"
#include "platform/posix/terminal/cell_screen.h"
#include "platform/posix/terminal/line_screen.h"
#include "platform/posix/terminal/terminal_caps.h"
#include "platform/posix/terminal/terminal_keyboard.h"
#include "platform/posix/terminal/terminal_state.h"

namespace quorvelt {

class PosixTerminal {
 public:
  PosixTerminal();
  ~PosixTerminal();
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  // The screen is standard output: its bytes share standard output's order.
  bool screen_is_stdout() const { return devices_.screen_fd == 1; }
  // Standard input is the keyboard of a terminal of lines: reading it gives
  // the terminal's own edited line.
  bool keyboard_reads_lines() const { return taken_ && lines_ && devices_.keyboard; }

  // Takes the terminal for the run (once); gives it back (idempotent).
  void take();
  void give_back();

  // The screen's size (after a new size, the new one) and the display
  // cursor, with the terminal taken.
  ScreenGeometry geometry();
  CellPos display_cursor();
  // Takes a new size that the terminal reported, or the terminal back
  // after a stop: the window set up anew, and the cursor asked for again;
  // false when there was neither (resume_too: the stop is looked at as
  // well).  screen_change() tells what became of the rows.
  bool take_resize(bool resume_too = true);
  ScreenChange screen_change() const { return change_; }

  // The screen of cells, or once the terminal is taken as one of lines,
  // the screen of lines.
  TerminalScreen& screen() { return *screen_; }
  TerminalKeyboard& keyboard() { return keyboard_; }

 private:
  struct Devices {
    int screen_fd = -1;
    bool own_screen_fd = false;
    bool keyboard = false;            // standard input is a terminal
    bool keyboard_is_screen = false;  // ... the same one as the screen
  };
  static Devices find_devices();
  void take_lines(TerminalCharset charset);
  // The screen's size as the terminal says (80 by 25 where it does not),
  // and its own width.
  ScreenGeometry read_geometry(std::uint16_t& real_columns) const;
  // The set-up and undo of the screen for its geometry, to the owner.
  void keep_set_up(ScreenGeometry geometry);
  // After a stop during the key prompt: its text again where the terminal
  // now has its cursor.
  void show_key_prompt_again();
  // Asks the terminal where its cursor stands; none when it does not say.
  // first: at the start, with the questions about the terminal itself
  // before it (terminal_caps.h), whose answers go into the capabilities.
  std::optional<CellPos> query_cursor(bool first);

  using Clock = std::chrono::steady_clock;
  // The device that the answers come from (the keyboard, or the screen's
  // own when the keyboard is another), and the decoder that reads them.
  void open_answers();
  KeyDecoder& answers() { return own_answer_fd_ ? screen_answers_ : keyboard_.decoder(); }
  // A question to the terminal: its bytes out, and awaited.
  std::uint32_t ask(Question question, const std::string& bytes);
  // Reads what came of the answers until the deadline; false when nothing
  // came in time or the device ended.
  bool read_answers(Clock::time_point deadline);
  // What the answers that came tell, taken: into the capabilities and the
  // screen, and the question for the style where they call for it.
  void take_answers();
  // Until when the cursor keeps the terminal's own shape: while answers
  // that tell what that shape is may still come, for a while.
  Clock::time_point shapes_held_until();
  // At the end: the answers still on their way read and dropped; what was
  // typed meanwhile goes back to where it was typed.
  void drop_late_answers();

  Devices devices_;
  // What the run changed on the terminal and gives back: the screen, the
  // keyboard and the signal handlers share it.
  TerminalState state_;
  bool taken_ = false;
  bool lines_ = false;
  bool answers_query_ = false;  // the terminal answered the start-up's question
  int answer_fd_ = -1;
  bool own_answer_fd_ = false;
  KeyDecoder screen_answers_;
  // The last question for the cursor that wants its answer, and the answer.
  std::uint32_t cursor_question_ = 0;
  std::optional<CursorReport> cursor_answer_;
  bool style_asked_ = false;
  bool ending_ = false;
  Clock::time_point first_asked_{};
  Clock::time_point last_asked_{};
  ScreenChange change_ = ScreenChange::kStayed;
  TerminalCaps caps_;
  CellScreen cells_;
  LineScreen lines_screen_;
  TerminalScreen* screen_ = &cells_;
  TerminalKeyboard keyboard_;
};

}  // namespace quorvelt
