// The PC's keyboard on the terminal: the bytes of standard input through
// the key decoder, a short wait for the rest of an escape sequence, SIGINT
// as Ctrl+Break, SIGWINCH during a wait as Key::kResized.  On a terminal of
// lines, the lines that the terminal lets the user edit.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "platform/posix/terminal/key_decoder.h"
#include "platform/posix/terminal/line_screen.h"
#include "platform/posix/terminal/terminal_screen.h"
#include "platform/posix/terminal/terminal_state.h"

namespace quorvelt {

class TerminalKeyboard {
 public:
  // present: standard input is a terminal.  Before every wait the screen
  // shows the display cursor and everything written.  state: the
  // keyboard's modes as found (its echo, its control keys), and the switch
  // to single keys.
  TerminalKeyboard(bool present, TerminalScreen& screen, TerminalState& state)
      : present_(present), screen_(&screen), state_(state) {}
  TerminalKeyboard(const TerminalKeyboard&) = delete;
  TerminalKeyboard& operator=(const TerminalKeyboard&) = delete;

  // The terminal's erase character, whether it sends ISO 8859-1, and the
  // screen it shows; lines: that screen, on a terminal of lines.
  void start(std::uint8_t erase, bool latin1, TerminalScreen& screen, LineScreen* lines);
  // What shows the key prompt again once the terminal is back after a stop.
  void on_resume(std::function<void()> show_again) { resumed_ = std::move(show_again); }
  // What takes the terminal's answers to the run's questions, called once
  // they came among the keys.
  void on_answers(std::function<void()> take) { answers_ = std::move(take); }
  // A wait for a key ends then for a while to show the screen again (the
  // cursor may get its shape then); none: no such moment.
  void wake_at(std::optional<std::chrono::steady_clock::time_point> when) { wake_ = when; }
  // Where bytes that arrive outside a read (during the start-up's question
  // for the cursor) are kept for the line input, and where the answers to
  // the questions are read.
  KeyDecoder& decoder() { return decoder_; }

  bool key_waiting();
  KeyEvent read_key();
  void flush();
  std::uint8_t flush_and_read_char();
  // A terminal of lines: up to count bytes of the line being read, code
  // page 437, its end a CR; waits for Enter.  The line is edited with the
  // terminal's erase and kill keys only, and echoed where the terminal
  // echoes; a key that sends a sequence, and any other control key, is
  // dropped unseen.  The break key during the wait is the byte 03h; a
  // count of 0 is the end of the input (the terminal's end-of-file key on
  // an empty line, or a hang-up).  After a stop the prompt and the text
  // typed so far are shown again.
  std::uint32_t read_line(std::uint8_t* buffer, std::uint32_t count);

 private:
  enum class Fill : std::uint8_t { kBytes, kTimeout, kInterrupted, kEnded };
  // Reads what the keyboard has into the decoder, waiting at most
  // timeout_ms (-1: as long as it takes); with let_interrupt_in, a SIGINT
  // ends the wait.
  Fill fill(int timeout_ms, bool let_interrupt_in);

  bool present_;
  TerminalScreen* screen_;
  TerminalState& state_;
  LineScreen* line_screen_ = nullptr;
  bool lines_ = false;
  KeyDecoder decoder_;
  // A terminal of lines: one byte as the line's editing takes it; true at
  // the end of the line.
  bool edit(std::uint8_t byte);
  // The keys the decoder completed, into the line being typed.
  void take_typed_keys();

  std::function<void()> resumed_;
  std::function<void()> answers_;
  std::optional<std::chrono::steady_clock::time_point> wake_;
  bool answers_came_ = false;
  std::deque<std::uint8_t> line_;   // the line's bytes not yet read
  std::string typed_;               // the line being typed (lines)
  std::deque<std::uint8_t> ahead_;  // bytes read behind its end
  std::uint8_t erase_ = 0x7F;
  bool latin1_ = false;
  bool ended_ = false;
  bool ended_line_ = false;  // the end-of-file key on an empty line
  // A sequence begun waits for its rest until then.
  bool sequence_waits_ = false;
  std::chrono::steady_clock::time_point sequence_deadline_{};
};

}  // namespace quorvelt
