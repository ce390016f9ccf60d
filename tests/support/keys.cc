/*
 * Turns the key notation into pairs of terminal bytes and PC key events. strokes() does the
 * parsing, and the other two functions each take one half of its result, so both sides of a test
 * come from the same reading of the text.
 */
#include "support/keys.h"

#include <map>
#include <stdexcept>

namespace quorvelt::testing {

// A '<' opens a name, so it cannot stand for itself: "a<Tab>" gives two strokes, not six.
std::vector<Stroke> strokes(std::string_view text) {
  static const std::map<std::string, Stroke> kNamed = {
      {"Left", {"\x1b[D", KeyEvent::Named(Key::kLeft)}},
      {"Right", {"\x1b[C", KeyEvent::Named(Key::kRight)}},
      {"Up", {"\x1b[A", KeyEvent::Named(Key::kUp)}},
      {"C-Left", {"\x1b[1;5D", KeyEvent::Named(Key::kLeft, kModCtrl)}},
      {"C-Right", {"\x1b[1;5C", KeyEvent::Named(Key::kRight, kModCtrl)}},
      {"C-End", {"\x1b[1;5F", KeyEvent::Named(Key::kEnd, kModCtrl)}},
      {"Home", {"\x1b[H", KeyEvent::Named(Key::kHome)}},
      {"End", {"\x1b[F", KeyEvent::Named(Key::kEnd)}},
      {"Ins", {"\x1b[2~", KeyEvent::Named(Key::kInsert)}},
      {"Del", {"\x1b[3~", KeyEvent::Named(Key::kDelete)}},
      {"F5", {"\x1b[15~", KeyEvent::Named(Key::kF5)}},
      {"PgUp", {"\x1b[5~", KeyEvent::Named(Key::kPageUp)}},
      // The terminal's erase character: the Backspace key.
      {"BS", {"\x7f", KeyEvent::Char(0x08)}},
      {"Esc", {"\x1b", KeyEvent::Char(0x1B)}},
      {"Tab", {"\t", KeyEvent::Char(0x09)}},
      {"Enter", {"\r", KeyEvent::Char(0x0D)}},
      {"^T", {"\x14", KeyEvent::Char(0x14)}},
  };
  std::vector<Stroke> out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '<') {
      out.push_back({std::string(1, text[i]), KeyEvent::Char(static_cast<std::uint8_t>(text[i]))});
      continue;
    }
    const std::size_t close = text.find('>', i + 1);
    const auto it = kNamed.find(std::string(text.substr(i + 1, close - i - 1)));
    // A misspelt name throws with the whole text, so that the faulty notation can be found in the
    // test.
    if (it == kNamed.end()) throw std::invalid_argument(std::string(text));
    out.push_back(it->second);
    // Stops on the '>'; the loop's own step moves past it.
    i = close;
  }
  return out;
}

// Joins the strokes without their borders: <Left> adds three bytes here but a single event in
// pc_keys().
std::string terminal_bytes(std::string_view text) {
  std::string bytes;
  for (const Stroke& s : strokes(text)) bytes += s.terminal;
  return bytes;
}

std::vector<KeyEvent> pc_keys(std::string_view text) {
  std::vector<KeyEvent> keys;
  for (const Stroke& s : strokes(text)) keys.push_back(s.pc);
  return keys;
}

}  // namespace quorvelt::testing
