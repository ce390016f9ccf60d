/*
 * Checks how text is fitted to what a terminal can show: terminal_charset_for picks UTF-8, Latin-1
 * or ASCII from two strings, and append_glyph writes a byte in a given charset. The tests share no
 * state; the second names its charsets directly, so it does not depend on the choice made in the
 * first.
 */
#include "platform/posix/terminal/terminal_charset.h"

#include <gtest/gtest.h>

namespace quorvelt {
namespace {

TEST(TerminalCharset, ChosenFromTheLocaleOrItsName) {
  struct Case {
    const char* codeset;
    const char* name;
    TerminalCharset expected;
  };
  // ISO-8859-10 begins with all of "ISO-8859-1" yet must give ASCII, so a bare prefix match fails
  // here, while ISO-8859-15 must still pass as Latin-1. Name suffixes also come without hyphens,
  // as utf8 and iso88591.
  const Case cases[] = {
      {"UTF-8", "", TerminalCharset::kUtf8},
      {"UTF-8", "de_DE.ISO-8859-1", TerminalCharset::kUtf8},  // the locale wins
      {"ISO-8859-1", "de_DE", TerminalCharset::kLatin1},
      {"ISO-8859-15", "de_DE@euro", TerminalCharset::kLatin1},
      {"KOI8-R", "ru_RU.KOI8-R", TerminalCharset::kAscii},
      {"ISO-8859-10", "", TerminalCharset::kAscii},
      // The C locale, or a named locale that is not installed.
      {"ANSI_X3.4-1968", "de_DE.UTF-8", TerminalCharset::kUtf8},
      {"", "en_US.utf8", TerminalCharset::kUtf8},
      {"", "de_DE.iso88591", TerminalCharset::kLatin1},
      {"ANSI_X3.4-1968", "", TerminalCharset::kAscii},
      {"ANSI_X3.4-1968", "C", TerminalCharset::kAscii},
  };
  for (const Case& c : cases)
    EXPECT_EQ(terminal_charset_for(c.codeset, c.name), c.expected) << c.codeset << " / " << c.name;
}

TEST(TerminalCharset, EveryByteIsOneCellInEveryCharset) {
  struct Case {
    std::uint8_t byte;
    const char* utf8;
    const char* latin1;
    const char* ascii;
  };
  // 0x84, for example, becomes two bytes in UTF-8, the single byte 0xE4 in Latin-1 and a plain "a"
  // in ASCII.
  const Case cases[] = {
      {'A', "A", "A", "A"},          {0x00, " ", " ", " "},
      {0x01, "\u263A", "?", "?"},     // the smiling face
      {0x03, "\u2665", "?", "?"},     // the heart
      {0x84, "\u00E4", "\xE4", "a"},  // ä
      {0x94, "\u00F6", "\xF6", "o"},  // ö
      {0x81, "\u00FC", "\xFC", "u"},  // ü
      {0x8E, "\u00C4", "\xC4", "A"},  // Ä
      {0xE1, "\u00DF", "\xDF", "s"},  // ß
      {0xC4, "\u2500", "?", "?"},     // a box line
      {0x7F, "\u2302", "?", "?"},     // the house
  };
  for (const Case& c : cases) {
    // Fresh strings for each case, since append_glyph adds to what is there.
    std::string utf8, latin1, ascii;
    append_glyph(utf8, c.byte, TerminalCharset::kUtf8);
    append_glyph(latin1, c.byte, TerminalCharset::kLatin1);
    append_glyph(ascii, c.byte, TerminalCharset::kAscii);
    // The cast prints the byte as a number, not as a raw character.
    EXPECT_EQ(utf8, c.utf8) << int(c.byte);
    EXPECT_EQ(latin1, c.latin1) << int(c.byte);
    EXPECT_EQ(ascii, c.ascii) << int(c.byte);
  }
}

}  // namespace
}  // namespace quorvelt
