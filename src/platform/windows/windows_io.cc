/*
 * Sends bytes and text to Windows handles and reports the outcome as a Win32 error code. A handle
 * that answers GetConsoleMode gets UTF-16 with CR put before each LF; with others the text is
 * converted first and handed to write_whole. Both loops go on after a short write until nothing is
 * left.
 */
#include "platform/windows/windows_io.h"

#include <algorithm>

#include "base/visible_text.h"

namespace quorvelt {

DWORD write_whole(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD chunk = bytes.size() > 0x10000 ? 0x10000 : static_cast<DWORD>(bytes.size());
    if (!::WriteFile(handle, bytes.data(), chunk, &written, nullptr)) return ::GetLastError();
    // Success with nothing written would repeat the same call for ever, so it ends the loop as an
    // error.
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

}  // namespace quorvelt
