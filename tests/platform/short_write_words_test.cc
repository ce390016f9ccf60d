// The words of a note about a short write: each outcome says what the file
// holds now, in numbers a user can check with a hex viewer.
#include "platform/short_write_words.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvelt {
namespace {

TEST(ShortWriteWords, EachOutcomeSaysWhatTheFileHoldsNow) {
  using Outcome = ShortWrite::Outcome;
  struct Case {
    ShortWrite cut;
    const char* words;
  };
  const Case cases[] = {
      {{Outcome::kAsItWas, 73215, 3, 0, 174848, {}},
       "R: none of the 3 bytes at offset 73215 went in; the file is as it was"},
      {{Outcome::kAsItWas, 73215, 3, 2, 1000, {}},
       "R: 2 of the 3 bytes at offset 73215 went in and were put back; the file is as it was"},
      {{Outcome::kBytesLeft, 73215, 3, 1, 73216, {0x00}},
       "R: 1 of the 3 bytes at offset 73215 went in, and the file, open for writing only, "
       "could not be read to put the old byte back: offset 73215 holds 00 now; the rest of "
       "the file is as it was"},
      {{Outcome::kBytesLeft, 10, 3, 2, 174848, {0xAB, 0x0C}},
       "R: 2 of the 3 bytes at offset 10 went in, and the file, open for writing only, could "
       "not be read to put the old bytes back: offsets 10 to 11 hold AB 0C now; the rest of "
       "the file is as it was"},
      {{Outcome::kUnsure, 73215, 3, 2, 73216, {0x00, 0x01}},
       "R: 2 of the 3 bytes at offset 73215 went in, and putting them back failed: offsets "
       "73215 to 73216 may hold 00 01 now, and the file may be longer than its 73216 bytes "
       "before"},
      {{Outcome::kUnsure, 73215, 3, 1, 174848, {0x00}},
       "R: 1 of the 3 bytes at offset 73215 went in, and putting it back failed: offset 73215 "
       "may hold 00 now"},
  };
  for (const Case& c : cases) EXPECT_EQ(short_write_words(c.cut, "R"), c.words);
}

// A file's own reason stays with its handle until the close; a handle
// without one, or closed since, gets the reason of no reason.
TEST(ShortReasons, EachHandleKeepsItsReasonUntilItIsClosed) {
  const ShortWrite cut{ShortWrite::Outcome::kAsItWas, 73215, 3, 0, 174848, {}};
  const std::string state = ": none of the 3 bytes at offset 73215 went in; the file is as it was";
  ShortReasons reasons;
  reasons.cut(5, "The disk is full");
  reasons.cut(6, "The quota is used up");
  reasons.cut(5, "The file size limit");
  EXPECT_EQ(reasons.words(5, cut), "The file size limit" + state);
  EXPECT_EQ(reasons.words(6, cut), "The quota is used up" + state);
  EXPECT_EQ(reasons.words(7, cut), kShortWithoutReason + state);
  reasons.forget(5);
  EXPECT_EQ(reasons.words(5, cut), kShortWithoutReason + state);
}

}  // namespace
}  // namespace quorvelt
