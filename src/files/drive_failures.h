// Drive-level failures: what the platform reports through its critical-error
// call during a file service's platform call becomes an ErrorCode.
#pragma once

#include "platform/platform.h"

namespace quorvelt {

class FileServices;

class DriveFailureHandler : public CriticalErrorHandler {
 public:
  DriveFailureHandler(Platform& platform, FileServices& files)
      : platform_(platform), files_(files) {}

  // Raises the failure's ErrorCode; answers only while it resets the disk.
  CriticalAnswer on_critical_error(const CriticalFailure& failure) override;

 private:
  Platform& platform_;
  FileServices& files_;
  bool resetting_ = false;  // the disk reset of a write-protect failure
  bool releasing_ = false;  // closing what a failed close leaves open
};

}  // namespace quorvelt
