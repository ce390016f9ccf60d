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

// What a console control event does to the run (the handler installed by
// SetConsoleCtrlHandler).  held: break checking is off, so Ctrl+C and
// Ctrl+Break count only as a key of a keyboard wait; waiting: such a wait
// (the line input, the key prompt) is under way.
enum class ControlAction : std::uint8_t {
  kWakeTheWait,  // the waiting read returns the break key (at the key
                 // prompt, a key like any other)
  kDrop,         // held, and nobody waits for a key: nothing happens
  kEnd,          // the run ends at once, with status 130 as after SIGINT
  kWindowsOwn,   // closing the window, logging off: Windows' own end
};
ControlAction control_action(std::uint32_t event, bool held, bool waiting);

}  // namespace quorvelt
