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

// An edit of the line as an editing key makes it: the cursor goes to
// cursor, then (where it erases) count bytes go from index from on; an
// erase of 0 bytes still has its echo.
struct LineEdit {
  std::size_t cursor = 0;
  bool erases = false;
  std::size_t from = 0;
  std::size_t count = 0;
  friend bool operator==(const LineEdit&, const LineEdit&) = default;
};

class LineBuffer {
 public:
  std::string_view text() const { return {reinterpret_cast<const char*>(bytes_.data()), length_}; }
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

  // ---- the edits of the editing keys, each saying what it would change

  // One byte left; one right (at the end the cursor stays).
  LineEdit left() const { return move(cursor_ > 0 ? cursor_ - 1 : 0); }
  LineEdit right() const { return move(std::min(cursor_ + 1, length_)); }
  // To the start of the line; to its end.
  LineEdit home() const { return move(0); }
  LineEdit end() const { return move(length_); }
  // To the start of the word before the cursor; to the start of the next.
  LineEdit word_left() const;
  LineEdit word_right() const;
  // The byte before the cursor (at the start of the line, the one under
  // it); the byte under the cursor; every byte from the cursor on; all.
  LineEdit backspace() const;
  LineEdit delete_at_cursor() const;
  LineEdit delete_to_end() const { return {cursor_, true, cursor_, length_ - cursor_}; }
  LineEdit clear() const { return {0, true, 0, length_}; }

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
  LineEdit move(std::size_t index) const { return {index, false, 0, 0}; }

  std::array<std::uint8_t, kMaxInputLine + 1> bytes_{};  // NUL behind the line
  std::size_t length_ = 0;
  std::size_t cursor_ = 0;
  bool insert_ = false;
  std::array<std::uint8_t, kPendingGroupMax> pending_{};
  std::size_t pending_length_ = 0;
};

}  // namespace quorvelt
