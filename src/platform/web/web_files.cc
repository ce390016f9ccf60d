// The files of the page's machine: drive C: in memory (WebDisk), and the
// standard handles, both the page's console.
#include <memory>
#include <string>

#include "platform/proof_book.h"
#include "platform/web/web_services.h"

namespace quorvelt {
namespace {

constexpr std::uint16_t kConsoleInfo =
    kDevInfoDevice | kDevInfoConsoleInput | kDevInfoConsoleOutput;

class WebFiles final : public FileService {
 public:
  WebFiles(MachineCore& core, WebDisk& disk, ConsoleService& console)
      : core_(core), disk_(disk), console_(console) {}

  CountResult read(std::uint16_t handle, std::uint8_t* buffer, std::uint32_t count) override {
    // The keyboard is read by keys; standard input as a stream has no bytes.
    if (handle == kStdinHandle) return {0, kDosOk};
    const CountResult r = disk_.read(handle, buffer, count);
    keep(r.error);
    return r;
  }

  CountResult write(std::uint16_t handle, const std::uint8_t* data, std::uint32_t count) override {
    if (handle == kStdoutHandle) {
      for (std::uint32_t i = 0; i < count; ++i) console_.console_output(data[i]);
      return {count, kDosOk};
    }
    const CountResult r = disk_.write(handle, data, count);
    keep(r.error);
    return r;
  }

  DeviceInfoResult device_info(std::uint16_t handle) override {
    if (handle == kStdinHandle || handle == kStdoutHandle) return {kConsoleInfo, kDosOk};
    if (!disk_.is_open(handle)) return {0, keep(kDosInvalidHandle)};
    return {kDevInfoDriveC, kDosOk};
  }

  DosError set_device_info(std::uint16_t handle, std::uint16_t) override {
    if (handle == kStdinHandle || handle == kStdoutHandle) return kDosOk;
    return keep(disk_.is_open(handle) ? kDosInvalidFunction : kDosInvalidHandle);
  }

  // Drive C: holds DOS names only: the typed path is not needed.  The file
  // opened is held to the file proved, as on the hosts (proof_book.h).
  HandleResult open(const std::string& path, const TypedPath&, AccessCode access) override {
    const auto [proving, held] = book_.begin_open(access);
    const HandleResult r = disk_.open(path, access);
    if (r.error != kDosOk) {
      // Nothing under the name where the file proved stood.
      if (held && (r.error == kDosFileNotFound || r.error == kDosPathNotFound))
        return {0, keep(kDosFileNotFound)};
      keep(r.error);
      return r;
    }
    const std::uint32_t identity = disk_.identity(r.handle);
    if (held && !book_.admits(identity)) {
      disk_.close(r.handle);
      return {0, keep(kDosFileNotFound)};
    }
    if (proving) book_.record(identity);
    return r;
  }

  HandleResult create(const std::string& path, const TypedPath&) override {
    // Once a file has been proved, nothing is made, whatever the path.
    if (book_.proved()) return {0, keep(kDosFileNotFound)};
    const HandleResult r = disk_.create(path);
    keep(r.error);
    return r;
  }

  DosError close(std::uint16_t handle) override { return keep(disk_.close(handle)); }

  PositionResult seek(std::uint16_t handle, std::uint32_t offset, SeekOrigin origin) override {
    const PositionResult r = disk_.seek(handle, offset, origin);
    keep(r.error);
    return r;
  }

  DosError extended_error() override { return core_.extended_error(); }
  std::uint8_t current_drive() override { return 2; }

  DirectoryResult current_directory(std::uint8_t drive) override {
    if (drive != 0 && drive != 3) return {"", keep(kDosInvalidDrive)};
    return {"", kDosOk};
  }

  void disk_reset() override {}

 private:
  DosError keep(DosError error) { return error == kDosOk ? error : core_.refuse(error, error); }

  MachineCore& core_;
  WebDisk& disk_;
  ConsoleService& console_;
  ProofBook<std::uint32_t> book_;  // by the disk's identities
};

}  // namespace

std::unique_ptr<FileService> make_web_files(MachineCore& core, WebDisk& disk,
                                            ConsoleService& console) {
  return std::make_unique<WebFiles>(core, disk, console);
}

}  // namespace quorvelt
