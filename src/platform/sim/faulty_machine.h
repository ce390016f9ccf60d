// Any machine with faults injected: the calls of the wrapped machine go
// through as they are, except those that a fault strikes, which fail with
// its DOS error, or meet its drive-level failure (reported to the installed
// critical-error handler, which may leave the call by throwing), or, for a
// write, place only part of the bytes.  The faults are those of the
// simulated machine, and strike by the same plan (fault_plan.h), so that
// the same fault can be tried on the PC in memory and on the host's own
// machine.
#pragma once

#include <memory>
#include <vector>

#include "platform/platform_wrapper.h"
#include "platform/sim/fault_plan.h"

namespace quorvelt {

class FaultyMachine : public Platform {
 public:
  // standard_handles: the calls on handles 0 and 1 count and may be
  // struck too; without, they are the console's and go through untouched.
  FaultyMachine(Platform& target, std::vector<SimFault> faults, bool standard_handles = false);
  ~FaultyMachine() override;

  // The target's process, keeping the handler it installs for the faults;
  // the target's files with the faults; the target's own console and notes.
  ProcessService& process() override;
  FileService& files() override;
  ConsoleService& console() override { return target_.console(); }
  NoteSink& notes() override { return target_.notes(); }

  // How many faults struck so far.
  int struck() const;

 private:
  class Process;
  class Files;

  Platform& target_;
  CriticalErrorHandler* handler_ = nullptr;
  std::unique_ptr<Process> process_;
  std::unique_ptr<Files> files_;
};

}  // namespace quorvelt
