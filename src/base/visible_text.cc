#include "base/visible_text.h"

#include <cstdint>

#include "base/cp437.h"
#include "base/utf8.h"

namespace quorvelt {
namespace {

// The characters written out, as ranges from first to last: the C1
// controls, the line and paragraph separators, and every format character
// of Unicode 15.1 (General_Category Cf), which a terminal shows as nothing
// (the soft hyphen, the zero-width characters, the word joiner, the byte
// order mark, the tags) or which reorder what it shows (the bidirectional
// controls).
struct Range {
  char32_t first;
  char32_t last;
};
constexpr Range kEscaped[] = {
    {0x0080, 0x009F},   {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},
    {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},
    {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x2064},
    {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
    {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
};

bool escaped_character(char32_t c) {
  for (const Range& range : kEscaped)
    if (c >= range.first && c <= range.last) return true;
  return false;
}

void append_hex(std::string& out, std::uint32_t value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
    out.push_back(kDigits[(value >> shift) & 0xF]);
}

}  // namespace

std::string visible_text(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (byte == '\\') {
      out += "\\\\";
      ++i;
      continue;
    }
    std::size_t next = i;
    const std::optional<char32_t> c = read_utf8(bytes, next);
    if (!c || *c < 0x20 || *c == 0x7F) {
      out += "\\x";
      append_hex(out, byte, 2);
      ++i;
      continue;
    }
    if (escaped_character(*c)) {
      out += *c > 0xFFFF ? "\\U" : "\\u";
      append_hex(out, *c, *c > 0xFFFF ? 8 : 4);
    } else {
      out.append(bytes.substr(i, next - i));
    }
    i = next;
  }
  return out;
}

bool shows_as_is(std::string_view bytes) { return visible_text(bytes) == bytes; }

std::string cp437_text_of_utf8(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::optional<char32_t> c = read_utf8(text, i);
    if (!c) {
      out += "\\x";
      append_hex(out, static_cast<std::uint8_t>(text[i]), 2);
      ++i;
    } else if (*c == '\n') {
      out += "\r\n";
    } else if (*c < 0x80) {
      out.push_back(static_cast<char>(*c));
    } else if (const std::optional<std::uint8_t> byte = cp437_byte(*c); byte && *byte >= 0x80) {
      out.push_back(static_cast<char>(*byte));
    } else {
      out += *c > 0xFFFF ? "\\U" : "\\u";
      append_hex(out, *c, *c > 0xFFFF ? 8 : 4);
    }
  }
  return out;
}

}  // namespace quorvelt
