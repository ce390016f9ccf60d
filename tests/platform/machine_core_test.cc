// The note slot that every machine shares: the line a failed run leaves on
// standard error.
#include "platform/machine_core.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/message_table.h"

namespace quorvelt {
namespace {

// Every code the run reports (each one with a text in the table) ends with
// a line, when nothing said more: its report's name in English, with the
// code.  A success, a break and the start-up's failure get none.
TEST(NoteSlot, EveryCodeReportedGetsALineThatNamesItsReport) {
  int codes = 0;
  for (int code = 1; code <= 255; ++code) {
    if (!lookup_message(message_id_of(static_cast<std::uint16_t>(code)))) continue;
    ++codes;
    NoteSlot slot;
    const auto line = slot.at_end(static_cast<std::uint8_t>(code));
    ASSERT_TRUE(line) << code;
    const std::string head = "quorvelt: error " + std::to_string(code) + ": ";
    // Only 255, the text for a code without one ("Fehler kann nicht
    // ausgegeben werden"), is the unprintable error.
    EXPECT_TRUE(line->starts_with(head) && line->ends_with("\n") &&
                line->size() > head.size() + 1 &&
                (*line != head + "Unprintable error\n") == (code != 255))
        << *line;
  }
  EXPECT_EQ(codes, 23);
  struct Row {
    std::uint8_t status;
    const char* line;  // nullptr: none
  };
  const Row rows[] = {
      {0, nullptr},
      {1, nullptr},
      {130, nullptr},
      {61, "quorvelt: error 61: Disk full\n"},
      {62, "quorvelt: error 62: Input past end\n"},
      {99, "quorvelt: error 99: Unprintable error\n"},
  };
  for (const Row& row : rows) {
    NoteSlot slot;
    const auto line = slot.at_end(row.status);
    if (row.line == nullptr) {
      EXPECT_FALSE(line) << int{row.status};
    } else {
      EXPECT_EQ(line.value_or("none"), row.line);
    }
  }
}

// A note set says more than the report's name, after any failure, and
// nothing after a success.
TEST(NoteSlot, NoteSetIsTheLineOfAnyFailure) {
  const std::string note = NoteSlot::line("u4c-brit.d64", "No such file");
  EXPECT_EQ(note, "quorvelt: u4c-brit.d64: No such file\n");
  for (const std::uint8_t status : {53, 130, 1}) {
    NoteSlot slot;
    slot.set(note);
    EXPECT_EQ(slot.at_end(status).value_or("none"), note) << int{status};
  }
  NoteSlot slot;
  slot.set(note);
  EXPECT_FALSE(slot.at_end(0));
  slot.clear();
  EXPECT_EQ(slot.at_end(53).value_or("none"), "quorvelt: error 53: File not found\n");
}

// Why the program's argument is not the answer goes in front of the run's
// own line, after any failure; once the lines have been written (before
// the key prompt), the end writes them no more.
TEST(NoteSlot, LeadComesFirstAndTheLinesAreWrittenOnce) {
  const std::string lead = NoteSlot::line("x.d64", "Not put in the answer");
  const std::string note = NoteSlot::line("abc", "No such file");
  struct Row {
    std::uint8_t status;
    bool note_set;
    std::string lines;  // empty: none
  };
  // clang-format off
  const std::vector<Row> rows = {
      {53,  true,  lead + note},
      {53,  false, lead + "quorvelt: error 53: File not found\n"},
      {130, false, lead},
      {0,   true,  ""},
  };
  // clang-format on
  for (const Row& row : rows) {
    NoteSlot slot;
    slot.set_lead(lead);
    if (row.note_set) slot.set(note);
    EXPECT_EQ(slot.at_end(row.status).value_or(""), row.lines) << int{row.status};
    slot.mark_said();
    EXPECT_FALSE(slot.at_end(row.status)) << int{row.status};
  }
}

}  // namespace
}  // namespace quorvelt
