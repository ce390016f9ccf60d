// The line input: prompt, one typed line, its items formed into values, and
// the request to correct a malformed answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/text_space.h"
#include "console/console.h"
#include "console/line_editor.h"

namespace quorvelt {

enum class ItemType : std::uint8_t { kText = 3 };

// What a line input asks for: how the prompt and the line end, and the
// items the typed line must hold.
struct InputRequest {
  bool no_question_mark = false;  // clear: "? " follows the prompt
  bool keep_line = false;         // clear: a line end follows the line
  std::vector<ItemType> items;
};

// One item of a typed line, as parse_text_item finds it.
struct ParsedItem {
  std::string_view value;
  // The byte that ends the item: ',' or another byte; none at the end of
  // the line.
  bool at_end = false;
  std::uint8_t terminator = 0;
  std::size_t next = 0;  // where the following item starts
};

// Forms one text item from line, starting at from.
ParsedItem parse_text_item(std::string_view line, std::size_t from);

class LineInput {
 public:
  LineInput(Console& console, LineEditor& editor, TextSpace& space)
      : console_(console), editor_(editor), space_(space) {}

  // The line of the next line input begins with answer (code page 437, at
  // most 255 bytes) as though it had been typed; a line asked again after
  // a correction begins empty.
  void begin_with(std::string answer) { first_answer_ = std::move(answer); }
  // Asks until the typed line is well formed, then holds its values.
  void line_input(std::string_view prompt, const InputRequest& request);
  // Assigns the next held value to the variable.
  void input_take_text(TextValue& variable);
  // Drops the held values that were not taken.
  void input_end();

 private:
  bool form_values(std::string_view line, const InputRequest& request);
  void correction();

  Console& console_;
  LineEditor& editor_;
  TextSpace& space_;
  std::string first_answer_;
  std::vector<TextValue> held_;
  std::size_t next_held_ = 0;
};

}  // namespace quorvelt
