// From a typed line to the one text value, and the request to correct it.
#include "console/line_input.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "platform/sim/sim_machine.h"
#include "support/expected.h"
#include "support/sim_run.h"

namespace quorvelt {
namespace {

using testing::dialogue_head;
using testing::run_on;

TEST(ParseTextItem, TypedLinesToValueOrCorrection) {
  struct Case {
    std::string line;
    std::string value;
    bool well_formed;  // exactly one item that ends the line
  };
  const std::vector<Case> cases = {
      {"", "", true},
      {"    ", "", true},
      {"  c:\\x.d64  ", "c:\\x.d64", true},
      {"a b  c", "a b  c", true},
      {"\t\n path", "path", true},
      {"a,b", "a", false},
      {"a,", "a", false},
      {",", "", false},
      {"\"a, b \"", "a, b ", true},
      {"  \" x \"   ", " x ", true},
      {"\"a\" b", "a", false},
      {"\"a\",b", "a", false},
      {"\"open to the end , ", "open to the end , ", true},
      {"ab\"c", "ab\"c", true},
      {"ab\"c,d\"", "ab\"c", false},
      {"\"\"", "", true},
      {"x\t", "x\t", true},  // only blanks 20h are trimmed at the end
  };
  for (const Case& c : cases) {
    const ParsedItem item = parse_text_item(c.line, 0);
    EXPECT_EQ(item.value, c.value) << "[" << c.line << "]";
    EXPECT_EQ(item.at_end, c.well_formed) << "[" << c.line << "]";
  }
}

TEST(ParseTextItem, SecondItemStartsBehindTheComma) {
  const ParsedItem first = parse_text_item("a , \"b\"", 0);
  EXPECT_EQ(first.terminator, ',');
  const ParsedItem second = parse_text_item("a , \"b\"", first.next);
  EXPECT_EQ(second.value, "b");
  EXPECT_TRUE(second.at_end);
}

// A line input on a machine whose both streams are redirected.
struct Redirected {
  SimMachine sim;
  TextSpace space;
  Console console{sim};
  LineEditor editor{console, [] { FAIL() << "break"; }};
  LineInput input{console, editor, space};
  explicit Redirected(std::string in, std::size_t capacity = TextSpace::kDefaultCapacity)
      : space(capacity) {
    sim.redirect_stdin(std::move(in));
    sim.redirect_stdout();
    console.console_init();
  }
  std::string ask() {
    input.line_input("P", InputRequest{false, false, {ItemType::kText}});
    TextValue value(space);
    input.input_take_text(value);
    input.input_end();
    return value.bytes();
  }
};

TEST(LineInput, CorrectionAsksAgainOnANewLine) {
  Redirected r("a,b\r  \"ok, fine\"  \r");
  EXPECT_EQ(r.ask(), "ok, fine");
  EXPECT_EQ(r.sim.stdout_bytes(),
            "P? a,b\r\n\r\nKorrigieren Sie die Eingabe\r\nP? "
            "  \"ok, fine\"  \r\n");
}

TEST(LineInput, NoRoomForTheValueShowsTheMessageThenTheCorrection) {
  // Room for a 6-byte value held and copied, not for a 17-byte one.
  Redirected r("12345678901234567\r123456\r", 20);
  EXPECT_EQ(r.ask().size(), 6u);
  EXPECT_EQ(r.sim.stdout_bytes(),
            "P? 12345678901234567\r\n\r\nPlatz f\x81r Zeichenkette nicht ausreichend\r\n"
            "Korrigieren Sie die Eingabe\r\nP? 123456\r\n");
}

TEST(LineInput, TakingTheValueNeedsRoomForTheCopy) {
  // The held value fits; its copy into the variable does not: 14 is raised
  // outside the line input's catch.
  Redirected r("123456\r", 10);
  r.input.line_input("P", InputRequest{false, false, {ItemType::kText}});
  TextValue value(r.space);
  EXPECT_THROW(r.input.input_take_text(value), RaisedError);
}

TEST(LineInput, FlagsDropQuestionMarkAndLineEnd) {
  Redirected r("x\r");
  r.input.line_input("P", InputRequest{true, true, {ItemType::kText}});
  EXPECT_EQ(r.sim.stdout_bytes(), "Px");
}

TEST(LineInput, TwoItemsNeedACommaBetweenThem) {
  Redirected r("a b\ra , b\r");
  r.input.line_input("P", InputRequest{false, false, {ItemType::kText, ItemType::kText}});
  TextValue first(r.space), second(r.space);
  r.input.input_take_text(first);
  r.input.input_take_text(second);
  EXPECT_EQ(first.bytes(), "a");
  EXPECT_EQ(second.bytes(), "b");
  EXPECT_NE(r.sim.stdout_bytes().find("Korrigieren"), std::string::npos);
}

// A line that begins with an answer (a path named before the dialogue) is
// that answer as though typed: edited by what comes next, and once only.
TEST(LineInput, LineBegunWithAnAnswerIsEditedAsTypedAndOnlyOnce) {
  struct Case {
    std::string start;
    std::string in;
    std::string value;
    std::string out;  // what the redirected output gets
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"C:\\U4.D64",     "\r",          "C:\\U4.D64",  "P? C:\\U4.D64\r\n"},
      {"C:\\U4.D64",     "\b\b\bBAK\r", "C:\\U4.BAK",  "P? C:\\U4.BAK\r\n"},
      {"C:\\U4.D64",     "\x1B" "x\r",  "x",           "P? x\r\n"},
      {"\"C:\\U4.D64 \"", "\r",         "C:\\U4.D64 ", "P? \"C:\\U4.D64 \"\r\n"},
      // Refused: asked again, and then it begins empty.
      {"a,b",            "\rc\r",       "c",           "P? a,b\r\n\r\nKorrigieren Sie die Eingabe\r\nP? c\r\n"},
      // No more than the line holds.
      {std::string(300, 'x'), "\r",     std::string(255, 'x'), "P? " + std::string(255, 'x') + "\r\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    Redirected r(c.in);
    r.input.begin_with(c.start);
    EXPECT_EQ(r.ask(), c.value) << c.start;
    EXPECT_EQ(r.sim.stdout_bytes(), c.out) << c.start;
  }
}

TEST(LineInput, ProcedureCorrectsACommaAndTakesTheDefault) {
  SimMachine m;
  m.redirect_stdin("x,y\r\r");
  m.redirect_stdout();
  m.add_file("C:\\U4C-BRIT.D64", testing::sample_image());
  EXPECT_EQ(run_on(m), 0);
  EXPECT_EQ(m.stdout_bytes(), dialogue_head() + "x,y\r\n\r\nKorrigieren Sie die Eingabe\r\n" +
                                  "(e.g. c:\\emulator\\ultima\\u4c-brit.d64 )? \r\n");
}

}  // namespace
}  // namespace quorvelt
