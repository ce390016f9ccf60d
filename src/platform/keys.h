// The keys of the PC's keyboard services, as every machine delivers them.
#pragma once

#include <cstdint>

namespace quorvelt {

// A key as the PC's keyboard services deliver it: a key either carries a
// character byte or it does not (cursor keys, function keys, Alt+letter...).
// clang-format off
enum class Key : std::uint8_t {
  kCharacter,  // a key with a character byte: see KeyEvent::character
  kBreak,      // Ctrl+Break
  kHome,
  kEnd,
  kLeft,
  kRight,
  kUp,
  kDown,
  kInsert,
  kDelete,
  kPageUp,
  kPageDown,
  kTab,          // only without a character byte: Shift+Tab
  kPrintScreen,  // Ctrl+PrtSc
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kSymbol,  // a letter, digit, '-' or '=' key pressed without a character
            // byte (Alt+A, Alt+1, Ctrl+2 ...): see KeyEvent::symbol
  kOther,   // any key that is none of the above
  kResized,  // no key: the screen has a new size (screen_geometry), or was
             // others' for a while (the run was stopped), and nothing it
             // showed can be counted on to stand where it stood
};
// clang-format on

inline constexpr std::uint8_t kModShift = 0x01;
inline constexpr std::uint8_t kModCtrl = 0x02;
inline constexpr std::uint8_t kModAlt = 0x04;

struct KeyEvent {
  Key key = Key::kCharacter;
  std::uint8_t character = 0;  // the character byte, for Key::kCharacter
  std::uint8_t modifiers = 0;  // kModShift | kModCtrl | kModAlt
  char symbol = 0;             // for Key::kSymbol: 'A'..'Z', '0'..'9', '-', '='

  static KeyEvent Char(std::uint8_t c) { return {Key::kCharacter, c, 0, 0}; }
  static KeyEvent Named(Key k, std::uint8_t mods = 0) { return {k, 0, mods, 0}; }
  static KeyEvent Symbol(char s, std::uint8_t mods) { return {Key::kSymbol, 0, mods, s}; }
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

}  // namespace quorvelt
