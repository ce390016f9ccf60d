/*
 * Checks LineBuffer, which holds the text, cursor, insert mode and a pending group of characters,
 * without any screen. The first tests change the text directly through put and erase and probe the
 * limit of 255 bytes. The pending group is filled and cleared apart from the text. The last test
 * covers the editing keys, whose methods are const: they return a LineEdit that describes the new
 * cursor and the bytes to erase, and leave the line as it is.
 */
#include "console/line_buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvelt {
namespace {

// The order matters: put moves the cursor behind the text, so the cursor is set afterwards, and
// the mode comes last so that it cannot affect the filling.
LineBuffer line_of(const std::string& text, std::size_t cursor, bool insert) {
  LineBuffer line;
  EXPECT_TRUE(line.put(text));
  line.set_cursor(cursor);
  line.set_insert_mode(insert);
  return line;
}

TEST(LineBuffer, PutInsertsOrOverwritesAtTheCursor) {
  struct Case {
    const char* text;
    std::size_t cursor;
    bool insert;
    const char* group;
    const char* after;
    std::size_t cursor_after;
  };
  // Overwriting lengthens the line only by what runs past its end: XYZ at 5 replaces f and adds
  // two bytes, 6 to 8. Inserting adds the whole group. Either way the cursor ends behind the
  // group.
  const Case cases[] = {
      {"abcdef", 2, false, "XY", "abXYef", 4},
      {"abcdef", 5, false, "XYZ", "abcdeXYZ", 8},  // runs past the end
      {"abcdef", 6, false, "X", "abcdefX", 7},
      {"abcdef", 2, true, "XY", "abXYcdef", 4},
      {"abcdef", 0, true, "X", "Xabcdef", 1},
      {"", 0, false, "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " + " + c.group);
    LineBuffer line = line_of(c.text, c.cursor, c.insert);
    EXPECT_TRUE(line.put(c.group));
    EXPECT_EQ(line.text(), c.after);
    EXPECT_EQ(line.cursor(), c.cursor_after);
    // at() must accept the index one past the last byte, and it reads zero there.
    EXPECT_EQ(line.at(line.length()), 0) << "NUL behind the line";
  }
}

TEST(LineBuffer, GroupThatWouldPassTheLimitIsRefusedWhole) {
  const std::string full(250, 'a');
  // Insert: 250 + 6 > 255 even though the cursor is at the start.
  LineBuffer inserting = line_of(full, 0, true);
  EXPECT_FALSE(inserting.put("123456"));
  EXPECT_EQ(inserting.text(), full);
  EXPECT_EQ(inserting.cursor(), 0u);
  // The refusal left nothing behind, so five bytes still fit: 250 + 5 is exactly the limit.
  EXPECT_TRUE(inserting.put("12345"));
  EXPECT_EQ(inserting.length(), kMaxInputLine);

  // Overwrite: only the part past the end counts.
  LineBuffer overwriting = line_of(full, 245, false);
  // Ten bytes from 245 end at 255: five replace old text and five extend the line.
  EXPECT_TRUE(overwriting.put("0123456789"));
  EXPECT_EQ(overwriting.length(), 255u);
  overwriting.set_cursor(250);
  EXPECT_TRUE(overwriting.put("abcde"));
  // The cursor now stands at 255 with nothing under it to replace, so even one byte would make
  // 256.
  EXPECT_FALSE(overwriting.put("x"));
  EXPECT_EQ(overwriting.length(), 255u);
  EXPECT_EQ(overwriting.cursor(), 255u);
}

TEST(LineBuffer, EraseRemovesBytesAndLeavesTheCursor) {
  LineBuffer line = line_of("abcdef", 3, false);
  // The arguments are start and count: two bytes from index 1 are b and c. The cursor stays at 3,
  // so a caller has to place it itself.
  line.erase(1, 2);
  EXPECT_EQ(line.text(), "adef");
  EXPECT_EQ(line.cursor(), 3u);
  line.erase(2, 100);  // clipped at the end
  EXPECT_EQ(line.text(), "ad");
  EXPECT_EQ(line.at(2), 0);
}

TEST(LineBuffer, PendingGroupHoldsSixteen) {
  LineBuffer line;
  for (int i = 0; i < 15; ++i) line.add_pending('a');
  EXPECT_FALSE(line.pending_full());
  line.add_pending('b');
  EXPECT_TRUE(line.pending_full());
  EXPECT_EQ(line.pending(), std::string(15, 'a') + "b");
  line.clear_pending();
  EXPECT_EQ(line.pending(), "");
}

}  // namespace
}  // namespace quorvelt

namespace quorvelt {
namespace {

// Each editing key's edit, on one line with words apart by blanks and
// signs: where the cursor goes and what is erased.
TEST(LineBuffer, EachEditSaysWhereTheCursorGoesAndWhatGoes) {
  using Op = LineEdit (LineBuffer::*)() const;
  struct Case {
    const char* what;
    Op op;
    std::size_t cursor;
    LineEdit edit;
  };
  // By index: a 0, b 1, comma 2, blank 3, c 4, d 5, signs 6 and 7, e 8, f 9. Words therefore start
  // at 0, 4 and 8.
  const std::string text = "ab, cd--ef";  // 10 bytes
  const Case cases[] = {
      {"left", &LineBuffer::left, 4, {3}},
      {"left at the start", &LineBuffer::left, 0, {0}},
      {"right", &LineBuffer::right, 4, {5}},
      {"right at the end", &LineBuffer::right, 10, {10}},
      {"home", &LineBuffer::home, 6, {0}},
      {"end", &LineBuffer::end, 2, {10}},
      {"word left from inside a word", &LineBuffer::word_left, 5, {4}},
      {"word left over signs", &LineBuffer::word_left, 8, {4}},
      {"word left at the start", &LineBuffer::word_left, 0, {0}},
      {"word right to the next word", &LineBuffer::word_right, 0, {4}},
      {"word right from signs", &LineBuffer::word_right, 6, {8}},
      {"word right in the last word", &LineBuffer::word_right, 9, {10}},
      {"backspace", &LineBuffer::backspace, 4, {3, true, 3, 1}},
      {"backspace at the start takes the byte under it",
       &LineBuffer::backspace,
       0,
       {0, true, 0, 1}},
      {"delete", &LineBuffer::delete_at_cursor, 4, {4, true, 4, 1}},
      {"delete at the end", &LineBuffer::delete_at_cursor, 10, {10}},
      {"delete to the end", &LineBuffer::delete_to_end, 4, {4, true, 4, 6}},
      {"delete to the end at the end still echoes",
       &LineBuffer::delete_to_end,
       10,
       {10, true, 10, 0}},
      {"clear", &LineBuffer::clear, 4, {0, true, 0, 10}},
  };
  for (const Case& c : cases) {
    const LineBuffer line = line_of(text, c.cursor, false);
    // The edit's values are the new cursor, a flag, the first byte to erase and the number of
    // bytes. Clear at 4 gives 0, true, 0, 10.
    EXPECT_EQ((line.*c.op)(), c.edit) << c.what;
  }
  // With no byte to take, the flag stays unset, unlike backspace at the start of a line that has
  // text.
  EXPECT_EQ(LineBuffer().backspace(), LineEdit{0}) << "backspace on an empty line";
}

}  // namespace
}  // namespace quorvelt
