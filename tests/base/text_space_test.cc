// The text space: every text value of a run holds its bytes and a
// descriptor there, and a value that finds no room raises 14.
#include "base/text_space.h"

#include <gtest/gtest.h>

#include <utility>

#include "base/error.h"
#include "support/expected.h"

namespace quorvelt {
namespace {

using testing::code_of;

constexpr std::size_t kDescriptor = TextSpace::kDescriptorSize;

TEST(TextSpace, EachValueTakesItsBytesAndADescriptorUntilItGoes) {
  TextSpace space(2 * (6 + kDescriptor));
  {
    TextValue a(space, "abcdef");
    EXPECT_EQ(space.used(), 6 + kDescriptor);
    {
      TextValue b(space, "ghijkl");
      EXPECT_EQ(space.used(), space.capacity());
      // Even an empty value needs its descriptor.
      EXPECT_EQ(code_of([&] { TextValue c(space, ""); }), kErrStringSpace);
    }
    EXPECT_EQ(space.used(), 6 + kDescriptor);
    const TextValue empty(space, "");
    EXPECT_EQ(space.used(), 6 + 2 * kDescriptor);
  }
  EXPECT_EQ(space.used(), 0u);
}

// The new bytes must find room while the old ones are still held, as a copy
// exists before its original is dropped; a failed assignment keeps the old
// value and its room.
TEST(TextSpace, AssignmentNeedsRoomForTheNewBytesBeforeTheOldGo) {
  for (const std::size_t spare : {0, 1}) {
    TextSpace space(2 * (6 + kDescriptor) - 1 + spare);
    TextValue a(space, "abcdef");
    const int code = code_of([&] { a.assign("ghijkl"); });
    if (spare == 1) {
      EXPECT_EQ(code, 0);
      EXPECT_EQ(a.bytes(), "ghijkl");
    } else {
      EXPECT_EQ(code, kErrStringSpace);
      EXPECT_EQ(a.bytes(), "abcdef");
    }
    EXPECT_EQ(space.used(), 6 + kDescriptor);
  }
}

TEST(TextSpace, CopiesTakeRoomAndMovesHandTheirsOn) {
  TextSpace space(3 * (3 + kDescriptor));
  TextValue a(space, "abc");
  TextValue copy(a);
  EXPECT_EQ(space.used(), 2 * (3 + kDescriptor));
  TextValue moved(std::move(a));
  EXPECT_EQ(space.used(), 2 * (3 + kDescriptor));
  EXPECT_EQ(moved.bytes(), "abc");
  copy = std::move(moved);
  EXPECT_EQ(space.used(), 3 + kDescriptor);
  EXPECT_EQ(copy.bytes(), "abc");
}

}  // namespace
}  // namespace quorvelt
