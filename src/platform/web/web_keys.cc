/*
 * Unpacks the page's key number and turns it into one of three kinds of event: a character byte, a
 * symbol or a named key. Whatever no case covers ends as Key::kOther with its modifiers, so an
 * unknown name still gives an event. The conversion keeps no state.
 */
#include "platform/web/web_keys.h"

#include "base/cp437.h"

namespace quorvelt {

KeyEvent key_of(std::uint32_t web_key) {
  // Shift+Tab, for example, arrives as 0x0C200000: name 12, modifiers 1, character 0.
  const auto name = static_cast<std::uint8_t>(web_key >> 24);
  const auto modifiers = static_cast<std::uint8_t>((web_key >> 21) & 7u);
  const auto character = static_cast<char32_t>(web_key & 0x1FFFFF);
  if (name == kWebCharacter) {
    if (const auto byte = cp437_byte(character)) {
      KeyEvent key = KeyEvent::Char(*byte);
      key.modifiers = modifiers;
      return key;
    }
    return KeyEvent::Named(Key::kOther, modifiers);
  }
  // Names 14 to 25 map by offset, so 16 gives kF1 + 2; this needs the function keys of Key to stay
  // consecutive.
  if (name >= kWebF1 && name < kWebF1 + 12)
    return KeyEvent::Named(static_cast<Key>(static_cast<int>(Key::kF1) + (name - kWebF1)),
                           modifiers);
  switch (name) {
    case kWebBreak: return KeyEvent::Named(Key::kBreak, modifiers);
    case kWebHome: return KeyEvent::Named(Key::kHome, modifiers);
    case kWebEnd: return KeyEvent::Named(Key::kEnd, modifiers);
    case kWebLeft: return KeyEvent::Named(Key::kLeft, modifiers);
    case kWebRight: return KeyEvent::Named(Key::kRight, modifiers);
    case kWebUp: return KeyEvent::Named(Key::kUp, modifiers);
    case kWebDown: return KeyEvent::Named(Key::kDown, modifiers);
    case kWebInsert: return KeyEvent::Named(Key::kInsert, modifiers);
    case kWebDelete: return KeyEvent::Named(Key::kDelete, modifiers);
    case kWebPageUp: return KeyEvent::Named(Key::kPageUp, modifiers);
    case kWebPageDown: return KeyEvent::Named(Key::kPageDown, modifiers);
    case kWebTab: return KeyEvent::Named(Key::kTab, modifiers);
    case kWebPrintScreen: return KeyEvent::Named(Key::kPrintScreen, modifiers);
    case kWebSymbol:
      // Only capitals pass: a lowercase letter leaves the switch and becomes Key::kOther.
      if ((character >= 'A' && character <= 'Z') || (character >= '0' && character <= '9') ||
          character == '-' || character == '=')
        return KeyEvent::Symbol(static_cast<char>(character), modifiers);
      break;
    default: break;
  }
  return KeyEvent::Named(Key::kOther, modifiers);
}

}  // namespace quorvelt
