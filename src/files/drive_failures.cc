#include "files/drive_failures.h"

#include "files/file_services.h"
#include "runtime/error.h"

namespace quorvelt {

CriticalAnswer DriveFailureHandler::on_critical_error(
    const CriticalFailure& /*failure*/) {
  if (resetting_) return CriticalAnswer::kIgnore;
  raise_error(kErrDeviceIo);
}

}  // namespace quorvelt
