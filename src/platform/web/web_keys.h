// A key as the page hands it to the program, in one number: the page's
// keys.js builds it from the browser's key events and the text field's
// input, and key_of turns it into the PC's key event.
//
//   bits 0-20   a Unicode character; for kWebSymbol its letter, digit, '-'
//               or '='
//   bits 21-23  the modifiers: 1 Shift, 2 Ctrl, 4 Alt (kMod...)
//   bits 24-31  0 for a character, else the named key (WebKeyName)
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace quorvelt {

// clang-format off
enum WebKeyName : std::uint8_t {
  kWebCharacter = 0,
  kWebBreak = 1,
  kWebHome, kWebEnd, kWebLeft, kWebRight, kWebUp, kWebDown,
  kWebInsert, kWebDelete, kWebPageUp, kWebPageDown, kWebTab, kWebPrintScreen,
  kWebF1 = 14,  // to kWebF1 + 11 for F12
  kWebSymbol = 26,
  kWebOther = 27,
};
// clang-format on

inline constexpr std::uint32_t web_key(WebKeyName name, char32_t character = 0,
                                       std::uint8_t modifiers = 0) {
  return (std::uint32_t{name} << 24) | (std::uint32_t{modifiers & 7u} << 21) |
         (static_cast<std::uint32_t>(character) & 0x1FFFFF);
}

// The PC's key for the page's key: a character that code page 437 lacks
// is a key without a character byte (Key::kOther), which the editor drops.
KeyEvent key_of(std::uint32_t web_key);

}  // namespace quorvelt
