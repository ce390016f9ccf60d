// How the glyph of a code page 437 byte reaches a terminal: in the
// terminal's own encoding, one character cell per byte whatever the
// encoding.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvelt {

enum class TerminalCharset : std::uint8_t {
  kUtf8,    // every glyph as it is
  kLatin1,  // ISO 8859-1/-15: the glyphs that exist there, else a stand-in
  kAscii,   // anything else: ASCII, with plain letters for accented ones
};

// From the locale's character set (nl_langinfo(CODESET)), or, when the
// locale named in the environment is not installed, from its name.
TerminalCharset terminal_charset_from_locale();
// The decision itself: codeset is what the locale reports ("" when it could
// not be set), name the value of LC_ALL, LC_CTYPE or LANG, the first set.
TerminalCharset terminal_charset_for(std::string_view codeset, std::string_view name);

// Appends the glyph of byte, encoded for charset: always exactly one cell.
void append_glyph(std::string& out, std::uint8_t byte, TerminalCharset charset);

}  // namespace quorvelt
