#include "base/visible_text.h"

#include <cstdint>

#include "base/cp437.h"
#include "base/utf8.h"

namespace quorvelt {
namespace {

bool escaped_character(char32_t c) {
  return (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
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
      out += "\\u";
      append_hex(out, *c, 4);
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
