// The built binary on terminal emulators of every size a user meets, from
// 1 row to 300 columns, and on one whose window is resized while the answer
// is typed.  After every key (and every new size) the emulator shows what
// the simulated PC of the same size shows (support/editor_session.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/editor_session.h"
#include "support/expected.h"
#include "support/pty_session.h"

namespace quorvelt {
namespace {

using testing::pasted;
using testing::resized;
using testing::Scene;
using testing::Setting;
using testing::Shot;
using testing::Step;
using testing::typed;

const std::string& kPrompt = testing::kPathPrompt;

class TerminalSizes : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::pty_available()) GTEST_SKIP() << "no pseudo-terminals here";
  }
  testing::EditorSession s_;
};

// A path of n characters that names no file: folders of seven letters.
std::string answer_of(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i)
    out.push_back(i % 8 == 7 ? '\\' : static_cast<char>('a' + i % 26));
  return out;
}

std::string repeat(const std::string& key, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += key;
  return out;
}

// A shell's screen with a mark in the bottom row's last cell, which stands
// right of the function-key line's last field wherever the width is no
// multiple of 8.
Scene marked_scene(int columns, int rows) {
  Scene scene = testing::shell_scene(1);
  scene.rows.resize(static_cast<std::size_t>(rows));
  scene.rows.back() = std::string(static_cast<std::size_t>(columns - 1), ' ') + "#";
  return scene;
}

// Whether bytes set a scrolling region: CSI, its rows, then r (CSI r alone
// is the whole screen again).
bool sets_a_region(const std::string& bytes) {
  for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
       at = bytes.find("\x1b[", at + 1)) {
    const std::size_t end = bytes.find_first_not_of("0123456789;", at + 2);
    if (end != std::string::npos && end > at + 2 && bytes[end] == 'r') return true;
  }
  return false;
}

struct Size {
  int columns;
  int rows;
};

// Each size: the dialogue (wrapping where the rows are short), an answer
// over three rows (as far as 255 characters reach: two rows at 255
// columns, one at 300), edited back and forth across the row boundaries,
// the function-key line, and the report with its key prompt.
TEST_F(TerminalSizes, EachSizeMatchesTheSimulatedScreenOfThatSize) {
  for (const Size size :
       {Size{20, 5}, Size{40, 10}, Size{81, 25}, Size{132, 43}, Size{255, 20}, Size{300, 20}}) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    testing::EditorSession s;
    Setting setting{marked_scene(size.columns, size.rows), size.rows, size.columns};
    setting.image = false;
    s.start(setting);
    if (::testing::Test::HasFailure()) return;
    const int width = size.columns;
    const int start = static_cast<int>(kPrompt.size()) % width;  // the line's first column
    const int three_rows = (width - start) + width + 1;
    const std::string answer = answer_of(static_cast<std::size_t>(std::min(255, three_rows)));
    // Back over the last row boundary, where the line's end column lies.
    const int end_column = (start + static_cast<int>(answer.size())) % width;
    const int across = std::min(end_column + 2, static_cast<int>(answer.size()));
    const Shot end = s.session({
        pasted(answer),
        typed(repeat("<Left>", across)),
        typed("<BS><BS><Ins>XYZ<Right><Right><Ins>"),
        typed("<Home><C-Right><C-Right><Del><Right>"),
        typed(repeat("<Left>", 3)),
        typed("<End><^T>"),
        typed("<BS><^T><^T>"),
        // A short answer at the end, so that the report is the same
        // whatever folder the test runs in.
        typed("<Esc>nofile<Enter>"),
    });
    EXPECT_EQ(end.status, 53);
    EXPECT_EQ(end.rows.back().back(), width % 8 == 0 ? ' ' : '#')
        << "the cell right of the function-key line's fields";
    s.expect_given_back();
  }
}

TEST_F(TerminalSizes, ResizedWhileTheAnswerIsTypedTheLineIsDrawnAgainForEachWidth) {
  Setting setting{testing::shell_scene(1)};
  s_.start(setting);
  // Narrower than the line, narrower than the prompt (the line moves to a
  // row of its own), then wider and taller again; the function-key line
  // follows the bottom row.
  const Shot end = s_.session({
      typed("u4c-b"),
      typed("<^T>"),
      resized(50, 25),
      typed("rit.d6"),
      typed("<Home><Right>"),
      resized(30, 25),
      typed("<End>4"),
      typed("<Left><Left><Left><Left>"),
      resized(100, 30),
      typed("<End><Enter>"),
  });
  EXPECT_EQ(end.status, 0);
  s_.expect_patched();
  s_.expect_given_back();
}

TEST_F(TerminalSizes, ResizedToFewerRowsTheLineMovesWithTheRowsTheTerminalMoved) {
  // The shell left the cursor low: with fewer rows the emulator moves its
  // rows up to keep the cursor's row (and the function-key line) in view.
  Setting setting{testing::shell_scene(12)};
  s_.start(setting);
  // Two rows keep no bottom row: the function-key line goes, and stays
  // gone when the rows come back.
  const Shot end = s_.session({
      typed("<^T>"),
      typed("abcdefgh"),
      resized(80, 20),
      typed("<Home><Del>"),
      typed("ij"),
      resized(60, 12),
      typed("<End>kl"),
      resized(40, 2),
      typed("mn<Left><^T>o"),
      resized(60, 12),
      typed("<End>pq<Enter>"),
  });
  EXPECT_EQ(end.status, 53);
  s_.expect_given_back();
}

TEST_F(TerminalSizes, LineTallerThanTheWindowKeepsTheCursorOnTheScreen) {
  // 20 columns by 5 rows: a window of 80 cells, a line of 120 characters.
  // Home goes back above the window's top, and the window shows the line
  // from the cursor's row; End goes down to the end again.
  Setting setting{testing::shell_scene(1), 5, 20};
  setting.image = false;
  s_.start(setting);
  const Shot end = s_.session({
      pasted(answer_of(120)),
      typed("<Home>"),
      typed("XY"),
      typed("<C-Right><C-Right><BS>"),
      typed("<End>"),
      typed(repeat("<Left>", 30)),
      typed("<Ins>QQ<Ins>"),
      typed("<Home><Del><Esc>"),
      typed("abc<Enter>"),
  });
  EXPECT_EQ(end.status, 53);
  s_.expect_given_back();
}

TEST_F(TerminalSizes, OneAndTwoRowsKeepNoBottomRowAndShowNoFunctionKeyLine) {
  for (const Size size : {Size{80, 2}, Size{80, 1}, Size{20, 2}}) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    testing::EditorSession s;
    Scene scene;
    scene.rows.push_back("$ quorvelt");
    scene.cursor_row = size.rows - 1;
    Setting setting{scene, size.rows, size.columns};
    setting.image = false;
    s.start(setting);
    if (::testing::Test::HasFailure()) return;
    const Shot end = s.session({typed("ab<^T>cd"), pasted(answer_of(30)),
                                typed("<Home><Del><End><BS><BS>"), typed("<Esc>nofile<Enter>")});
    EXPECT_EQ(end.status, 53);
    for (const std::string& row : end.rows)
      EXPECT_EQ(row.find("1       2"), std::string::npos) << row;
    // No scrolling region: none smaller than two rows, nor the whole screen.
    EXPECT_FALSE(sets_a_region(s.pty().output()));
    s.expect_given_back();
  }
}

}  // namespace
}  // namespace quorvelt
