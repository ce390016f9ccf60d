// The same session on the simulated PC that a test plays on a real
// terminal or console: the screen it starts on, the keys (typed ahead, or
// each batch once the program waits), and what the screen shows where the
// program waits or ends.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/pty_session.h"

namespace quorvelt::testing {

// The screen as the user sees it while the program waits, or at the end.
struct Shot {
  std::vector<std::string> rows;
  int cursor_row = 0;
  int cursor_column = 0;
  bool cursor_visible = true;
  int cursor_shape = 0;  // 0: not told (the terminal's own shape)
  int beeps = 0;
  int status = -1;  // -1 while the program runs

  friend bool operator==(const Shot&, const Shot&) = default;
};

std::string describe(const Shot& s);

// What the simulated PC gets for one step: keys, or a new size.
struct Batch {
  std::vector<KeyEvent> keys = {};
  std::optional<ScreenGeometry> size = std::nullopt;
};

struct SimSession {
  ScreenGeometry size{80, 25};
  Scene scene;                  // the screen's rows and cursor at the start
  bool image = true;            // the image stands where an empty answer finds it
  std::vector<KeyEvent> typed;  // typed ahead of the program
  // Each batch arrives only once the program waits with nothing left to
  // read: a key typed by itself, the keys of a paste together, or a new
  // size.
  std::vector<Batch> later;
  bool answer_key_prompt = false;          // one more key, for the key prompt
  std::optional<std::string> stdin_bytes;  // standard input redirected
  bool stdout_redirected = false;
};

// The session run: where the program waits for the next key (status -1),
// or how it ended.
Shot on_sim(const SimSession& session);

}  // namespace quorvelt::testing
