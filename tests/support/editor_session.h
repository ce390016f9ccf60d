// A session of the built binary on the terminal emulator (pty_session.h),
// typed as a person types: the keys as an xterm sends them, one at a time
// (or a paste, all at once), and new window sizes between them.  After
// every step the emulator's cells, cursor, cursor shape and beeps must
// equal those of the same session on the simulated PC, whose keyboard gets
// the PC's key events for the same keys and whose screen takes the same
// sizes; at the end the image is patched (or the right error reported) and
// the terminal is as it was.
#pragma once

#include <termios.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "support/binary_run.h"
#include "support/keys.h"
#include "support/pty_session.h"
#include "support/sim_session.h"

namespace quorvelt::testing {

// One part of a session: keys typed one at a time, the program handling
// each before the next comes, or pasted, all in one write; or the window
// resized.
struct Step {
  std::string keys;
  bool paste = false;
  std::optional<ScreenGeometry> size = std::nullopt;
};

inline Step typed(std::string keys) { return {std::move(keys), false, std::nullopt}; }
inline Step pasted(std::string keys) { return {std::move(keys), true, std::nullopt}; }
inline Step resized(int columns, int rows) {
  return {"", false,
          ScreenGeometry{static_cast<std::uint16_t>(columns), static_cast<std::uint16_t>(rows)}};
}

struct Setting {
  Scene scene;
  int rows = 25;
  int columns = 80;
  bool image = true;
  std::string lang = "C.UTF-8";
  bool utf8 = true;  // the emulator's encoding, else ISO 8859-1
  std::string term = "xterm";
  std::string terminfo = "";  // the program's TERMINFO; empty: unset
  // The terminal can hide and shape its cursor (its entry says how); else
  // the cursor's visibility and shape are not compared.
  bool cursor_states = true;
};

// The line as the rules of the editing keys make it, written from the key
// table and not from the editor: its text and cursor after each batch of
// keys (one key typed alone, or the keys of a paste, put into the line in
// groups of 16).
class LineModel {
 public:
  void keys(const std::vector<KeyEvent>& batch);
  const std::string& text() const { return text_; }
  std::size_t cursor() const { return cursor_; }
  // Enter or the break ended the line.
  bool ended() const { return ended_; }

 private:
  void put(const std::string& group);
  void act(const KeyEvent& key);

  std::string text_;
  std::string pending_;
  std::size_t cursor_ = 0;
  bool insert_ = false;
  bool ended_ = false;
};

// The session itself; a test fixture holds one.  While the line is read,
// every step also checks the line against LineModel: the cells around the
// terminal's cursor, as far as the window shows them, hold the line's
// bytes where its cursor index puts them.
class EditorSession {
 public:
  // erase: the terminal's erase character, as stty sets it.
  void start(const Setting& setting, cc_t erase = 0x7F);

  Shot now(bool ended);
  Shot expected(bool answer_key_prompt);
  // Sends bytes (or resizes the window), then waits until the terminal
  // shows what the simulated PC shows after the same step.
  void send(const std::string& bytes, const Batch& batch, const std::string& what);
  void play(const Step& step);
  // The steps; the last key of the last one ends the line.  A key prompt
  // that follows gets a key.  Returns the end as it shows.
  Shot session(const std::vector<Step>& steps);

  std::vector<std::uint8_t> patched_place();
  void expect_patched();
  void expect_untouched();
  // Modes, cursor visibility and shape, scrolling region and auto-wrap as
  // they were before the run.
  void expect_given_back();
  // The cells of a row from column column on.
  std::string row_from(int row, std::size_t column) const;

  PtySession& pty() { return *pty_; }
  TempDir& dir() { return dir_; }

 private:
  void expect_line_shown(const std::string& what);

  Setting setting_;
  TempDir dir_;
  std::unique_ptr<PtySession> pty_;
  std::vector<Batch> pc_steps_;
  LineModel line_;
  termios modes_before_{};
  TerminalProps props_before_;
};

// The scene of a shell that ran quorvelt on row `row`, after `row` lines.
Scene shell_scene(int row);

}  // namespace quorvelt::testing
