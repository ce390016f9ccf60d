// File calls of the Windows platform.
//
// The file that is patched is the file that was proved: an open for input
// keeps the identity (volume serial number and file index) of what it
// opened (proof_book.h), and every later open checks the handle it got
// against it, whatever path it was asked for, so that a name swapped
// between the two opens (another file, a link, the file gone, a folder on
// the way renamed) leads to nothing written and nothing created.  A handle
// that may write shares the file with readers only, and a file that another
// program has open for writing, or holds a lock on, is not written.
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/cp437.h"
#include "base/dos_names.h"
#include "platform/proof_book.h"
#include "platform/proof_notes.h"
#include "platform/refused_name_words.h"
#include "platform/short_write_words.h"
#include "platform/windows/win32_errors.h"
#include "platform/windows/windows_io.h"
#include "platform/windows/windows_paths.h"
#include "platform/windows/windows_services.h"
#include "platform/windows/write_room.h"

namespace quorvelt {
namespace {

// The first handle a file gets, as on the PC (0 to 4 are the standard
// devices), and the last.
constexpr std::uint16_t kFirstFileHandle = 5;
constexpr std::uint16_t kLastFileHandle = 254;

DWORD desired_access(AccessCode access) {
  switch (access) {
    case AccessCode::kRead: return GENERIC_READ;
    case AccessCode::kWrite: return GENERIC_WRITE;
    case AccessCode::kReadWrite: return GENERIC_READ | GENERIC_WRITE;
  }
  return GENERIC_READ;
}

// A handle that only reads lets others read and write the file meanwhile;
// one that may write lets others only read it, so that no other writer can
// open it until the close, and one that already has it open for writing
// refuses the open (32, as the PC's share did).
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE;

DWORD share_mode(AccessCode access) {
  return access == AccessCode::kRead ? kShareAll : FILE_SHARE_READ;
}

HANDLE open_existing(const std::wstring& path, AccessCode access) {
  return ::CreateFileW(path.c_str(), desired_access(access), share_mode(access), nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

constexpr const char* kHeldByOther =
    "Another program has it open for writing, or without sharing (it may be writing "
    "the image now); nothing was written";

bool held_by_other(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// Whether another program holds a lock on some part of the file open for
// writing at h.  The trial lock is given back at once: the share mode
// already keeps other writers out, and readers stay free to read.  A file
// system that keeps no locks is written without.
bool locked_by_other(HANDLE h) {
  OVERLAPPED whole{};
  if (::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                   &whole)) {
    ::UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &whole);
    return false;
  }
  return held_by_other(::GetLastError());
}

constexpr const char* kTwoReadings =
    "Two files answer to this name, one with the typed bytes read as code page 437 and "
    "one read as UTF-8; nothing was opened (rename one of them)";

constexpr const char* kNoSuchDevice =
    "A device name of Windows (in any folder, with any extension), and this machine "
    "has no such device; name the image otherwise";
constexpr const char* kNoConsole =
    "The console of Windows (in any folder, with any extension), and this run has no "
    "console; name the image otherwise";

constexpr const char* kNoShortName =
    "The volume keeps no short name for this folder, and its long name breaks the DOS "
    "rules; run quorvelt from a folder with a short DOS name (dir /x shows them)";

// Whether a folder's path below its root (code page 437, raised) is as the
// DOS rules keep it: each component its own DOS form, and room behind it
// for a name of 8.3 characters.
bool keeps_dos_rules(std::string_view dos) {
  if (3 + dos.size() + 1 + 12 > kMaxCanonicalPath) return false;
  for (const std::string_view component : split_components(dos)) {
    if (component.empty()) continue;  // behind a last separator
    const std::optional<std::string> kept = dos_form_of(component);
    if (!kept || *kept != component) return false;
  }
  return true;
}

// ERROR_DISK_QUOTA_EXCEEDED, which mingw-w64's headers lack.
constexpr DWORD kDiskQuotaExceeded = 1295;

// Why Windows placed only part of a write, by its error.
const char* why_cut(DWORD error) {
  return error == kDiskQuotaExceeded ? "The disk quota of this user has no room for the write"
                                     : "The disk has no room for the write";
}

// Why a write of count bytes at h's position, to the file at path, would
// not place them all, where Windows can tell beforehand: the clusters the
// write adds behind the file's end against the room that the volume, and
// this user's quota on it, leaves; empty where they fit.
std::string why_no_room(HANDLE h, const std::wstring& path, std::uint32_t count) {
  LARGE_INTEGER zero{};
  LARGE_INTEGER at{};
  LARGE_INTEGER size{};
  if (!::SetFilePointerEx(h, zero, &at, FILE_CURRENT) || !::GetFileSizeEx(h, &size)) return {};
  const auto position = static_cast<std::uint64_t>(at.QuadPart);
  const auto length = static_cast<std::uint64_t>(size.QuadPart);
  if (position + count <= length) return {};  // inside the file: no question of room
  std::uint64_t cluster = 4096;
  wchar_t root[MAX_PATH + 1];
  DWORD sectors = 0;
  DWORD bytes = 0;
  DWORD free_clusters = 0;
  DWORD clusters = 0;
  if (::GetVolumePathNameW(path.c_str(), root, MAX_PATH + 1) &&
      ::GetDiskFreeSpaceW(root, &sectors, &bytes, &free_clusters, &clusters))
    cluster = std::uint64_t{sectors} * bytes;
  // The folder, not the root: a volume mounted in a folder has its own room.
  const std::wstring folder = path.substr(0, path.find_last_of(L'\\') + 1);
  ULARGE_INTEGER available{};
  if (!::GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) return {};
  if (write_fits(position, count, length, cluster, available.QuadPart)) return {};
  return "The disk (or this user's quota on it) has no room for the write";
}

#ifdef QUORVELT_TEST_HOOKS
// Only in the test build (quorvelt_hooked.exe, never quorvelt.exe): once a
// file has been proved, before the current folder's name is read again
// (the path of the patch is built anew from it) or, for a path that needs
// none, before the first open that may write, the program makes the file
// that QUORVELT_HOOK_FILE names and waits, 20 seconds at most, until the
// test has removed it, so that a test can change the folders between the
// proof and the patch.
void pause_for_test_before_writing() {
  static bool paused = false;
  wchar_t name[MAX_PATH];
  const DWORD n = ::GetEnvironmentVariableW(L"QUORVELT_HOOK_FILE", name, MAX_PATH);
  if (paused || n == 0 || n >= MAX_PATH) return;
  paused = true;
  const HANDLE h = ::CreateFileW(name, GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  ::CloseHandle(h);
  for (int i = 0; i < 2000 && ::GetFileAttributesW(name) != INVALID_FILE_ATTRIBUTES; ++i)
    ::Sleep(10);
}
#endif

// The path for the note: in full, as Windows resolved it.
std::wstring full_path(const std::wstring& path) {
  const DWORD n = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring full(n, L'\0');
  const DWORD got = ::GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
  if (got == 0 || got >= n) return path;
  full.resize(got);
  return full;
}

// The identity of a file by its volume and index; none for a device or a
// pipe, or a file system that gives no file index.
struct FileIdentity {
  DWORD volume = 0;
  DWORD index_high = 0;
  DWORD index_low = 0;
  bool operator==(const FileIdentity&) const = default;
};
using Opened = ProofBook<FileIdentity>::Opened;

Opened opened_of(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle, &info))
    return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

// The name a note gives a standard handle (0 to 2) that names no file of
// its own.
std::wstring stream_name(std::uint16_t handle) {
  switch (handle) {
    case 0: return L"standard input";
    case 1: return L"standard output";
    case 2: return L"standard error";
    default: return L"handle " + std::to_wstring(handle);
  }
}

class WindowsFiles final : public FileService {
 public:
  WindowsFiles(MachineCore& core, WindowsStreams& streams) : core_(core), streams_(streams) {}

  CountResult read(std::uint16_t handle, std::uint8_t* buffer, std::uint32_t count) override {
    const HANDLE h = handle_of(handle);
    if (h == nullptr) return {0, refuse(ERROR_INVALID_HANDLE)};
    if (handle >= 3 && files_.at(handle).access == AccessCode::kWrite)
      return {0, refuse(ERROR_ACCESS_DENIED)};
    streams_.before_wait();
    if (handle == kStdinHandle && count > 0) return read_standard_input(h, buffer, count);
    return read_from(h, handle, buffer, count);
  }

  CountResult write(std::uint16_t handle, const std::uint8_t* data, std::uint32_t count) override {
    if (handle == kStdoutHandle) {
      streams_.out(data, count);
      return {count, kDosOk};
    }
    const HANDLE h = handle_of(handle);
    if (h == nullptr) return {0, refuse(ERROR_INVALID_HANDLE)};
    if (handle >= 3 && files_.at(handle).access == AccessCode::kRead)
      return {0, refuse(ERROR_ACCESS_DENIED)};
    const bool file = handle >= 3 && ::GetFileType(h) == FILE_TYPE_DISK;
    if (file && count == 0) {
      // A write of no bytes: the file ends at the handle's position.
      if (::SetEndOfFile(h)) return {0, kDosOk};
      const DWORD error = ::GetLastError();
      return {0, refuse_file_call(error, true, true)};
    }
    if (file) {
      if (std::string why = why_no_room(h, files_.at(handle).path, count); !why.empty()) {
        short_reasons_.cut(handle, std::move(why));
        return {0, kDosOk};
      }
    }
    std::uint32_t done = 0;
    while (done < count) {
      DWORD written = 0;
      const BOOL ok = ::WriteFile(h, data + done, count - done, &written, nullptr);
      if (ok && written > 0) {
        done += written;
        continue;
      }
      if (ok) {
        short_reasons_.cut(handle, kShortWithoutReason);
        break;
      }
      const DWORD error = ::GetLastError();
      // A full disk or quota: the PC's write reports the bytes it could
      // place, without an error.
      if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ||
          error == kDiskQuotaExceeded) {
        short_reasons_.cut(handle, why_cut(error));
        break;
      }
      // A failing medium is reported even when part of the data went.
      if (done > 0 && !drive_failure_of_win32(error)) break;
      if (handle >= 3) note_refused_write(handle, error);
      return {0, refuse_file_call(error, ::GetFileType(h) == FILE_TYPE_DISK, true)};
    }
    return {done, kDosOk};
  }

  DeviceInfoResult device_info(std::uint16_t handle) override {
    const HANDLE h = handle_of(handle);
    if (h == nullptr) return {0, refuse(ERROR_INVALID_HANDLE)};
    switch (::GetFileType(h)) {
      case FILE_TYPE_DISK: return {kDevInfoDriveC, kDosOk};
      case FILE_TYPE_CHAR: {
        DWORD mode = 0;
        if (::GetConsoleMode(h, &mode))
          return {kDevInfoDevice | kDevInfoConsoleInput | kDevInfoConsoleOutput, kDosOk};
        // A character device that is no console: the null device (a serial
        // port looks the same from here).
        return {kDevInfoDevice | kDevInfoNul, kDosOk};
      }
      default:
        // A pipe takes bytes as they come: a character device, never the
        // console.
        return {kDevInfoDevice, kDosOk};
    }
  }

  DosError set_device_info(std::uint16_t, std::uint16_t) override {
    return kDosOk;  // raw transfer is all a Windows handle knows
  }

  // The file is opened by the path as typed (windows_paths.h), held to the
  // file proved (proof_book.h) and admitted: no folder is a file here, and
  // one that another program holds a lock on is not opened for writing.  A
  // refused open leaves a note for the end.
  HandleResult open(const std::string& path, const TypedPath& typed, AccessCode access) override {
#ifdef QUORVELT_TEST_HOOKS
    if (access != AccessCode::kRead) pause_for_test_before_writing();
#endif
    const auto [proving, held] = book_.begin_open(access);
    // A file that another program kept from being opened for writing is not
    // opened to read either, on the way down from read and write: it is not
    // written, for the other program's reason, and the note says so.
    if (held && access == AccessCode::kRead && kept_out_by_ != ERROR_SUCCESS)
      return {0, refuse(std::exchange(kept_out_by_, ERROR_SUCCESS))};
    if (const std::optional<Refusal> network = network_refusal(typed))
      return refuse_open(INVALID_HANDLE_VALUE, *network);
    const wchar_t drive = drive_of(path);
    if (!drive_exists(drive)) return refuse_open(INVALID_HANDLE_VALUE, missing_drive(drive, typed));
    if (const std::optional<std::string> device = windows_device_of(typed))
      return open_device(*device, access);
    Entry entry;
    std::optional<Refusal> refused = find_entry(path, typed, drive, access, held, entry);
    if (!refused && held && !book_.admits(opened_of(entry.handle))) {
      // Another file stands under the name now: the file proved is not
      // there, as far as this run is concerned.
      refused = Refusal{ERROR_FILE_NOT_FOUND,
                        windows_path_note(full_path(entry.tried), kChangedMeanwhile)};
    }
    if (!refused) refused = admit(entry, access, held);
    if (refused) return refuse_open(entry.handle, *refused);
    if (proving) {
      book_.record(opened_of(entry.handle));
      proved_path_ = entry.opened;
    }
    // A refusal before this open (a step down from read and write) matters
    // no longer once the file may be written.
    if (access != AccessCode::kRead) core_.note().clear();
    return add_file(entry.handle, access, std::move(entry.opened));
  }

  HandleResult create(const std::string& path, const TypedPath& typed) override {
    // Once a file has been proved, the only file to write is that one:
    // nothing is made, whatever path is asked for and whatever it leads to
    // now.  The open before said why, where it found another file.
    if (book_.proved()) {
      if (core_.note().empty()) core_.note().set(windows_path_note(proved_path_, kGoneMeanwhile));
      return {0, refuse(ERROR_FILE_NOT_FOUND)};
    }
    if (const std::optional<Refusal> network = network_refusal(typed))
      return refuse_open(INVALID_HANDLE_VALUE, *network);
    const wchar_t drive = drive_of(path);
    if (!drive_exists(drive)) return refuse_open(INVALID_HANDLE_VALUE, missing_drive(drive, typed));
    if (const std::optional<std::string> device = windows_device_of(typed))
      return open_device(*device, AccessCode::kReadWrite);
    // A new file gets the name as typed.
    std::wstring name;
    if (const std::optional<Refusal> tie = typed_target(drive, typed, name))
      return refuse_open(INVALID_HANDLE_VALUE, *tie);
    const HANDLE h = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                   nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
      return refuse_open(INVALID_HANDLE_VALUE, refused_path(name, ::GetLastError()));
    core_.note().clear();
    return add_file(h, AccessCode::kReadWrite, full_path(name));
  }

  void short_write(std::uint16_t handle, const ShortWrite& cut) override {
    const auto it = files_.find(handle);
    if (it == files_.end()) return;
    core_.note().set(windows_path_note(it->second.path, short_reasons_.words(handle, cut)));
  }

  DosError close(std::uint16_t handle) override {
    short_reasons_.forget(handle);
    const auto it = files_.find(handle);
    if (it == files_.end()) return refuse(ERROR_INVALID_HANDLE);
    const OpenFile file = it->second;
    files_.erase(it);
    const bool written = file.access != AccessCode::kRead;
    const bool disk = ::GetFileType(file.handle) == FILE_TYPE_DISK;
    // A file that may have been written goes to stable storage before its
    // close counts as done, so that a reported success survives a crash.
    // Devices and pipes have nothing to flush.
    DWORD error = ERROR_SUCCESS;
    if (written && disk && !::FlushFileBuffers(file.handle)) error = ::GetLastError();
    if (!::CloseHandle(file.handle) && error == ERROR_SUCCESS) error = ::GetLastError();
    // The handle is gone either way: a failure is reported after the close.
    if (error == ERROR_SUCCESS) return kDosOk;
    core_.note().set(windows_path_note(
        file.path, english_reason(error) +
                       (written ? "; what was written to it may not have reached the disk" : "")));
    return refuse_file_call(error, disk, written);
  }

  PositionResult seek(std::uint16_t handle, std::uint32_t offset, SeekOrigin origin) override {
    const auto it = files_.find(handle);
    const HANDLE h = it == files_.end() ? handle_of(handle) : it->second.handle;
    if (h == nullptr) return {0, refuse(ERROR_INVALID_HANDLE)};
    LARGE_INTEGER to{};
    to.QuadPart = offset;
    LARGE_INTEGER at{};
    if (!::SetFilePointerEx(h, to, &at, origin == SeekOrigin::kEnd ? FILE_END : FILE_BEGIN)) {
      const DWORD error = ::GetLastError();
      note_failed_call(handle, error);
      return {0, refuse_file_call(error, ::GetFileType(h) == FILE_TYPE_DISK, false)};
    }
    return {static_cast<std::uint32_t>(std::min<LONGLONG>(at.QuadPart, 0xFFFFFFFF)), kDosOk};
  }

  DosError extended_error() override { return core_.extended_error(); }

  std::uint8_t current_drive() override {
#ifdef QUORVELT_TEST_HOOKS
    if (book_.proved()) pause_for_test_before_writing();
#endif
    const std::wstring here = current_folder();
    if (here.size() >= 2 && here[1] == L':') {
      const wchar_t letter = here[0] >= L'a' && here[0] <= L'z'
                                 ? static_cast<wchar_t>(here[0] - L'a' + L'A')
                                 : here[0];
      if (letter >= L'A' && letter <= L'Z') return static_cast<std::uint8_t>(letter - L'A');
    }
    // A network path as the current folder: the rules need some drive, and
    // C: stands in for it; no path without its drive is opened then
    // (network_refusal).
    return 2;
  }

  DirectoryResult current_directory(std::uint8_t drive) override {
#ifdef QUORVELT_TEST_HOOKS
    if (book_.proved()) pause_for_test_before_writing();
#endif
    const std::uint8_t number = drive == 0 ? current_drive() : static_cast<std::uint8_t>(drive - 1);
    const auto letter = static_cast<wchar_t>(L'A' + number);
    if (number > 25 || !drive_exists(letter)) {
      core_.note().set(
          windows_path_note(number > 25 ? std::wstring(L"?:") : std::wstring{letter, L':'},
                            english_reason(ERROR_INVALID_DRIVE)));
      return {"", kDosInvalidDrive};
    }
    // The drive's current directory as the command shell keeps it.
    const std::wstring here = full_path(std::wstring{letter, L':', L'.'});
    if (here.size() < 3 || ::GetFileAttributesW(here.c_str()) == INVALID_FILE_ATTRIBUTES)
      return {"", kDosPathNotFound};
    std::optional<std::string> dos = raised_cp437_of(std::wstring_view(here).substr(3));
    if (!dos || !keeps_dos_rules(*dos)) {
      // A DOS program on Windows sees the folder by its short name, where the
      // long one breaks the rules (or is too long to leave room for a name),
      // or has characters that code page 437 lacks.
      wchar_t short_path[MAX_PATH + 1];
      const DWORD n = ::GetShortPathNameW(here.c_str(), short_path, MAX_PATH + 1);
      std::optional<std::string> short_dos;
      if (n > 3 && n <= MAX_PATH)
        short_dos = raised_cp437_of(std::wstring_view(short_path, n).substr(3));
      if (short_dos) dos = short_dos;
      if (!dos || !keeps_dos_rules(*dos)) {
        // A volume that keeps no short names (or none for some folder on the
        // way): the long form, and a word on why its name may be refused.
        core_.note().set(windows_path_note(here, kNoShortName));
      }
    }
    if (!dos) return {"", kDosPathNotFound};
    if (!dos->empty() && dos->back() == '\\') dos->pop_back();
    return {*dos, kDosOk};
  }

  void disk_reset() override {
    for (const auto& [number, file] : files_) {
      if (file.access != AccessCode::kRead && ::GetFileType(file.handle) == FILE_TYPE_DISK)
        ::FlushFileBuffers(file.handle);
    }
  }

 private:
  // The current folder as Windows keeps it ("C:\\...", or a network path
  // "\\\\server\\share\\..."); empty where it cannot say.
  static std::wstring current_folder() {
    const DWORD n = ::GetCurrentDirectoryW(0, nullptr);
    std::wstring here(n, L'\0');
    const DWORD got = n == 0 ? 0 : ::GetCurrentDirectoryW(n, here.data());
    if (got == 0 || got >= n) return {};
    here.resize(got);
    return here;
  }

  // The Windows handle behind a platform handle; none for no open handle.
  HANDLE handle_of(std::uint16_t handle) const {
    if (handle < 3) return streams_.standard(handle);
    const auto it = files_.find(handle);
    return it == files_.end() ? nullptr : it->second.handle;
  }

  DosError refuse(DWORD error) {
    const Win32Refusal mapped = map_win32_error(error);
    return core_.refuse(mapped.error, mapped.extended);
  }

  // Up to count bytes of the file or stream at h, the handle's.
  CountResult read_from(HANDLE h, std::uint16_t handle, std::uint8_t* buffer, std::uint32_t count) {
    DWORD got = 0;
    if (::ReadFile(h, buffer, count, &got, nullptr)) {
      if (got == 0) note_input_ended(handle);
      return {got, kDosOk};
    }
    const DWORD error = ::GetLastError();
    // The end of a pipe: Windows says its writer has gone, wine reads 0 bytes.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
      note_input_ended(handle);
      return {0, kDosOk};
    }
    note_failed_call(handle, error);
    return {0, refuse_file_call(error, ::GetFileType(h) == FILE_TYPE_DISK, false)};
  }

  // Standard input as its writer wrote it: bytes, or, behind the byte order
  // mark of UTF-16 LE (PowerShell 5.1's >, Notepad's "Unicode"), characters,
  // each given as the byte that typing it at the console gives (code page
  // 437), where a character that the page lacks is none.  The mark is
  // looked for only as far as its bytes match, so that nothing is read
  // ahead that the answer would not have read next anyway.
  CountResult read_standard_input(HANDLE h, std::uint8_t* buffer, std::uint32_t count) {
    if (input_form_ == InputForm::kUnread) {
      input_form_ = InputForm::kBytes;
      for (const std::uint8_t mark : {std::uint8_t{0xFF}, std::uint8_t{0xFE}}) {
        std::uint8_t byte = 0;
        const CountResult r = read_from(h, kStdinHandle, &byte, 1);
        if (r.error != kDosOk || r.count == 0) {
          if (input_ahead_.empty()) return r;
          break;
        }
        input_ahead_.push_back(static_cast<char>(byte));
        if (byte != mark) break;
      }
      if (input_ahead_ == "\xFF\xFE") {
        input_form_ = InputForm::kUtf16;
        input_ahead_.clear();
      }
    }
    if (!input_ahead_.empty()) {
      buffer[0] = static_cast<std::uint8_t>(input_ahead_.front());
      input_ahead_.erase(0, 1);
      return {1, kDosOk};
    }
    if (input_form_ == InputForm::kBytes) return read_from(h, kStdinHandle, buffer, count);
    for (;;) {
      std::uint8_t unit[2] = {0, 0};
      for (std::uint32_t got = 0; got < 2;) {
        const CountResult r = read_from(h, kStdinHandle, unit + got, 2 - got);
        // A last byte without its pair ends the input too.
        if (r.error != kDosOk || r.count == 0) return {0, r.error};
        got += r.count;
      }
      const auto character = static_cast<char32_t>(unit[0] | unit[1] << 8);
      if (const std::optional<std::uint8_t> byte = cp437_byte(character)) {
        buffer[0] = *byte;
        return {1, kDosOk};
      }
    }
  }

  // A refused file call.  An error that means a failing
  // medium or device goes to the installed critical-error handler first,
  // which may leave the call by throwing.
  DosError refuse_file_call(DWORD error, bool disk, bool writing) {
    const Win32Refusal mapped = map_win32_error(error);
    return core_.refuse_file_call(mapped.error, mapped.extended, drive_failure_of_win32(error),
                                  disk, writing);
  }

  // The file that an open found: the path tried, the handle it got and, once
  // admitted, the file's full path.
  struct Entry {
    std::wstring tried;
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::wstring opened;
  };

  // Why an open was refused: Windows' error and the note that says why
  // (empty: the note stays as it is).
  struct Refusal {
    DWORD error = ERROR_SUCCESS;
    std::string note;
  };

  // A path that would reach a file on a drive letter in place of the one on
  // the network that the user means: typed as a network path
  // ("\\\\nas\\games\\x.d64", which the DOS rules take for a folder of the current
  // drive), or typed without its drive while the current folder is a
  // network path (the current drive, C:, stands in for none then).  Never
  // opened: refused as a path not found, with what to do instead.
  static std::optional<Refusal> network_refusal(const TypedPath& typed) {
    if (typed.drive_given) return std::nullopt;
    if (!typed.relative && !typed.components.empty() && typed.components.front().empty()) {
      std::wstring typed_path;
      for (const std::string& component : typed.components)
        typed_path += L"\\" + wide_of_cp437(component);
      return Refusal{ERROR_PATH_NOT_FOUND,
                     windows_path_note(typed_path, network_path_advice(typed_path))};
    }
    const std::wstring here = current_folder();
    if (!here.starts_with(L"\\\\")) return std::nullopt;
    return Refusal{ERROR_PATH_NOT_FOUND, windows_path_note(here, network_folder_advice(here))};
  }

  // The file that path names, as typed, opened for access: the name as
  // typed first (Windows ignores case itself and knows long and short names
  // alike), the canonical name only where the cut to 8.3 left every typed
  // component as it was.  Held to a proof, a name that leads nowhere is the
  // file proved gone, and a file that another program keeps from being
  // opened for writing keeps the step down out too.
  std::optional<Refusal> find_entry(const std::string& path, const TypedPath& typed, wchar_t drive,
                                    AccessCode access, bool held, Entry& entry) {
    if (std::optional<Refusal> tie = typed_target(drive, typed, entry.tried)) return tie;
    entry.handle = open_existing(entry.tried, access);
    DWORD error = entry.handle == INVALID_HANDLE_VALUE ? ::GetLastError() : ERROR_SUCCESS;
    if (entry.handle == INVALID_HANDLE_VALUE && not_found(error)) {
      if (const std::optional<std::wstring> canonical = canonical_windows_path(path, typed);
          canonical && *canonical != entry.tried) {
        const HANDLE again = open_existing(*canonical, access);
        if (again != INVALID_HANDLE_VALUE) {
          entry.handle = again;
          entry.tried = *canonical;
        } else if (const DWORD second = ::GetLastError(); !not_found(second)) {
          entry.tried = *canonical;
          error = second;
        }
      }
    }
    if (entry.handle != INVALID_HANDLE_VALUE) return std::nullopt;
    if (held && not_found(error))
      return Refusal{ERROR_FILE_NOT_FOUND, windows_path_note(proved_path_, kGoneMeanwhile)};
    if (held && access != AccessCode::kRead && held_by_other(error)) {
      kept_out_by_ = error;
      return Refusal{error, windows_path_note(full_path(entry.tried), kHeldByOther)};
    }
    return refused_path(entry.tried, error);
  }

  // Whether the file found may be had: a directory (opened by a path that
  // names one) is never a file here, and a file that another program holds
  // a lock on is not written.  Gives the entry its full path.
  std::optional<Refusal> admit(Entry& entry, AccessCode access, bool held) {
    if (::GetFileType(entry.handle) == FILE_TYPE_DISK) {
      BY_HANDLE_FILE_INFORMATION info{};
      if (::GetFileInformationByHandle(entry.handle, &info) &&
          (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return refused_path(entry.tried, ERROR_ACCESS_DENIED);
    }
    entry.opened = full_path(entry.tried);
    if (access != AccessCode::kRead && ::GetFileType(entry.handle) == FILE_TYPE_DISK &&
        locked_by_other(entry.handle)) {
      if (held) kept_out_by_ = ERROR_LOCK_VIOLATION;
      return Refusal{ERROR_LOCK_VIOLATION, windows_path_note(entry.opened, kLockedByOther)};
    }
    return std::nullopt;
  }

  // Windows refused path with error: the note gives the path in full and
  // Windows' reason.
  static Refusal refused_path(const std::wstring& path, DWORD error) {
    const std::wstring full = full_path(path);
    std::string why = english_reason(error);
    // Windows took the name for one of its devices (CONIN$, say), as it
    // does in any folder and with any extension.
    if (full.starts_with(L"\\\\.\\"))
      why +=
          " (a device name of Windows, in any folder and with any extension; name the "
          "image otherwise)";
    return Refusal{error, windows_path_note(full, why)};
  }

  // On the PC a path on a drive that does not exist is a path not found.
  static Refusal missing_drive(wchar_t drive, const TypedPath& typed) {
    return Refusal{ERROR_PATH_NOT_FOUND, windows_path_note(typed_windows_path(drive, typed),
                                                           english_reason(ERROR_INVALID_DRIVE))};
  }

  // The one place where a refused open or create is given: the handle it
  // got closed, its note written, its error given back (a drive-level
  // failure reported first; the refusals of the rules, a file gone, another
  // there, a folder, a lock, are none).
  HandleResult refuse_open(HANDLE handle, const Refusal& refusal) {
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    if (!refusal.note.empty()) core_.note().set(refusal.note);
    return {0, refuse_file_call(refusal.error, true, false)};
  }

  // A call on the open handle failed with error: the note names its file,
  // or the standard stream, and Windows' reason.
  void note_failed_call(std::uint16_t handle, DWORD error) {
    const auto it = files_.find(handle);
    core_.note().set(windows_path_note(it != files_.end() ? it->second.path : stream_name(handle),
                                       english_reason(error)));
  }

  // Standard input has ended: read as the answer, it ended too soon.
  void note_input_ended(std::uint16_t handle) {
    if (handle == kStdinHandle)
      core_.note().set(windows_path_note(stream_name(0), kInputEndedEarly));
  }

  // A write to the file open at handle that another program's lock refused
  // gets a note naming the reason; any other refusal, Windows' reason.
  void note_refused_write(std::uint16_t handle, DWORD error) {
    const auto it = files_.find(handle);
    if (it != files_.end() && held_by_other(error)) {
      core_.note().set(windows_path_note(it->second.path, kLockedByOther));
    } else {
      note_failed_call(handle, error);
    }
  }

  HandleResult add_file(HANDLE handle, AccessCode access, std::wstring path) {
    for (std::uint16_t h = kFirstFileHandle; h <= kLastFileHandle; ++h) {
      if (files_.count(h) != 0) continue;
      files_[h] = OpenFile{handle, access, std::move(path)};
      return {h, kDosOk};
    }
    ::CloseHandle(handle);
    return {0, refuse(ERROR_TOO_MANY_OPEN_FILES)};
  }

  // The Windows path of the typed path: read as code page 437, or as UTF-8
  // where only that reading finds something; a refusal where both do.
  std::optional<Refusal> typed_target(wchar_t drive, const TypedPath& typed, std::wstring& target) {
    // The typed bytes as code page 437 and, where they are UTF-8 and read
    // otherwise so, as UTF-8: the reading that finds something is taken, the
    // code page's where neither does.  Both finding something is a tie, which
    // opens nothing.
    target = typed_windows_path(drive, typed);
    const std::optional<std::wstring> utf8 = typed_utf8_windows_path(drive, typed);
    if (!utf8 || *utf8 == target) return std::nullopt;
    const bool as_cp437 = ::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES;
    const bool as_utf8 = ::GetFileAttributesW(utf8->c_str()) != INVALID_FILE_ATTRIBUTES;
    if (as_cp437 && as_utf8)
      return Refusal{ERROR_FILE_NOT_FOUND, windows_path_note(full_path(target), kTwoReadings)};
    if (as_utf8) target = *utf8;
    return std::nullopt;
  }

  // A device name of Windows (windows_paths.h), opened as the device.
  HandleResult open_device(const std::string& device, AccessCode access) {
    // The console by its screen buffer, which takes reading and writing.
    const std::wstring name =
        device == "CON" ? L"CONOUT$" : L"\\\\.\\" + std::wstring(device.begin(), device.end());
    const HANDLE h = ::CreateFileW(name.c_str(), desired_access(access), kShareAll, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      if (access != AccessCode::kRead) core_.note().clear();
      return add_file(h, access, std::wstring(device.begin(), device.end()));
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_ACCESS_DENIED || held_by_other(error)) {
      // There, but in use or closed to this user: refused as such.
      core_.note().set(
          windows_path_note(std::wstring(device.begin(), device.end()), english_reason(error)));
      return {0, refuse(error)};
    }
    // A device this machine lacks (no serial port, no printer, no console):
    // the unit is unknown, and the run's failure handling says 68.
    core_.note().set(windows_path_note(std::wstring(device.begin(), device.end()),
                                       device == "CON" ? kNoConsole : kNoSuchDevice));
    return {0, refuse_file_call(ERROR_BAD_UNIT, false, false)};
  }

  static bool not_found(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  }

  bool drive_exists(wchar_t drive) const {
    if (drive < L'A' || drive > L'Z') return false;
    return (::GetLogicalDrives() >> (drive - L'A') & 1) != 0;
  }

  struct OpenFile {
    HANDLE handle = INVALID_HANDLE_VALUE;
    AccessCode access = AccessCode::kRead;
    std::wstring path;  // as it was opened, for a note
  };
  MachineCore& core_;
  WindowsStreams& streams_;
  std::map<std::uint16_t, OpenFile> files_;
  ProofBook<FileIdentity> book_;
  std::wstring proved_path_;  // the path the proof opened, for a note
  // What standard input turned out to be, and the bytes read to find out
  // that are still to come.
  enum class InputForm : std::uint8_t { kUnread, kBytes, kUtf16 };
  InputForm input_form_ = InputForm::kUnread;
  std::string input_ahead_;
  // Why another program kept the last open for writing out (a sharing or
  // lock violation), or ERROR_SUCCESS.
  DWORD kept_out_by_ = ERROR_SUCCESS;
  ShortReasons short_reasons_;
};

}  // namespace

std::unique_ptr<FileService> make_windows_files(MachineCore& core, WindowsStreams& streams) {
  return std::make_unique<WindowsFiles>(core, streams);
}

}  // namespace quorvelt
