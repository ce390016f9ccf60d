#include "platform/sim/faulty_machine.h"

#include <algorithm>
#include <optional>

#include "platform/platform_wrapper.h"

namespace quorvelt {

class FaultyMachine::Process final : public ProcessServiceWrapper {
 public:
  Process(ProcessService& target, CriticalErrorHandler*& handler)
      : ProcessServiceWrapper(target), handler_(handler) {}

  CriticalErrorHandler* set_critical_handler(CriticalErrorHandler* handler) override {
    handler_ = handler;
    return ProcessServiceWrapper::set_critical_handler(handler);
  }

 private:
  CriticalErrorHandler*& handler_;
};

class FaultyMachine::Files final : public FileServiceWrapper {
 public:
  Files(FileService& target, std::vector<SimFault> faults, bool standard_handles,
        CriticalErrorHandler*& handler)
      : FileServiceWrapper(target),
        faults_(std::move(faults)),
        standard_handles_(standard_handles),
        handler_(handler) {}

  int struck() const { return struck_; }

  CountResult read(std::uint16_t handle, std::uint8_t* buffer, std::uint32_t count) override {
    if (const SimFault* fault = enter_on(SimCall::kRead, handle)) return {0, fault->error};
    return FileServiceWrapper::read(handle, buffer, count);
  }

  CountResult write(std::uint16_t handle, const std::uint8_t* data, std::uint32_t count) override {
    const SimFault* fault = enter_on(SimCall::kWrite, handle);
    if (fault == nullptr) return FileServiceWrapper::write(handle, data, count);
    if (!fault->short_count) return {0, fault->error};
    // A write cut to no bytes makes no call: one of no bytes would set the
    // file's length.
    const std::uint32_t allowed = std::min(count, *fault->short_count);
    if (allowed == 0) return {0, kDosOk};
    return FileServiceWrapper::write(handle, data, allowed);
  }

  DeviceInfoResult device_info(std::uint16_t handle) override {
    if (const SimFault* fault = enter_on(SimCall::kDeviceInfo, handle)) return {0, fault->error};
    return FileServiceWrapper::device_info(handle);
  }

  DosError set_device_info(std::uint16_t handle, std::uint16_t info) override {
    if (const SimFault* fault = enter_on(SimCall::kSetDeviceInfo, handle)) return fault->error;
    return FileServiceWrapper::set_device_info(handle, info);
  }

  HandleResult open(const std::string& path, const TypedPath& typed, AccessCode access) override {
    if (const SimFault* fault = enter(SimCall::kOpen)) return {0, fault->error};
    return FileServiceWrapper::open(path, typed, access);
  }

  HandleResult create(const std::string& path, const TypedPath& typed) override {
    if (const SimFault* fault = enter(SimCall::kCreate)) return {0, fault->error};
    return FileServiceWrapper::create(path, typed);
  }

  // A refused close still gives the handle up, as the PC's does.
  DosError close(std::uint16_t handle) override {
    const SimFault* fault = enter(SimCall::kClose);
    const DosError error = FileServiceWrapper::close(handle);
    return fault != nullptr ? fault->error : error;
  }

  PositionResult seek(std::uint16_t handle, std::uint32_t offset, SeekOrigin origin) override {
    if (const SimFault* fault = enter(SimCall::kSeek)) return {0, fault->error};
    return FileServiceWrapper::seek(handle, offset, origin);
  }

  DosError extended_error() override {
    if (extended_) return *extended_;
    return FileServiceWrapper::extended_error();
  }

  DirectoryResult current_directory(std::uint8_t drive) override {
    if (const SimFault* fault = enter(SimCall::kCurrentDirectory)) return {"", fault->error};
    return FileServiceWrapper::current_directory(drive);
  }

  void disk_reset() override {
    if (enter(SimCall::kDiskReset) != nullptr) return;
    FileServiceWrapper::disk_reset();
  }

 private:
  // The fault that strikes this call, if any.  A call that may be refused
  // makes the extended error its own: the target's, but where a fault
  // struck; the disk reset is never refused, and the handler makes it
  // before it asks.  A handler that answers kIgnore lets the call go on,
  // to the target.
  const SimFault* enter(SimCall call) {
    if (call != SimCall::kDiskReset) extended_.reset();
    const SimFault* fault = plan_.strike(faults_, call);
    if (fault == nullptr) return nullptr;
    ++struck_;
    extended_ = fault->extended;
    if (FaultPlan::fails(*fault, handler_)) return fault;
    extended_.reset();
    return nullptr;
  }

  const SimFault* enter_on(SimCall call, std::uint16_t handle) {
    if (!standard_handles_ && (handle == kStdinHandle || handle == kStdoutHandle)) return nullptr;
    return enter(call);
  }

  std::vector<SimFault> faults_;
  bool standard_handles_;
  CriticalErrorHandler*& handler_;
  FaultPlan plan_;
  std::optional<DosError> extended_;  // of the last call, when a fault struck it
  int struck_ = 0;
};

FaultyMachine::FaultyMachine(Platform& target, std::vector<SimFault> faults, bool standard_handles)
    : target_(target),
      process_(std::make_unique<Process>(target.process(), handler_)),
      files_(
          std::make_unique<Files>(target.files(), std::move(faults), standard_handles, handler_)) {}

FaultyMachine::~FaultyMachine() = default;

ProcessService& FaultyMachine::process() { return *process_; }
FileService& FaultyMachine::files() { return *files_; }
int FaultyMachine::struck() const { return files_->struck(); }

}  // namespace quorvelt
