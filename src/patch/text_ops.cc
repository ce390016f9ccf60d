/*
 * Makes texts from a code or from two joined texts, and copies them into a fixed field or an
 * existing value.
 */
#include "patch/text_ops.h"

#include <algorithm>

#include "base/error.h"

namespace quorvelt {

TextValue text_of_code(TextSpace& space, std::uint16_t code) {
  if (code > 0xFF) raise_error(kErrIllegalCall);
  const char byte = static_cast<char>(code);
  return TextValue(space, std::string_view(&byte, 1));
}

TextValue concat_texts(const TextValue& left, const TextValue& right) {
  Bytes joined = left.bytes();
  joined += right.bytes();
  // The new text goes into left's space, whichever space right belongs to.
  return TextValue(left.space(), joined);
}

void assign_fixed(const TextValue& source, FixedText& field) {
  Bytes& bytes = field.mutable_bytes();
  const std::size_t n = std::min(bytes.size(), source.size());
  std::copy_n(source.bytes().begin(), n, bytes.begin());
  // One byte in a field of three is followed by two blanks; three or more leave nothing to fill.
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(n), bytes.end(), ' ');
}

bool texts_equal(std::string_view left, std::string_view right) { return left == right; }

void assign_text(std::string_view source, TextValue& target) { target.assign(source); }

}  // namespace quorvelt
