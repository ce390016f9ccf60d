// A host file name as a note on standard error shows it: so that what the
// user reads is the name on disk, and nothing in it can act on the
// terminal.  Everything is kept as UTF-8 but for what is written in an
// escaped form:
//   - control bytes (C0 and DEL) and bytes that are no UTF-8: \xHH;
//   - the C1 controls, the line and paragraph separators (U+2028, U+2029)
//     and Unicode's format characters, which a terminal shows as nothing
//     (U+00AD, U+200B to U+200D, U+2060 to U+2064, U+FEFF, the tags ...)
//     or which reorder what it shows (the bidirectional controls U+061C,
//     U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069): \uHHHH, or
//     \UHHHHHHHH above U+FFFF;
//   - a backslash: doubled, so that an escaped form reads one way only.
// Hexadecimal digits are upper case.
#pragma once

#include <string>
#include <string_view>

namespace quorvelt {

std::string visible_text(std::string_view bytes);

// Whether visible_text shows bytes as they are, nothing escaped.
bool shows_as_is(std::string_view bytes);

// A UTF-8 text (a visible one, above) as a DOS text file holds it: code
// page 437 with CR LF line ends.  A character that has no byte there, or
// whose byte is a control (the glyph of 01h, say), is written \uHHHH
// (\UHHHHHHHH above U+FFFF), a byte that is no UTF-8 \xHH; the controls
// themselves are kept.
std::string cp437_text_of_utf8(std::string_view text);

}  // namespace quorvelt
