/*
 * Plays one session twice, on the built program behind a pseudo-terminal and on the simulated PC,
 * and compares the two after each step. start() has to come first: it creates pty_, records the
 * terminal's state and waits for the prompt. session() then hands its steps to play(), which
 * splits them into calls of send(). send() gives the step to the terminal, appends it to pc_steps_
 * and waits until now() equals expected(), which runs a fresh simulated session over the steps
 * gathered so far. LineModel follows the same keys as a third account of the line.
 */
#include "support/editor_session.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <stdexcept>

#include "patch/procedure.h"
#include "platform/sim/sim_machine.h"
#include "run/run.h"
#include "support/expected.h"

namespace quorvelt::testing {
namespace {

// Counted from zero: patched_place() reads the three bytes from here on.
constexpr std::size_t kPatchOffset = 73215;

std::uint16_t u16(int n) { return static_cast<std::uint16_t>(n); }

}  // namespace

namespace {

// ASCII letters and digits; a byte from 80h up ends a word, as do a space, '\\' and '.'.
bool word_byte(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A character byte that the line takes as it is (the control map's plain
// bytes among 01h to 1Fh; FDh is dropped).
bool plain(const KeyEvent& key) {
  if (key.key != Key::kCharacter) return false;
  const std::uint8_t c = key.character;
  if (c == 0x00 || c == 0xFD) return false;
  if (c >= 0x20) return true;
  return c == 0x01 || c == 0x04 || c == 0x0F || c == 0x10 || c == 0x11 || c == 0x13 ||
         (c >= 0x16 && c <= 0x1A);
}

}  // namespace

// Plain characters gather in pending_ and go into the line in groups; another key first flushes
// the group, so that it acts on a line that has the characters typed before it. The grouping shows
// near the limit: at the end of a 240-character line, a paste of 20 has its first 16 refused (256
// > 255) while the last 4 still go in (244).
void LineModel::keys(const std::vector<KeyEvent>& batch) {
  for (const KeyEvent& key : batch) {
    if (ended_) return;
    if (plain(key)) {
      // A full group waits for the next plain key, another key or the end of the batch.
      if (pending_.size() == 16) put(pending_);
      pending_.push_back(static_cast<char>(key.character));
      continue;
    }
    put(pending_);
    act(key);
  }
  put(pending_);  // the keyboard falls quiet after each batch
}

// In overwrite mode a group replaces characters and lengthens the line only past its end. With
// "abcdef", cursor 4 and group "XYZ", grown is max(6, 7) = 7 and kept is min(6, 7) = 6, giving
// "abcdXYZ"; in insert mode grown is 9 and kept is 4, giving "abcdXYZef".
void LineModel::put(const std::string& group) {
  const std::string g = group;  // group may be pending_ itself
  pending_.clear();
  if (g.empty()) return;
  const std::size_t grown =
      insert_ ? text_.size() + g.size() : std::max(text_.size(), cursor_ + g.size());
  if (grown > 255) return;  // refused whole, with a beep
  const std::size_t kept = insert_ ? cursor_ : std::min(text_.size(), cursor_ + g.size());
  text_ = text_.substr(0, cursor_) + g + text_.substr(kept);
  cursor_ += g.size();
}

// Keeps cursor_ within 0 to text_.size(), which the substr() and erase() calls rely on. A named
// key gets c = 0, so it cannot match one of the control codes below.
void LineModel::act(const KeyEvent& key) {
  const bool ctrl = (key.modifiers & kModCtrl) != 0;
  const std::uint8_t c = key.key == Key::kCharacter ? key.character : 0;
  auto overwrite = [&] { insert_ = false; };
  // These keys end insert mode before they act; Backspace, Tab and Delete leave it as it is.
  if (key.key == Key::kHome || (key.key == Key::kEnd && !ctrl) || key.key == Key::kLeft ||
      key.key == Key::kRight || c == 0x1B || c == 0x0D || (key.key == Key::kEnd && ctrl) ||
      c == 0x03)
    overwrite();
  if (c == 0x0D || c == 0x03) {
    ended_ = true;
  } else if (key.key == Key::kHome) {
    cursor_ = 0;
  } else if (key.key == Key::kEnd) {
    // Erases from the cursor to the end, so the cursor then already stands at the new end.
    if (ctrl) text_.erase(cursor_);
    cursor_ = text_.size();
  } else if (key.key == Key::kLeft && ctrl) {
    while (cursor_ > 0 && !word_byte(text_[cursor_ - 1])) --cursor_;
    while (cursor_ > 0 && word_byte(text_[cursor_ - 1])) --cursor_;
  } else if (key.key == Key::kRight && ctrl) {
    while (cursor_ < text_.size() && word_byte(text_[cursor_])) ++cursor_;
    while (cursor_ < text_.size() && !word_byte(text_[cursor_])) ++cursor_;
  } else if (key.key == Key::kLeft) {
    if (cursor_ > 0) --cursor_;
  } else if (key.key == Key::kRight) {
    if (cursor_ < text_.size()) {
      ++cursor_;
    } else {
      // The space joins pending_ and not the line, so plain keys that follow in the same batch
      // share its group of 16.
      pending_.push_back(' ');
    }
  } else if (key.key == Key::kInsert) {
    insert_ = !insert_;
  } else if (key.key == Key::kDelete) {
    if (cursor_ < text_.size()) text_.erase(cursor_, 1);
  } else if (c == 0x08) {
    // With the cursor at 0 there is nothing to step back over, and the character under it goes
    // instead: "abc" becomes "bc".
    if (text_.empty()) return;
    if (cursor_ > 0) --cursor_;
    text_.erase(cursor_, 1);
  } else if (c == 0x09) {
    // Fills up to the next multiple of 8: three spaces from cursor 5, eight from cursor 8. In
    // overwrite mode they replace what stands there.
    put(std::string(8 - cursor_ % 8, ' '));
  } else if (c == 0x1B) {
    text_.clear();
    cursor_ = 0;
  }
  // Everything else (Ctrl+T, the function keys, refused keys) leaves the
  // line as it is.
}

void EditorSession::start(const Setting& setting, cc_t erase) {
  setting_ = setting;
  PtyOptions options;
  options.rows = setting.rows;
  options.columns = setting.columns;
  options.lang = setting.lang;
  options.utf8 = setting.utf8;
  options.term = setting.term;
  options.terminfo = setting.terminfo;
  pty_ = std::make_unique<PtySession>(options);
  termios modes = pty_->modes();
  // Set before modes_before_ is taken, so the erase character counts as part of the state to be
  // given back.
  modes.c_cc[VERASE] = erase;
  pty_->set_modes(modes);
  pty_->show(setting.scene);
  // Read once the scene is up and before the program starts: expect_given_back() compares against
  // these.
  modes_before_ = pty_->modes();
  props_before_ = pty_->props();
  if (setting.image) dir_.write("u4c-brit.d64", sample_image());
  pty_->start(dir_.path());
  ASSERT_TRUE(pty_->wait_until([&] { return now(false) == expected(false); }))
      << "the prompt never showed\nterminal:\n"
      << describe(now(false)) << "\nsimulated PC:\n"
      << describe(expected(false));
}

Shot EditorSession::now(bool ended) {
  Shot s;
  // Waiting for the exit also reads the program's last output, so it has to precede the reading of
  // the screen.
  if (ended) s.status = pty_->wait_exit();
  s.rows = pty_->screen();
  s.cursor_row = pty_->cursor_row();
  s.cursor_column = pty_->cursor_column();
  const std::string out = pty_->output();
  // Counted over the output since the start, not since the last step; expected() likewise covers
  // the run from its beginning.
  s.beeps = static_cast<int>(std::count(out.begin(), out.end(), '\a'));
  if (!ended) {
    s.cursor_visible = pty_->props().cursor_visible;
    s.cursor_shape = s.cursor_visible ? pty_->props().cursor_shape : 0;
    // A hidden cursor and shapes other than underline and block count as 0.
    if (s.cursor_shape != VTERM_PROP_CURSORSHAPE_UNDERLINE &&
        s.cursor_shape != VTERM_PROP_CURSORSHAPE_BLOCK)
      s.cursor_shape = 0;
  }
  // expected() sets the same two values, so these fields cannot make the shots differ.
  if (!setting_.cursor_states) {
    s.cursor_visible = true;
    s.cursor_shape = 0;
  }
  return s;
}

// Replays the session from the start with the steps in pc_steps_, so a step has to be in there
// before its result is asked for.
Shot EditorSession::expected(bool answer_key_prompt) {
  SimSession session;
  session.size = {u16(setting_.columns), u16(setting_.rows)};
  session.scene = setting_.scene;
  session.image = setting_.image;
  session.later = pc_steps_;
  session.answer_key_prompt = answer_key_prompt;
  Shot s = on_sim(session);
  if (!setting_.cursor_states) {
    s.cursor_visible = true;
    s.cursor_shape = 0;
  }
  return s;
}

void EditorSession::send(const std::string& bytes, const Batch& batch, const std::string& what) {
  if (batch.size) {
    pty_->resize(batch.size->rows, batch.size->columns);
  } else {
    pty_->type(bytes);
  }
  pc_steps_.push_back(batch);
  const Shot want = expected(false);
  // Also leaves line_ without this batch, as there is no line on the screen left to check.
  if (want.status >= 0) return;  // the run ends: session() looks at the end
  Shot got;
  // got keeps the last shot looked at, which the failure message then shows.
  const bool same = pty_->wait_until([&] {
    got = now(false);
    return got == want;
  });
  EXPECT_TRUE(same) << "after " << what << "\nterminal:\n"
                    << describe(got) << "\nsimulated PC:\n"
                    << describe(want);
  // The model takes the keys after the wait, when the cells it is checked against have settled. A
  // resize brings no keys, but the line is checked again at the new width.
  line_.keys(batch.keys);
  if (!line_.ended()) expect_line_shown(what);
}

// Finds each character by its distance from the cursor, so the line's starting place need not be
// known. At width 80 with the cursor at row 2, column 5 (cell 165) and line cursor 10, index 0 is
// cell 155: row 1, column 75. From 3 rows up, the bottom row is not part of the window.
void EditorSession::expect_line_shown(const std::string& what) {
  const int width = pty_->columns();
  const int window = pty_->rows() >= 3 ? pty_->rows() - 1 : pty_->rows();
  const long cursor_cell = static_cast<long>(pty_->cursor_row()) * width + pty_->cursor_column();
  const std::string& text = line_.text();
  const long cursor = static_cast<long>(line_.cursor());
  std::string wrong;
  for (long i = 0; i <= static_cast<long>(text.size()); ++i) {
    const long cell = cursor_cell + (i - cursor);
    if (cell < 0 || cell >= static_cast<long>(window) * width) continue;
    // The cell after the last character has to be blank only when the cursor stands on it.
    if (i == static_cast<long>(text.size()) && i != cursor) continue;
    const char want = i < static_cast<long>(text.size()) ? text[static_cast<std::size_t>(i)] : ' ';
    const char shown =
        pty_->row(static_cast<int>(cell / width))[static_cast<std::size_t>(cell % width)];
    if (shown != want) {
      wrong.push_back(' ');
      wrong.append(std::to_string(i));
    }
  }
  EXPECT_EQ(wrong, "") << "after " << what << ": line \"" << text << "\", cursor " << cursor
                       << "; indexes shown wrong:" << wrong;
  EXPECT_LT(pty_->cursor_row(), window) << "after " << what << ": the cursor is off the window";
}

void EditorSession::play(const Step& step) {
  if (step.size) {
    send("", {{}, step.size},
         "the new size " + std::to_string(step.size->columns) + "x" +
             std::to_string(step.size->rows));
    return;
  }
  const std::vector<Stroke> keys = strokes(step.keys);
  if (step.paste) {
    std::string bytes;
    Batch batch;
    for (const Stroke& k : keys) {
      bytes += k.terminal;
      batch.keys.push_back(k.pc);
    }
    send(bytes, batch, "the paste of " + step.keys);
    return;
  }
  // One batch for each key, so a mismatch is reported at the key that caused it.
  for (std::size_t i = 0; i < keys.size(); ++i)
    send(keys[i].terminal, {{keys[i].pc}, std::nullopt},
         "key " + std::to_string(i + 1) + " of " + step.keys);
}

Shot EditorSession::session(const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    play(step);
    // Once the two sides differ, further steps would only report the same difference again.
    if (::testing::Test::HasFailure()) break;
  }
  const Shot at_end = expected(false);
  if (at_end.status < 0) {  // waiting at the key prompt (wrapped on narrow rows)
    std::string shown;
    // Joined without separators, so that a prompt broken over two rows is still found.
    for (const std::string& row : at_end.rows) shown += row;
    EXPECT_NE(shown.find(kKeyPromptText), std::string::npos);
    pty_->type("x");
  }
  // The key typed above is not in pc_steps_; the simulated side gets its own through the argument.
  const Shot want = expected(true);
  const Shot got = now(true);
  EXPECT_EQ(got, want) << "at the end\nterminal:\n"
                       << describe(got) << "\nsimulated PC:\n"
                       << describe(want);
  return got;
}

std::vector<std::uint8_t> EditorSession::patched_place() {
  const std::vector<std::uint8_t> data = dir_.read("u4c-brit.d64");
  // A file too short gives an empty result, which fails the comparison in expect_patched() without
  // reading past the end.
  if (data.size() < kPatchOffset + 3) return {};
  return {data.begin() + kPatchOffset, data.begin() + kPatchOffset + 3};
}

void EditorSession::expect_patched() {
  EXPECT_EQ(patched_place(), (std::vector<std::uint8_t>{0x00, 0x01, 0x02}));
  EXPECT_EQ(dir_.read("u4c-brit.d64").size(), sample_image().size());
}

void EditorSession::expect_untouched() { EXPECT_EQ(dir_.read("u4c-brit.d64"), sample_image()); }

// The two probes write to the emulator and change its screen, so shots have to be taken before
// this call.
void EditorSession::expect_given_back() {
  EXPECT_TRUE(same_modes(pty_->modes(), modes_before_));
  EXPECT_EQ(pty_->props(), props_before_);
  EXPECT_TRUE(pty_->probe_full_screen_scrolls());
  EXPECT_TRUE(pty_->probe_autowrap());
  EXPECT_EQ(pty_->unread_input(), 0);
}

std::string EditorSession::row_from(int row, std::size_t column) const {
  return pty_->row(row).substr(column);
}

// shell_scene(2) gives "$ ls 0", "$ ls 1" and "$ quorvelt", with the cursor on row 3.
Scene shell_scene(int row) {
  Scene scene;
  for (int r = 0; r < row; ++r) scene.rows.push_back("$ ls " + std::to_string(r));
  scene.rows.push_back("$ quorvelt");
  scene.cursor_row = row + 1;
  return scene;
}

}  // namespace quorvelt::testing
