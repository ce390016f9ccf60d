/*
 * Picks the terminal's encoding and turns code page 437 bytes into it. The locale is set from the
 * environment just long enough to ask for its character set, then put back. That set, or failing
 * it the locale's name, is compared with the known spellings after hyphens, underscores and case
 * are removed. Appending a glyph then depends only on the chosen charset, with a plain letter or
 * '?' where the charset lacks the glyph.
 */
#include "platform/posix/terminal/terminal_charset.h"

#include <langinfo.h>

#include <cctype>
#include <clocale>
#include <cstdlib>

#include "base/cp437.h"

namespace quorvelt {
namespace {

// "de_DE.ISO-8859-15@euro" -> "iso885915"; a bare codeset stays whole.
std::string charset_part(std::string_view text) {
  // Without a dot the whole text is kept: "UTF-8" gives "utf8", while a name like "de_DE" gives
  // "dede", which matches no known charset.
  const std::size_t dot = text.find('.');
  if (dot != std::string_view::npos) text.remove_prefix(dot + 1);
  text = text.substr(0, text.find('@'));
  std::string out;
  for (char c : text)
    if (c != '-' && c != '_')
      out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return out;
}

bool names_utf8(std::string_view text) { return charset_part(text) == "utf8"; }

bool names_latin1(std::string_view text) {
  const std::string t = charset_part(text);
  return t == "iso88591" || t == "iso885915" || t == "latin1" || t == "88591" || t == "885915";
}

// A plain letter for the accented letters of code page 437, so that a
// terminal without them still reads "Beliebige Taste zum Fortsetzen
// drucken"; '?' for every other glyph outside ASCII.
char ascii_stand_in(char32_t glyph) {
  // clang-format off
  switch (glyph) {
    case 0x00E4: case 0x00E0: case 0x00E1: case 0x00E2: case 0x00E5:
    case 0x00AA:
      return 'a';
    case 0x00C4: case 0x00C5: return 'A';
    case 0x00E9: case 0x00E8: case 0x00EA: case 0x00EB: return 'e';
    case 0x00C9: return 'E';
    case 0x00EF: case 0x00EE: case 0x00EC: case 0x00ED: return 'i';
    case 0x00F6: case 0x00F2: case 0x00F3: case 0x00F4: case 0x00BA:
      return 'o';
    case 0x00D6: return 'O';
    case 0x00FC: case 0x00F9: case 0x00FA: case 0x00FB: return 'u';
    case 0x00DC: return 'U';
    case 0x00E7: return 'c';
    case 0x00C7: return 'C';
    case 0x00F1: return 'n';
    case 0x00D1: return 'N';
    case 0x00FF: return 'y';
    case 0x00DF: return 's';
    case 0x00A0: return ' ';
    default: return '?';
  }
  // clang-format on
}

}  // namespace

TerminalCharset terminal_charset_for(std::string_view codeset, std::string_view name) {
  // A character set the locale reports decides alone, even against the name. ANSI_X3.4-1968 is
  // what glibc reports for the C locale, so it counts as no answer.
  if (!codeset.empty() && codeset != "ANSI_X3.4-1968") {
    if (names_utf8(codeset)) return TerminalCharset::kUtf8;
    if (names_latin1(codeset)) return TerminalCharset::kLatin1;
    return TerminalCharset::kAscii;
  }
  // The C locale, or a locale that is not installed: go by its name.
  if (names_utf8(name)) return TerminalCharset::kUtf8;
  if (names_latin1(name)) return TerminalCharset::kLatin1;
  return TerminalCharset::kAscii;
}

TerminalCharset terminal_charset_from_locale() {
  const char* name = nullptr;
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(var);
    if (value != nullptr && *value != '\0') {
      name = value;
      break;
    }
  }
  std::string codeset;
  const char* before = std::setlocale(LC_CTYPE, nullptr);
  // Copied, because a later setlocale may overwrite the string that this one returned.
  const std::string saved = before != nullptr ? before : "C";
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* set = ::nl_langinfo(CODESET);
    if (set != nullptr) codeset = set;
  }
  // Must come after codeset has its own copy, since this call may invalidate the string from
  // nl_langinfo.
  std::setlocale(LC_CTYPE, saved.c_str());
  return terminal_charset_for(codeset, name != nullptr ? name : "");
}

void append_glyph(std::string& out, std::uint8_t byte, TerminalCharset charset) {
  const char32_t glyph = cp437_glyph(byte);
  if (glyph < 0x80) {
    out.push_back(static_cast<char>(glyph));
    return;
  }
  switch (charset) {
    case TerminalCharset::kUtf8: append_utf8(out, glyph); return;
    case TerminalCharset::kLatin1:
      if (glyph < 0x100) {
        out.push_back(static_cast<char>(glyph));
        return;
      }
      break;
    case TerminalCharset::kAscii: break;
  }
  out.push_back(ascii_stand_in(glyph));
}

}  // namespace quorvelt
