// Services that hand every call to those of another machine: the base of a
// service that changes only a few calls of the one it wraps (a fault
// injector over the real host's machine, say) and leaves the rest as they
// are.  A wrapping machine returns the target's own service where it
// changes none of its calls.
#pragma once

#include <cstdlib>
#include <string>

#include "platform/platform.h"

namespace quorvelt {

// Passes process, file and console calls unchanged to a target service given at construction, one
// class for each service. The only state is a reference to that target, which is not owned and
// must outlive the wrapper. A subclass overrides the calls it changes and reaches the target
// through the base version. Calls that the target makes on itself stay inside it and do not see
// such overrides. Nothing is caught here, so a critical-error handler or an end of the run that
// leaves by throwing passes straight through.
class ProcessServiceWrapper : public ProcessService {
 public:
  explicit ProcessServiceWrapper(ProcessService& target) : target_(target) {}

  Version version() override { return target_.version(); }
  [[noreturn]] void end_process(std::uint8_t status) override {
    target_.end_process(status);
    std::abort();  // the target's end does not come back
  }
  // Forwarded as a call of its own, not as end_process(0), so a subclass that changes one end must
  // override the other too.
  [[noreturn]] void terminate_at_once() override {
    target_.terminate_at_once();
    std::abort();
  }
  bool break_check() override { return target_.break_check(); }
  void set_break_check(bool on) override { target_.set_break_check(on); }
  // The handler is installed in the target alone and no copy is kept here, so a file service that
  // makes up its own drive failures cannot get the handler from this wrapper.
  CriticalErrorHandler* set_critical_handler(CriticalErrorHandler* handler) override {
    return target_.set_critical_handler(handler);
  }

 private:
  ProcessService& target_;
};

class FileServiceWrapper : public FileService {
 public:
  explicit FileServiceWrapper(FileService& target) : target_(target) {}

  CountResult read(std::uint16_t handle, std::uint8_t* buffer, std::uint32_t count) override {
    return target_.read(handle, buffer, count);
  }
  CountResult write(std::uint16_t handle, const std::uint8_t* data, std::uint32_t count) override {
    return target_.write(handle, data, count);
  }
  DeviceInfoResult device_info(std::uint16_t handle) override {
    return target_.device_info(handle);
  }
  DosError set_device_info(std::uint16_t handle, std::uint16_t info) override {
    return target_.set_device_info(handle, info);
  }
  HandleResult open(const std::string& path, const TypedPath& typed, AccessCode access) override {
    return target_.open(path, typed, access);
  }
  HandleResult create(const std::string& path, const TypedPath& typed) override {
    return target_.create(path, typed);
  }
  // The base gives this call an empty body, so without this override the code would still compile
  // and the target would never hear of the cut.
  void short_write(std::uint16_t handle, const ShortWrite& cut) override {
    target_.short_write(handle, cut);
  }
  DosError close(std::uint16_t handle) override { return target_.close(handle); }
  PositionResult seek(std::uint16_t handle, std::uint32_t offset, SeekOrigin origin) override {
    return target_.seek(handle, offset, origin);
  }
  // Tells of the target's last refusal; a subclass that refuses a call without asking the target
  // must override this as well.
  DosError extended_error() override { return target_.extended_error(); }
  std::uint8_t current_drive() override { return target_.current_drive(); }
  DirectoryResult current_directory(std::uint8_t drive) override {
    return target_.current_directory(drive);
  }
  void disk_reset() override { target_.disk_reset(); }

 private:
  FileService& target_;
};

class ConsoleServiceWrapper : public ConsoleService {
 public:
  explicit ConsoleServiceWrapper(ConsoleService& target) : target_(target) {}

  void console_output(std::uint8_t byte) override { target_.console_output(byte); }
  bool key_waiting() override { return target_.key_waiting(); }
  KeyEvent read_key() override { return target_.read_key(); }
  void flush_keyboard() override { target_.flush_keyboard(); }
  // The wait happens inside the target, so an override of read_key does not change it.
  std::uint8_t flush_and_read_char() override { return target_.flush_and_read_char(); }
  ScreenGeometry screen_geometry() override { return target_.screen_geometry(); }
  // Not pure in the base either: left out, it would answer kStayed whatever the target knows.
  ScreenChange screen_change() override { return target_.screen_change(); }
  CellPos cursor_position() override { return target_.cursor_position(); }
  void set_cursor_position(CellPos pos) override { target_.set_cursor_position(pos); }
  void put_cell(CellPos pos, std::uint8_t glyph) override { target_.put_cell(pos, glyph); }
  void scroll_up(std::uint16_t top, std::uint16_t bottom) override {
    target_.scroll_up(top, bottom);
  }
  void clear_row(std::uint16_t row) override { target_.clear_row(row); }
  CursorShape cursor_shape() override { return target_.cursor_shape(); }
  void set_cursor_shape(CursorShape shape) override { target_.set_cursor_shape(shape); }

 private:
  ConsoleService& target_;
};

}  // namespace quorvelt
