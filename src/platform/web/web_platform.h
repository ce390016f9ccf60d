// The web machine's platform interface: each call goes to the page's
// screen, its keyboard or drive C: in memory.  Only this class knows the
// platform interface; WebScreen, WebDisk and WebHost do not.
#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"
#include "platform/web/web_disk.h"
#include "platform/web/web_host.h"
#include "platform/web/web_screen.h"

namespace quorvelt {

class WebPlatform final : public Platform {
 public:
  WebPlatform(WebHost& host, WebDisk& disk) : host_(host), disk_(disk) {}

  // The last name that the path rules refused, and the rule it broke.
  struct Refusal {
    std::string name;
    NameRefusal why;
  };
  const std::optional<Refusal>& refused() const { return refused_; }

  Version version() override { return {5, 0}; }
  [[noreturn]] void end_process(std::uint8_t status) override;
  [[noreturn]] void terminate_at_once() override;
  bool break_check() override { return break_check_; }
  void set_break_check(bool on) override { break_check_ = on; }
  CriticalErrorHandler* set_critical_handler(CriticalErrorHandler* handler) override;
  CountResult read(std::uint16_t handle, std::uint8_t* buffer, std::uint32_t count) override;
  CountResult write(std::uint16_t handle, const std::uint8_t* data,
                    std::uint32_t count) override;
  DeviceInfoResult device_info(std::uint16_t handle) override;
  DosError set_device_info(std::uint16_t handle, std::uint16_t info) override;
  // Drive C: holds DOS names only: the typed path is not needed.
  HandleResult open(const std::string& path, const TypedPath& typed,
                    AccessCode access) override;
  HandleResult create(const std::string& path, const TypedPath& typed) override;
  void name_refused(std::string_view name, NameRefusal why) override {
    refused_ = {std::string(name), why};
  }
  DosError close(std::uint16_t handle) override;
  DosError seek(std::uint16_t handle, std::uint32_t offset) override;
  DosError extended_error() override { return last_error_; }
  std::uint8_t current_drive() override { return 2; }
  DirectoryResult current_directory(std::uint8_t drive) override;
  void disk_reset() override {}
  void console_output(std::uint8_t byte) override { output(byte); }
  bool key_waiting() override { return host_.key_waiting(); }
  KeyEvent read_key() override;
  void flush_keyboard() override { host_.flush_keys(); }
  std::uint8_t flush_and_read_char() override;
  ScreenGeometry screen_geometry() override { return WebScreen::kGeometry; }
  CellPos cursor_position() override { return screen_.cursor(); }
  void set_cursor_position(CellPos pos) override { screen_.set_cursor(pos); }
  void put_cell(CellPos pos, std::uint8_t glyph) override { screen_.put_cell(pos, glyph); }
  void scroll_up(std::uint16_t top, std::uint16_t bottom) override {
    screen_.scroll_up(top, bottom);
  }
  void clear_row(std::uint16_t row) override { screen_.clear_row(row); }
  CursorShape cursor_shape() override { return screen_.shape(); }
  void set_cursor_shape(CursorShape shape) override { screen_.set_shape(shape); }

 private:
  void output(std::uint8_t byte);
  DosError keep(DosError error) { return last_error_ = error; }

  WebHost& host_;
  WebDisk& disk_;
  WebScreen screen_;
  CriticalErrorHandler* handler_ = nullptr;
  bool break_check_ = false;
  DosError last_error_ = kDosOk;
  std::optional<Refusal> refused_;
};

}  // namespace quorvelt
