#include "platform/posix/terminal/terminal_keyboard.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/posix/terminal/posix_signals.h"

namespace quorvelt {
namespace {

// How long the rest of an escape sequence (or of a UTF-8 character) may
// take to follow its first byte; after that a lone ESC is the Esc key.
constexpr int kSequenceWaitMs = 100;

}  // namespace

void TerminalKeyboard::start(std::uint8_t erase, bool latin1, TerminalScreen& screen,
                             LineScreen* lines) {
  erase_ = erase;
  latin1_ = latin1;
  screen_ = &screen;
  line_screen_ = lines;
  lines_ = lines != nullptr;
  decoder_ = KeyDecoder(erase_, latin1_);
}

TerminalKeyboard::Fill TerminalKeyboard::fill(int timeout_ms, bool let_interrupt_in) {
  if (ended_) return Fill::kEnded;
  pollfd p{0, POLLIN, 0};
  timespec wait{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
  const int ready = ::ppoll(&p, 1, timeout_ms < 0 ? nullptr : &wait,
                            let_interrupt_in ? posix_signals::wait_mask() : nullptr);
  if (ready == 0) return Fill::kTimeout;
  if (ready < 0) return errno == EINTR ? Fill::kInterrupted : Fill::kEnded;
  std::uint8_t chunk[64];
  const ssize_t n = ::read(0, chunk, sizeof chunk);
  if (n < 0) {
    if (errno == EINTR || errno == EAGAIN) return Fill::kInterrupted;
    ended_ = true;
    return Fill::kEnded;
  }
  if (n == 0) {  // the terminal has hung up
    ended_ = true;
    return Fill::kEnded;
  }
  for (ssize_t i = 0; i < n; ++i) decoder_.feed(chunk[i]);
  if (decoder_.has_answer()) {
    answers_came_ = true;
    if (answers_) answers_();
  }
  return Fill::kBytes;
}

bool TerminalKeyboard::key_waiting() {
  if (decoder_.has_key()) return true;
  if (!present_) return false;
  if (fill(0, false) == Fill::kBytes) return decoder_.has_key() || decoder_.pending();
  return false;
}

KeyEvent TerminalKeyboard::read_key() {
  // Only a SIGINT that comes while the keyboard is awaited is the break key;
  // one that came before is dropped before the echo shows that the wait has
  // begun.
  posix_signals::drop_interrupt();
  // Keys that are already there (typed ahead, a paste) are taken without a
  // wait: the screen's bytes and the display cursor go out only when the
  // program really waits, so that a paste costs no cursor changes.
  if (decoder_.has_key()) return decoder_.next();
  if (present_ && !ended_ && !decoder_.pending() && fill(0, false) == Fill::kBytes &&
      decoder_.has_key())
    return decoder_.next();
  screen_->prepare_wait();
  for (;;) {
    if (decoder_.has_key()) return decoder_.next();
    if (!present_ || ended_) return KeyEvent::Named(Key::kBreak);
    // Back from a stop that came outside the wait.
    if (posix_signals::resume_came()) return KeyEvent::Named(Key::kResized);
    // The wait for the rest of a sequence counts from its last byte; the
    // signals that end a wait meanwhile (a resize, a stop) do not make it
    // longer, so that a lone Esc is the Esc key in time even then.
    using Clock = std::chrono::steady_clock;
    const auto now = Clock::now();
    auto ms_until = [&](Clock::time_point t) {
      return static_cast<int>(std::max<long long>(
          0, std::chrono::duration_cast<std::chrono::milliseconds>(t - now).count()));
    };
    int wait_ms = -1;
    if (decoder_.pending()) {
      if (!sequence_waits_) {
        sequence_waits_ = true;
        sequence_deadline_ = now + std::chrono::milliseconds(kSequenceWaitMs);
      }
      wait_ms = ms_until(sequence_deadline_);
    }
    if (wake_) wait_ms = wait_ms < 0 ? ms_until(*wake_) : std::min(wait_ms, ms_until(*wake_));
    answers_came_ = false;
    const Fill got = fill(wait_ms, true);
    if (got == Fill::kBytes) sequence_waits_ = false;
    switch (got) {
      case Fill::kBytes:
        // What the answers told may show at once (the cursor's shape).
        if (answers_came_) screen_->prepare_wait();
        break;
      case Fill::kTimeout:
        if (decoder_.pending() && Clock::now() >= sequence_deadline_) {
          sequence_waits_ = false;
          decoder_.timeout();
        }
        if (wake_ && Clock::now() >= *wake_) {
          wake_.reset();
          screen_->prepare_wait();
        }
        break;
      case Fill::kInterrupted:
        if (posix_signals::take_interrupt()) return KeyEvent::Named(Key::kBreak);
        // A new size, or the terminal back after a stop: the screen is
        // drawn anew.
        if (posix_signals::resize_came() || posix_signals::resume_came())
          return KeyEvent::Named(Key::kResized);
        screen_->prepare_wait();
        break;
      case Fill::kEnded: return KeyEvent::Named(Key::kBreak);
    }
  }
}

void TerminalKeyboard::flush() {
  // Answers on their way are no keys: what has come is read through the
  // decoder, which takes them, and only the keys are dropped.
  const bool answers_awaited = decoder_.awaiting();
  if (present_ && answers_awaited) {
    while (fill(0, false) == Fill::kBytes) {
    }
  }
  decoder_.reset();
  sequence_waits_ = false;
  line_.clear();
  typed_.clear();
  ahead_.clear();
  if (present_ && !answers_awaited) ::tcflush(0, TCIFLUSH);
}

// The line's bytes go through the key decoder, so that UTF-8 (or ISO
// 8859-1) becomes code page 437; what is no character of code page 437 is
// no part of the line.
void TerminalKeyboard::take_typed_keys() {
  const bool echoes = state_.keyboard_echoes();
  while (decoder_.has_key()) {
    const KeyEvent key = decoder_.next();
    if (key.key != Key::kCharacter || key.character < 0x20 || key.character == 0x7F) continue;
    typed_.push_back(static_cast<char>(key.character));
    if (echoes) line_screen_->echo(std::string(1, static_cast<char>(key.character)));
  }
}

bool TerminalKeyboard::edit(std::uint8_t byte) {
  const bool echoes = state_.keyboard_echoes();
  auto is = [&](int which) { return state_.keyboard_key(which) == byte; };
  const bool control = byte == '\n' || byte == erase_ || is(VKILL) || is(VEOF);
  if (!control) {
    decoder_.feed(byte);
    take_typed_keys();
    return false;
  }
  // A sequence cut off by a control key is no key.
  decoder_.timeout();
  take_typed_keys();
  if (byte == '\n') {
    for (char c : typed_) line_.push_back(static_cast<std::uint8_t>(c));
    line_.push_back(0x0D);
    typed_.clear();
    if (echoes) screen_->emit_untracked("\r\n");
    return true;
  }
  if (byte == erase_ || is(VKILL)) {
    const std::size_t gone =
        byte == erase_ ? std::min<std::size_t>(typed_.size(), 1) : typed_.size();
    typed_.resize(typed_.size() - gone);
    std::string rub;
    for (std::size_t i = 0; i < gone; ++i) rub += "\b \b";
    if (echoes) screen_->emit(rub);
    return false;
  }
  // The end-of-file key: the end of the input on an empty line, else
  // nothing.
  if (typed_.empty()) ended_line_ = true;
  return typed_.empty();
}

std::uint32_t TerminalKeyboard::read_line(std::uint8_t* buffer, std::uint32_t count) {
  screen_->prepare_wait();
  ended_line_ = false;
  while (line_.empty()) {
    while (!ahead_.empty() && line_.empty()) {
      const std::uint8_t byte = ahead_.front();
      ahead_.pop_front();
      edit(byte);
      if (ended_line_) return 0;
    }
    if (!line_.empty()) break;
    // Back from a stop (the stop and continue come at any moment, not only
    // in the wait): the shell wrote its lines meanwhile.
    if (posix_signals::take_resume()) {
      line_screen_->show_open_line_again();
      if (state_.keyboard_echoes()) line_screen_->echo(typed_);
    }
    screen_->flush();
    if (ended_) return 0;
    pollfd p{0, POLLIN, 0};
    const timespec wait{0, kSequenceWaitMs * 1000000L};
    const int ready =
        ::ppoll(&p, 1, decoder_.pending() ? &wait : nullptr, posix_signals::wait_mask());
    if (ready == 0) {
      decoder_.timeout();
      take_typed_keys();
      continue;
    }
    if (ready < 0) {
      if (errno != EINTR) return 0;
      if (posix_signals::take_interrupt()) {
        if (state_.keyboard_echoes()) screen_->emit("^C");
        typed_.clear();
        line_.push_back(0x03);
        break;
      }
      continue;
    }
    std::uint8_t chunk[256];
    const ssize_t n = ::read(0, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      ended_ = true;
      return 0;
    }
    if (n == 0) {  // the terminal has hung up
      ended_ = true;
      return 0;
    }
    ahead_.insert(ahead_.end(), chunk, chunk + n);
  }
  screen_->flush();
  std::uint32_t got = 0;
  while (got < count && !line_.empty()) {
    buffer[got++] = line_.front();
    line_.pop_front();
  }
  return got;
}

std::uint8_t TerminalKeyboard::flush_and_read_char() {
  // A keyboard of lines reads this one key as a single key.
  struct SingleKeys {
    SingleKeys(TerminalState& s, bool o) : state(s), on(o) {
      if (on) state.read_single_keys(true);
    }
    ~SingleKeys() {
      if (on) state.read_single_keys(false);
    }
    TerminalState& state;
    bool on;
  } single_keys(state_, lines_ && present_);
  // The keyboard is emptied before the waiting text is shown, so that a
  // key pressed once it shows is never thrown away.
  flush();
  screen_->prepare_wait();
  if (!present_) {
    std::uint8_t byte = 0;
    while (::read(0, &byte, 1) < 0 && errno == EINTR) {
    }
    return byte;
  }
  for (;;) {
    // Back from a stop: the key prompt again (before the screen forgets
    // what it showed), then the cursor.
    if (resumed_ && !lines_ && posix_signals::resume_came()) resumed_();
    screen_->prepare_wait();
    const Fill got = fill(-1, false);
    if (got == Fill::kEnded) return 0;
    if (got != Fill::kBytes) continue;
    // A key that sends a sequence is one key: its other bytes go too.
    while (decoder_.pending() && fill(kSequenceWaitMs, false) == Fill::kBytes) {
    }
    decoder_.timeout();
    // Bytes that were only the terminal's answers are no key.
    if (decoder_.has_key()) break;
  }
  std::uint8_t character = 0;
  if (decoder_.has_key()) character = decoder_.next().character;
  decoder_.reset();
  return character;
}

}  // namespace quorvelt
