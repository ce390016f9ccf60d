// From a key, or a byte of a redirected input, to what the line editor does
// with it.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace quorvelt {

struct EditKey {
  enum class Kind : std::uint8_t {
    kPlain,        // value: the character typed into the line
    kEditCode,     // value: the editing code
    kFunctionKey,  // value: 1..12
    kRefused,      // beeps
    kDropped,      // nothing at all, not even a beep
    kResized,      // no key: the screen has a new size
  };
  Kind kind = Kind::kDropped;
  std::uint8_t value = 0;

  static constexpr EditKey Plain(std::uint8_t c) { return {Kind::kPlain, c}; }
  static constexpr EditKey Code(std::uint8_t c) { return {Kind::kEditCode, c}; }
  static constexpr EditKey Function(std::uint8_t n) { return {Kind::kFunctionKey, n}; }
  static constexpr EditKey Refused() { return {Kind::kRefused, 0}; }
  static constexpr EditKey Dropped() { return {Kind::kDropped, 0}; }
  static constexpr EditKey Resized() { return {Kind::kResized, 0}; }
  friend bool operator==(const EditKey&, const EditKey&) = default;
};

// Editing codes.
inline constexpr std::uint8_t kEditWordLeft = 0x02;
inline constexpr std::uint8_t kEditBreak = 0x03;
inline constexpr std::uint8_t kEditDeleteToEnd = 0x05;
inline constexpr std::uint8_t kEditWordRight = 0x06;
inline constexpr std::uint8_t kEditBackspace = 0x08;
inline constexpr std::uint8_t kEditTab = 0x09;
inline constexpr std::uint8_t kEditNothing = 0x0A;
inline constexpr std::uint8_t kEditHome = 0x0B;
inline constexpr std::uint8_t kEditCtrlHome = 0x0C;
inline constexpr std::uint8_t kEditEnter = 0x0D;
inline constexpr std::uint8_t kEditEnd = 0x0E;
inline constexpr std::uint8_t kEditInsert = 0x12;
inline constexpr std::uint8_t kEditKeyLine = 0x14;
inline constexpr std::uint8_t kEditClear = 0x15;
inline constexpr std::uint8_t kEditCtrlPgDn = 0x1A;
inline constexpr std::uint8_t kEditRight = 0x1C;
inline constexpr std::uint8_t kEditLeft = 0x1D;
inline constexpr std::uint8_t kEditUp = 0x1E;
inline constexpr std::uint8_t kEditDown = 0x1F;
inline constexpr std::uint8_t kEditDelete = 0x7F;

// The key table: the editing codes that the line editor acts on, in the
// order of the table.  Every other editing code only beeps.
struct KeyTableRow {
  std::uint8_t code;
  bool overwrite_first;  // switches insert mode off before it acts
};
inline constexpr KeyTableRow kKeyTable[] = {
    {kEditWordLeft, true},     // Ctrl+B, Ctrl+Left
    {kEditBreak, true},        // Ctrl+C, Ctrl+Break
    {kEditDeleteToEnd, true},  // Ctrl+E, Ctrl+End
    {kEditWordRight, true},    // Ctrl+F, Ctrl+Right
    {kEditNothing, true},      // Ctrl+J, Ctrl+Enter
    {kEditHome, true},         // Ctrl+K, Home
    {kEditEnter, true},        // Enter, Ctrl+M
    {kEditEnd, true},          // Ctrl+N, End
    {kEditClear, true},        // Ctrl+U, Esc
    {kEditRight, true},        // Ctrl+\, Right
    {kEditLeft, true},         // Ctrl+], Left
    {kEditBackspace, false},   // Backspace, Ctrl+H
    {kEditTab, false},         // Tab, Ctrl+I
    {kEditInsert, false},      // Ctrl+R, Ins
    {kEditKeyLine, false},     // Ctrl+T
    {kEditDelete, false},      // Del
};

// The row of code in the key table; none for a code that it does not list.
const KeyTableRow* key_table_row(std::uint8_t code);

// The control map of the bytes 01h to 1Fh, typed or read.
EditKey translate_control(std::uint8_t byte);
// A key from the keyboard.
EditKey translate_key(const KeyEvent& key);
// A byte of a redirected standard input.
EditKey translate_input_byte(std::uint8_t byte);

}  // namespace quorvelt
