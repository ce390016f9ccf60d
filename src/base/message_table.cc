/*
 * Packs the service texts into one byte block while compiling and finds a text in it by its id.
 * block_size measures the table of entries, build_block lays out signature, entries and end mark
 * in that many bytes, and lookup_message walks the result from the first entry. The three share
 * the layout only by agreement, so a change to one needs the matching change in the others.
 */
#include "base/message_table.h"

#include <array>
#include <cstddef>

namespace quorvelt {
namespace {

struct Entry {
  MessageId id;
  std::string_view text;  // code page 437
};

// Umlauts are written as code page 437 bytes (84h a-umlaut, 94h o-umlaut,
// 81h u-umlaut), each closing its literal so that no hex escape swallows
// the letters behind it.
// clang-format off
constexpr Entry kEntries[] = {
    {0x1005, "Unzul\x84" "ssiger Funktionsaufruf"},
    {0x1007, "Speicherkapazit\x84" "t reicht nicht aus"},
    {0x100E, "Platz f\x81" "r Zeichenkette nicht ausreichend"},
    {0x1018, "Laufzeitfehler am Ger\x84" "t"},
    {0x1019, "Ger\x84" "tefehler"},
    {0x101B, "Papier zu Ende"},
    {0x1034, "Falscher Dateiname oder Dateinummer"},
    {0x1035, "Datei nicht gefunden"},
    {0x1036, "Falscher Dateimodus"},
    {0x1037, "Datei bereits ge\x94" "ffnet"},
    {0x1039, "Ger\x84" "te-E/A-Fehler"},
    {0x103D, "Diskette/Festplatte voll"},
    {0x103E, "Eingabe nach Dateiende"},
    {0x103F, "Falsche Datensatznummer"},
    {0x1040, "Unzul\x84" "ssiger Dateiname"},
    {0x1043, "Zu viele Dateien"},
    {0x1044, "Ger\x84" "t nicht verf\x81" "gbar"},
    {0x1046, "Zugriff nicht gestattet"},
    {0x1047, "Diskette nicht bereit"},
    {0x1048, "Datentr\x84" "gerfehler"},
    {0x104B, "Pfad-/Datei-Zugriffsfehler"},
    {0x104C, "Pfad nicht gefunden"},
    {0x10FF, "Fehler kann nicht ausgegeben werden"},
    {0x8000, "Korrigieren Sie die Eingabe"},
    {0x8007, "Beliebige Taste zum Fortsetzen dr\x81" "cken"},
    {0x8008, " in "},
    {0x800B, "Modul "},
    {0x800C, " an Adresse "},
    {0x800D, "*Unterbrochen*"},
    {0x9800, "DOS 2.10 oder h\x94" "here Version erforderlich"},
};
// clang-format on

constexpr std::string_view kSignature = "<<FMSG>>";
constexpr MessageId kEndMark = 0xFFFF;

// An entry takes two id bytes, its text and a NUL, so "Modul " takes 2 + 6 + 1 = 9. Too small a
// sum stops the build, as build_block would write past the array in a constant expression.
constexpr std::size_t block_size() {
  std::size_t size = kSignature.size() + 2;  // signature, end mark
  for (const Entry& e : kEntries) size += 2 + e.text.size() + 1;
  return size;
}

constexpr std::array<std::uint8_t, block_size()> build_block() {
  std::array<std::uint8_t, block_size()> block{};
  std::size_t at = 0;
  auto put_id = [&](MessageId id) {
    // Low byte first: 0x1005 is stored as 05h, 10h.
    block[at++] = static_cast<std::uint8_t>(id & 0xFF);
    block[at++] = static_cast<std::uint8_t>(id >> 8);
  };
  for (char c : kSignature) block[at++] = static_cast<std::uint8_t>(c);
  for (const Entry& e : kEntries) {
    put_id(e.id);
    for (char c : e.text) block[at++] = static_cast<std::uint8_t>(c);
    block[at++] = 0;
  }
  put_id(kEndMark);
  return block;
}

constexpr auto kBlock = build_block();

// The strict comparison also rules out duplicate ids, of which lookup_message would find only the
// first.
constexpr bool ids_ascending() {
  for (std::size_t i = 1; i < std::size(kEntries); ++i)
    if (kEntries[i - 1].id >= kEntries[i].id) return false;
  return true;
}
static_assert(ids_ascending(), "message ids must ascend");

}  // namespace

// Steps over each entry in turn, as their lengths differ. The view returned points into kBlock and
// so stays valid for the whole run.
std::optional<std::string_view> lookup_message(MessageId id) {
  std::size_t at = kSignature.size();
  for (;;) {
    const MessageId entry = static_cast<MessageId>(kBlock[at] | (kBlock[at + 1] << 8));
    at += 2;
    // Tested before any text is read, because none follows the end mark; asking for 0xFFFF
    // therefore gives none.
    if (entry == kEndMark) return std::nullopt;
    const char* text = reinterpret_cast<const char*>(&kBlock[at]);
    std::size_t length = 0;
    while (kBlock[at + length] != 0) ++length;
    if (entry == id) return std::string_view(text, length);
    at += length + 1;
  }
}

}  // namespace quorvelt
