/*
 * Round-trips keys of the web page: web_key packs a name, an optional code and modifiers into one
 * 32-bit number, and key_of turns that number back into a KeyEvent. Characters go in as Unicode
 * and come out as code page 437 bytes, so ä (U+00E4) must give 0x84. Whatever has no counterpart
 * there still arrives as a key, kOther.
 */
#include "platform/web/web_keys.h"

#include <gtest/gtest.h>

namespace quorvelt {
namespace {

TEST(WebKeys, ThePagesKeysAreThePcsKeys) {
  struct Case {
    std::uint32_t web;
    KeyEvent pc;
  };
  // Function keys count up from kWebF1, so kWebF1 + 4 is F5. Alt+! keeps its modifier although the
  // symbol itself becomes kOther.
  const Case cases[] = {
      {web_key(kWebCharacter, 'a'), KeyEvent::Char('a')},
      {web_key(kWebCharacter, U'ä'), KeyEvent::Char(0x84)},
      {web_key(kWebCharacter, U'ß'), KeyEvent::Char(0xE1)},
      {web_key(kWebCharacter, U'─'), KeyEvent::Char(0xC4)},
      {web_key(kWebCharacter, 0x0D), KeyEvent::Char(0x0D)},
      {web_key(kWebCharacter, U'€'), KeyEvent::Named(Key::kOther)},
      {web_key(kWebCharacter, U'😀'), KeyEvent::Named(Key::kOther)},
      {web_key(kWebBreak), KeyEvent::Named(Key::kBreak)},
      {web_key(kWebLeft, 0, kModCtrl), KeyEvent::Named(Key::kLeft, kModCtrl)},
      {web_key(kWebHome), KeyEvent::Named(Key::kHome)},
      {web_key(kWebPageDown, 0, kModCtrl), KeyEvent::Named(Key::kPageDown, kModCtrl)},
      {web_key(kWebTab, 0, kModShift), KeyEvent::Named(Key::kTab, kModShift)},
      {web_key(static_cast<WebKeyName>(kWebF1 + 4)), KeyEvent::Named(Key::kF5)},
      {web_key(static_cast<WebKeyName>(kWebF1 + 11), 0, kModShift),
       KeyEvent::Named(Key::kF12, kModShift)},
      {web_key(kWebSymbol, 'A', kModAlt), KeyEvent::Symbol('A', kModAlt)},
      {web_key(kWebSymbol, '2', kModCtrl), KeyEvent::Symbol('2', kModCtrl)},
      {web_key(kWebSymbol, '!', kModAlt), KeyEvent::Named(Key::kOther, kModAlt)},
      {web_key(static_cast<WebKeyName>(99)), KeyEvent::Named(Key::kOther)},
  };
  for (const Case& c : cases) EXPECT_EQ(key_of(c.web), c.pc) << std::hex << c.web;
}

}  // namespace
}  // namespace quorvelt
