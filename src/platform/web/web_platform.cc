/*
 * Carries out the platform's process, file and console calls on the page's host, the screen and
 * the in-memory disk. File errors pass through keep into the core, where extended_error asks for
 * them, and bytes for standard output go to the console instead of the disk. The screen is handed
 * to the page at two points, before a wait for a key and before the run ends by an exception.
 */
#include "platform/web/web_platform.h"

#include "platform/web/web_keys.h"
#include "platform/web/web_machine.h"

namespace quorvelt {

namespace {

constexpr std::uint16_t kConsoleInfo =
    kDevInfoDevice | kDevInfoConsoleInput | kDevInfoConsoleOutput;

}  // namespace

std::unique_ptr<Platform> make_web_machine(WebHost& host, WebDisk& disk) {
  return std::make_unique<WebPlatform>(host, disk);
}

// ------------------------------------------------------------------ process

void WebProcess::end_process(std::uint8_t status) {
  // Shown before the throw, since control does not come back here and the last output would
  // otherwise stay unseen.
  host_.show(screen_);
  throw WebRunEnded{status};
}

void WebProcess::terminate_at_once() {
  host_.show(screen_);
  // -1 cannot be mistaken for a status given to end_process, which lies in 0 to 255.
  throw WebRunEnded{-1};
}

// -------------------------------------------------------------------- files

CountResult WebFiles::read(std::uint16_t handle, std::uint8_t* buffer, std::uint32_t count) {
  // The keyboard is read by keys; standard input as a stream has no bytes.
  if (handle == kStdinHandle) return {0, kDosOk};
  const CountResult r = disk_.read(handle, buffer, count);
  // Called for its effect on the core alone; the caller gets the disk's result unchanged.
  keep(r.error);
  return r;
}

CountResult WebFiles::write(std::uint16_t handle, const std::uint8_t* data,
                            std::uint32_t count) {
  if (handle == kStdoutHandle) {
    for (std::uint32_t i = 0; i < count; ++i) console_.output(data[i]);
    return {count, kDosOk};
  }
  const CountResult r = disk_.write(handle, data, count);
  keep(r.error);
  return r;
}

DeviceInfoResult WebFiles::device_info(std::uint16_t handle) {
  if (handle == kStdinHandle || handle == kStdoutHandle) return {kConsoleInfo, kDosOk};
  if (!disk_.is_open(handle)) return {0, keep(kDosInvalidHandle)};
  return {kDevInfoDriveC, kDosOk};
}

DosError WebFiles::set_device_info(std::uint16_t handle, std::uint16_t) {
  if (handle == kStdinHandle || handle == kStdoutHandle) return kDosOk;
  // A disk file's device information cannot be set, so even an open handle is refused; the two
  // errors tell the cases apart.
  return keep(disk_.is_open(handle) ? kDosInvalidFunction : kDosInvalidHandle);
}

// The file opened is held to the file proved, as on the hosts
// (proof_book.h).
HandleResult WebFiles::open(const std::string& path, const TypedPath&, AccessCode access) {
  if (access != AccessCode::kRead) book_.begin_writing();
  const bool proving = book_.proves(access);
  // Only an open that is not itself proving is held to the file proved earlier.
  const bool held = !proving && book_.proved();
  const HandleResult r = disk_.open(path, access);
  if (r.error != kDosOk) {
    // Nothing under the name where the file proved stood.
    if (held && (r.error == kDosFileNotFound || r.error == kDosPathNotFound))
      return {0, keep(kDosFileNotFound)};
    keep(r.error);
    return r;
  }
  const std::uint32_t identity = disk_.identity(r.handle);
  // The check goes by the disk's identity, not by the path, so the file has to be opened first. On
  // a mismatch the handle is closed again, or it would stay open with no caller knowing it.
  if (held && !book_.admits(identity)) {
    disk_.close(r.handle);
    return {0, keep(kDosFileNotFound)};
  }
  if (proving) book_.record(identity);
  return r;
}

HandleResult WebFiles::create(const std::string& path, const TypedPath&) {
  // Once a file has been proved, nothing is made, whatever the path.
  if (book_.proved()) return {0, keep(kDosFileNotFound)};
  const HandleResult r = disk_.create(path);
  keep(r.error);
  return r;
}

DosError WebFiles::close(std::uint16_t handle) { return keep(disk_.close(handle)); }

PositionResult WebFiles::seek(std::uint16_t handle, std::uint32_t offset, SeekOrigin origin) {
  const PositionResult r = disk_.seek(handle, offset, origin);
  keep(r.error);
  return r;
}

DirectoryResult WebFiles::current_directory(std::uint8_t drive) {
  // Here 0 is the default drive and 3 is C:, whereas current_drive counts from zero and gives 2
  // for C:.
  if (drive != 0 && drive != 3) return {"", keep(kDosInvalidDrive)};
  return {"", kDosOk};
}

// ------------------------------------------------------------------ console

KeyEvent WebConsole::read_key() {
  // The page copies the screen only when shown, so output since the last show must go out before
  // the wait.
  host_.show(screen_);
  return key_of(host_.wait_key());
}

std::uint8_t WebConsole::flush_and_read_char() {
  // Keys typed ahead are dropped first, so only a key that comes after the call can answer.
  host_.flush_keys();
  const KeyEvent key = read_key();
  return key.key == Key::kCharacter ? key.character : 0;
}

}  // namespace quorvelt
