// A redirected answer of any bytes through the whole line input: the line
// editor reads it, parse_text_item forms the item, a malformed answer is
// corrected, and a small text space runs out.  The line input must end with
// one well-formed value or with 62 at the end of the input (or the break),
// never crash, and give back every byte of text space it took.  Answers of
// printable bytes only are judged value by value against the rules of the
// typed line, written out here once more.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/text_space.h"
#include "console/console.h"
#include "console/line_editor.h"
#include "console/line_input.h"
#include "fuzz_check.h"
#include "platform/sim/sim_machine.h"

namespace {

struct BreakEnd {};

// What parse_text_item gives must lie inside the line and obey its rules.
void check_item(std::string_view line, std::size_t from) {
  const quorvelt::ParsedItem item = quorvelt::parse_text_item(line, from);
  const char* begin = line.data();
  const char* end = line.data() + line.size();
  fail_if(item.value.size() > 0 &&
          (item.value.data() < begin || item.value.data() + item.value.size() > end));
  fail_if(item.next > line.size());
  if (item.at_end) {
    fail_if(item.next != line.size() || item.terminator != 0);
  } else {
    fail_if(item.next == 0 || static_cast<std::uint8_t>(line[item.next - 1]) != item.terminator);
  }
  std::size_t first = from;
  while (first < line.size() && (line[first] == ' ' || line[first] == '\t' || line[first] == '\n'))
    ++first;
  if (first < line.size() && line[first] == '"') {
    fail_if(item.value.find('"') != std::string_view::npos);
  } else {
    fail_if(item.value.find(',') != std::string_view::npos);
    fail_if(!item.value.empty() && item.value.back() == ' ');
    if (!item.at_end) fail_if(item.terminator != ',');
  }
}

// The typed line's rules, written out once more from their description:
// the one text item of a line, or nothing when the line does not form
// exactly one item.
std::optional<std::string> one_item(std::string_view line) {
  std::size_t at = 0;
  auto blank = [&](std::size_t i) { return line[i] == ' ' || line[i] == '\t' || line[i] == '\n'; };
  while (at < line.size() && blank(at)) ++at;
  if (at < line.size() && line[at] == '"') {
    const std::size_t close = line.find('"', at + 1);
    if (close == std::string_view::npos) return std::string(line.substr(at + 1));
    std::size_t after = close + 1;
    while (after < line.size() && blank(after)) ++after;
    if (after != line.size()) return std::nullopt;
    return std::string(line.substr(at + 1, close - at - 1));
  }
  if (line.find(',', at) != std::string_view::npos) return std::nullopt;
  std::size_t end = line.size();
  while (end > at && line[end - 1] == ' ') --end;
  return std::string(line.substr(at, end - at));
}

// Answers of printable bytes and line ends only, each line shorter than the
// editor's limit: the value the line input holds must be the first line's
// item that is well formed, and without one the input ends with 62.
void plain_answers(const std::uint8_t* data, std::size_t size, bool redirect_out) {
  std::string input;
  std::size_t in_line = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] >= 0xF0 || in_line == 200) {
      input.push_back('\r');
      in_line = 0;
    } else {
      static constexpr char kBytes[] = " ,\"ab ,\"c:\\x.d64";
      input.push_back(data[i] < 0x80 ? kBytes[data[i] % (sizeof kBytes - 1)]
                                     : static_cast<char>(0x20 + data[i] % 0x5F));
      ++in_line;
    }
  }
  std::optional<std::string> want;
  for (std::size_t from = 0; from < input.size();) {
    const std::size_t cr = input.find('\r', from);
    if (cr == std::string::npos) break;
    want = one_item(std::string_view(input).substr(from, cr - from));
    if (want) break;
    from = cr + 1;
  }

  quorvelt::SimMachine m;
  m.redirect_stdin(input);
  if (redirect_out) m.redirect_stdout();
  quorvelt::Console console(m);
  console.console_init();
  quorvelt::TextSpace space;
  quorvelt::LineEditor editor(console, [] { throw BreakEnd{}; });
  quorvelt::LineInput input_service(console, editor, space);
  const quorvelt::InputRequest request{false, false, {quorvelt::ItemType::kText}};
  quorvelt::TextValue value(space);
  try {
    input_service.line_input("?", request);
    input_service.input_take_text(value);
    input_service.input_end();
    fail_if(!want || value.bytes() != *want);
  } catch (const quorvelt::RaisedError& error) {
    fail_if(error.value() != quorvelt::kErrInputPastEnd);
    fail_if(want.has_value());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 2048) return 0;
  const std::uint8_t options = data[0];
  if (options & 0x80) {
    plain_answers(data + 1, size - 1, (options & 1) != 0);
    return 0;
  }
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);

  for (std::size_t from = 0; from <= input.size() && from < 64; from += 7) check_item(input, from);

  quorvelt::SimMachine m;
  m.redirect_stdin(input);
  if (options & 1) m.redirect_stdout();
  quorvelt::Console console(m);
  console.console_init();
  // A small text space: long answers do not fit, and the line input asks
  // again after its message.
  quorvelt::TextSpace space(16 + (options & 0x7E));
  quorvelt::LineEditor editor(console, [] { throw BreakEnd{}; });
  quorvelt::LineInput input_service(console, editor, space);
  const quorvelt::InputRequest request{false, false, {quorvelt::ItemType::kText}};
  {
    quorvelt::TextValue path(space);
    bool answered = false;
    try {
      input_service.line_input("(e.g. c:\\emulator\\ultima\\u4c-brit.d64 )", request);
      answered = true;
    } catch (const quorvelt::RaisedError& error) {
      fail_if(error.value() != quorvelt::kErrInputPastEnd);
    } catch (const BreakEnd&) {
    }
    fail_if(console.state().input_active || console.state().echo_to_screen);
    if (answered) {
      // Taking the value copies it, which may not fit a space this small.
      try {
        input_service.input_take_text(path);
        fail_if(path.size() > quorvelt::kMaxInputLine);
      } catch (const quorvelt::RaisedError& error) {
        fail_if(error.value() != quorvelt::kErrStringSpace);
      }
    }
    input_service.input_end();
  }
  fail_if(space.used() != 0);
  return 0;
}
