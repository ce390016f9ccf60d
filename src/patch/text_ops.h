// The small text operations of the patch procedure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/text_space.h"

namespace quorvelt {

// A fixed-length text: always exactly its declared length.
class FixedText {
 public:
  explicit FixedText(std::size_t length) : bytes_(length, '\0') {}
  const Bytes& bytes() const { return bytes_; }
  std::size_t length() const { return bytes_.size(); }
  Bytes& mutable_bytes() { return bytes_; }

 private:
  Bytes bytes_;
};

// A text of length 1 holding code; a code above 255 raises 5.
TextValue text_of_code(TextSpace& space, std::uint16_t code);
TextValue concat_texts(const TextValue& left, const TextValue& right);
// The first bytes of source, cut to the field or filled with blanks.
void assign_fixed(const TextValue& source, FixedText& field);
bool texts_equal(std::string_view left, std::string_view right);
void assign_text(std::string_view source, TextValue& target);

}  // namespace quorvelt
