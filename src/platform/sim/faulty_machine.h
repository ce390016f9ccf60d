// Any machine with faults injected: the calls of the wrapped machine go
// through as they are, except those that a fault strikes, which fail with
// its DOS error, or meet its drive-level failure (reported to the installed
// critical-error handler, which may leave the call by throwing), or, for a
// write, place only part of the bytes.  The faults are those of the
// simulated machine (SimFault), so that the same fault can be tried on the
// PC in memory and on the host's own machine.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "platform/platform_wrapper.h"
#include "platform/sim/sim_machine.h"

namespace quorvelt {

class FaultyMachine : public Platform {
 public:
  // standard_handles: the calls on handles 0 and 1 count and may be
  // struck too; without, they are the console's and go through untouched.
  FaultyMachine(Platform& target, std::vector<SimFault> faults, bool standard_handles = false)
      : target_(target), process_(target.process(), handler_),
        files_(target.files(), std::move(faults), standard_handles, handler_) {}

  ProcessService& process() override { return process_; }
  FileService& files() override { return files_; }
  ConsoleService& console() override { return target_.console(); }

  // How many faults struck so far.
  int struck() const { return files_.struck(); }

 private:
  // The target's process, with the handler it installs kept for the faults.
  class Process final : public ProcessServiceWrapper {
   public:
    Process(ProcessService& target, CriticalErrorHandler*& handler)
        : ProcessServiceWrapper(target), handler_(handler) {}
    CriticalErrorHandler* set_critical_handler(CriticalErrorHandler* handler) override;

   private:
    CriticalErrorHandler*& handler_;
  };

  class Files final : public FileServiceWrapper {
   public:
    Files(FileService& target, std::vector<SimFault> faults, bool standard_handles,
          CriticalErrorHandler*& handler)
        : FileServiceWrapper(target), faults_(std::move(faults)),
          standard_handles_(standard_handles), handler_(handler) {}

    CountResult read(std::uint16_t handle, std::uint8_t* buffer, std::uint32_t count) override;
    CountResult write(std::uint16_t handle, const std::uint8_t* data,
                      std::uint32_t count) override;
    DeviceInfoResult device_info(std::uint16_t handle) override;
    DosError set_device_info(std::uint16_t handle, std::uint16_t info) override;
    HandleResult open(const std::string& path, const TypedPath& typed,
                      AccessCode access) override;
    HandleResult create(const std::string& path, const TypedPath& typed) override;
    DosError close(std::uint16_t handle) override;
    DosError seek(std::uint16_t handle, std::uint32_t offset) override;
    DosError extended_error() override;
    DirectoryResult current_directory(std::uint8_t drive) override;
    void disk_reset() override;

    int struck() const { return struck_; }

   private:
    // The fault that strikes this call, if any; its drive-level failure is
    // reported first, and a handler that answers kIgnore lets the call go
    // on.
    const SimFault* enter(SimCall call);
    const SimFault* enter_on(SimCall call, std::uint16_t handle);

    std::vector<SimFault> faults_;
    bool standard_handles_;
    CriticalErrorHandler*& handler_;
    std::map<SimCall, int> counts_;
    std::optional<DosError> extended_;  // of the last call, when a fault struck it
    int struck_ = 0;
  };

  Platform& target_;
  CriticalErrorHandler* handler_ = nullptr;
  Process process_;
  Files files_;
};

}  // namespace quorvelt
