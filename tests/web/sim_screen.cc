// The simulated PC's screen after a run of the patch procedure with the
// keys given, each typed when the program waits for one: the screen that
// the page must show for the same keys.
//
//   quorvelt_sim_screen KEY...
//   quorvelt_sim_screen --visible NAME
//
// A key is named as playwright names it ("a", "Home", "Control+ArrowLeft",
// "Shift+Tab", "F3"); the image is C:\U4C-BRIT.D64 of 174848 bytes, as the
// page holds a picked image.  Prints one JSON object: the rows (UTF-8,
// without trailing blanks), the cursor, its shape, the beeps and the exit
// status (null while the program still waits).  With --visible, prints
// NAME as the native tool's notes show a file name, and nothing else.
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "base/visible_text.h"
#include "patch/procedure.h"
#include "platform/sim/sim_machine.h"
#include "run/run.h"

namespace {

using quorvelt::Key;
using quorvelt::KeyEvent;

std::optional<KeyEvent> key_named(std::string name) {
  std::uint8_t modifiers = 0;
  for (;;) {
    const std::size_t plus = name.find('+');
    if (plus == std::string::npos || plus + 1 == name.size()) break;
    const std::string modifier = name.substr(0, plus);
    if (modifier == "Shift")
      modifiers |= quorvelt::kModShift;
    else if (modifier == "Control")
      modifiers |= quorvelt::kModCtrl;
    else if (modifier == "Alt")
      modifiers |= quorvelt::kModAlt;
    else
      return std::nullopt;
    name = name.substr(plus + 1);
  }
  static const std::map<std::string, Key> kNamed = {
      {"Home", Key::kHome},         {"End", Key::kEnd},       {"ArrowLeft", Key::kLeft},
      {"ArrowRight", Key::kRight},  {"ArrowUp", Key::kUp},    {"ArrowDown", Key::kDown},
      {"Insert", Key::kInsert},     {"Delete", Key::kDelete}, {"PageUp", Key::kPageUp},
      {"PageDown", Key::kPageDown}, {"Pause", Key::kBreak}};
  if (const auto it = kNamed.find(name); it != kNamed.end())
    return KeyEvent::Named(it->second, modifiers);
  if (name.size() >= 2 && name[0] == 'F' && name.size() <= 3) {
    const int n = std::stoi(name.substr(1));
    if (n >= 1 && n <= 12)
      return KeyEvent::Named(static_cast<Key>(static_cast<int>(Key::kF1) + n - 1), modifiers);
  }
  static const std::map<std::string, std::uint8_t> kControls = {
      {"Enter", 0x0D}, {"Backspace", 0x08}, {"Escape", 0x1B}, {"Tab", 0x09}};
  if (const auto it = kControls.find(name); it != kControls.end()) {
    if (name == "Tab" && modifiers == quorvelt::kModShift)
      return KeyEvent::Named(Key::kTab, modifiers);
    return KeyEvent::Char(it->second);
  }
  const auto bytes = quorvelt::utf8_to_cp437(name);
  if (!bytes || bytes->size() != 1) return std::nullopt;
  const auto c = static_cast<std::uint8_t>((*bytes)[0]);
  const bool symbol = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '=';
  if ((modifiers & quorvelt::kModAlt) != 0 && symbol)
    return KeyEvent::Symbol(static_cast<char>(c >= 'a' && c <= 'z' ? c - 0x20 : c), modifiers);
  if (modifiers == quorvelt::kModCtrl) {
    if (c == 'c' || c == 'C') return KeyEvent::Named(Key::kBreak);
    if (c >= 'a' && c <= 'z') return KeyEvent::Char(static_cast<std::uint8_t>(c - 0x60));
  }
  return KeyEvent::Char(c);
}

std::string json_string(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--visible") {
    std::fputs(quorvelt::visible_text(argv[2]).c_str(), stdout);
    return 0;
  }
  quorvelt::SimMachine machine;
  machine.add_file("C:\\U4C-BRIT.D64", std::vector<std::uint8_t>(174848, 0xAA));
  for (int i = 1; i < argc; ++i) {
    const auto key = key_named(argv[i]);
    if (!key) {
      std::fprintf(stderr, "quorvelt_sim_screen: no key named %s\n", argv[i]);
      return 2;
    }
    machine.type_later({*key});
  }
  std::string status = "null";
  {
    quorvelt::Run run(machine);
    try {
      run.start_up(quorvelt::patch_procedure());
    } catch (const quorvelt::SimulatedExit& exit) {
      status = std::to_string(exit.status);
    } catch (const quorvelt::SimulatedKeyboardEmpty&) {
    }
  }
  std::string rows;
  for (std::uint16_t r = 0; r < machine.geometry.rows; ++r) {
    std::string row = quorvelt::cp437_to_utf8(machine.screen_row(r));
    while (!row.empty() && row.back() == ' ') row.pop_back();
    rows += (r == 0 ? "" : ",") + json_string(row);
  }
  std::printf("{\"rows\":[%s],\"cursor\":[%d,%d],\"shape\":%d,\"beeps\":%d,\"status\":%s}\n",
              rows.c_str(), machine.cursor().row, machine.cursor().column,
              static_cast<int>(machine.shape()), machine.beeps_on_screen(), status.c_str());
  return 0;
}
