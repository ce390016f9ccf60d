// File calls of the Windows platform.
#include <optional>
#include <vector>

#include "platform/windows/win32_errors.h"
#include "platform/windows/windows_io.h"
#include "platform/windows/windows_paths.h"
#include "platform/windows/windows_platform.h"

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

// Others may read and write the file meanwhile, as on Linux; a program that
// holds it without sharing refuses the open (32, as the PC's share did).
constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

HANDLE open_existing(const std::wstring& path, AccessCode access) {
  return ::CreateFileW(path.c_str(), desired_access(access), kShare, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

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

bool is_path_refusal(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_DRIVE:
    case ERROR_SHARING_VIOLATION: return true;
    default: return false;
  }
}

}  // namespace

DosError WindowsPlatform::refuse_file_call(DWORD error, bool disk, bool writing) {
  const Win32Refusal mapped = map_win32_error(error);
  return core_.refuse_file_call(mapped.error, mapped.extended, drive_failure_of_win32(error),
                                disk, writing);
}

void WindowsPlatform::note_refused_path(const std::wstring& path, DWORD error) {
  if (is_path_refusal(error))
    core_.note().set(windows_path_note(full_path(path), english_reason(error)));
}

bool WindowsPlatform::drive_exists(wchar_t drive) const {
  if (drive < L'A' || drive > L'Z') return false;
  return (::GetLogicalDrives() >> (drive - L'A') & 1) != 0;
}

// On the PC a path on a drive that does not exist is a path not found.
HandleResult WindowsPlatform::refuse_missing_drive(wchar_t drive, const TypedPath& typed) {
  core_.note().set(windows_path_note(typed_windows_path(drive, typed),
                                     english_reason(ERROR_INVALID_DRIVE)));
  return {0, core_.refuse(kDosPathNotFound, kDosPathNotFound)};
}

HandleResult WindowsPlatform::add_file(HANDLE handle, AccessCode access) {
  for (std::uint16_t h = kFirstFileHandle; h <= kLastFileHandle; ++h) {
    if (files_.count(h) != 0) continue;
    files_[h] = OpenFile{handle, access};
    return {h, kDosOk};
  }
  ::CloseHandle(handle);
  return {0, refuse(ERROR_TOO_MANY_OPEN_FILES)};
}

HandleResult WindowsPlatform::open(const std::string& path, const TypedPath& typed,
                                   AccessCode access) {
  const wchar_t drive = drive_of(path);
  if (!drive_exists(drive)) return refuse_missing_drive(drive, typed);
  // The name as typed first: Windows ignores case itself and knows long and
  // short names alike.  The canonical name only where the cut to 8.3 left
  // every typed component as it was.
  std::wstring tried = typed_windows_path(drive, typed);
  HANDLE h = open_existing(tried, access);
  DWORD error = h == INVALID_HANDLE_VALUE ? ::GetLastError() : ERROR_SUCCESS;
  if (h == INVALID_HANDLE_VALUE &&
      (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)) {
    if (const std::optional<std::wstring> canonical = canonical_windows_path(path, typed);
        canonical && *canonical != tried) {
      const HANDLE again = open_existing(*canonical, access);
      if (again != INVALID_HANDLE_VALUE) {
        h = again;
      } else if (const DWORD second = ::GetLastError();
                 second != ERROR_FILE_NOT_FOUND && second != ERROR_PATH_NOT_FOUND) {
        tried = *canonical;
        error = second;
      }
    }
  }
  if (h == INVALID_HANDLE_VALUE) {
    note_refused_path(tried, error);
    return {0, refuse_file_call(error, true, false)};
  }
  if (::GetFileType(h) == FILE_TYPE_DISK) {
    // A directory (opened by a path that names one) is never a file here.
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(h, &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      ::CloseHandle(h);
      note_refused_path(tried, ERROR_ACCESS_DENIED);
      return {0, refuse(ERROR_ACCESS_DENIED)};
    }
  }
  // A refusal before this open (a step down from read and write) matters
  // no longer once the file may be written.
  if (access != AccessCode::kRead) core_.note().clear();
  return add_file(h, access);
}

HandleResult WindowsPlatform::create(const std::string& path, const TypedPath& typed) {
  const wchar_t drive = drive_of(path);
  if (!drive_exists(drive)) return refuse_missing_drive(drive, typed);
  // A new file gets the name as typed.
  const std::wstring name = typed_windows_path(drive, typed);
  const HANDLE h = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, kShare, nullptr,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    note_refused_path(name, error);
    return {0, refuse_file_call(error, true, false)};
  }
  core_.note().clear();
  return add_file(h, AccessCode::kReadWrite);
}

void WindowsPlatform::name_refused(std::string_view name, NameRefusal why) {
  core_.note().set(windows_refused_name_note(name, why));
}

DosError WindowsPlatform::close(std::uint16_t handle) {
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
  return error == ERROR_SUCCESS ? kDosOk : refuse_file_call(error, disk, written);
}

DosError WindowsPlatform::seek(std::uint16_t handle, std::uint32_t offset) {
  const auto it = files_.find(handle);
  const HANDLE h = it == files_.end() ? handle_of(handle) : it->second.handle;
  if (h == nullptr) return refuse(ERROR_INVALID_HANDLE);
  LARGE_INTEGER to{};
  to.QuadPart = offset;
  if (!::SetFilePointerEx(h, to, nullptr, FILE_BEGIN))
    return refuse_file_call(::GetLastError(), ::GetFileType(h) == FILE_TYPE_DISK, false);
  return kDosOk;
}

std::uint8_t WindowsPlatform::current_drive() {
  wchar_t buffer[MAX_PATH + 1];
  const DWORD n = ::GetCurrentDirectoryW(MAX_PATH + 1, buffer);
  if (n >= 2 && n <= MAX_PATH && buffer[1] == L':') {
    const wchar_t letter = buffer[0] >= L'a' && buffer[0] <= L'z'
                               ? static_cast<wchar_t>(buffer[0] - L'a' + L'A')
                               : buffer[0];
    if (letter >= L'A' && letter <= L'Z') return static_cast<std::uint8_t>(letter - L'A');
  }
  return 2;  // a network path as the current directory: drive C:
}

DirectoryResult WindowsPlatform::current_directory(std::uint8_t drive) {
  const std::uint8_t number = drive == 0 ? current_drive() : static_cast<std::uint8_t>(drive - 1);
  const auto letter = static_cast<wchar_t>(L'A' + number);
  if (number > 25 || !drive_exists(letter)) return {"", kDosInvalidDrive};
  // The drive's current directory as the command shell keeps it.
  const std::wstring here = full_path(std::wstring{letter, L':', L'.'});
  if (here.size() < 3 || ::GetFileAttributesW(here.c_str()) == INVALID_FILE_ATTRIBUTES)
    return {"", kDosPathNotFound};
  std::optional<std::string> dos = raised_cp437_of(std::wstring_view(here).substr(3));
  if (!dos) {
    // A long name with characters code page 437 lacks: its short name.
    wchar_t short_path[MAX_PATH + 1];
    const DWORD n = ::GetShortPathNameW(here.c_str(), short_path, MAX_PATH + 1);
    if (n > 3 && n <= MAX_PATH) dos = raised_cp437_of(std::wstring_view(short_path, n).substr(3));
  }
  if (!dos) return {"", kDosPathNotFound};
  if (!dos->empty() && dos->back() == '\\') dos->pop_back();
  return {*dos, kDosOk};
}

void WindowsPlatform::disk_reset() {
  for (const auto& [number, file] : files_) {
    if (file.access != AccessCode::kRead && ::GetFileType(file.handle) == FILE_TYPE_DISK)
      ::FlushFileBuffers(file.handle);
  }
}

}  // namespace quorvelt
