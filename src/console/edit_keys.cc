/*
 * Translates keyboard events and bytes of redirected input into EditKey values, whose kind tells
 * the line editor how to take the value. Events without a character go through translate_named,
 * while typed and read bytes below 20h share translate_control. key_table_row is the separate
 * second step, looking up how an editing code is handled.
 */
#include "console/edit_keys.h"

namespace quorvelt {

// The pointer is into the constant table, so it stays valid. Codes such as kEditUp have no row and
// give null.
const KeyTableRow* key_table_row(std::uint8_t code) {
  for (const KeyTableRow& row : kKeyTable)
    if (row.code == code) return &row;
  return nullptr;
}

EditKey translate_control(std::uint8_t byte) {
  switch (byte) {
    // These are typed into the line as characters. 1Ah is also the value of kEditCtrlPgDn, so kind
    // must be checked before value.
    case 0x01:
    case 0x04:
    case 0x0F:
    case 0x10:
    case 0x11:
    case 0x13:
    case 0x16:
    case 0x17:
    case 0x18:
    case 0x19:
    case 0x1A: return EditKey::Plain(byte);
    // Esc becomes 15h, the code that Ctrl+U has already.
    case 0x1B: return EditKey::Code(kEditClear);
    default: return EditKey::Code(byte);
  }
}

namespace {

// Keys without a character byte.
EditKey translate_named(const KeyEvent& key) {
  const bool ctrl = (key.modifiers & kModCtrl) != 0;
  const bool alt = (key.modifiers & kModAlt) != 0;
  const bool shift = (key.modifiers & kModShift) != 0;
  // Relies on kF1 to kF12 being consecutive: kF10 gives 10. Tested before Alt, so Alt with a
  // function key is refused, not dropped.
  if (key.key >= Key::kF1 && key.key <= Key::kF12) {
    if (ctrl || alt || shift) return EditKey::Refused();
    return EditKey::Function(
        static_cast<std::uint8_t>(static_cast<int>(key.key) - static_cast<int>(Key::kF1) + 1));
  }
  if (alt) {
    // Alt with a letter, a digit, minus or equals is refused; Alt with the
    // cursor block is a key the table does not list.
    return key.key == Key::kSymbol ? EditKey::Refused() : EditKey::Dropped();
  }
  // Named keys give the same codes as their control bytes, so Ctrl+End and Ctrl+E both arrive as
  // 05h and share one table row.
  switch (key.key) {
    case Key::kBreak: return EditKey::Code(kEditBreak);
    case Key::kResized: return EditKey::Resized();
    case Key::kHome: return EditKey::Code(ctrl ? kEditCtrlHome : kEditHome);
    case Key::kEnd: return EditKey::Code(ctrl ? kEditDeleteToEnd : kEditEnd);
    case Key::kLeft: return EditKey::Code(ctrl ? kEditWordLeft : kEditLeft);
    case Key::kRight: return EditKey::Code(ctrl ? kEditWordRight : kEditRight);
    case Key::kUp: return ctrl ? EditKey::Dropped() : EditKey::Code(kEditUp);
    case Key::kDown: return ctrl ? EditKey::Dropped() : EditKey::Code(kEditDown);
    case Key::kInsert: return ctrl ? EditKey::Dropped() : EditKey::Code(kEditInsert);
    case Key::kDelete: return ctrl ? EditKey::Dropped() : EditKey::Code(kEditDelete);
    case Key::kPageUp: return EditKey::Refused();
    case Key::kPageDown: return ctrl ? EditKey::Code(kEditCtrlPgDn) : EditKey::Refused();
    case Key::kTab: return shift ? EditKey::Refused() : EditKey::Dropped();
    case Key::kPrintScreen: return ctrl ? EditKey::Refused() : EditKey::Dropped();
    case Key::kSymbol: return (ctrl && key.symbol == '2') ? EditKey::Refused() : EditKey::Dropped();
    default: return EditKey::Dropped();
  }
}

}  // namespace

EditKey translate_key(const KeyEvent& key) {
  if (key.key != Key::kCharacter) return translate_named(key);
  const std::uint8_t c = key.character;
  // Must precede the control map, which would turn 00h into an editing code.
  if (c == 0x00 || c == 0xFD) return EditKey::Dropped();
  if (c < 0x20) return translate_control(c);
  // 7Fh as a character ends here as plain text; only Key::kDelete gives the editing code of that
  // value.
  return EditKey::Plain(c);
}

EditKey translate_input_byte(std::uint8_t byte) {
  // 00h is carried as FEh, and a real FEh is refused, so an FEh from this function means that 00h
  // was read.
  if (byte == 0x00) return EditKey::Plain(0xFE);
  if (byte == 0xFE) return EditKey::Refused();
  if (byte < 0x20) return translate_control(byte);
  return EditKey::Plain(byte);
}

}  // namespace quorvelt
