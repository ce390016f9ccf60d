// The simulated PC's files: the disk in memory (SimMachine::disk), its
// handles, and the standard handles as the test set them.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/proof_book.h"
#include "platform/sim/sim_machine.h"

namespace quorvelt {
namespace {

// The machine's file system takes both separators alike.
std::string with_backslashes(std::string path) {
  // Gives a path one spelling before lookup, so that A/B.TXT and A\B.TXT reach the same disk
  // entry.
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

}  // namespace

// A handle holds a path, an access code and a position; the bytes stay in disk under the path. Two
// handles on one path therefore share the bytes but move separately.
class SimMachine::Files final : public FileService {
 public:
  explicit Files(SimMachine& m) : m_(m) {}

  CountResult read(std::uint16_t handle, std::uint8_t* buffer, std::uint32_t count) override {
    const SimFault* fault =
        m_.enter(SimCall::kRead, "read " + std::to_string(handle) + " " + std::to_string(count));
    if (fault != nullptr) return {0, fault->error};
    if (handle != kStdinHandle) return read_file(handle, buffer, count);
    std::uint32_t n = 0;
    // Gives what is there: with 3 bytes waiting, a read of 10 returns 3, and the next returns 0
    // with kDosOk, which is the end of input.
    while (n < count && !m_.stdin_.empty()) {
      buffer[n++] = m_.stdin_.front();
      m_.stdin_.pop_front();
    }
    return {n, kDosOk};
  }

  CountResult write(std::uint16_t handle, const std::uint8_t* data, std::uint32_t count) override {
    const SimFault* fault =
        m_.enter(SimCall::kWrite, "write " + std::to_string(handle) + " " + std::to_string(count));
    std::uint32_t allowed = count;
    if (fault != nullptr) {
      // A fault without short_count refuses the whole write. With one, the write is cut but still
      // returns kDosOk: 10 bytes with a short_count of 4 give {4, kDosOk}, so the caller must
      // compare the counts.
      if (!fault->short_count) return {0, fault->error};
      allowed = std::min(count, *fault->short_count);
    }
    if (handle == kStdoutHandle) {
      if (m_.console_device(m_.stdout_info)) {
        for (std::uint32_t i = 0; i < allowed; ++i) m_.tty_put(data[i]);
      } else {
        m_.stdout_.append(reinterpret_cast<const char*>(data), allowed);
      }
      return {allowed, kDosOk};
    }
    const auto it = m_.handles_.find(handle);
    if (it == m_.handles_.end()) return {0, kDosInvalidHandle};
    Handle& h = it->second;
    if (h.access == AccessCode::kRead) return {0, kDosAccessDenied};
    SimFile& file = m_.disk[h.path];
    if ((file.device_info & kDevInfoDevice) == 0) {
      // Tests count and not allowed, so a write that a fault cut to nothing leaves the length
      // alone. The length becomes the position, whether that shortens the file or extends it with
      // zeros.
      if (count == 0) file.data.resize(h.position, 0);  // a write of no bytes sets the length
      if (allowed > 0) {
        // A seek may have left the position past the end; the gap is filled with zeros. With 10
        // bytes in the file, 5 written at position 20 make it 25 long, bytes 10 to 19 being zero.
        if (file.data.size() < h.position + allowed) file.data.resize(h.position + allowed, 0);
        std::copy_n(data, allowed, file.data.begin() + h.position);
      }
    }
    // Moves for a device too, though its bytes are not kept.
    h.position += allowed;
    return {allowed, kDosOk};
  }

  DeviceInfoResult device_info(std::uint16_t handle) override {
    const SimFault* fault = m_.enter(SimCall::kDeviceInfo, "device_info " + std::to_string(handle));
    if (fault != nullptr) return {0, fault->error};
    if (handle == kStdinHandle) return {m_.stdin_info, kDosOk};
    if (handle == kStdoutHandle) return {m_.stdout_info, kDosOk};
    const auto it = m_.handles_.find(handle);
    if (it == m_.handles_.end()) return {0, kDosInvalidHandle};
    const SimFile& file = m_.disk[it->second.path];
    // A device_info of 0 marks an ordinary file with nothing set, which is reported as one on
    // drive C.
    return {static_cast<std::uint16_t>(file.device_info != 0 ? file.device_info : kDevInfoDriveC),
            kDosOk};
  }

  DosError set_device_info(std::uint16_t handle, std::uint16_t info) override {
    const SimFault* fault =
        m_.enter(SimCall::kSetDeviceInfo,
                 "set_device_info " + std::to_string(handle) + " " + std::to_string(info));
    if (fault != nullptr) return fault->error;
    const auto it = m_.handles_.find(handle);
    if (it == m_.handles_.end()) return kDosInvalidHandle;
    SimFile& file = m_.disk[it->second.path];
    if ((file.device_info & kDevInfoDevice) == 0) return kDosInvalidFunction;
    // The high byte stays and info supplies the low one: 0x80D3 set to 0x00A0 becomes 0x80A0. The
    // result is kept with the file, so other handles on the same path see it too.
    file.device_info = static_cast<std::uint16_t>((file.device_info & 0xFF00) | info);
    return kDosOk;
  }

  // The file that is opened is held to the file proved, as on the hosts
  // (proof_book.h): after a proof, an open that may write, or a step down
  // to reading once writing has begun, that finds another file or nothing
  // under the path gets 2, and nothing is created.
  HandleResult open(const std::string& given, const TypedPath&, AccessCode access) override {
    const std::string path = with_backslashes(given);
    const SimFault* fault =
        m_.enter(SimCall::kOpen, "open " + path + " " + std::to_string(static_cast<int>(access)));
    // Stands before the fault's return, so the book hears of struck opens as well.
    const auto [proving, held] = book_.begin_open(access);
    if (fault != nullptr) return {0, fault->error};
    m_.core_.set_extended_error(kDosOk);
    const auto it = m_.disk.find(path);
    // A directory may be listed in directories or be a disk entry marked as one.
    const bool directory =
        it == m_.disk.end() ? m_.directories.count(path) != 0 : it->second.directory;
    if (it == m_.disk.end() && !directory) {
      if (held) return {0, kDosFileNotFound};
      // A missing file in a directory that exists and a missing directory get different errors.
      return {0, parent_exists(path) ? kDosFileNotFound : kDosPathNotFound};
    }
    // A directory or a read-only file refuses writing before the open has
    // anything to look at.
    if (access != AccessCode::kRead && (directory || it->second.read_only))
      return {0, kDosAccessDenied};
    Opened opened;
    // From here on, it can be end() only if directory is true, so directory must be tested before
    // it is dereferenced.
    if (!directory) opened = opened_of(it->second);
    // Comes before the plain directory refusal, so a held open that meets a directory gets
    // kDosFileNotFound and not kDosAccessDenied.
    if (held && (directory || !book_.admits(opened))) return {0, kDosFileNotFound};
    if (directory) return {0, kDosAccessDenied};
    if (m_.handles_.size() >= m_.open_handle_limit) return {0, kDosTooManyOpenFiles};
    // Recorded once the refusals are past, so a failed open proves nothing.
    if (proving) book_.record(opened);
    // Takes the lowest free number from 5 up, as 0 to 4 are the DOS standard handles: with 5 and 7
    // open, the next is 6.
    std::uint16_t handle = 5;
    while (m_.handles_.count(handle) != 0) ++handle;
    m_.handles_[handle] = Handle{path, access, 0};
    return {handle, kDosOk};
  }

  HandleResult create(const std::string& given, const TypedPath&) override {
    const std::string path = with_backslashes(given);
    const SimFault* fault = m_.enter(SimCall::kCreate, "create " + path);
    if (fault != nullptr) return {0, fault->error};
    // Once a file has been proved, nothing is made, whatever the path.
    if (book_.proved()) return {0, kDosFileNotFound};
    const auto it = m_.disk.find(path);
    if (it != m_.disk.end() && (it->second.read_only || it->second.directory))
      return {0, kDosAccessDenied};
    if (!parent_exists(path)) return {0, kDosPathNotFound};
    if (m_.handles_.size() >= m_.open_handle_limit) return {0, kDosTooManyOpenFiles};
    // Makes the entry if there is none. An existing file loses its bytes but keeps its identity
    // and device_info.
    SimFile& file = m_.disk[path];
    file.data.clear();
    if (file.identity == 0) file.identity = ++m_.last_identity_;
    std::uint16_t handle = 5;
    while (m_.handles_.count(handle) != 0) ++handle;
    m_.handles_[handle] = Handle{path, AccessCode::kReadWrite, 0};
    return {handle, kDosOk};
  }

  void short_write(std::uint16_t handle, const ShortWrite& cut) override {
    m_.enter(SimCall::kShortWrite, "short_write " + std::to_string(handle) + " " +
                                       std::to_string(cut.written) + " of " +
                                       std::to_string(cut.asked));
    // A later report replaces this one.
    m_.short_write_ = ToldShortWrite{handle, cut};
  }

  DosError close(std::uint16_t handle) override {
    const SimFault* fault = m_.enter(SimCall::kClose, "close " + std::to_string(handle));
    // A refused close still gives the handle up, as the PC's does.
    const bool known = m_.handles_.erase(handle) != 0;
    if (fault != nullptr) return fault->error;
    return known ? kDosOk : kDosInvalidHandle;
  }

  PositionResult seek(std::uint16_t handle, std::uint32_t offset, SeekOrigin origin) override {
    const bool from_end = origin == SeekOrigin::kEnd;
    const SimFault* fault =
        m_.enter(SimCall::kSeek, "seek " + std::to_string(handle) + (from_end ? " end " : " ") +
                                     std::to_string(offset));
    if (fault != nullptr) return {0, fault->error};
    const auto it = m_.handles_.find(handle);
    if (it == m_.handles_.end()) return {0, kDosInvalidHandle};
    // Any origin but kEnd counts from the file's start.
    const std::size_t base = from_end ? m_.disk[it->second.path].data.size() : 0;
    // The position is not held to the file's length: 20 from the end of 100 bytes gives 120. The
    // file itself grows only when something is written there.
    it->second.position = static_cast<std::uint32_t>(base + offset);
    return {it->second.position, kDosOk};
  }

  DosError extended_error() override {
    m_.enter(SimCall::kExtendedError, "extended_error");
    // DOS has the extended error call from version 3 on; an older one reports nothing.
    if (m_.version_reported.major < 3) return kDosOk;
    return m_.core_.extended_error();
  }

  std::uint8_t current_drive() override {
    m_.enter(SimCall::kCurrentDrive, "current_drive");
    return m_.drive;
  }

  DirectoryResult current_directory(std::uint8_t which) override {
    const SimFault* fault =
        m_.enter(SimCall::kCurrentDirectory, "current_directory " + std::to_string(which));
    if (fault != nullptr) return {"", fault->error};
    // Drives count from 1 here but from 0 in drive, and 0 means the current one: with drive at 2
    // (C), 0 looks up key 3.
    const std::uint8_t key = which == 0 ? static_cast<std::uint8_t>(m_.drive + 1) : which;
    const auto it = m_.current_directories.find(key);
    if (it == m_.current_directories.end()) return {"", kDosInvalidDrive};
    return {it->second, kDosOk};
  }

  void disk_reset() override { m_.enter(SimCall::kDiskReset, "disk_reset"); }

 private:
  // A file's bytes from the handle's position on, where it is open for
  // reading.
  CountResult read_file(std::uint16_t handle, std::uint8_t* buffer, std::uint32_t count) {
    const auto it = m_.handles_.find(handle);
    if (it == m_.handles_.end()) return {0, kDosInvalidHandle};
    Handle& h = it->second;
    if (h.access == AccessCode::kWrite) return {0, kDosAccessDenied};
    const std::vector<std::uint8_t>& data = m_.disk[h.path].data;
    // Also keeps the subtraction below from wrapping when the position is past the end.
    if (h.position >= data.size()) return {0, kDosOk};
    // With 100 bytes and the position at 90, a read of 25 gives 10.
    const auto n =
        static_cast<std::uint32_t>(std::min<std::size_t>(count, data.size() - h.position));
    std::copy_n(data.begin() + h.position, n, buffer);
    h.position += n;
    return {n, kDosOk};
  }

  using Opened = ProofBook<std::uint32_t>::Opened;

  // What an open of file got: a device has no identity.
  Opened opened_of(SimFile& file) {
    if ((file.device_info & kDevInfoDevice) != 0) return std::nullopt;
    // 0 means no identity yet. A file gets its number when first opened or created and keeps it,
    // so later opens can be told to reach the same file.
    if (file.identity == 0) file.identity = ++m_.last_identity_;
    return file.identity;
  }

  bool parent_exists(const std::string& path) const {
    const std::size_t cut = path.find_last_of("\\/");
    if (cut == std::string::npos) return true;
    const std::string parent = path.substr(0, cut + 1);
    if (m_.directories.count(parent) != 0) return true;
    const std::string bare = path.substr(0, cut);
    if (bare.empty() || bare == ".") return true;
    const auto it = m_.disk.find(bare);
    return (it != m_.disk.end() && it->second.directory) || m_.directories.count(bare) != 0;
  }

  SimMachine& m_;
  // Lives as long as this service, so a proof holds across its later opens and creates.
  ProofBook<std::uint32_t> book_;
};

std::unique_ptr<FileService> SimMachine::make_files(SimMachine& m) {
  return std::make_unique<Files>(m);
}

}  // namespace quorvelt
