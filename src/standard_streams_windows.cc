/*
 * Fetches the standard handle at each call and passes the text to write_text, whose returned error
 * code, not GetLastError, is turned into the reason.
 */
#include <windows.h>

#include "platform/windows/win32_errors.h"
#include "platform/windows/windows_io.h"
#include "standard_streams.h"

namespace quorvelt {

bool write_standard(StandardStream stream, std::string_view text, std::string& why) {
  const HANDLE handle =
      ::GetStdHandle(stream == StandardStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  const DWORD error = write_text(handle, text);
  if (error == ERROR_SUCCESS) return true;
  why = english_reason(error);
  return false;
}

}  // namespace quorvelt
