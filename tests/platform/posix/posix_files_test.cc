#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "files/path_rules.h"
#include "platform/posix/posix_machine.h"
#include "platform/posix/posix_paths.h"
#include "support/binary_run.h"

namespace quorvelt {
namespace {

// Keeps every failure it is told of and answers that the call fails.
class RecordingHandler : public CriticalErrorHandler {
 public:
  CriticalAnswer on_critical_error(const CriticalFailure& failure) override {
    seen = failure;
    return CriticalAnswer::kFail;
  }
  std::optional<CriticalFailure> seen;
};

// The platform working in a fresh temporary directory.
class PosixFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    saved_ = fs::current_path();
    fs::current_path(dir_.path());
    fs::create_directories("Emulation");
    std::ofstream("Emulation/U4C-Brit.D64") << "image";
    std::ofstream("notes.txt") << "x";
    ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  }
  void TearDown() override {
    platform_->process().set_critical_handler(nullptr);
    std::filesystem::current_path(saved_);
  }
  testing::TempDir dir_;
  std::filesystem::path saved_;
  // Opens and creates a name as typed, through the path rules.
  HandleResult open(const std::string& name, AccessCode access) {
    const CanonicalName canonical = canonicalize_path(*platform_, name);
    return platform_->files().open(canonical.path, canonical.typed, access);
  }
  HandleResult create(const std::string& name) {
    const CanonicalName canonical = canonicalize_path(*platform_, name);
    return platform_->files().create(canonical.path, canonical.typed);
  }
  std::unique_ptr<Platform> platform_ = make_posix_machine();
};

TEST_F(PosixFiles, OpenGivesThePcsErrorNumbers) {
  struct Case {
    std::string path;  // as typed
    AccessCode access;
    DosError error;
  };
  const Case cases[] = {
      {"emulation\\U4C-BRIT.D64", AccessCode::kReadWrite, kDosOk},
      {"notes.txt", AccessCode::kRead, kDosOk},
      {"EMULATION", AccessCode::kRead, kDosAccessDenied},  // a directory
      {".", AccessCode::kRead, kDosAccessDenied},
      {"Emulation\\", AccessCode::kReadWrite, kDosAccessDenied},
      {"NOTES.TXT\\X", AccessCode::kRead, kDosPathNotFound},
      {"MISSING\\X", AccessCode::kRead, kDosPathNotFound},
      {"MISSING", AccessCode::kRead, kDosFileNotFound},
      {"FIFO", AccessCode::kRead, kDosOk},  // does not wait for a writer
      {"Q:\\X", AccessCode::kRead, kDosPathNotFound},
  };
  for (const Case& c : cases) {
    // Each the first open of a run: a run's later opens are held to what
    // its first open for input proved.
    platform_ = make_posix_machine();
    const std::string& path = c.path;
    const HandleResult opened = open(path, c.access);
    EXPECT_EQ(opened.error, c.error) << path;
    if (opened.error == kDosOk) {
      EXPECT_EQ(platform_->files().close(opened.handle), kDosOk) << path;
    }
  }
  EXPECT_EQ(platform_->files().current_directory(4).error, kDosInvalidDrive);
}

TEST_F(PosixFiles, CreateGivesTheNewFileItsTypedName) {
  // The open that follows a create must find the new file by the same
  // typed name, also one that the 8.3 cut changed.
  const std::string path = "EMULATION\\New Image File";
  const HandleResult created = create(path);
  ASSERT_EQ(created.error, kDosOk);
  EXPECT_EQ(platform_->files().close(created.handle), kDosOk);
  EXPECT_TRUE(std::filesystem::is_regular_file("Emulation/New Image File"));
  const HandleResult opened = open(path, AccessCode::kReadWrite);
  ASSERT_EQ(opened.error, kDosOk);
  platform_->files().close(opened.handle);
}

TEST_F(PosixFiles, NullDeviceIsACharacterDeviceThatTakesBytes) {
  const HandleResult opened = open("\\dev\\null", AccessCode::kReadWrite);
  ASSERT_EQ(opened.error, kDosOk);
  const DeviceInfoResult info = platform_->files().device_info(opened.handle);
  ASSERT_EQ(info.error, kDosOk);
  EXPECT_EQ(info.info & (kDevInfoDevice | kDevInfoNul), kDevInfoDevice | kDevInfoNul);
  EXPECT_EQ(platform_->files().set_device_info(opened.handle, info.info | kDevInfoRaw), kDosOk);
  const std::uint8_t bytes[3] = {0, 1, 2};
  EXPECT_EQ(platform_->files().write(opened.handle, bytes, 3).count, 3u);
  EXPECT_EQ(platform_->files().close(opened.handle), kDosOk);
}

TEST_F(PosixFiles, PipesAndSocketsAreCharacterDevicesButNotTheConsole) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  const HandleResult fifo = open("fifo", AccessCode::kReadWrite);
  ASSERT_EQ(fifo.error, kDosOk);
  const HandleResult file = open("notes.txt", AccessCode::kRead);
  ASSERT_EQ(file.error, kDosOk);
  struct Case {
    const char* what;
    int fd;
    bool device;
  };
  const Case cases[] = {
      {"pipe, read end", p[0], true},    {"pipe, write end", p[1], true},   {"socket", sv[0], true},
      {"named pipe", fifo.handle, true}, {"disk file", file.handle, false},
  };
  for (const Case& c : cases) {
    const DeviceInfoResult info = platform_->files().device_info(static_cast<std::uint16_t>(c.fd));
    ASSERT_EQ(info.error, kDosOk) << c.what;
    // A device here is never the console nor the null device; a disk
    // file's word is its drive, C:.
    EXPECT_EQ(info.info, c.device ? kDevInfoDevice : kDevInfoDriveC) << c.what;
  }
  // Bytes go through a named pipe that is open for both directions.
  const std::uint8_t bytes[3] = {0, 1, 2};
  EXPECT_EQ(platform_->files().write(fifo.handle, bytes, 3).count, 3u);
  std::uint8_t back[3] = {};
  EXPECT_EQ(platform_->files().read(fifo.handle, back, 3).count, 3u);
  EXPECT_EQ(back[2], 2);
  EXPECT_EQ(platform_->files().close(fifo.handle), kDosOk);
  EXPECT_EQ(platform_->files().close(file.handle), kDosOk);
  for (int fd : {p[0], p[1], sv[0], sv[1]}) ::close(fd);
}

TEST_F(PosixFiles, UnitWithNobodyBehindItGoesToTheCriticalErrorCall) {
  // A pipe that nobody reads cannot be opened for writing alone: ENXIO.
  const std::string fifo = "fifo";
  const HandleResult bare = open(fifo, AccessCode::kWrite);
  EXPECT_NE(bare.error, kDosOk);
  EXPECT_EQ(platform_->files().extended_error(), extended_error_of(DriveFailure::kUnknownUnit));

  RecordingHandler handler;
  platform_->process().set_critical_handler(&handler);
  const HandleResult reported = open(fifo, AccessCode::kWrite);
  EXPECT_NE(reported.error, kDosOk);
  ASSERT_TRUE(handler.seen.has_value());
  EXPECT_EQ(handler.seen->failure, DriveFailure::kUnknownUnit);
  EXPECT_FALSE(handler.seen->disk);
  EXPECT_FALSE(handler.seen->writing);

  // A refusal that is no drive-level failure does not go there.
  handler.seen.reset();
  EXPECT_EQ(open("missing", AccessCode::kRead).error, kDosFileNotFound);
  EXPECT_FALSE(handler.seen.has_value());
}

}  // namespace
}  // namespace quorvelt
