/*
 * Checks how key events and raw bytes become EditKey values, each a kind plus a byte value.
 * translate_control covers 0x01 to 0x1F, and one expectation is held against it, translate_key and
 * translate_input_byte, so the three must agree there. Outside that range the keyboard and a
 * redirected input part ways at 0x00, 0xFD and 0xFE, and each has its own test. Refused and
 * Dropped are distinct results: a refused key is answered with a beep, a dropped one with silence.
 */
#include "console/edit_keys.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <vector>

namespace quorvelt {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in quorvelt itself and
// not in the unnamed namespace below. Without it a failed comparison would not show the kind and
// value in words.
void PrintTo(const EditKey& key, std::ostream* os) {
  // Indexed by the numeric value of key.kind, so the order here must follow the order of the
  // enumerators.
  static const char* const kKinds[] = {"plain", "code", "function", "refused", "dropped"};
  *os << kKinds[static_cast<int>(key.kind)] << " " << static_cast<int>(key.value);
}

namespace {

constexpr std::uint8_t S = kModShift;
constexpr std::uint8_t C = kModCtrl;
constexpr std::uint8_t A = kModAlt;

KeyEvent named(Key k, std::uint8_t mods = 0) { return KeyEvent::Named(k, mods); }
// Counts from 1 and relies on the F-key enumerators being consecutive: fkey(5) is kF1 + 4.
Key fkey(int n) { return static_cast<Key>(static_cast<int>(Key::kF1) + n - 1); }

TEST(EditKeys, ControlMapTurnsEachByteIntoACharacterOrACode) {
  // These bytes stay text although they are control characters; the rest of the range turns into
  // codes.
  const std::set<int> plain = {0x01, 0x04, 0x0F, 0x10, 0x11, 0x13, 0x16, 0x17, 0x18, 0x19, 0x1A};
  for (int b = 0x01; b <= 0x1F; ++b) {
    SCOPED_TRACE(b);
    const auto byte = static_cast<std::uint8_t>(b);
    // A code keeps the value of its byte: 0x04 is in the set and gives Plain(0x04), 0x05 is not
    // and gives Code(0x05).
    EditKey expected = plain.count(b) != 0 ? EditKey::Plain(byte) : EditKey::Code(byte);
    // Esc is the exception, expected as the clear code and not as a code with its own byte.
    if (b == 0x1B) expected = EditKey::Code(kEditClear);
    EXPECT_EQ(translate_control(byte), expected);
    // Typed or read from a redirected input, the map is the same.
    EXPECT_EQ(translate_key(KeyEvent::Char(byte)), expected);
    EXPECT_EQ(translate_input_byte(byte), expected);
  }
}

TEST(EditKeys, KeysWithoutACharacterFollowTheirTable) {
  struct Row {
    KeyEvent key;
    EditKey expected;
  };
  // The modifier can change the outcome of one and the same key: PageDown alone is refused, with
  // Ctrl it is a code, with Alt it is dropped.
  const std::vector<Row> rows = {
      {named(Key::kHome), EditKey::Code(kEditHome)},
      {named(Key::kEnd), EditKey::Code(kEditEnd)},
      {named(Key::kLeft), EditKey::Code(kEditLeft)},
      {named(Key::kRight), EditKey::Code(kEditRight)},
      {named(Key::kUp), EditKey::Code(kEditUp)},
      {named(Key::kDown), EditKey::Code(kEditDown)},
      {named(Key::kInsert), EditKey::Code(kEditInsert)},
      {named(Key::kDelete), EditKey::Code(kEditDelete)},
      {named(Key::kBreak), EditKey::Code(kEditBreak)},
      {named(Key::kLeft, C), EditKey::Code(kEditWordLeft)},
      {named(Key::kRight, C), EditKey::Code(kEditWordRight)},
      {named(Key::kEnd, C), EditKey::Code(kEditDeleteToEnd)},
      {named(Key::kHome, C), EditKey::Code(kEditCtrlHome)},
      {named(Key::kPageDown, C), EditKey::Code(kEditCtrlPgDn)},
      // Shift does not change the cursor keys, as on the PC.
      {named(Key::kLeft, S), EditKey::Code(kEditLeft)},
      {named(Key::kEnd, S), EditKey::Code(kEditEnd)},
      // Refused.
      {named(fkey(1), S), EditKey::Refused()},
      {named(fkey(5), C), EditKey::Refused()},
      {named(fkey(12), A), EditKey::Refused()},
      {KeyEvent::Symbol('A', A), EditKey::Refused()},
      {KeyEvent::Symbol('0', A), EditKey::Refused()},
      {KeyEvent::Symbol('-', A), EditKey::Refused()},
      {KeyEvent::Symbol('=', A), EditKey::Refused()},
      {KeyEvent::Symbol('2', C), EditKey::Refused()},
      {named(Key::kTab, S), EditKey::Refused()},
      {named(Key::kPageUp), EditKey::Refused()},
      {named(Key::kPageDown), EditKey::Refused()},
      {named(Key::kPageUp, C), EditKey::Refused()},
      {named(Key::kPrintScreen, C), EditKey::Refused()},
      // Not in the table: dropped without a beep.
      {named(Key::kOther), EditKey::Dropped()},
      {named(Key::kUp, C), EditKey::Dropped()},
      {named(Key::kDown, C), EditKey::Dropped()},
      {named(Key::kInsert, C), EditKey::Dropped()},
      {named(Key::kDelete, C), EditKey::Dropped()},
      {named(Key::kLeft, A), EditKey::Dropped()},
      {named(Key::kHome, A), EditKey::Dropped()},
      {named(Key::kPageDown, A), EditKey::Dropped()},
      {named(Key::kTab), EditKey::Dropped()},
      {named(Key::kPrintScreen), EditKey::Dropped()},
      {KeyEvent::Symbol('3', C), EditKey::Dropped()},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::PrintToString(r.key.key) + " mods " + std::to_string(r.key.modifiers) +
                 " sym " + r.key.symbol);
    EXPECT_EQ(translate_key(r.key), r.expected);
  }
  for (int n = 1; n <= 12; ++n)
    EXPECT_EQ(translate_key(named(fkey(n))), EditKey::Function(static_cast<std::uint8_t>(n)));
}

TEST(EditKeys, CharacterBytesFromTheKeyboard) {
  // As a typed character 0xFD is dropped, while the same byte from a redirected input is plain
  // text.
  EXPECT_EQ(translate_key(KeyEvent::Char(0xFD)), EditKey::Dropped());
  EXPECT_EQ(translate_key(KeyEvent::Char(0x00)), EditKey::Dropped());
  for (int b : {0x20, 0x41, 0x7F, 0x80, 0xFE, 0xFF})
    EXPECT_EQ(translate_key(KeyEvent::Char(static_cast<std::uint8_t>(b))),
              EditKey::Plain(static_cast<std::uint8_t>(b)));
}

TEST(EditKeys, BytesOfARedirectedInput) {
  // NUL comes out as the plain byte 0xFE, but an 0xFE that was really in the input is refused, so
  // the two are not interchangeable.
  EXPECT_EQ(translate_input_byte(0x00), EditKey::Plain(0xFE));
  EXPECT_EQ(translate_input_byte(0xFE), EditKey::Refused());
  EXPECT_EQ(translate_input_byte(0x0D), EditKey::Code(kEditEnter));
  EXPECT_EQ(translate_input_byte(0x0A), EditKey::Code(kEditNothing));
  EXPECT_EQ(translate_input_byte(0x1B), EditKey::Code(kEditClear));
  for (int b : {0x20, 0x7F, 0x80, 0xFD, 0xFF})
    EXPECT_EQ(translate_input_byte(static_cast<std::uint8_t>(b)),
              EditKey::Plain(static_cast<std::uint8_t>(b)));
}

}  // namespace
}  // namespace quorvelt
