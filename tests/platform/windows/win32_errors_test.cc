// Windows' error numbers as the machine reports them: the error number and
// extended error of a refusal, the drive-level failures with the code each
// one ends the run with, and a failed flush of the written image.
#include "platform/windows/win32_errors.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "files/path_rules.h"
#include "patch/procedure.h"
#include "platform/sim/sim_machine.h"
#include "support/expected.h"
#include "support/sim_run.h"

namespace quorvelt {
namespace {

TEST(Win32Errors, RefusalsGiveThePcsErrorAndExtendedError) {
  struct Row {
    std::uint32_t error;  // GetLastError
    DosError code;
    DosError extended;
  };
  const Row rows[] = {
      {2, kDosFileNotFound, kDosFileNotFound},    // ERROR_FILE_NOT_FOUND
      {3, kDosPathNotFound, kDosPathNotFound},    // ERROR_PATH_NOT_FOUND
      {123, kDosPathNotFound, kDosPathNotFound},  // ERROR_INVALID_NAME
      {161, kDosPathNotFound, kDosPathNotFound},  // ERROR_BAD_PATHNAME
      {206, kDosPathNotFound, kDosPathNotFound},  // ERROR_FILENAME_EXCED_RANGE
      {267, kDosPathNotFound, kDosPathNotFound},  // ERROR_DIRECTORY
      {4, kDosTooManyOpenFiles, kDosTooManyOpenFiles},
      {5, kDosAccessDenied, kDosAccessDenied},
      {6, kDosInvalidHandle, kDosInvalidHandle},
      {8, kDosInsufficientMemory, kDosInsufficientMemory},
      {14, kDosInsufficientMemory, kDosInsufficientMemory},  // ERROR_OUTOFMEMORY
      {15, kDosInvalidDrive, kDosInvalidDrive},
      {32, kDosAccessDenied, kDosSharingViolation},
      {33, kDosAccessDenied, kDosLockViolation},
      {112, kDosAccessDenied, kDosCannotMake},    // ERROR_DISK_FULL
      {39, kDosAccessDenied, kDosCannotMake},     // ERROR_HANDLE_DISK_FULL
      {80, kDosAccessDenied, kDosCannotMake},     // ERROR_FILE_EXISTS
      {109, kDosAccessDenied, kDosAccessDenied},  // ERROR_BROKEN_PIPE
      {21, kDosAccessDenied, kDosAccessDenied},   // a drive-level failure
  };
  for (const Row& r : rows) {
    const Win32Refusal mapped = map_win32_error(r.error);
    EXPECT_EQ(mapped.error, r.code) << "error " << r.error;
    EXPECT_EQ(mapped.extended, r.extended) << "error " << r.error;
  }
}

// Windows' numbers 19 to 31 are the PC's extended errors of the failures
// 0 to 12; its wrong-disk error is the invalid disk change.
TEST(Win32Errors, DriveLevelFailuresAndTheCodesTheyEndWith) {
  using F = DriveFailure;
  struct Row {
    std::uint32_t error;
    std::optional<DriveFailure> failure;
    int disk_code;
    int device_code;
  };
  const Row rows[] = {
      {19, F::kWriteProtected, 70, 70},     // ERROR_WRITE_PROTECT
      {20, F::kUnknownUnit, 68, 68},        // ERROR_BAD_UNIT
      {21, F::kNotReady, 71, 24},           // ERROR_NOT_READY
      {23, F::kDataError, 57, 57},          // ERROR_CRC
      {25, F::kSeekError, 57, 57},          // ERROR_SEEK
      {26, F::kUnknownMedium, 72, 57},      // ERROR_NOT_DOS_DISK
      {27, F::kSectorNotFound, 57, 57},     // ERROR_SECTOR_NOT_FOUND
      {28, F::kOutOfPaper, 27, 27},         // ERROR_OUT_OF_PAPER
      {29, F::kWriteFault, 25, 25},         // ERROR_WRITE_FAULT
      {30, F::kReadFault, 57, 57},          // ERROR_READ_FAULT
      {31, F::kGeneralFailure, 57, 57},     // ERROR_GEN_FAILURE
      {34, F::kInvalidDiskChange, 57, 57},  // ERROR_WRONG_DISK
      // Refusals, and the disk merely full: no drive-level failure.
      {2, std::nullopt, 0, 0},
      {5, std::nullopt, 0, 0},
      {32, std::nullopt, 0, 0},
      {112, std::nullopt, 0, 0},
      {18, std::nullopt, 0, 0},
      {35, std::nullopt, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("error " + std::to_string(r.error));
    const std::optional<DriveFailure> failure = drive_failure_of_win32(r.error);
    ASSERT_EQ(failure, r.failure);
    if (!failure) continue;
    EXPECT_EQ(testing::drive_failure_code(*failure, true, false), r.disk_code);
    EXPECT_EQ(testing::drive_failure_code(*failure, false, false), r.device_code);
  }
}

// Every error that the machine tells apart (a refusal of its own mapping,
// a drive-level failure) has Windows' own words for the note, without the
// full stop; any other error is named by its number.
TEST(Win32Errors, EveryErrorTheMachineTellsApartHasWindowsOwnWords) {
  const Win32Refusal plain = map_win32_error(0xFFFF);
  int known = 0;
  for (std::uint32_t error = 1; error < 2000; ++error) {
    const Win32Refusal mapped = map_win32_error(error);
    const bool told_apart = drive_failure_of_win32(error) || mapped.error != plain.error ||
                            mapped.extended != plain.extended;
    if (!told_apart) continue;
    ++known;
    const std::string words = english_reason(error);
    EXPECT_FALSE(words.starts_with("Windows error")) << "error " << error;
    EXPECT_FALSE(words.empty() || words.ends_with(".")) << "error " << error << ": " << words;
  }
  EXPECT_GT(known, 30);
  struct Row {
    std::uint32_t error;
    const char* words;
  };
  const Row rows[] = {
      {2, "The system cannot find the file specified"},
      {5, "Access is denied"},
      {19, "The media is write protected"},
      {21, "The device is not ready"},
      {33,
       "The process cannot access the file because another process has locked a portion "
       "of the file"},
      {112, "There is not enough space on the disk"},
      {1392, "Windows error 1392"},
  };
  for (const Row& row : rows) EXPECT_EQ(english_reason(row.error), row.words);
}

// The close of the written image flushes it first (FlushFileBuffers); a
// flush refused for a full disk makes the close a refused one: reported,
// and the entry released all the same.
TEST(Win32Errors, FailedFlushOfTheWrittenImageIsReportedAsARefusedClose) {
  for (const std::uint32_t error : {112u, 5u}) {
    const Win32Refusal mapped = map_win32_error(error);
    SimMachine scratch;  // asked for the image's name, so that m's log stays as it is
    SimMachine m;
    m.redirect_stdin("\r");
    m.redirect_stdout();
    m.add_file(canonicalize_path(scratch, kDefaultImagePath).path, testing::sample_image());
    m.faults.push_back(testing::fault(SimCall::kClose, 2, mapped.error, mapped.extended));
    const testing::RunOutcome out = testing::run_observed(m);
    EXPECT_EQ(out.status, 75) << "error " << error;
    const std::string line = testing::report_line(75, CallSite::kCloseBinary);
    EXPECT_NE(m.stdout_bytes().find(line), std::string::npos) << m.stdout_bytes();
    EXPECT_EQ(out.files_left, 0u);
    EXPECT_EQ(m.open_handles(), 0u);
  }
}

}  // namespace
}  // namespace quorvelt
