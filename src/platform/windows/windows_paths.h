// From a path, canonical and as typed, to a path for CreateFileW, and the
// English line on standard error about a path that could not be used.
//
// Windows keeps what the PC's file system only imitates: drive letters
// with a current directory each, names that ignore case, short 8.3 names
// beside the long ones.  So the name as typed goes to Windows as it is,
// relative to its drive's current directory (which Windows resolves as the
// command shell keeps it); the canonical name only where the 8.3 cut did
// not change a component, when the typed one found nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace quorvelt {

// Code page 437 bytes as UTF-16, each byte above 7Fh its glyph.
std::wstring wide_of_cp437(std::string_view bytes);
// UTF-16 as code page 437; none where some character has no byte there.
std::optional<std::string> cp437_of(std::wstring_view text);
// The same with letters a to z raised.
std::optional<std::string> raised_cp437_of(std::wstring_view text);
std::string utf8_of(std::wstring_view text);
// UTF-8 as UTF-16; a byte that is no UTF-8 as U+FFFD.
std::wstring wide_of_utf8(std::string_view bytes);

// The drive letter of canonical ("C:\..."), raised.
wchar_t drive_of(std::string_view canonical);

// The typed path on its drive: "C:..\\NAME" for a relative path, "C:\\A\\B"
// for an absolute one.
std::wstring typed_windows_path(wchar_t drive, const TypedPath& typed);

// The typed path read as UTF-8 (an answer piped from PowerShell 7, say),
// where every component is well-formed UTF-8 and some has a character
// beyond ASCII: then it may name another file than its code page 437
// reading.  None otherwise.
std::optional<std::wstring> typed_utf8_windows_path(wchar_t drive, const TypedPath& typed);

// The canonical path as a Windows path, where the cut to 8.3 changed none
// of the typed components (only their case): then it names what the typed
// path names, and Windows may find it by its short name.
std::optional<std::wstring> canonical_windows_path(std::string_view canonical,
                                                   const TypedPath& typed);

// The Windows device that a path's last component names, as Windows takes
// it in any folder and with any extension: CON, PRN, AUX, NUL, COM1 to COM9
// and LPT1 to LPT9, in any case, blanks before the dot ignored ("con.txt",
// "Lpt1 .d64").  Gives the device's own name in capitals; none for a file.
std::optional<std::string> windows_device_of(const TypedPath& typed);

// A path as a note shows it (base/visible_text.h), UTF-8: controls, the
// bidirectional controls and what is no UTF-16 written out.
std::string visible_windows_path(std::wstring_view path);
// "quorvelt: PATH: WHY" and a line end, UTF-8, the path made visible.
std::string windows_path_note(std::wstring_view path, std::string_view why);

// The note for a name, as typed, that the path rules refused with 64.
std::string windows_refused_name_note(std::string_view name, NameRefusal why);

// The share of a network path ("\\\\nas\\games" of "\\\\nas\\games\\x.d64"), as
// net use maps it; the path itself where it names no share.
std::wstring network_share_of(std::wstring_view path);
// The same path on the drive N: that its share is mapped to.
std::wstring on_mapped_drive(std::wstring_view path);
// What to do instead of naming a file by a network path, which a DOS path
// cannot: map its share to a drive letter and name it on that drive.
std::string network_path_advice(std::wstring_view path);
// Why a path without its drive letter is refused while the current folder
// is a network path, and what to do instead.
std::string network_folder_advice(std::wstring_view folder);

}  // namespace quorvelt
