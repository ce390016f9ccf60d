// The web machine's three services: the process (the run's end comes back
// to the page), the files of drive C: in memory, and the console on the
// page's screen and keyboard.  Only these classes know the platform
// interface; WebScreen, WebDisk and WebHost do not.
#pragma once

#include <optional>
#include <string>

#include "platform/machine_core.h"
#include "platform/platform.h"
#include "platform/proof_book.h"
#include "platform/web/web_disk.h"
#include "platform/web/web_host.h"
#include "platform/web/web_screen.h"

namespace quorvelt {

class WebProcess final : public ProcessService {
 public:
  WebProcess(MachineCore& core, WebHost& host, WebScreen& screen)
      : core_(core), host_(host), screen_(screen) {}

  Version version() override { return {5, 0}; }
  [[noreturn]] void end_process(std::uint8_t status) override;
  [[noreturn]] void terminate_at_once() override;
  bool break_check() override { return core_.break_check(); }
  void set_break_check(bool on) override { core_.set_break_check(on); }
  CriticalErrorHandler* set_critical_handler(CriticalErrorHandler* handler) override {
    return core_.set_critical_handler(handler);
  }

 private:
  MachineCore& core_;
  WebHost& host_;
  WebScreen& screen_;
};

class WebConsole final : public ConsoleService {
 public:
  WebConsole(WebHost& host, WebScreen& screen) : host_(host), screen_(screen) {}

  // Standard output and direct output alike.
  void output(std::uint8_t byte) {
    if (screen_.output(byte)) host_.beep();
  }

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
  WebHost& host_;
  WebScreen& screen_;
};

class WebFiles final : public FileService {
 public:
  WebFiles(MachineCore& core, WebDisk& disk, WebConsole& console)
      : core_(core), disk_(disk), console_(console) {}

  CountResult read(std::uint16_t handle, std::uint8_t* buffer, std::uint32_t count) override;
  CountResult write(std::uint16_t handle, const std::uint8_t* data,
                    std::uint32_t count) override;
  DeviceInfoResult device_info(std::uint16_t handle) override;
  DosError set_device_info(std::uint16_t handle, std::uint16_t info) override;
  // Drive C: holds DOS names only: the typed path is not needed.
  HandleResult open(const std::string& path, const TypedPath& typed,
                    AccessCode access) override;
  HandleResult create(const std::string& path, const TypedPath& typed) override;
  DosError close(std::uint16_t handle) override;
  PositionResult seek(std::uint16_t handle, std::uint32_t offset, SeekOrigin origin) override;
  DosError extended_error() override { return core_.extended_error(); }
  std::uint8_t current_drive() override { return 2; }
  DirectoryResult current_directory(std::uint8_t drive) override;
  void disk_reset() override {}

 private:
  DosError keep(DosError error) { return error == kDosOk ? error : core_.refuse(error, error); }

  MachineCore& core_;
  WebDisk& disk_;
  WebConsole& console_;
  ProofBook<std::uint32_t> book_;  // by the disk's identities
};

class WebPlatform final : public Platform {
 public:
  WebPlatform(WebHost& host, WebDisk& disk)
      : process_(core_, host, screen_), console_(host, screen_), files_(core_, disk, console_) {}

  ProcessService& process() override { return process_; }
  FileService& files() override { return files_; }
  ConsoleService& console() override { return console_; }
  // The page tells of a name it cannot take in its own words.
  NoteSink& notes() override { return notes_; }

 private:
  MachineCore core_;
  WebScreen screen_;
  WebProcess process_;
  WebConsole console_;
  WebFiles files_;
  NoteSink notes_;
};

}  // namespace quorvelt
