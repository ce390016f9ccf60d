// The text space: the bounded store that every text value of a run lives in.
//
// Each value takes its length plus a small descriptor from the store; a
// value that does not fit raises 14 ("Platz fuer Zeichenkette nicht
// ausreichend").  Values give their room back when they change or go.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvelt {

// A byte string in code page 437: the type of every text of the system.
using Bytes = std::string;

class TextSpace {
 public:
  static constexpr std::size_t kDefaultCapacity = 0x8000;
  static constexpr std::size_t kDescriptorSize = 4;

  explicit TextSpace(std::size_t capacity = kDefaultCapacity) : capacity_(capacity) {}
  TextSpace(const TextSpace&) = delete;
  TextSpace& operator=(const TextSpace&) = delete;

  std::size_t capacity() const { return capacity_; }
  std::size_t used() const { return used_; }

  // Takes room for a text of length bytes, or raises 14.
  void take(std::size_t length);
  void give_back(std::size_t length);

 private:
  std::size_t capacity_;
  std::size_t used_ = 0;
};

// A text value of variable length (0 to 255 bytes in practice) held in a
// TextSpace.  Assigning a value takes room for the new bytes before the old
// ones are given back, as a copy must exist before the original is dropped.
class TextValue {
 public:
  explicit TextValue(TextSpace& space) : space_(&space) {}
  TextValue(TextSpace& space, std::string_view bytes);
  TextValue(const TextValue& other);
  TextValue(TextValue&& other) noexcept;
  TextValue& operator=(const TextValue& other);
  TextValue& operator=(TextValue&& other) noexcept;
  ~TextValue();

  void assign(std::string_view bytes);
  const Bytes& bytes() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  TextSpace& space() const { return *space_; }

 private:
  void release();

  TextSpace* space_;
  Bytes bytes_;
  bool holds_room_ = false;
};

}  // namespace quorvelt
