// Writing a whole buffer to a handle, and the English words for an error.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace quorvelt {

// Writes every byte (a console gets them as they are, through WriteFile);
// ERROR_SUCCESS, or the error that stopped it.
DWORD write_whole(HANDLE handle, std::string_view bytes);

// What Windows' own English messages say for error, without the full stop:
// "The system cannot find the file specified".
std::string english_reason(DWORD error);

}  // namespace quorvelt
