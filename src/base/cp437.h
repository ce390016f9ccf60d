// Code page 437: the glyph of every byte, and the byte of a character.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/utf8.h"

namespace quorvelt {

// The Unicode character that the PC's screen shows for byte, control bytes
// included (a smiling face for 01h, a heart for 03h, ...); 00h shows blank.
char32_t cp437_glyph(std::uint8_t byte);

// The code page 437 byte that shows character c, if there is one.  For the
// control glyphs and the plain ASCII controls alike, the ASCII range maps to
// itself.
std::optional<std::uint8_t> cp437_byte(char32_t c);

// A UTF-8 text turned into code page 437; none if some character of it has
// no byte there or the text is not well-formed UTF-8 (base/utf8.h).
std::optional<std::string> utf8_to_cp437(std::string_view text);
// Code page 437 bytes as UTF-8 (the glyph of each byte).
std::string cp437_to_utf8(std::string_view bytes);

}  // namespace quorvelt
