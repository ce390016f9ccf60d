/*
 * Decodes and encodes UTF-8. Utf8Reader::feed is the one place where bytes are judged: read_utf8
 * runs a new reader over a text for a single character, and is_utf8 repeats that to the end.
 * Between bytes the reader keeps the bits gathered, the count of bytes still due and the bounds
 * for the next one.
 */
#include "base/utf8.h"

namespace quorvelt {

Utf8Reader::Step Utf8Reader::feed(std::uint8_t byte) {
  if (left_ == 0) {
    low_ = 0x80;
    high_ = 0xBF;
    if (byte < 0x80) {
      code_point_ = byte;
      return Step::kCharacter;
    }
    if (byte >= 0xC2 && byte <= 0xDF) {
      left_ = 1;
      code_point_ = byte & 0x1Fu;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      left_ = 2;
      code_point_ = byte & 0x0Fu;
      if (byte == 0xE0) low_ = 0xA0;   // no overlong forms
      if (byte == 0xED) high_ = 0x9F;  // no surrogates
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      left_ = 3;
      code_point_ = byte & 0x07u;
      if (byte == 0xF0) low_ = 0x90;   // no overlong forms
      if (byte == 0xF4) high_ = 0x8F;  // nothing above U+10FFFF
    } else {
      return Step::kInvalid;  // a continuation byte, C0, C1 or F5 to FF
    }
    return Step::kMore;
  }
  if (byte < low_ || byte > high_) {
    // With left_ at 0, the same byte fed again is judged as a first byte.
    left_ = 0;
    return Step::kBroken;
  }
  // Narrowed bounds hold for the second byte only. In E0h A0h 80h the last byte would be refused
  // if low_ stayed at A0h.
  low_ = 0x80;
  high_ = 0xBF;
  // Each continuation byte adds six bits: C3h leaves 3, and A9h makes it (3 << 6) | 29h = E9h.
  code_point_ = (code_point_ << 6) | (byte & 0x3Fu);
  return --left_ > 0 ? Step::kMore : Step::kCharacter;
}

std::optional<char32_t> read_utf8(std::string_view text, std::size_t& at) {
  Utf8Reader reader;
  for (std::size_t i = at; i < text.size(); ++i) {
    switch (reader.feed(static_cast<std::uint8_t>(text[i]))) {
      case Utf8Reader::Step::kCharacter: at = i + 1; return reader.character();
      case Utf8Reader::Step::kMore: continue;
      case Utf8Reader::Step::kInvalid:
      case Utf8Reader::Step::kBroken: return std::nullopt;
    }
  }
  return std::nullopt;  // cut off at the end of the text
}

bool is_utf8(std::string_view text) {
  // read_utf8 moves i behind each character it accepts, so the loop needs no step of its own; an
  // empty text passes.
  for (std::size_t i = 0; i < text.size();) {
    if (!read_utf8(text, i)) return false;
  }
  return true;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace quorvelt
