/*
 * Prompts for a line, splits it at commas into text values and asks again until the items fit the
 * request. line_input gets the line from the editor, and form_values cuts it with parse_text_item,
 * holding the values only when the whole line is well formed. input_take_text then hands them out
 * in order and input_end drops the rest, so both belong after line_input has returned.
 */
#include "console/line_input.h"

#include <utility>

#include "base/error.h"
#include "base/message_table.h"

namespace quorvelt {
namespace {

std::size_t skip_blanks(std::string_view line, std::size_t at) {
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\n')) ++at;
  return at;
}

}  // namespace

ParsedItem parse_text_item(std::string_view line, std::size_t from) {
  ParsedItem item;
  std::size_t at = skip_blanks(line, from);
  if (at < line.size() && line[at] == '"') {
    const std::size_t start = at + 1;
    std::size_t close = line.find('"', start);
    if (close == std::string_view::npos) close = line.size();
    item.value = line.substr(start, close - start);
    // Blanks behind the closing quote are passed over, and the byte after them is the terminator:
    // in "A"B that is B, which form_values rejects. An unclosed quote takes the rest of the line,
    // commas included.
    at = close < line.size() ? skip_blanks(line, close + 1) : close;
  } else {
    std::size_t end = line.find(',', at);
    if (end == std::string_view::npos) end = line.size();
    std::size_t last = end;
    while (last > at && line[last - 1] == ' ') --last;
    item.value = line.substr(at, last - at);
    at = end;
  }
  item.at_end = at >= line.size();
  item.terminator = item.at_end ? 0 : static_cast<std::uint8_t>(line[at]);
  item.next = item.at_end ? at : at + 1;
  return item;
}

void LineInput::line_input(std::string_view prompt, const InputRequest& request) {
  for (;;) {
    console_.write_text(prompt);
    std::string before(prompt);
    if (!request.no_question_mark) {
      console_.put_char('?');
      console_.put_char(' ');
      before += "? ";
    }
    const std::string line = editor_.edit_line(before, std::exchange(first_answer_, {}));
    if (console_.state().mode.terminal_edits_line()) {
      // The terminal's Enter ended the row.
      console_.terminal_ended_row();
    } else if (!request.keep_line) {
      console_.line_end();
      // The echo of the typed line stands on the screen: end it there too.
      console_.end_echo_row();
    }
    if (form_values(line, request)) return;
    correction();
  }
}

bool LineInput::form_values(std::string_view line, const InputRequest& request) {
  held_.clear();
  next_held_ = 0;
  std::vector<TextValue> values;
  std::size_t at = 0;
  for (std::size_t i = 0; i < request.items.size(); ++i) {
    const ParsedItem item = parse_text_item(line, at);
    try {
      values.emplace_back(space_, item.value);
    } catch (const RaisedError& error) {
      // No room for the value: its message on a row of its own, then the
      // correction.
      console_.line_end();
      console_.write_message(error.value());
      return false;
    }
    const bool last = i + 1 == request.items.size();
    // The last item must reach the end of the line and each earlier one must stop at a comma. For
    // two items, A, passes with an empty second value, while A and A,B,C fail.
    if (last ? !item.at_end : (item.at_end || item.terminator != ',')) {
      return false;
    }
    at = item.next;
  }
  held_ = std::move(values);
  return true;
}

void LineInput::correction() {
  console_.line_end();
  console_.write_message(kCorrectInputMessageId);
  console_.line_end();
}

void LineInput::input_take_text(TextValue& variable) {
  // Once the held values are used up, the variable keeps what it had.
  if (next_held_ < held_.size()) variable = held_[next_held_++];
}

void LineInput::input_end() {
  held_.clear();
  next_held_ = 0;
}

}  // namespace quorvelt
