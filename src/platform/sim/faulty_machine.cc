#include "platform/sim/faulty_machine.h"

#include <algorithm>

namespace quorvelt {

const SimFault* FaultyMachine::enter(SimCall call) {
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

const SimFault* FaultyMachine::enter_on(SimCall call, std::uint16_t handle) {
  if (!standard_handles_ && (handle == kStdinHandle || handle == kStdoutHandle)) return nullptr;
  return enter(call);
}

CriticalErrorHandler* FaultyMachine::set_critical_handler(CriticalErrorHandler* handler) {
  handler_ = handler;
  return PlatformWrapper::set_critical_handler(handler);
}

CountResult FaultyMachine::read(std::uint16_t handle, std::uint8_t* buffer,
                                std::uint32_t count) {
  if (const SimFault* fault = enter_on(SimCall::kRead, handle)) return {0, fault->error};
  return PlatformWrapper::read(handle, buffer, count);
}

CountResult FaultyMachine::write(std::uint16_t handle, const std::uint8_t* data,
                                 std::uint32_t count) {
  const SimFault* fault = enter_on(SimCall::kWrite, handle);
  if (fault == nullptr) return PlatformWrapper::write(handle, data, count);
  if (!fault->short_count) return {0, fault->error};
  return PlatformWrapper::write(handle, data, std::min(count, *fault->short_count));
}

DeviceInfoResult FaultyMachine::device_info(std::uint16_t handle) {
  if (const SimFault* fault = enter_on(SimCall::kDeviceInfo, handle)) return {0, fault->error};
  return PlatformWrapper::device_info(handle);
}

DosError FaultyMachine::set_device_info(std::uint16_t handle, std::uint16_t info) {
  if (const SimFault* fault = enter_on(SimCall::kSetDeviceInfo, handle)) return fault->error;
  return PlatformWrapper::set_device_info(handle, info);
}

HandleResult FaultyMachine::open(const std::string& path, const TypedPath& typed,
                                 AccessCode access) {
  if (const SimFault* fault = enter(SimCall::kOpen)) return {0, fault->error};
  return PlatformWrapper::open(path, typed, access);
}

HandleResult FaultyMachine::create(const std::string& path, const TypedPath& typed) {
  if (const SimFault* fault = enter(SimCall::kCreate)) return {0, fault->error};
  return PlatformWrapper::create(path, typed);
}

// A refused close still gives the handle up, as the PC's does.
DosError FaultyMachine::close(std::uint16_t handle) {
  const SimFault* fault = enter(SimCall::kClose);
  const DosError error = PlatformWrapper::close(handle);
  return fault != nullptr ? fault->error : error;
}

DosError FaultyMachine::seek(std::uint16_t handle, std::uint32_t offset) {
  if (const SimFault* fault = enter(SimCall::kSeek)) return fault->error;
  return PlatformWrapper::seek(handle, offset);
}

DosError FaultyMachine::extended_error() {
  if (extended_) return *extended_;
  return PlatformWrapper::extended_error();
}

DirectoryResult FaultyMachine::current_directory(std::uint8_t drive) {
  if (const SimFault* fault = enter(SimCall::kCurrentDirectory)) return {"", fault->error};
  return PlatformWrapper::current_directory(drive);
}

void FaultyMachine::disk_reset() {
  if (enter(SimCall::kDiskReset) != nullptr) return;
  PlatformWrapper::disk_reset();
}

}  // namespace quorvelt
