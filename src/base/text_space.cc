/*
 * Keeps account of the room that text values take from a bounded store. TextSpace only counts; the
 * bytes themselves live in each TextValue, which pairs every take with one give_back of the same
 * length. A move hands the room over without touching the count.
 */
#include "base/text_space.h"

#include <utility>

#include "base/error.h"

namespace quorvelt {

void TextSpace::take(std::size_t length) {
  const std::size_t need = length + kDescriptorSize;
  if (need > capacity_ - used_) raise_error(kErrStringSpace);
  used_ += need;
}

void TextSpace::give_back(std::size_t length) { used_ -= length + kDescriptorSize; }

TextValue::TextValue(TextSpace& space, std::string_view bytes) : space_(&space) { assign(bytes); }

TextValue::TextValue(const TextValue& other) : space_(other.space_) { assign(other.bytes_); }

TextValue::TextValue(TextValue&& other) noexcept
    : space_(other.space_),
      bytes_(std::move(other.bytes_)),
      holds_room_(std::exchange(other.holds_room_, false)) {
  other.bytes_.clear();
}

TextValue& TextValue::operator=(const TextValue& other) {
  if (this != &other) assign(other.bytes_);
  return *this;
}

TextValue& TextValue::operator=(TextValue&& other) noexcept {
  if (this != &other) {
    release();
    space_ = other.space_;
    bytes_ = std::move(other.bytes_);
    holds_room_ = std::exchange(other.holds_room_, false);
    other.bytes_.clear();
  }
  return *this;
}

TextValue::~TextValue() { release(); }

void TextValue::assign(std::string_view bytes) {
  // Old and new text are counted together for a moment: in a space of 16, replacing 5 bytes by 4
  // needs 9 + 8 = 17 and raises.
  space_->take(bytes.size());  // raises 14 and leaves the old value intact
  Bytes copy(bytes);
  release();
  bytes_ = std::move(copy);
  holds_room_ = true;
}

void TextValue::release() {
  // An assigned empty text still holds its 4 descriptor bytes, so the size alone cannot tell.
  if (holds_room_) space_->give_back(bytes_.size());
  holds_room_ = false;
  bytes_.clear();
}

}  // namespace quorvelt
