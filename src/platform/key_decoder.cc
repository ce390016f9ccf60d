#include "platform/key_decoder.h"

#include "platform/cp437.h"

namespace quorvelt {

// A first form: plain bytes, the erase character as Backspace, UTF-8 as
// code page 437, a lone ESC as Esc.
void KeyDecoder::feed(std::uint8_t byte) {
  if (partial_.empty()) {
    if (byte == erase_) {
      keys_.push_back(KeyEvent::Char(0x08));
    } else if (byte == 0x1B || byte >= 0x80) {
      partial_.push_back(static_cast<char>(byte));
    } else {
      keys_.push_back(KeyEvent::Char(byte));
    }
    return;
  }
  partial_.push_back(static_cast<char>(byte));
  if (static_cast<std::uint8_t>(partial_[0]) >= 0x80) {
    const auto lead = static_cast<std::uint8_t>(partial_[0]);
    const std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (partial_.size() < need) return;
    if (const auto c = utf8_to_cp437(partial_)) {
      keys_.push_back(KeyEvent::Char(static_cast<std::uint8_t>((*c)[0])));
    } else {
      keys_.push_back(KeyEvent::Named(Key::kOther));
    }
    partial_.clear();
    return;
  }
  // ESC followed by something: unknown for now, one dropped key when it ends.
  if (byte >= 0x40 && byte <= 0x7E && partial_.size() > 2) {
    keys_.push_back(KeyEvent::Named(Key::kOther));
    partial_.clear();
  }
}

void KeyDecoder::timeout() {
  if (partial_ == "\x1B") {
    keys_.push_back(KeyEvent::Char(0x1B));
  } else if (!partial_.empty()) {
    keys_.push_back(KeyEvent::Named(Key::kOther));
  }
  partial_.clear();
}

KeyEvent KeyDecoder::next() {
  const KeyEvent key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace quorvelt
