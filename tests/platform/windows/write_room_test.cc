// The room a write needs on a Windows volume: none inside the file, every
// cluster up to the new end behind it.
#include "platform/windows/write_room.h"

#include <gtest/gtest.h>

namespace quorvelt {
namespace {

TEST(WriteRoom, AGrowingFileNeedsEveryClusterUpToItsNewEnd) {
  struct Row {
    std::uint64_t length;
    std::uint64_t available;
    bool fits;
  };
  // The patch: 3 bytes at 73215, so the file ends at 73218, inside the 18th
  // cluster of 4096 bytes.
  const Row rows[] = {
      {174848, 0, true},  // inside the file
      {73218, 0, true},   // ends where the write does
      {73216, 0, true},   // the last cluster holds the new end already
      {69632, 0, false},  // 17 clusters: the 18th is new
      {69632, 4095, false}, {69632, 4096, true},
      {1000, 69631, false},  // 1 cluster: 17 new ones, the gap's too
      {1000, 69632, true},  {0, 73727, false},
      {0, 73728, true},
  };
  for (const Row& r : rows)
    EXPECT_EQ(write_fits(73215, 3, r.length, 4096, r.available), r.fits)
        << "length " << r.length << ", available " << r.available;
  EXPECT_TRUE(write_fits(10, 0, 10, 4096, 0));
}

}  // namespace
}  // namespace quorvelt
