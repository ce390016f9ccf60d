#include "files/drive_failures.h"

#include "base/error.h"
#include "base/scoped_value.h"
#include "files/file_services.h"

namespace quorvelt {
namespace {

ErrorCode code_of(const CriticalFailure& failure, DosError extended) {
  if (extended == kDosSharingViolation || extended == kDosLockViolation)
    return kErrPermissionDenied;
  switch (failure.failure) {
    case DriveFailure::kWriteProtected: return kErrPermissionDenied;
    case DriveFailure::kUnknownUnit: return kErrDeviceUnavailable;
    case DriveFailure::kOutOfPaper: return kErrOutOfPaper;
    case DriveFailure::kWriteFault: return kErrDeviceFault;
    case DriveFailure::kNotReady: return failure.disk ? kErrDiskNotReady : kErrDeviceTimeout;
    case DriveFailure::kUnknownMedium: return failure.disk ? kErrMediaError : kErrDeviceIo;
    default: return kErrDeviceIo;
  }
}

}  // namespace

CriticalAnswer DriveFailureHandler::on_critical_error(const CriticalFailure& failure) {
  // A failure while the buffers below are being reset is let pass: the reset
  // only serves the report of the failure that caused it.
  if (resetting_) return CriticalAnswer::kIgnore;
  // The close that the handling below makes fails as well: that call simply
  // fails, and the failure reported stays the first one.
  if (releasing_) return CriticalAnswer::kFail;

  // From here the interrupted call is abandoned: this leaves it by raising.
  if (failure.failure == DriveFailure::kWriteProtected) {
    ScopedValue resetting(resetting_, true);
    platform_.files().disk_reset();
  }
  const DosError extended = platform_.files().extended_error();

  // A file whose close failed is gone all the same; so is the handle that a
  // Binary open had just created.
  if (const auto number = files_.closing_number()) {
    ScopedValue releasing(releasing_, true);
    if (const FileEntry* entry = files_.table().find(*number)) {
      const std::uint16_t handle = entry->handle;
      files_.table().release(*number);
      platform_.files().close(handle);
    }
  } else if (const auto handle = files_.closing_created_handle()) {
    ScopedValue releasing(releasing_, true);
    platform_.files().close(*handle);
  }
  raise_error(code_of(failure, extended));
}

}  // namespace quorvelt
