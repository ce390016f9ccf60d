// Turns the bytes that a terminal sends into the PC's key events, one byte
// at a time, without any I/O.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "platform/platform.h"

namespace quorvelt {

class KeyDecoder {
 public:
  // erase: the terminal's erase character (termios VERASE), the Backspace
  // key.
  explicit KeyDecoder(std::uint8_t erase = 0x7F) : erase_(erase) {}

  // Feeds one byte; keys that it completes become available to next().
  void feed(std::uint8_t byte);
  // No further byte came within the short wait: what is pending (a lone
  // ESC, a cut-off sequence) is decided now.
  void timeout();
  // A sequence or character has begun and waits for more bytes.
  bool pending() const { return !partial_.empty(); }
  bool has_key() const { return !keys_.empty(); }
  KeyEvent next();  // has_key() must hold

 private:
  std::uint8_t erase_;
  std::string partial_;
  std::deque<KeyEvent> keys_;
};

}  // namespace quorvelt
