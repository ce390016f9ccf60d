#include "platform/windows/windows_io.h"

#include <algorithm>

#include "base/visible_text.h"

namespace quorvelt {

DWORD write_whole(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD chunk = bytes.size() > 0x10000 ? 0x10000 : static_cast<DWORD>(bytes.size());
    if (!::WriteFile(handle, bytes.data(), chunk, &written, nullptr)) return ::GetLastError();
    if (written == 0) return ERROR_WRITE_FAULT;
    bytes.remove_prefix(written);
  }
  return ERROR_SUCCESS;
}

DWORD write_text(HANDLE handle, std::string_view utf8) {
  DWORD mode = 0;
  if (!::GetConsoleMode(handle, &mode)) return write_whole(handle, cp437_text_of_utf8(utf8));
  const int size = static_cast<int>(utf8.size());
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), n);
  std::wstring text;
  for (const wchar_t c : wide) {
    if (c == L'\n') text.push_back(L'\r');
    text.push_back(c);
  }
  for (std::size_t done = 0; done < text.size();) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 0x4000));
    if (!::WriteConsoleW(handle, text.data() + done, chunk, &written, nullptr))
      return ::GetLastError();
    if (written == 0) return ERROR_WRITE_FAULT;
    done += written;
  }
  return ERROR_SUCCESS;
}

std::string english_reason(DWORD error) {
  // Fixed texts, not FormatMessage: the line is English on every Windows.
  switch (error) {
    case ERROR_FILE_NOT_FOUND: return "The system cannot find the file specified";
    case ERROR_PATH_NOT_FOUND: return "The system cannot find the path specified";
    case ERROR_ACCESS_DENIED: return "Access is denied";
    case ERROR_INVALID_DRIVE: return "The system cannot find the drive specified";
    case ERROR_SHARING_VIOLATION:
      return "The process cannot access the file because it is being used by another process";
    case ERROR_INVALID_NAME:
      return "The filename, directory name, or volume label syntax is incorrect";
    case ERROR_FILENAME_EXCED_RANGE: return "The filename or extension is too long";
    case ERROR_DIRECTORY: return "The directory name is invalid";
    case ERROR_DISK_FULL: return "There is not enough space on the disk";
    case ERROR_BROKEN_PIPE: return "The pipe has been ended";
    case ERROR_NO_DATA: return "The pipe is being closed";
    case ERROR_INVALID_HANDLE: return "The handle is invalid";
    default: return "Windows error " + std::to_string(error);
  }
}

}  // namespace quorvelt
