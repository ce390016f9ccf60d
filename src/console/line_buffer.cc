#include "console/line_buffer.h"

#include <algorithm>
#include <cstring>

namespace quorvelt {

bool LineBuffer::put(std::string_view group) {
  const std::size_t n = group.size();
  if (n == 0) return true;
  if (insert_) {
    if (length_ + n > kMaxInputLine) return false;
    std::memmove(&bytes_[cursor_ + n], &bytes_[cursor_], length_ - cursor_);
    length_ += n;
  } else {
    const std::size_t end = std::max(length_, cursor_ + n);
    if (end > kMaxInputLine) return false;
    length_ = end;
  }
  std::memcpy(&bytes_[cursor_], group.data(), n);
  bytes_[length_] = 0;
  cursor_ += n;
  return true;
}

void LineBuffer::erase(std::size_t from, std::size_t count) {
  if (from >= length_) return;
  count = std::min(count, length_ - from);
  std::memmove(&bytes_[from], &bytes_[from + count], length_ - from - count);
  length_ -= count;
  bytes_[length_] = 0;
}

}  // namespace quorvelt
