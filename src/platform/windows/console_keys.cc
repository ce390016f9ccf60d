#include "platform/windows/console_keys.h"

#include "base/cp437.h"

namespace quorvelt {
namespace {

// Windows' virtual-key codes and control-key state bits, spelled out so that
// the mapping is a plain function of numbers.
enum : std::uint16_t {
  kVkCancel = 0x03,  // Ctrl+Break
  kVkBack = 0x08,
  kVkTab = 0x09,
  kVkReturn = 0x0D,
  kVkShift = 0x10,
  kVkControl = 0x11,
  kVkMenu = 0x12,
  kVkPause = 0x13,
  kVkCapital = 0x14,
  kVkEscape = 0x1B,
  kVkPrior = 0x21,
  kVkNext = 0x22,
  kVkEnd = 0x23,
  kVkHome = 0x24,
  kVkLeft = 0x25,
  kVkUp = 0x26,
  kVkRight = 0x27,
  kVkDown = 0x28,
  kVkSnapshot = 0x2C,
  kVkInsert = 0x2D,
  kVkDelete = 0x2E,
  kVkLWin = 0x5B,
  kVkRWin = 0x5C,
  kVkApps = 0x5D,
  kVkF1 = 0x70,
  kVkF12 = 0x7B,
  kVkNumLock = 0x90,
  kVkScroll = 0x91,
  kVkLShift = 0xA0,
  kVkRMenu = 0xA5,
  kVkMinus = 0xBD,  // VK_OEM_MINUS
  kVkPlus = 0xBB,   // VK_OEM_PLUS: the key with '=' on it
};

enum : std::uint32_t {
  kRightAlt = 0x0001,
  kLeftAlt = 0x0002,
  kRightCtrl = 0x0004,
  kLeftCtrl = 0x0008,
  kShift = 0x0010,
};

std::uint8_t modifiers_of(std::uint32_t state) {
  std::uint8_t mods = 0;
  if (state & kShift) mods |= kModShift;
  if (state & (kLeftCtrl | kRightCtrl)) mods |= kModCtrl;
  if (state & (kLeftAlt | kRightAlt)) mods |= kModAlt;
  return mods;
}

std::optional<Key> named_key(std::uint16_t vk) {
  switch (vk) {
    case kVkCancel: return Key::kBreak;
    case kVkHome: return Key::kHome;
    case kVkEnd: return Key::kEnd;
    case kVkLeft: return Key::kLeft;
    case kVkRight: return Key::kRight;
    case kVkUp: return Key::kUp;
    case kVkDown: return Key::kDown;
    case kVkInsert: return Key::kInsert;
    case kVkDelete: return Key::kDelete;
    case kVkPrior: return Key::kPageUp;
    case kVkNext: return Key::kPageDown;
    case kVkSnapshot: return Key::kPrintScreen;
    default: break;
  }
  if (vk >= kVkF1 && vk <= kVkF12)
    return static_cast<Key>(static_cast<int>(Key::kF1) + (vk - kVkF1));
  return std::nullopt;
}

// The letter, digit, '-' or '=' on the key, for a key without a character.
char symbol_of(std::uint16_t vk) {
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return static_cast<char>(vk);
  if (vk == kVkMinus) return '-';
  if (vk == kVkPlus) return '=';
  return 0;
}

bool modifier_alone(std::uint16_t vk) {
  return vk == kVkShift || vk == kVkControl || vk == kVkMenu || vk == kVkCapital ||
         vk == kVkNumLock || vk == kVkScroll || vk == kVkLWin || vk == kVkRWin || vk == kVkApps ||
         vk == kVkPause || (vk >= kVkLShift && vk <= kVkRMenu);
}

}  // namespace

std::optional<KeyEvent> pc_key_of(const ConsoleKey& key) {
  const std::uint16_t vk = key.virtual_key;
  const std::uint8_t mods = modifiers_of(key.control_state);
  const bool alt = (mods & kModAlt) != 0;
  // Alt with a letter, digit, '-' or '=' gives no character byte on the PC,
  // whatever the console's keyboard layout makes of it (AltGr, which Windows
  // reports as Ctrl+Alt, does give its character).
  const bool alt_gr = alt && (mods & kModCtrl) != 0 && key.character >= 0x20;
  if (alt && !alt_gr) {
    if (const char symbol = symbol_of(vk)) return KeyEvent::Symbol(symbol, mods);
  }
  if (const std::optional<Key> named = named_key(vk)) return KeyEvent::Named(*named, mods);
  if (vk == kVkTab && (mods & kModShift)) return KeyEvent::Named(Key::kTab, mods);
  // Keys the console sends without a character: Esc (under wine), Ctrl+2.
  if (key.character == 0) {
    if (vk == kVkEscape) return KeyEvent::Char(0x1B);
    if (modifier_alone(vk) || vk == 0) return std::nullopt;
    if (const char symbol = symbol_of(vk); symbol != 0 && mods != 0)
      return KeyEvent::Symbol(symbol, mods);
    return KeyEvent::Named(Key::kOther, mods);
  }
  if (vk == kVkBack && (mods & kModCtrl)) return KeyEvent::Char(0x7F);
  if (vk == kVkReturn && (mods & kModCtrl)) return KeyEvent::Char(0x0A);
  if (const std::optional<std::uint8_t> byte = cp437_byte(key.character))
    return KeyEvent::Char(*byte);
  return KeyEvent::Named(Key::kOther, mods);
}

ControlAction control_action(std::uint32_t event, bool held, bool waiting) {
  constexpr std::uint32_t kCtrlCEvent = 0;      // CTRL_C_EVENT
  constexpr std::uint32_t kCtrlBreakEvent = 1;  // CTRL_BREAK_EVENT
  if (event != kCtrlCEvent && event != kCtrlBreakEvent) return ControlAction::kWindowsOwn;
  if (!held) return ControlAction::kEnd;
  return waiting ? ControlAction::kWakeTheWait : ControlAction::kDrop;
}

}  // namespace quorvelt
