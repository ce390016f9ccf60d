/*
 * Runs LineEditor on a simulated PC and checks the line, the screen cells, the cursors, the beeps
 * and the console state. Key notation passes through keys() into the machine's queue, either one
 * key for each wait or all at once, and Session::run turns the way edit_line ended into a value. A
 * keyboard test without Enter ends when the simulated keyboard runs dry, which leaves everything
 * as it stood while the editor waited. Other tests redirect input, output or both, and the last
 * three drive the whole program through run_on.
 */
#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/error.h"
#include "platform/sim/sim_machine.h"
#include "support/expected.h"
#include "support/sim_run.h"

namespace quorvelt {
namespace {

// The prompt of the program's one question with its "? ": the line starts
// at column 42, and 39 of its bytes fit on the prompt's row.
const std::string& kPrompt = testing::kPathPrompt;
// Both the length of the prompt and the zero-based column of line index 0. It has to match
// kPrompt, because the tests compare that many cells with it; 41 + 39 = 80 fills the row.
constexpr std::size_t kPromptColumns = 41;

// ------------------------------------------------------------ key notation

// "ab<Left><Ins>X": characters stand for their keys; <...> names a key.
std::vector<KeyEvent> keys(std::string_view text) {
  // Built once, on the first call, and shared by later ones.
  static const std::map<std::string, KeyEvent> kNamed = [] {
    std::map<std::string, KeyEvent> m;
    const auto named = [](Key k, std::uint8_t mods = 0) { return KeyEvent::Named(k, mods); };
    m["Left"] = named(Key::kLeft);
    m["Right"] = named(Key::kRight);
    m["Up"] = named(Key::kUp);
    m["Down"] = named(Key::kDown);
    m["Home"] = named(Key::kHome);
    m["End"] = named(Key::kEnd);
    m["Ins"] = named(Key::kInsert);
    m["Del"] = named(Key::kDelete);
    m["PgUp"] = named(Key::kPageUp);
    m["PgDn"] = named(Key::kPageDown);
    m["C-Left"] = named(Key::kLeft, kModCtrl);
    m["C-Right"] = named(Key::kRight, kModCtrl);
    m["C-Home"] = named(Key::kHome, kModCtrl);
    m["C-End"] = named(Key::kEnd, kModCtrl);
    m["C-PgUp"] = named(Key::kPageUp, kModCtrl);
    m["C-PgDn"] = named(Key::kPageDown, kModCtrl);
    m["C-Up"] = named(Key::kUp, kModCtrl);
    m["A-Left"] = named(Key::kLeft, kModAlt);
    m["S-Tab"] = named(Key::kTab, kModShift);
    m["C-PrtSc"] = named(Key::kPrintScreen, kModCtrl);
    m["Break"] = named(Key::kBreak);
    m["Other"] = named(Key::kOther);
    m["C-2"] = KeyEvent::Symbol('2', kModCtrl);
    // These four arrive as characters and not as named keys. That matters for Tab: a named kTab
    // without Shift would be dropped, while the character 0x09 is the tab code.
    m["BS"] = KeyEvent::Char(0x08);
    m["Tab"] = KeyEvent::Char(0x09);
    m["Enter"] = KeyEvent::Char(0x0D);
    m["Esc"] = KeyEvent::Char(0x1B);
    // Adds four names for each number, such as F5, S-F5, C-F5 and A-F5.
    for (int n = 1; n <= 12; ++n) {
      const auto f = static_cast<Key>(static_cast<int>(Key::kF1) + n - 1);
      const std::string num = std::to_string(n);
      m["F" + num] = named(f);
      m["S-F" + num] = named(f, kModShift);
      m["C-F" + num] = named(f, kModCtrl);
      m["A-F" + num] = named(f, kModAlt);
    }
    return m;
  }();
  std::vector<KeyEvent> out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '<') {
      // The cast to an unsigned byte keeps characters above 0x7F from turning negative.
      out.push_back(KeyEvent::Char(static_cast<std::uint8_t>(text[i])));
      continue;
    }
    // The search starts behind the first character of the name, so a name has at least one. Each
    // opening bracket needs its closing one; a literal opening bracket has to be written as the
    // byte x3C.
    const std::size_t close = text.find('>', i + 2);
    const std::string name(text.substr(i + 1, close - i - 1));
    // Leaves i on the closing bracket, which the loop's increment then steps over.
    i = close;
    if (name.size() == 2 && name[0] == '^') {  // <^T>: the control character
      // T is 0x54, less 0x40 gives 0x14. The signs behind Z work as well: a backslash gives 0x1C,
      // a closing square bracket 0x1D and an underscore 0x1F.
      out.push_back(KeyEvent::Char(static_cast<std::uint8_t>(name[1] - 0x40)));
    } else if (name.size() == 3 && name[0] == 'x') {  // <xFD>: a byte
      out.push_back(
          KeyEvent::Char(static_cast<std::uint8_t>(std::stoi(name.substr(1), nullptr, 16))));
    } else if (name.size() == 3 && name.substr(0, 2) == "A-" &&
               kNamed.count(name) == 0) {  // <A-x>: Alt with a symbol key
      // Reached only for a name that is not in the map, so an entry there would win. For A-- the
      // third character is the minus sign itself.
      out.push_back(KeyEvent::Symbol(name[2], kModAlt));
    } else {
      const auto it = kNamed.find(name);
      // A mistyped name stops the test here instead of quietly sending nothing or the wrong key.
      if (it == kNamed.end()) throw std::invalid_argument("no key " + name);
      out.push_back(it->second);
    }
  }
  return out;
}

std::string repeat(std::string_view what, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += what;
  return out;
}

// -------------------------------------------------------------- a session

struct Interrupted {};

// The console and the editor on a simulated PC, with the prompt written.
class Session {
 public:
  // The console is initialised before the prompt is written, and edit_line then starts at the
  // cursor the prompt left behind.
  explicit Session(std::string_view prompt = kPrompt) {
    console_.console_init();
    console_.write_text(prompt);
  }
  explicit Session(std::string redirected_input, bool stdout_redirected) {
    // Redirection is in place before the console starts and the prompt is written; with the output
    // redirected, the prompt already goes there and not to the screen.
    machine_.redirect_stdin(std::move(redirected_input));
    if (stdout_redirected) machine_.redirect_stdout();
    console_.console_init();
    console_.write_text(kPrompt);
  }

  // Keys typed one at a time, each only when the editor waits.
  void type(std::string_view notation) {
    // Each key is a batch of its own, so the editor handles one completely, and waits again,
    // before the next exists. Characters typed this way never gather into a larger group.
    for (const KeyEvent& k : keys(notation)) machine_.type_later({k});
  }
  // Keys that arrive all at once, faster than the editor takes them.
  void paste(std::string_view notation) { machine_.type(keys(notation)); }

  // Return is what Enter does; the other three values stand for exceptions that leave edit_line.
  enum class End { kReturned, kWaiting, kInterrupted, kRaised };
  // Runs the editor until it returns, ends, or waits for a key never typed.
  End run() {
    // The session outlives the exception, so line, screen and console can be examined after any
    // outcome. returned_ is set only when edit_line really returns and stays empty otherwise.
    try {
      returned_ = editor_.edit_line();
      return End::kReturned;
    } catch (const SimulatedKeyboardEmpty&) {
      return End::kWaiting;
    } catch (const Interrupted&) {
      return End::kInterrupted;
    } catch (const RaisedError& e) {
      // Kept for error(), which reads 0 as long as nothing was raised.
      error_ = e.value();
      return End::kRaised;
    }
  }

  // The cells from the end of the prompt on, as many as the line can use.
  std::string shown(std::size_t count = 260) const {
    std::string out;
    // The default of 260 cells goes five past the longest line of 255, so bytes left over behind a
    // full line would be seen too.
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t at = kPromptColumns + i;
      out.push_back(static_cast<char>(
          machine_.cell(static_cast<std::uint8_t>(at / 80), static_cast<std::uint8_t>(at % 80))));
    }
    return out;
  }
  // The screen cell of line index i.
  static CellPos cell_of(std::size_t i) {
    // Index 38 is 41 + 38 = 79, the last cell of row 0; index 39 is 80, which is row 1, column 0.
    // This holds only for an 80-column screen with the prompt at the top left and no scrolling.
    const std::size_t at = kPromptColumns + i;
    return {static_cast<std::uint8_t>(at / 80), static_cast<std::uint8_t>(at % 80)};
  }

  SimMachine& machine() { return machine_; }
  Console& console() { return console_; }
  const LineBuffer& line() const { return editor_.line(); }
  const std::string& returned() const { return returned_; }
  std::uint16_t error() const { return error_; }

 private:
  // The declaration order is needed: members are built in this order, console_ takes machine_ and
  // editor_ takes console_.
  SimMachine machine_;
  Console console_{machine_};
  // The interrupt callback leaves by an exception, so control does not go back into edit_line.
  LineEditor editor_{console_, [] { throw Interrupted{}; }};
  std::string returned_;
  std::uint16_t error_ = 0;
};

std::string padded(std::string text, std::size_t width = 260) {
  // Fills with blanks to the width shown() reads by default, so comparing the two also proves that
  // nothing is left behind the text.
  text.resize(width, ' ');
  return text;
}

// ------------------------------------------------------------ the key table

struct Case {
  const char* name;
  // In the notation of keys().
  std::string keys;
  std::string line;
  std::size_t cursor;
  // The mode expected at the end, not the one at the start; a case switches insert on with its own
  // keys.
  bool insert = false;
  // The total over the whole case, counted on the screen.
  int beeps = 0;
  // Chooses paste() over type(), and with it whether characters are gathered into groups of up to
  // 16 or taken singly.
  bool pasted = false;
};

// A line at the limit and one with room for five bytes, for the cases where a group just fits or
// just fails.
const std::string k255(255, 'a');
const std::string k250(250, 'a');

// Two traces for the tab and word rows. In abcdefghij with the cursor at 1, a tab runs to the next
// multiple of 8, so seven blanks replace b to h and ij stays. In the path, words start at 0, 3, 7,
// 11 and 16: three moves left from the end stop at 16, 11 and 7, and two moves right from 0 stop
// at 3 and 7.
const std::vector<Case>& cases() {
  // A group is taken or refused as a whole. Of 256 pasted characters, fifteen groups of 16 make
  // 240, and the sixteenth would make 256, so all of it goes with a single beep. Typed singly, the
  // same characters would stop at 255. Inserting eleven into 245 also gives 256 and leaves the
  // line unchanged, whereas ten blanks' worth of tab over existing text needs no room at all.
  static const std::vector<Case> kCases = {
      // Typing, overwrite and insert.
      {"typing", "abc", "abc", 3},
      {"overwrite in the middle", "abcdef<Home><Right>XY", "aXYdef", 3},
      {"overwrite past the end", "abc<Left>XYZ", "abXYZ", 5},
      {"ins toggles insert", "abc<Home><Ins>XY", "XYabc", 2, true},
      {"ctrl+r toggles insert", "abc<Home><^R>X<^R>Y", "XYbc", 2},
      {"plain control bytes", "<^A><^D><^O><^P><^Q><^S><^V><^W><^X><^Y><^Z>",
       "\x01\x04\x0F\x10\x11\x13\x16\x17\x18\x19\x1A", 11},
      {"7f and high bytes are plain", "<x7F><x80><xFE><xFF>", "\x7F\x80\xFE\xFF", 4},
      // Moves.
      {"home and ctrl+k", "abc<Home>", "abc", 0},
      {"ctrl+k", "abc<^K>", "abc", 0},
      {"end and ctrl+n", "abc<Home><End>", "abc", 3},
      {"ctrl+n", "abc<Home><^N>", "abc", 3},
      {"left", "abc<Left><^]>", "abc", 1},
      {"left at 0 does nothing", "<Left>a<Home><Left>", "a", 0},
      {"right", "abc<Home><Right><^\\>", "abc", 2},
      {"right at the end types a blank", "ab<Right><Right>", "ab  ", 4},
      {"word left", "abc def<C-Left>", "abc def", 4},
      {"word left twice with ctrl+b", "abc def<^B><^B>", "abc def", 0},
      {"word left over mixed text", "c:\\emu\\u4c-brit.d64<C-Left><C-Left><C-Left>",
       "c:\\emu\\u4c-brit.d64", 7},
      {"word left from inside a word", "hello world<Left><Left><C-Left>", "hello world", 6},
      {"word right", "abc def<Home><C-Right>", "abc def", 4},
      {"word right with ctrl+f to the end", "abc def<Home><^F><^F>", "abc def", 7},
      {"word right over mixed text", "c:\\emu\\u4c-brit.d64<Home><C-Right><C-Right>",
       "c:\\emu\\u4c-brit.d64", 7},
      {"word right over punctuation only", "-- ..<Home><C-Right>", "-- ..", 5},
      // Deleting.
      {"backspace", "abc<BS>", "ab", 2},
      {"backspace in the middle", "abc<Left><BS>", "ac", 1},
      {"backspace at 0 deletes the first byte", "abc<Home><BS>", "bc", 0},
      {"backspace on an empty line", "<BS>", "", 0},
      {"del", "abc<Home><Del>", "bc", 0},
      {"del at the end does nothing", "abc<Del>", "abc", 3},
      {"ctrl+end deletes to the end", "abcdef<Home><Right><Right><C-End>", "ab", 2},
      {"ctrl+e deletes to the end", "abcdef<Left><Left><^E>", "abcd", 4},
      {"esc empties the line", "abc<Esc>", "", 0},
      {"ctrl+u empties the line", "abc<^U>", "", 0},
      {"esc then typing goes on", "abcdef<Left><Left><Esc>xy", "xy", 2},
      // Tab.
      {"tab in overwrite", "ab<Tab>", "ab      ", 8},
      {"tab overwrites", "abcdefghij<Home><Right><Tab>", "a       ij", 8},
      {"tab from a multiple of 8", "abcdefgh<Tab>", "abcdefgh        ", 16},
      {"tab in insert", "abc<Home><Ins><Tab>", "        abc", 8, true},
      {"ctrl+i is tab", "a<^I>", "a       ", 8},
      // The first eleven codes switch insert off, the others leave it.
      {"home leaves insert", "ab<Ins><Home>", "ab", 0},
      {"end leaves insert", "ab<Ins><End>", "ab", 2},
      {"left leaves insert", "ab<Ins><Left>", "ab", 1},
      {"right leaves insert", "ab<Home><Ins><Right>", "ab", 1},
      {"word moves leave insert", "ab<Ins><C-Left><Ins><C-Right>", "ab", 2},
      {"ctrl+e leaves insert", "ab<Ins><C-End>", "ab", 2},
      {"esc leaves insert", "ab<Ins><Esc>", "", 0},
      {"ctrl+j leaves insert and does nothing", "ab<Ins><^J>", "ab", 2},
      {"backspace keeps insert", "ab<Ins><BS>", "a", 1, true},
      {"del keeps insert", "ab<Home><Ins><Del>", "b", 0, true},
      {"tab keeps insert", "<Ins><Tab>", "        ", 8, true},
      {"ctrl+t keeps insert", "ab<Ins><^T><^T>", "ab", 2, true},
      // Codes that only beep, refused keys, silent keys, dropped keys.
      {"codes not in the table beep", "ab<^G><^L><C-Home><C-PgDn><Up><Down><^^><^_>", "ab", 2,
       false, 8},
      {"refused keys beep", "ab<PgUp><PgDn><C-PgUp><S-Tab><A-A><A-1><A--><A-=><C-2><C-PrtSc>", "ab",
       2, false, 10},
      {"modified function keys beep", "<S-F1><C-F5><A-F12>", "", 0, false, 3},
      {"function keys are silent", "a<F1><F2><F3><F4><F5><F6><F7><F8><F9><F10><F11><F12>b", "ab",
       2},
      {"unlisted keys are dropped", "a<Other><C-Up><A-Left><xFD>b", "ab", 2},
      {"refused keys keep insert", "a<Home><Ins><PgUp>", "a", 0, true, 1},
      // The limit.
      {"the 256th typed character beeps", k255 + "b", k255, 255, false, 1},
      {"insert into a full line beeps", k255 + "<Home><Ins>x", k255, 0, true, 1},
      {"overwrite in a full line is taken", k255 + "<Home>xy", "xy" + k255.substr(2), 2},
      {"right at the end of a full line beeps", k255 + "<Right>", k255, 255, false, 1},
      {"tab that would pass the limit beeps", k250 + "<Tab>", k250, 250, false, 1},
      {"tab overwriting inside a full line", k250 + repeat("<Left>", 10) + "<Tab>",
       std::string(240, 'a') + "        aa", 248},
      {"insert of a group that does not fit beeps",
       std::string(245, 'a') + "<Home><Ins>" + std::string(11, 'b'), std::string(245, 'a') + "", 0,
       true, 1, true},
      {"a pasted group that does not fit is dropped whole", std::string(256, 'a'),
       std::string(240, 'a'), 240, false, 1, true},
      {"a paste is taken in groups", repeat("abcd", 10) + "<Home>", repeat("abcd", 10), 0, false, 0,
       true},
      {"a pasted dropped key still lets the group in", "abc<Other>", "abc", 3, false, 0, true},
      // Wrapping over two rows.
      {"a line that fills the first row", std::string(39, 'w'), std::string(39, 'w'), 39},
      {"a long line wraps", std::string(50, 'w'), std::string(50, 'w'), 50},
      {"left back across the row boundary", std::string(40, 'w') + "<Left><Left><Left>",
       std::string(40, 'w'), 37},
      {"right across the row boundary", std::string(40, 'w') + "<Home>" + repeat("<Right>", 39),
       std::string(40, 'w'), 39},
      {"insert near the start of a wrapped line",
       "0123456789" + std::string(40, 'w') + "<Home><Right><Ins>XY",
       "0XY123456789" + std::string(40, 'w'), 3, true},
      {"delete in a wrapped line wipes its old end", std::string(45, 'w') + "<Home><Del><Del><Del>",
       std::string(42, 'w'), 0},
      {"esc wipes a wrapped line", std::string(120, 'w') + "<Esc>", "", 0},
      {"home and end on a line of 255", k255 + "<Home><End>", k255, 255},
  };
  return kCases;
}

TEST(LineEditor, KeysChangeTheLineTheCursorTheModeAndTheScreen) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    // A new machine for each case, so beeps, insert mode and screen contents do not carry over.
    Session s;
    if (c.pasted) {
      s.paste(c.keys);
    } else {
      s.type(c.keys);
    }
    // None of the cases presses Enter, so running out of keys is the only right ending; with any
    // other, the checks below would not describe a waiting editor.
    ASSERT_EQ(s.run(), Session::End::kWaiting);
    EXPECT_EQ(s.line().text(), c.line);
    EXPECT_EQ(s.line().cursor(), c.cursor);
    EXPECT_EQ(s.line().insert_mode(), c.insert);
    EXPECT_EQ(s.machine().beeps_on_screen(), c.beeps);
    // The screen shows the line, and blanks where a tail went away; the
    // display cursor waits on the cell of the cursor index, shaped by the
    // mode.
    EXPECT_EQ(s.shown(), padded(c.line));
    EXPECT_EQ(s.machine().cursor(), Session::cell_of(c.cursor));
    EXPECT_EQ(s.machine().shape(), c.insert ? CursorShape::kHalfBlock : CursorShape::kUnderline);
    // The prompt must survive moves and deletions at index 0, where one step too far left would
    // hit its last cell.
    EXPECT_EQ(s.machine().screen_row(0).substr(0, kPromptColumns), kPrompt);
  }
}

// ------------------------------------------------------------ enter and ends

TEST(LineEditor, EnterReturnsTheLineAndLeavesTheCursorWhereItStood) {
  Session s;
  // Home and two inserted characters leave the cursor at index 2 of 52 bytes. Console positions
  // count from 1, so index 0 is column 42 and index 2 is column 44, which is kPromptColumns + 3.
  s.type(std::string(50, 'w') + "<Home><Ins>ab<Enter>");
  ASSERT_EQ(s.run(), Session::End::kReturned);
  EXPECT_EQ(s.returned(), "ab" + std::string(50, 'w'));
  const ConsoleState& state = s.console().state();
  // Both flags have to be down however the edit ends; the interrupt and end-of-input tests check
  // the same pair.
  EXPECT_FALSE(state.input_active);
  EXPECT_FALSE(state.echo_to_screen);
  // The console cursor stays on the first row, behind "ab".
  EXPECT_EQ(state.cursor, (CursorPos{1, kPromptColumns + 3}));
  EXPECT_EQ(s.machine().shape(), CursorShape::kHidden);
  EXPECT_EQ(s.shown(), padded("ab" + std::string(50, 'w')));
}

TEST(LineEditor, EnterFlushesTheGroupGatheredBeforeIt) {
  Session s;
  // All five keys are there at once, so the four letters are still pending when Enter is taken.
  // Enter has to put them into the line before it returns.
  s.paste("path<Enter>");
  ASSERT_EQ(s.run(), Session::End::kReturned);
  EXPECT_EQ(s.returned(), "path");
}

TEST(LineEditor, ControlCAndCtrlBreakInterruptWithTheCursorAtTheEnd) {
  for (const char* key : {"<^C>", "<Break>"}) {
    SCOPED_TRACE(key);
    Session s;
    // The cursor stands at index 1 when the interrupt comes. The zz behind it must not reach the
    // line.
    s.type(std::string("abcdef<Home><Right>") + key + "zz");
    ASSERT_EQ(s.run(), Session::End::kInterrupted);
    const ConsoleState& state = s.console().state();
    EXPECT_FALSE(state.input_active);
    EXPECT_FALSE(state.echo_to_screen);
    // Moved from 1 to the end before the callback runs, so that whatever is written next lands
    // behind the text and not on top of it.
    EXPECT_EQ(s.line().cursor(), 6u);
    EXPECT_EQ(state.cursor, (CursorPos{1, kPromptColumns + 7}));
    EXPECT_EQ(s.shown(), padded("abcdef"));
  }
}

TEST(LineEditor, DisplayCursorShowsOnlyWhileTheEditorWaits) {
  Session s;
  s.paste("abc");
  s.type("<Ins>");
  ASSERT_EQ(s.run(), Session::End::kWaiting);
  // Hidden since the prompt touched the screen.  While pasted keys were
  // waiting the editor did not wait and showed nothing; then an underline
  // while it waited for Ins, hidden while Ins was handled, and a half
  // block while it waits now.
  std::vector<std::string> shapes;
  // Picks the shape changes out of the record of machine calls, in the order they were made; the
  // cursor's final state alone would not show the changes in between.
  for (const SimCallRecord& r : s.machine().calls())
    if (r.call == SimCall::kSetCursorShape) shapes.push_back(r.text);
  // Rebuilds the text of such a record: the call's name, a blank and the number of the shape.
  const auto shape = [](CursorShape c) {
    return "set_cursor_shape " + std::to_string(static_cast<int>(c));
  };
  EXPECT_EQ(shapes, (std::vector<std::string>{
                        shape(CursorShape::kHidden), shape(CursorShape::kUnderline),
                        shape(CursorShape::kHidden), shape(CursorShape::kHalfBlock)}));
}

TEST(LineEditor, LineWrappingAtTheWindowBottomScrollsItAndLeftGoesBackUp) {
  SimMachine m;
  m.set_cursor(23, 0);  // the last row of the window
  m.fill_row(24, "bottom row");
  Console console(m);
  console.console_init();
  console.write_text(kPrompt);
  LineEditor editor(console, [] { throw Interrupted{}; });
  // The line has 41 bytes, so three steps left go from index 41 to 38, back over the row boundary.
  // Index 38 lies in column 41 + 38 = 79 of the prompt's row, which scrolling has moved up to 22.
  for (const KeyEvent& k : keys(std::string(39, 'a') + "bc<Left><Left><Left>")) m.type_later({k});
  EXPECT_THROW(editor.edit_line(), SimulatedKeyboardEmpty);
  // The window scrolled once: prompt and the first 39 bytes on row 22, the
  // rest on row 23; the bottom row is untouched.
  EXPECT_EQ(m.screen_row(22), kPrompt + std::string(39, 'a'));
  EXPECT_EQ(m.screen_row(23), "bc" + std::string(78, ' '));
  EXPECT_EQ(m.screen_row(24).substr(0, 10), "bottom row");
  EXPECT_EQ(editor.line().cursor(), 38u);
  EXPECT_EQ(m.cursor(), (CellPos{22, 79}));
}

// Characters put in front of a tail on the window's last row push the
// tail below the window, where it is not written.  The one that fills the
// row's last cell takes the cursor to the next row: the window scrolls,
// and the tail stands there again, whole, up to Enter and after it.
TEST(LineEditor, InsertThatFillsTheWindowsLastCellBringsTheTailBackIntoView) {
  // Prompt and tail take 41 + 30 = 71 cells, so the first nine inserted characters still leave the
  // whole tail on the row and the tenth pushes its end out.
  const std::string tail(30, 'b');
  // Exactly as many as fit behind the prompt, so the last one fills column 79.
  const std::string front(39, 'a');
  for (const bool paste : {false, true}) {
    for (const bool enter : {false, true}) {
      SCOPED_TRACE(::testing::Message() << (paste ? "pasted, in groups of 16" : "typed key by key")
                                        << (enter ? ", then Enter" : ", the editor waiting"));
      SimMachine m;
      m.set_cursor(23, 0);
      m.fill_row(24, "bottom row");
      Console console(m);
      console.console_init();
      console.write_text(kPrompt);
      LineEditor editor(console, [] { throw Interrupted{}; });
      for (const KeyEvent& k : keys(tail + "<Home><Ins>")) m.type_later({k});
      if (paste) {
        // One batch of 39 is taken as groups of 16, 16 and 7, so the last cell is filled by the
        // end of a group and not by a single key.
        m.type_later(keys(front));
      } else {
        for (const KeyEvent& k : keys(front)) m.type_later({k});
      }
      if (enter) {
        // Enter comes as a batch of its own, after the editor has taken the front and waits again.
        m.type_later(keys("<Enter>"));
        EXPECT_EQ(editor.edit_line(), front + tail);
      } else {
        EXPECT_THROW(editor.edit_line(), SimulatedKeyboardEmpty);
        // Index 39 is the first byte of the tail, at the start of the row below the prompt.
        EXPECT_EQ(m.cursor(), (CellPos{23, 0}));
      }
      EXPECT_EQ(m.screen_row(22), kPrompt + front);
      EXPECT_EQ(m.screen_row(23), tail + std::string(50, ' '));
      EXPECT_EQ(m.screen_row(24).substr(0, 10), "bottom row");
    }
  }
}

// ---------------------------------------------------------- function keys

TEST(LineEditor, CtrlTShowsTheFunctionKeyLineAndKeepsTheCursor) {
  Session s;
  // Old text on the row shows that the key line replaces all 80 cells, including the blanks
  // between its labels.
  s.machine().fill_row(24, "old text on the bottom row");
  // Left puts the cursor at index 1, on the b. Drawing the bottom row must bring it back there:
  // column 43 for the console, which counts from 1, and cell 42 for the display.
  s.type("ab<Left><^T>");
  ASSERT_EQ(s.run(), Session::End::kWaiting);
  EXPECT_EQ(s.machine().screen_row(24),
            "1       2       3       4       5       6       7       "
            "8       9       10      ");
  EXPECT_TRUE(s.console().state().key_line_shown);
  EXPECT_EQ(s.console().state().cursor, (CursorPos{1, kPromptColumns + 2}));
  EXPECT_EQ(s.machine().cursor(), Session::cell_of(1));
  EXPECT_EQ(s.machine().beeps_on_screen(), 0);
}

TEST(LineEditor, CtrlTTwiceClearsTheBottomRowAndEditingGoesOn) {
  Session s;
  s.machine().fill_row(24, "old text on the bottom row");
  // The c typed after the second toggle overwrites the b at index 1, which shows that the position
  // survived both redraws.
  s.type("ab<Left><^T><^T>c");
  ASSERT_EQ(s.run(), Session::End::kWaiting);
  // The row ends up blank; the text that stood there before the first toggle does not come back.
  EXPECT_EQ(s.machine().screen_row(24), std::string(80, ' '));
  EXPECT_FALSE(s.console().state().key_line_shown);
  EXPECT_EQ(s.line().text(), "ac");
  EXPECT_EQ(s.machine().cursor(), Session::cell_of(2));
}

TEST(LineEditor, FunctionKeyLineFollowsTheScreenWidth) {
  SimMachine m;
  // Set before console_init, so the console starts with this width. At eight columns for each
  // label, 40 columns hold five, where 80 hold ten.
  m.geometry = {40, 25};
  Console console(m);
  console.console_init();
  LineEditor editor(console, [] { throw Interrupted{}; });
  m.type(keys("<^T>"));
  EXPECT_THROW(editor.edit_line(), SimulatedKeyboardEmpty);
  EXPECT_EQ(m.screen_row(24), "1       2       3       4       5       ");
}

// ------------------------------------------------------- redirected input

TEST(LineEditor, RedirectedInputOf300BytesKeepsTheGroupsThatFit) {
  std::string input;
  // The letters run through the alphabet in turn, so a group kept or lost at the wrong place would
  // change the result.
  for (int i = 1; i <= 300; ++i) input.push_back(static_cast<char>('A' + i % 26));
  Session s(input + "\r", false);
  ASSERT_EQ(s.run(), Session::End::kReturned);
  // Fifteen groups of 16 fill 240 bytes. The next three, bytes 240 to 287, would each reach 256
  // and are refused with a beep apiece. The last twelve are flushed by the CR, and 240 + 12 = 252
  // fits again.
  EXPECT_EQ(s.returned(), input.substr(0, 240) + input.substr(288, 12));
  EXPECT_EQ(s.machine().beeps_on_screen(), 3);
}

TEST(LineEditor, RedirectedInputBytes) {
  // A trace for the row with 0x1C: after ab, right at the end adds a blank, c goes to index 3, two
  // steps left lead to index 2, and 0x7F overwrites the blank there.
  struct Row {
    const char* name;
    // A std::string, so that the input can hold a NUL; that row gives its length of 4, because a
    // plain literal would be cut at the NUL.
    std::string input;
    std::string line;
    int beeps;
  };
  // clang-format off
  const std::vector<Row> rows = {
      {"nul becomes fe", std::string("a\0b\r", 4), "a\xFE" "b", 0},
      {"fe is refused", "a\xFE" "b\r", "ab", 1},
      {"fd is a plain byte here", "\xFD\r", "\xFD", 0},
      {"lf alone does nothing", "a\nb\r", "ab", 0},
      {"the line ends at cr", "first\r\nsecond\r", "first", 0},
      {"esc empties", "abc\x1B" "d\r", "d", 0},
      {"editing codes work", "abc\x0B\x12X\r", "Xabc", 0},
      {"right at the end gives a blank", "ab\x1C" "c\x1D\x1D\x7F\r", "ab\x7F" "c", 0},
      {"tab gives blanks", "ab\t|\r", "ab      |", 0},
      {"unknown editing codes beep", "a\x07\x0C\x1E\x1F" "b\r", "ab", 4},
      {"a 17-byte run is two groups", std::string(17, 'x') + "\r",
       std::string(17, 'x'), 0},
  };
  // clang-format on
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Session s(r.input, false);
    // Only the first CR counts: with first and second on two lines, a single edit_line returns the
    // first.
    ASSERT_EQ(s.run(), Session::End::kReturned);
    EXPECT_EQ(s.returned(), r.line);
    EXPECT_EQ(s.machine().beeps_on_screen(), r.beeps);
  }
}

TEST(LineEditor, EndOfRedirectedInputRaises62) {
  // None of these holds a CR, and the LF does not end a line. The last one ends with the code for
  // home.
  for (const char* input : {"", "no line end", "ends in lf\n", "abc\x0B"}) {
    SCOPED_TRACE(input);
    Session s(input, false);
    ASSERT_EQ(s.run(), Session::End::kRaised);
    EXPECT_EQ(s.error(), kErrInputPastEnd);
    EXPECT_FALSE(s.console().state().input_active);
    EXPECT_FALSE(s.console().state().echo_to_screen);
    // The cursor went to the end of the line.
    EXPECT_EQ(s.line().cursor(), s.line().length());
  }
}

TEST(LineEditor, FailedReadOfRedirectedInputEndsItToo) {
  Session s("abc\r", false);
  SimFault fault;
  fault.call = SimCall::kRead;
  // The second read fails although a complete line with its CR is in the input.
  fault.occurrence = 2;
  fault.error = kDosAccessDenied;
  s.machine().faults.push_back(fault);
  ASSERT_EQ(s.run(), Session::End::kRaised);
  // The error of the failed read is not passed on; the caller sees the same value as at the end of
  // the input.
  EXPECT_EQ(s.error(), kErrInputPastEnd);
}

TEST(LineEditor, ByteThreeOfARedirectedInputInterrupts) {
  // The literal is split because a hex escape takes every hex digit that follows, so the c and d
  // would become part of it.
  Session s(
      "ab\x03"
      "cd\r",
      false);
  EXPECT_EQ(s.run(), Session::End::kInterrupted);
  // The text behind the interrupt byte does not enter the line.
  EXPECT_EQ(s.line().text(), "ab");
}

TEST(LineEditor, BothRedirectedEchoesNothingUntilEnter) {
  // ab, left to index 1, c over the b, left again, x over the c: the line ends as ax.
  Session s(
      "ab\x1D"
      "c\x1Dx\r",
      true);
  ASSERT_EQ(s.run(), Session::End::kReturned);
  EXPECT_EQ(s.returned(), "ax");
  // Nothing on the screen; the prompt went to the output, the line follows
  // at Enter; the display cursor was never shown.
  EXPECT_EQ(s.shown(), padded(""));
  // Had the typing been echoed to the output, the b and the c would stand there too.
  EXPECT_EQ(s.machine().stdout_bytes(), kPrompt + "ax");
  for (const SimCallRecord& r : s.machine().calls()) EXPECT_NE(r.call, SimCall::kSetCursorShape);
}

TEST(LineEditor, RedirectedOutputGetsTheBeepsAndTheLineAtEnter) {
  // Built without Session, because no prompt is wanted here: the echo starts in the top left cell
  // and the output holds only what the editor sends.
  SimMachine m;
  m.redirect_stdout();
  Console console(m);
  console.console_init();
  LineEditor editor(console, [] { throw Interrupted{}; });
  // PgUp is refused in the middle of the line, so its beep reaches the output before any of the
  // text, which waits for Enter.
  m.type(keys("ab<PgUp>c<Left><Enter>"));
  EXPECT_EQ(editor.edit_line(), "abc");
  // The echo stood on the screen, from the start-up cursor; the output
  // holds the beep and, at Enter, the line.
  EXPECT_EQ(m.screen_row(0).substr(0, 3), "abc");
  // The literal is in two parts because a, b and c are hex digits and would be taken into the
  // escape.
  EXPECT_EQ(m.stdout_bytes(),
            "\x07"
            "abc");
}

TEST(LineEditor, RedirectedInputEchoesOnTheScreen) {
  // Home comes before the CR, so the console cursor stays at index 0, column 42, and Enter does
  // not move it behind the text.
  Session s("hello\x0B\r", false);
  ASSERT_EQ(s.run(), Session::End::kReturned);
  EXPECT_EQ(s.shown(), padded("hello"));
  EXPECT_EQ(s.console().state().cursor, (CursorPos{1, kPromptColumns + 1}));
}

// ------------------------------------------------------- the whole program

TEST(LineEditorInTheProgram, EscAndRetypeOpensTheRetypedPath) {
  SimMachine m;
  m.add_file("C:\\U4C-BRIT.D64", testing::sample_image());
  m.type_later(keys("nonsense<Esc>"));
  // A separate batch, so Enter is taken only after Esc was handled and the editor waits again on
  // an emptied line.
  m.type_later(keys("<Enter>"));
  EXPECT_EQ(testing::run_on(m), 0);
  EXPECT_EQ(m.disk["C:\\U4C-BRIT.D64"].data[73216], 1);
  // The word has eight letters, and the nine cells checked behind the prompt take in one more.
  EXPECT_EQ(m.screen_row(4).substr(0, 50), kPrompt + std::string(9, ' '));
}

TEST(LineEditorInTheProgram, CtrlCWritesTheBreakMessageBehindTheTypedText) {
  SimMachine m;
  // Home puts the cursor in front of the text. Without the move to the end on Ctrl+C, the message
  // would overwrite abc.
  m.type_later(keys("abc<Home>"));
  m.type_later(keys("<^C>"));
  m.type_later(keys("x"));  // the key prompt's key
  testing::run_on(m);
  // Three typed characters and the fourteen of the message make 17. In the program the prompt
  // stands on row 4.
  EXPECT_EQ(m.screen_row(4).substr(kPromptColumns, 17), "abc*Unterbrochen*");
}

TEST(LineEditorInTheProgram, BreakMessageAfterAFullRowGoesToTheNextRow) {
  SimMachine m;
  // 41 + 39 fills row 4 to its last cell, so the end of the line is already column 0 of row 5, and
  // the message has to start there without overwriting the last p.
  m.type_later(keys(std::string(39, 'p') + "<Home>"));
  m.type_later(keys("<^C>"));
  m.type_later(keys("x"));
  testing::run_on(m);
  EXPECT_EQ(m.screen_row(4), kPrompt + std::string(39, 'p'));
  EXPECT_EQ(m.screen_row(5).substr(0, 14), "*Unterbrochen*");
}

}  // namespace
}  // namespace quorvelt
