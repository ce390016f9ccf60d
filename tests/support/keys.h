// The one notation for keys in the tests: "ab<Left><Ins>X" stands for
// what a terminal sends for those keys and for the keys the PC's keyboard
// gives for them, so that one session can be typed on a real terminal (or
// console) and on the simulated PC alike.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"

namespace quorvelt::testing {

// A key as the terminal sends it and as the PC's keyboard gives it.
struct Stroke {
  std::string terminal;
  KeyEvent pc;
};

// "ab<Left><Ins>X": characters stand for their own keys, <...> names one.
std::vector<Stroke> strokes(std::string_view text);

// The terminal's bytes of the keys, in order; the PC's keys.
std::string terminal_bytes(std::string_view text);
std::vector<KeyEvent> pc_keys(std::string_view text);

}  // namespace quorvelt::testing
