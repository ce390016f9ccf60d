/*
 * Edits the line in place in a fixed array with a NUL behind its last byte: put and erase change
 * the bytes, while the key edits only return a LineEdit for the caller to carry out.
 */
#include "console/line_buffer.h"

#include <algorithm>
#include <cstring>

namespace quorvelt {

bool LineBuffer::put(std::string_view group) {
  const std::size_t n = group.size();
  if (n == 0) return true;
  if (insert_) {
    if (length_ + n > kMaxInputLine) return false;
    // The tail moves up first, or the copy below would overwrite it; memmove is needed because the
    // ranges may overlap.
    std::memmove(&bytes_[cursor_ + n], &bytes_[cursor_], length_ - cursor_);
    length_ += n;
  } else {
    // Overwriting lengthens the line only past its end: length 5, cursor 4 and 3 bytes give 7, but
    // cursor 1 leaves 5.
    const std::size_t end = std::max(length_, cursor_ + n);
    if (end > kMaxInputLine) return false;
    length_ = end;
  }
  std::memcpy(&bytes_[cursor_], group.data(), n);
  bytes_[length_] = 0;
  cursor_ += n;
  return true;
}

namespace {

bool is_word_byte(std::uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

LineEdit LineBuffer::word_left() const {
  std::size_t i = cursor_;
  while (i > 0 && !is_word_byte(bytes_[i - 1])) --i;
  while (i > 0 && is_word_byte(bytes_[i - 1])) --i;
  return move(i);
}

LineEdit LineBuffer::word_right() const {
  std::size_t i = cursor_;
  while (i < length_ && is_word_byte(bytes_[i])) ++i;
  while (i < length_ && !is_word_byte(bytes_[i])) ++i;
  return move(i);
}

LineEdit LineBuffer::backspace() const {
  if (length_ == 0) return move(cursor_);
  const std::size_t at = cursor_ > 0 ? cursor_ - 1 : 0;
  return {at, true, at, 1};
}

LineEdit LineBuffer::delete_at_cursor() const {
  if (cursor_ == length_) return move(cursor_);
  return {cursor_, true, cursor_, 1};
}

void LineBuffer::erase(std::size_t from, std::size_t count) {
  if (from >= length_) return;
  // Without this limit the unsigned tail length below would wrap around.
  count = std::min(count, length_ - from);
  std::memmove(&bytes_[from], &bytes_[from + count], length_ - from - count);
  length_ -= count;
  bytes_[length_] = 0;
}

}  // namespace quorvelt
