/*
 * The tests run the patch procedure on a simulated machine, with the answer to its dialogue coming
 * from redirected input. Each run first needs the current directory, the answer and usually an
 * image on the simulated disk; afterwards the exit code, the disk, the recorded calls or the
 * output are checked.
 */
#include "patch/procedure.h"

#include <gtest/gtest.h>

#include "platform/sim/sim_machine.h"
#include "support/expected.h"
#include "support/sim_run.h"

namespace quorvelt {
namespace {

using testing::dialogue_head;
using testing::patched;
using testing::run_on;
using testing::sample_image;

// Where an empty answer leads, spelled in the canonical form under which the simulated disk holds
// the file.
const std::string kImage = "C:\\EMU\\U4C-BRIT.D64";

// Current drive C: with the current directory EMU, as the path rules see it.
void redirect(SimMachine& m, const std::string& answer) {
  m.current_directories[3] = "EMU";
  m.directories.insert("C:\\EMU");
  m.redirect_stdin(answer);
  m.redirect_stdout();
}

TEST(Procedure, PatchesThreeBytesWithTheExpectedCallsInOrder) {
  SimMachine m;
  redirect(m, "\r");
  const auto before = sample_image();
  m.add_file(kImage, before);

  // The image is opened with 0 and closed before it is opened with 2, so a missing one is noticed
  // before any opening for writing.
  EXPECT_EQ(run_on(m), 0);

  EXPECT_EQ(m.disk[kImage].data, patched(before));

  // clang-format off
  const std::vector<std::string> expected = {
      "current_drive", "current_directory 3",
      "open C:\\EMU\\U4C-BRIT.D64 0", "device_info 5", "close 5",
      "current_drive", "current_directory 3",
      "open C:\\EMU\\U4C-BRIT.D64 2", "device_info 5", "seek 5 73215",
      // The file's length and the three bytes the write will change, kept
      // so that a write cut short can be put back.
      "seek 5 end 0", "seek 5 73215", "read 5 3",
      "seek 5 73215", "write 5 3", "close 5",
  };
  // clang-format on
  EXPECT_EQ(m.file_calls(), expected);
  EXPECT_EQ(m.stdout_bytes(), dialogue_head() + "\r\n");
  EXPECT_EQ(m.open_handles(), 0u);
}

TEST(Procedure, ShortImageGrowsTo73218Bytes) {
  SimMachine m;
  redirect(m, "\r");
  // The patch covers offsets 73215 to 73217, far past these 1000 bytes, so the file must grow to
  // 73215 + 3 = 73218.
  const std::vector<std::uint8_t> before(1000, 0xAA);
  m.add_file(kImage, before);
  EXPECT_EQ(run_on(m), 0);
  ASSERT_EQ(m.disk[kImage].data.size(), 73218u);
  EXPECT_EQ(m.disk[kImage].data, patched(before));
}

TEST(Procedure, RunningTwiceEqualsRunningOnce) {
  SimMachine m;
  redirect(m, "\r");
  m.add_file(kImage, sample_image());
  ASSERT_EQ(run_on(m), 0);
  const auto once = m.disk[kImage].data;
  SimMachine again;
  redirect(again, "\r");
  // The second run starts from the patched disk but on a new machine, so only the image carries
  // over.
  again.disk = m.disk;
  ASSERT_EQ(run_on(again), 0);
  EXPECT_EQ(again.disk[kImage].data, once);
}

TEST(Procedure, MissingImageReports53AndCreatesNothing) {
  SimMachine m;
  redirect(m, "nothere.d64\r");
  EXPECT_EQ(run_on(m), 53);
  // Shows that the failed open left no empty file behind.
  EXPECT_TRUE(m.disk.empty());
  EXPECT_EQ(m.stdout_bytes(), dialogue_head() +
                                  "nothere.d64\r\n\r\nDatei nicht gefunden in Modul "
                                  "QUORVELT an Adresse 1F4A:0152\r\n");
}

TEST(Procedure, AnswerOfBlanksTakesTheDefaultPath) {
  SimMachine m;
  redirect(m, "   \r");
  m.add_file(kImage, sample_image());
  EXPECT_EQ(run_on(m), 0);
  // The last of the three patched bytes, so the write reached its end.
  EXPECT_EQ(m.disk[kImage].data[73217], 2);
}

TEST(Procedure, EveryCallHasItsOwnCallPoint) {
  std::set<std::uint16_t> seen;
  for (int i = 0; i < static_cast<int>(CallSite::kCount); ++i)
    seen.insert(call_point_of(static_cast<CallSite>(i)));
  // The set drops duplicates, so two sites sharing a call point would lower the count. A new site
  // with its own point needs this number raised.
  EXPECT_EQ(seen.size(), 21u);
}

}  // namespace
}  // namespace quorvelt
