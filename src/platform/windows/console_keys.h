// A key-down record of the console's input (ReadConsoleInputW) as the PC's
// keyboard services deliver the key.  The console gives what the PC's
// keyboard gave: a virtual-key code, the scan code, the character (UTF-16)
// and the state of Shift, Ctrl and Alt.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/platform.h"

namespace quorvelt {

struct ConsoleKey {
  std::uint16_t virtual_key = 0;
  std::uint16_t scan_code = 0;
  char16_t character = 0;
  std::uint32_t control_state = 0;  // dwControlKeyState
};

// The key, or none for a record that is no key of its own (Shift, Ctrl, Alt
// or a lock key pressed alone).  A character without a code page 437 byte
// is Key::kOther.
std::optional<KeyEvent> pc_key_of(const ConsoleKey& key);

}  // namespace quorvelt
