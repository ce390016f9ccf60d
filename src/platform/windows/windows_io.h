// Writing a whole buffer to a handle.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace quorvelt {

// Writes every byte (a console gets them as they are, through WriteFile);
// ERROR_SUCCESS, or the error that stopped it.
DWORD write_whole(HANDLE handle, std::string_view bytes);

// Writes a UTF-8 text with LF line ends as a Windows user reads it: on the
// console as Unicode through the console API, to a file or pipe as code page
// 437 with CR LF (base/visible_text.h).  ERROR_SUCCESS, or the error that
// stopped it.
DWORD write_text(HANDLE handle, std::string_view utf8);

}  // namespace quorvelt
