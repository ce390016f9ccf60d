/*
 * Tests the disk behind the web page, which holds the picked image as bytes in memory. The first
 * test goes through the file service of a machine built on the disk, where the rule of the file
 * proved applies; the others call the disk directly. In both, add_image() comes first, open()
 * gives a handle, and reading, writing, seeking and closing go by that handle. image() and
 * image_written() then show what became of the bytes.
 */
#include "platform/web/web_disk.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/web/web_machine.h"

namespace quorvelt {
namespace {

// A page that shows nothing and has no keys: the file service needs none.
class NoPage : public WebHost {
 public:
  void show(const WebScreen&) override {}
  void beep() override {}
  bool key_waiting() override { return false; }
  std::uint32_t wait_key() override { return 0; }
  void flush_keys() override {}
};

// The page's file service holds every open after a proof to the file
// proved, by the disk's identities: the image under its other name passes,
// another file is refused as missing (2), and nothing is created.
TEST(WebFiles, AfterAProofOnlyTheImageIsOpenedAndNothingIsCreated) {
  NoPage page;
  WebDisk disk;
  disk.add_image(std::vector<std::uint8_t>(10, 0xAA), "C:\\MINE.D64");
  const std::unique_ptr<Platform> machine = make_web_machine(page, disk);
  FileService& files = machine->files();
  const TypedPath typed;
  // This file must exist, so that its refusals after the proof come from the rule and not from a
  // missing file, as with GONE.D64.
  const HandleResult other = files.create("C:\\OTHER.D64", typed);  // before any proof
  ASSERT_EQ(other.error, kDosOk);
  files.close(other.handle);
  const HandleResult proof = files.open("C:\\MINE.D64", typed, AccessCode::kRead);
  ASSERT_EQ(proof.error, kDosOk);
  files.close(proof.handle);
  const HandleResult image = files.open(WebDisk::kDefaultImage, typed, AccessCode::kReadWrite);
  EXPECT_EQ(image.error, kDosOk);
  files.close(image.handle);
  EXPECT_EQ(files.open("C:\\OTHER.D64", typed, AccessCode::kReadWrite).error, kDosFileNotFound);
  EXPECT_EQ(files.open("C:\\OTHER.D64", typed, AccessCode::kRead).error, kDosFileNotFound);
  EXPECT_EQ(files.open("C:\\GONE.D64", typed, AccessCode::kWrite).error, kDosFileNotFound);
  EXPECT_EQ(files.create("C:\\NEW.D64", typed).error, kDosFileNotFound);
  // A create that got through would empty the image; the ten bytes compared next would show it.
  EXPECT_EQ(files.create(WebDisk::kDefaultImage, typed).error, kDosFileNotFound);
  EXPECT_EQ(disk.image(), std::vector<std::uint8_t>(10, 0xAA));
  // The image was opened for reading and writing above, but an open alone does not count as
  // written.
  EXPECT_FALSE(disk.image_written());
}

TEST(WebDisk, ThePickedImageIsOneFileUnderBothNames) {
  WebDisk disk;
  disk.add_image(std::vector<std::uint8_t>(10, 0xAA), "C:\\MINE.D64");
  const HandleResult own = disk.open("C:\\MINE.D64", AccessCode::kReadWrite);
  ASSERT_EQ(own.error, kDosOk);
  const std::uint8_t byte = 0x55;
  ASSERT_EQ(disk.write(own.handle, &byte, 1).error, kDosOk);
  // The first handle is still open and stands behind the byte it wrote. The second reads from
  // offset 0 and gets 0x55, so each handle has a position of its own.
  const HandleResult other = disk.open(WebDisk::kDefaultImage, AccessCode::kRead);
  ASSERT_EQ(other.error, kDosOk);
  std::uint8_t read = 0;
  ASSERT_EQ(disk.read(other.handle, &read, 1).count, 1u);
  EXPECT_EQ(read, 0x55);
  EXPECT_TRUE(disk.image_written());
}

TEST(WebDisk, OtherPathsAreMissingFilesOrMissingFolders) {
  WebDisk disk;
  disk.add_image({1, 2, 3}, "");
  EXPECT_EQ(disk.open("C:\\OTHER.D64", AccessCode::kRead).error, kDosFileNotFound);
  EXPECT_EQ(disk.open("C:\\EMULATOR\\ULTIMA\\U4C-BRIT.D64", AccessCode::kRead).error,
            kDosPathNotFound);
  // A forward slash parts folders too: were it taken as part of the name, this would be a missing
  // file in the root and not a missing folder.
  EXPECT_EQ(disk.open("C:\\EMULATOR/U4C-BRIT.D64", AccessCode::kRead).error, kDosPathNotFound);
  EXPECT_EQ(disk.create("C:\\EMULATOR/NEW.D64").error, kDosPathNotFound);
  EXPECT_EQ(disk.open("D:\\U4C-BRIT.D64", AccessCode::kRead).error, kDosPathNotFound);
  EXPECT_EQ(disk.open("C:\\", AccessCode::kRead).error, kDosPathNotFound);
  EXPECT_FALSE(disk.image_written());
}

TEST(WebDisk, AWriteBehindTheEndFillsTheGapWithZeros) {
  WebDisk disk;
  disk.add_image(std::vector<std::uint8_t>(100, 0xAA), "");
  const HandleResult h = disk.open(WebDisk::kDefaultImage, AccessCode::kReadWrite);
  ASSERT_EQ(disk.seek(h.handle, 73215, SeekOrigin::kStart).error, kDosOk);
  const std::uint8_t patch[] = {0, 1, 2};
  EXPECT_EQ(disk.write(h.handle, patch, 3).count, 3u);
  // 73215 + 3 = 73218. The old bytes end at offset 99, and offsets 100 to 73214 are the gap.
  ASSERT_EQ(disk.image().size(), 73218u);
  EXPECT_EQ(disk.image()[99], 0xAA);
  EXPECT_EQ(disk.image()[100], 0x00);
  EXPECT_EQ(disk.image()[73217], 0x02);
}

// What a write cut short needs to be put back: the length from the end,
// and a write of no bytes that sets the length where the position is.
TEST(WebDisk, TheLengthIsTheEndsPositionAndAWriteOfNoBytesSetsIt) {
  WebDisk disk;
  disk.add_image(std::vector<std::uint8_t>(100, 0xAA), "");
  const HandleResult h = disk.open(WebDisk::kDefaultImage, AccessCode::kReadWrite);
  EXPECT_EQ(disk.seek(h.handle, 0, SeekOrigin::kEnd).position, 100u);
  ASSERT_EQ(disk.seek(h.handle, 40, SeekOrigin::kStart).position, 40u);
  // No bytes are needed, so the pointer may be null. The count of 0 is no failure here: the file
  // is cut from 100 bytes to the 40 before the position.
  EXPECT_EQ(disk.write(h.handle, nullptr, 0).count, 0u);
  EXPECT_EQ(disk.image(), std::vector<std::uint8_t>(40, 0xAA));
  EXPECT_EQ(disk.seek(h.handle, 0, SeekOrigin::kEnd).position, 40u);
}

TEST(WebDisk, HandlesAreCheckedForTheirAccess) {
  WebDisk disk;
  disk.add_image({1, 2, 3}, "");
  const HandleResult h = disk.open(WebDisk::kDefaultImage, AccessCode::kRead);
  const std::uint8_t byte = 0;
  EXPECT_EQ(disk.write(h.handle, &byte, 1).error, kDosAccessDenied);
  EXPECT_EQ(disk.close(h.handle), kDosOk);
  // A handle is spent after its close; a second close is refused just like the number 99, which
  // was never given out.
  EXPECT_EQ(disk.close(h.handle), kDosInvalidHandle);
  EXPECT_EQ(disk.seek(99, 0, SeekOrigin::kStart).error, kDosInvalidHandle);
}

}  // namespace
}  // namespace quorvelt
