// Key-down records of the console as the PC's keys: the records Windows
// gives, and where wine's console gives others for the same key, those too.
#include "platform/windows/console_keys.h"

#include <gtest/gtest.h>

#include <optional>

namespace quorvelt {
namespace {

// These are the bits of Windows' dwControlKeyState, so a record can carry several at once: AltGr
// comes as right Alt with left Ctrl, 0x0001 | 0x0008 = 0x0009. Left and right Ctrl have separate
// bits, and both have to end up as the one kModCtrl.
constexpr std::uint32_t kShiftState = 0x0010;
constexpr std::uint32_t kLeftCtrlState = 0x0008;
constexpr std::uint32_t kRightCtrlState = 0x0004;
constexpr std::uint32_t kLeftAltState = 0x0002;
constexpr std::uint32_t kRightAltState = 0x0001;
// Windows sets this bit for the arrow and editing keys outside the numeric pad. Left is expected
// to be the same key with and without it, so the mapping must not depend on it.
constexpr std::uint32_t kEnhancedState = 0x0100;
constexpr std::uint32_t kNumLockState = 0x0020;

TEST(ConsoleKeys, RecordsGiveThePcsKeys) {
  struct Row {
    const char* what;
    // In the order of the rows: virtual key code, scan code, UTF-16 character, state bits. A
    // character of 0 means that the console gave none, and the key then has to be found from the
    // codes.
    ConsoleKey record;
    // Empty means that no key was pressed as far as the program is concerned, which differs from
    // kOther: key code 0x5F is a key without a meaning and gives kOther, while the all-zero record
    // gives nothing.
    std::optional<KeyEvent> key;
  };
  // The character alone does not settle a row. Ctrl+H gives 0x08 and drops the modifier, but Tab
  // and Shift+Tab both carry \t, so only the shift bit makes the second a named key. Ctrl+2 has no
  // character and becomes a symbol from its key code. AltGr+Q has both Alt and Ctrl down and still
  // is the plain character @. Key code 0x12 is no key when Alt is pressed alone, but with the
  // character U+00FC it delivers what was typed on the numeric pad, 0x81.
  const Row rows[] = {
      {"a", {'A', 0x1E, u'a', 0}, KeyEvent::Char('a')},
      {"Shift+a", {'A', 0x1E, u'A', kShiftState}, KeyEvent::Char('A')},
      {"u umlaut (cp437 81h)", {0, 0, u'\u00fc', 0}, KeyEvent::Char(0x81)},
      {"a character cp437 lacks", {0, 0, u'\u20ac', 0}, KeyEvent::Named(Key::kOther)},
      {"Enter", {0x0D, 0x1C, u'\r', 0}, KeyEvent::Char(0x0D)},
      {"Ctrl+Enter", {0x0D, 0x1C, u'\n', kLeftCtrlState}, KeyEvent::Char(0x0A)},
      {"Backspace", {0x08, 0x0E, u'\b', 0}, KeyEvent::Char(0x08)},
      {"Ctrl+Backspace", {0x08, 0x0E, u'\x7f', kLeftCtrlState}, KeyEvent::Char(0x7F)},
      {"Ctrl+H", {'H', 0x23, u'\b', kLeftCtrlState}, KeyEvent::Char(0x08)},
      {"Tab", {0x09, 0x0F, u'\t', 0}, KeyEvent::Char(0x09)},
      {"Shift+Tab", {0x09, 0x0F, u'\t', kShiftState}, KeyEvent::Named(Key::kTab, kModShift)},
      {"Esc", {0x1B, 0x01, u'\x1b', 0}, KeyEvent::Char(0x1B)},
      {"Esc under wine", {0x1B, 0x01, 0, 0}, KeyEvent::Char(0x1B)},
      {"Ctrl+U", {'U', 0x16, u'\x15', kRightCtrlState}, KeyEvent::Char(0x15)},
      {"Left", {0x25, 0x4B, 0, kEnhancedState}, KeyEvent::Named(Key::kLeft)},
      {"Left under wine", {0x25, 0x4B, 0, 0}, KeyEvent::Named(Key::kLeft)},
      {"Right", {0x27, 0x4D, 0, kEnhancedState}, KeyEvent::Named(Key::kRight)},
      {"Up", {0x26, 0x48, 0, 0}, KeyEvent::Named(Key::kUp)},
      {"Down", {0x28, 0x50, 0, 0}, KeyEvent::Named(Key::kDown)},
      {"Home", {0x24, 0x47, 0, 0}, KeyEvent::Named(Key::kHome)},
      {"End", {0x23, 0x4F, 0, 0}, KeyEvent::Named(Key::kEnd)},
      {"Ins", {0x2D, 0x52, 0, kEnhancedState}, KeyEvent::Named(Key::kInsert)},
      {"Del", {0x2E, 0x53, 0, kEnhancedState}, KeyEvent::Named(Key::kDelete)},
      {"PgUp", {0x21, 0x49, 0, 0}, KeyEvent::Named(Key::kPageUp)},
      {"PgDn", {0x22, 0x51, 0, 0}, KeyEvent::Named(Key::kPageDown)},
      {"Ctrl+Left", {0x25, 0x4B, 0, kLeftCtrlState}, KeyEvent::Named(Key::kLeft, kModCtrl)},
      {"Ctrl+Home", {0x24, 0x47, 0, kRightCtrlState}, KeyEvent::Named(Key::kHome, kModCtrl)},
      {"Ctrl+PgDn", {0x22, 0x51, 0, kLeftCtrlState}, KeyEvent::Named(Key::kPageDown, kModCtrl)},
      {"Alt+Left", {0x25, 0x4B, 0, kLeftAltState}, KeyEvent::Named(Key::kLeft, kModAlt)},
      {"F1", {0x70, 0x3B, 0, 0}, KeyEvent::Named(Key::kF1)},
      {"F10", {0x79, 0x44, 0, 0}, KeyEvent::Named(Key::kF10)},
      {"Shift+F12", {0x7B, 0x58, 0, kShiftState}, KeyEvent::Named(Key::kF12, kModShift)},
      {"Alt+A", {'A', 0x1E, u'a', kLeftAltState}, KeyEvent::Symbol('A', kModAlt)},
      {"Alt+1", {'1', 0x02, u'1', kLeftAltState}, KeyEvent::Symbol('1', kModAlt)},
      {"Alt+minus", {0xBD, 0x0C, u'-', kLeftAltState}, KeyEvent::Symbol('-', kModAlt)},
      {"Alt+equals", {0xBB, 0x0D, u'=', kLeftAltState}, KeyEvent::Symbol('=', kModAlt)},
      {"Ctrl+2", {'2', 0x03, 0, kLeftCtrlState}, KeyEvent::Symbol('2', kModCtrl)},
      {"AltGr+Q on a German layout: @",
       {'Q', 0x10, u'@', kRightAltState | kLeftCtrlState},
       KeyEvent::Char('@')},
      {"Ctrl+PrtSc", {0x2C, 0x37, 0, kLeftCtrlState}, KeyEvent::Named(Key::kPrintScreen, kModCtrl)},
      {"Ctrl+Break", {0x03, 0x46, u'\x03', kLeftCtrlState}, KeyEvent::Named(Key::kBreak, kModCtrl)},
      {"a key without a PC meaning", {0x5F, 0, 0, 0}, KeyEvent::Named(Key::kOther)},
      {"Alt+0252 on the numeric pad, given with Alt's release",
       {0x12, 0x38, u'\u00fc', 0},
       KeyEvent::Char(0x81)},
      // Keys of their own that are none: modifiers and locks pressed alone.
      {"Shift alone", {0x10, 0x2A, 0, kShiftState}, std::nullopt},
      {"Ctrl alone", {0x11, 0x1D, 0, kLeftCtrlState}, std::nullopt},
      {"Alt alone", {0x12, 0x38, 0, kLeftAltState}, std::nullopt},
      {"Caps Lock", {0x14, 0x3A, 0, 0}, std::nullopt},
      {"Num Lock", {0x90, 0x45, 0, kNumLockState}, std::nullopt},
      {"a record without a key (wine's unmapped sequences)", {0, 0, 0, 0}, std::nullopt},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(pc_key_of(r.record), r.key) << r.what;
  }
}

// Ctrl+C and Ctrl+Break alike: a key of the wait under way (the key prompt
// ends with the report's code), nothing while break checking holds them and
// nobody waits, the end with 130 where nothing holds them.
TEST(ConsoleKeys, ControlEventsAsTheRunTakesThem) {
  // Windows' own numbers for console control events; 3 and 4 are not in use, hence the step from 2
  // to 5.
  constexpr std::uint32_t kCtrlC = 0, kCtrlBreak = 1, kClose = 2, kLogoff = 5, kShutdown = 6;
  struct Row {
    std::uint32_t event;
    // Decides first for Ctrl+C and Ctrl+Break: when it is false, waiting makes no difference, as
    // the row with kCtrlBreak, false, true shows by still expecting kEnd.
    bool held;
    bool waiting;
    ControlAction action;
  };
  // Closing the window, logging off and shutting down are left to Windows under each pair of flags
  // tried here, even with a wait under way that Ctrl+C would wake.
  const Row rows[] = {
      {kCtrlC, true, true, ControlAction::kWakeTheWait},
      {kCtrlBreak, true, true, ControlAction::kWakeTheWait},
      {kCtrlC, true, false, ControlAction::kDrop},
      {kCtrlBreak, true, false, ControlAction::kDrop},
      {kCtrlC, false, false, ControlAction::kEnd},
      {kCtrlBreak, false, true, ControlAction::kEnd},
      {kClose, true, true, ControlAction::kWindowsOwn},
      {kLogoff, false, false, ControlAction::kWindowsOwn},
      {kShutdown, true, false, ControlAction::kWindowsOwn},
  };
  for (const Row& row : rows)
    EXPECT_EQ(control_action(row.event, row.held, row.waiting), row.action)
        << row.event << " held " << row.held << " waiting " << row.waiting;
}

}  // namespace
}  // namespace quorvelt
