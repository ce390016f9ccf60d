#include "platform/sim/faulty_machine.h"

#include <algorithm>

namespace quorvelt {

const SimFault* FaultyMachine::Files::enter(SimCall call) {
  // A call that may be refused makes the extended error its own; the disk
  // reset is never refused, and the handler makes it before it asks.
  if (call != SimCall::kDiskReset) extended_.reset();
  const int count = ++counts_[call];
  for (const SimFault& fault : faults_) {
    if (fault.call != call) continue;
    if (fault.occurrence != 0 && fault.occurrence != count) continue;
    ++struck_;
    extended_ = fault.extended;
    if (fault.critical && handler_ != nullptr &&
        handler_->on_critical_error(*fault.critical) == CriticalAnswer::kIgnore) {
      extended_.reset();
      return nullptr;
    }
    return &fault;
  }
  return nullptr;
}

const SimFault* FaultyMachine::Files::enter_on(SimCall call, std::uint16_t handle) {
  if (!standard_handles_ && (handle == kStdinHandle || handle == kStdoutHandle)) return nullptr;
  return enter(call);
}

CriticalErrorHandler* FaultyMachine::Process::set_critical_handler(
    CriticalErrorHandler* handler) {
  handler_ = handler;
  return ProcessServiceWrapper::set_critical_handler(handler);
}

CountResult FaultyMachine::Files::read(std::uint16_t handle, std::uint8_t* buffer,
                                std::uint32_t count) {
  if (const SimFault* fault = enter_on(SimCall::kRead, handle)) return {0, fault->error};
  return FileServiceWrapper::read(handle, buffer, count);
}

CountResult FaultyMachine::Files::write(std::uint16_t handle, const std::uint8_t* data,
                                 std::uint32_t count) {
  const SimFault* fault = enter_on(SimCall::kWrite, handle);
  if (fault == nullptr) return FileServiceWrapper::write(handle, data, count);
  if (!fault->short_count) return {0, fault->error};
  return FileServiceWrapper::write(handle, data, std::min(count, *fault->short_count));
}

DeviceInfoResult FaultyMachine::Files::device_info(std::uint16_t handle) {
  if (const SimFault* fault = enter_on(SimCall::kDeviceInfo, handle)) return {0, fault->error};
  return FileServiceWrapper::device_info(handle);
}

DosError FaultyMachine::Files::set_device_info(std::uint16_t handle, std::uint16_t info) {
  if (const SimFault* fault = enter_on(SimCall::kSetDeviceInfo, handle)) return fault->error;
  return FileServiceWrapper::set_device_info(handle, info);
}

HandleResult FaultyMachine::Files::open(const std::string& path, const TypedPath& typed,
                                 AccessCode access) {
  if (const SimFault* fault = enter(SimCall::kOpen)) return {0, fault->error};
  return FileServiceWrapper::open(path, typed, access);
}

HandleResult FaultyMachine::Files::create(const std::string& path, const TypedPath& typed) {
  if (const SimFault* fault = enter(SimCall::kCreate)) return {0, fault->error};
  return FileServiceWrapper::create(path, typed);
}

// A refused close still gives the handle up, as the PC's does.
DosError FaultyMachine::Files::close(std::uint16_t handle) {
  const SimFault* fault = enter(SimCall::kClose);
  const DosError error = FileServiceWrapper::close(handle);
  return fault != nullptr ? fault->error : error;
}

DosError FaultyMachine::Files::seek(std::uint16_t handle, std::uint32_t offset) {
  if (const SimFault* fault = enter(SimCall::kSeek)) return fault->error;
  return FileServiceWrapper::seek(handle, offset);
}

DosError FaultyMachine::Files::extended_error() {
  if (extended_) return *extended_;
  return FileServiceWrapper::extended_error();
}

DirectoryResult FaultyMachine::Files::current_directory(std::uint8_t drive) {
  if (const SimFault* fault = enter(SimCall::kCurrentDirectory)) return {"", fault->error};
  return FileServiceWrapper::current_directory(drive);
}

void FaultyMachine::Files::disk_reset() {
  if (enter(SimCall::kDiskReset) != nullptr) return;
  FileServiceWrapper::disk_reset();
}

}  // namespace quorvelt
