// The line being edited, without any I/O: its bytes, the cursor index, the
// insert mode and the group of typed characters not yet in the line.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorvelt {

inline constexpr std::size_t kMaxInputLine = 255;
inline constexpr std::size_t kPendingGroupMax = 16;

class LineBuffer {
 public:
  std::string_view text() const {
    return {reinterpret_cast<const char*>(bytes_.data()), length_};
  }
  std::size_t length() const { return length_; }
  std::size_t cursor() const { return cursor_; }
  bool insert_mode() const { return insert_; }
  // The byte at index i; the NUL behind the line at i == length.
  std::uint8_t at(std::size_t i) const { return bytes_[i]; }

  void set_cursor(std::size_t index) { cursor_ = std::min(index, length_); }
  void set_insert_mode(bool on) { insert_ = on; }

  // Puts group at the cursor, inserted or overwriting by the mode, and moves
  // the cursor behind it.  A group that would make the line longer than
  // kMaxInputLine is not taken: false, and the line is unchanged.
  bool put(std::string_view group);
  // Removes count bytes from index from on (as many as there are); the
  // cursor is left as it is.
  void erase(std::size_t from, std::size_t count);

  std::string_view pending() const {
    return {reinterpret_cast<const char*>(pending_.data()), pending_length_};
  }
  bool pending_full() const { return pending_length_ == kPendingGroupMax; }
  // The caller puts a full group into the line first; a character beyond
  // the sixteenth is not kept.
  void add_pending(std::uint8_t c) {
    if (pending_length_ < kPendingGroupMax) pending_[pending_length_++] = c;
  }
  void clear_pending() { pending_length_ = 0; }

 private:
  std::array<std::uint8_t, kMaxInputLine + 1> bytes_{};  // NUL behind the line
  std::size_t length_ = 0;
  std::size_t cursor_ = 0;
  bool insert_ = false;
  std::array<std::uint8_t, kPendingGroupMax> pending_{};
  std::size_t pending_length_ = 0;
};

}  // namespace quorvelt
