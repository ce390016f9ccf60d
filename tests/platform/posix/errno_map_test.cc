// The host's errno values as the machine reports them: the error number and
// extended error of a refusal, and the drive-level failures with the code
// that each one ends the run with.
#include "platform/posix/errno_map.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

#include "support/sim_run.h"

namespace quorvelt {
namespace {

TEST(ErrnoMap, RefusalsGiveThePcsErrorAndExtendedError) {
  struct Row {
    int err;
    DosError error;
    DosError extended;
  };
  const Row rows[] = {
      {ENOENT, kDosFileNotFound, kDosFileNotFound},
      {ENOTDIR, kDosPathNotFound, kDosPathNotFound},
      {ENAMETOOLONG, kDosPathNotFound, kDosPathNotFound},
      {ELOOP, kDosPathNotFound, kDosPathNotFound},
      {EMFILE, kDosTooManyOpenFiles, kDosTooManyOpenFiles},
      {ENFILE, kDosTooManyOpenFiles, kDosTooManyOpenFiles},
      {EBADF, kDosInvalidHandle, kDosInvalidHandle},
      {ENOMEM, kDosInsufficientMemory, kDosInsufficientMemory},
      {ETXTBSY, kDosAccessDenied, kDosSharingViolation},
      {EAGAIN, kDosAccessDenied, kDosLockViolation},
      {ENOSPC, kDosAccessDenied, kDosCannotMake},
      {EDQUOT, kDosAccessDenied, kDosCannotMake},
      {EACCES, kDosAccessDenied, kDosAccessDenied},
      {EPERM, kDosAccessDenied, kDosAccessDenied},
      {EISDIR, kDosAccessDenied, kDosAccessDenied},
      {EIO, kDosAccessDenied, kDosAccessDenied},
      {EROFS, kDosAccessDenied, kDosAccessDenied},
  };
  for (const Row& r : rows) {
    const MappedError mapped = map_errno(r.err);
    EXPECT_EQ(mapped.error, r.error) << "errno " << r.err;
    EXPECT_EQ(mapped.extended, r.extended) << "errno " << r.err;
  }
}

// errno and whether a write was under way, the drive-level failure that
// makes, its extended error, and the code on a disk and on a device.
TEST(ErrnoMap, DriveLevelFailuresAndTheCodesTheyEndWith) {
  using F = DriveFailure;
  struct Row {
    int err;
    bool writing;
    std::optional<DriveFailure> failure;
    DosError extended;
    int disk_code;
    int device_code;
  };
  const Row rows[] = {
      {EIO, true, F::kWriteFault, kDosWriteFault, 25, 25},
      {EIO, false, F::kGeneralFailure, kDosGeneralFailure, 57, 57},
      {ENOMEDIUM, true, F::kNotReady, kDosNotReady, 71, 24},
      {ENOMEDIUM, false, F::kNotReady, kDosNotReady, 71, 24},
      {EMEDIUMTYPE, true, F::kUnknownMedium, 26, 72, 57},
      {EMEDIUMTYPE, false, F::kUnknownMedium, 26, 72, 57},
      {ENODEV, true, F::kUnknownUnit, 20, 68, 68},
      {ENODEV, false, F::kUnknownUnit, 20, 68, 68},
      {ENXIO, true, F::kUnknownUnit, 20, 68, 68},
      {ENXIO, false, F::kUnknownUnit, 20, 68, 68},
      {EROFS, true, F::kWriteProtected, kDosWriteProtect, 70, 70},
      {EROFS, false, F::kWriteProtected, kDosWriteProtect, 70, 70},
      // Refusals, and the medium merely full: no drive-level failure.
      {EACCES, true, std::nullopt, 0, 0, 0},
      {EPERM, false, std::nullopt, 0, 0, 0},
      {ENOSPC, true, std::nullopt, 0, 0, 0},
      {EDQUOT, true, std::nullopt, 0, 0, 0},
      {EFBIG, true, std::nullopt, 0, 0, 0},
      {ENOENT, false, std::nullopt, 0, 0, 0},
      {EAGAIN, true, std::nullopt, 0, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("errno " + std::to_string(r.err) + (r.writing ? " writing" : ""));
    const std::optional<DriveFailure> failure = drive_failure_of(r.err, r.writing);
    ASSERT_EQ(failure, r.failure);
    if (!failure) continue;
    EXPECT_EQ(extended_error_of(*failure), r.extended);
    EXPECT_EQ(testing::drive_failure_code(*failure, true, r.writing), r.disk_code);
    EXPECT_EQ(testing::drive_failure_code(*failure, false, r.writing), r.device_code);
  }
}

}  // namespace
}  // namespace quorvelt
