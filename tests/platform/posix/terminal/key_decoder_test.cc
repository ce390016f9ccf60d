/*
 * Feeds raw terminal bytes to a KeyDecoder and compares what comes out: keys through has_key and
 * next, answers to the run's questions through has_answer and next_answer. Bytes that may be the
 * start of something longer leave the decoder pending, and timeout settles them as what they are
 * so far. A question put with ask before the bytes arrive turns a matching sequence into an answer
 * instead of a key. The two largest tables are replayed with the input cut at each place, since a
 * read from a terminal can end in the middle of a sequence.
 */
#include "platform/posix/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quorvelt {

// GoogleTest finds PrintTo by argument-dependent lookup, so both overloads must stay in the
// namespace of their types; inside the unnamed namespace below they would not be found and
// failures would print raw bytes.
void PrintTo(const CursorReport& r, std::ostream* os) {
  *os << "{row " << r.row << " column " << r.column << "}";
}

// The fields are cast to int because a std::uint8_t would be streamed as a character. A key
// without a symbol holds 0 there, printed as a space to keep NUL out of the output.
void PrintTo(const KeyEvent& key, std::ostream* os) {
  *os << "{key " << static_cast<int>(key.key) << " char " << static_cast<int>(key.character)
      << " mods " << static_cast<int>(key.modifiers) << " sym '" << (key.symbol ? key.symbol : ' ')
      << "'}";
}

namespace {

// Modifier bits, joined with | in the tables: C | S is Ctrl with Shift.
constexpr std::uint8_t S = kModShift;
constexpr std::uint8_t C = kModCtrl;
constexpr std::uint8_t A = kModAlt;

// The argument is the code page 437 byte that the key stands for, not the byte the terminal sent:
// a-umlaut arrives as C3 A4 in UTF-8 and is expected as ch(0x84).
KeyEvent ch(std::uint8_t c) { return KeyEvent::Char(c); }
KeyEvent named(Key k, std::uint8_t mods = 0) { return KeyEvent::Named(k, mods); }
// Counts from 1 and relies on the function keys following each other in Key without a gap: fkey(3)
// is kF1 + 2.
KeyEvent fkey(int n, std::uint8_t mods = 0) {
  return KeyEvent::Named(static_cast<Key>(static_cast<int>(Key::kF1) + n - 1), mods);
}
// Expected wherever input is consumed but has no key of its own. A whole unknown sequence gives
// one of these, so that its tail does not turn into typed characters.
const KeyEvent kUnknown = KeyEvent::Named(Key::kOther);

// One input and all the keys it must give, in order. The bytes are a std::string because one row
// holds a NUL, which would end a plain C string.
struct Case {
  const char* name;
  std::string bytes;
  std::vector<KeyEvent> keys;
  // Set where the input could still grow: ESC alone may be the start of ESC [ A, so the decoder
  // holds it back until the wait decides that it was the Esc key.
  bool then_timeout = false;  // the wait for a further byte runs out
};

// Empties the queue, so a second call after more bytes gives just the keys that are new since the
// first.
std::vector<KeyEvent> drain(KeyDecoder& d) {
  std::vector<KeyEvent> out;
  while (d.has_key()) out.push_back(d.next());
  return out;
}

// In the modified forms the second number is 1 plus the sum of Shift 1, Alt 2, Ctrl 4 and Meta 8:
// in ESC [ 1 ; 6 C, 6 - 1 = 5 is Ctrl with Shift. Literals are split after a hex escape where the
// next character is itself a hex digit: "\x1Ba" would be read as one escape, so it is written
// "\x1B" "a". When adding a row, remember that it is also run with a cut at every place.
const std::vector<Case>& cases() {
  // clang-format off
  static const std::vector<Case> kCases = {
      // Plain bytes, erase, NUL.
      {"letters", "aZ", {ch('a'), ch('Z')}},
      {"controls", "\x01\x03\x09\x0D\x0A", {ch(1), ch(3), ch(9), ch(13), ch(10)}},
      {"erase is backspace", "\x7F", {ch(0x08)}},
      {"ctrl+h is backspace too", "\x08", {ch(0x08)}},
      {"nul is ctrl+2", std::string(1, '\0'), {KeyEvent::Symbol('2', C)}},
      // Lone ESC and Alt.
      {"lone esc after the wait", "\x1B", {ch(0x1B)}, true},
      {"alt+letter", "\x1B" "a", {KeyEvent::Symbol('A', A)}},
      {"alt+shift+letter", "\x1B" "Q", {KeyEvent::Symbol('Q', A)}},
      {"alt+digit", "\x1B" "7", {KeyEvent::Symbol('7', A)}},
      {"alt+minus and alt+equals", "\x1B-\x1B=",
       {KeyEvent::Symbol('-', A), KeyEvent::Symbol('=', A)}},
      {"alt+O alone after the wait", "\x1BO", {KeyEvent::Symbol('O', A)}, true},
      {"alt+punctuation is unknown", "\x1B.", {kUnknown}},
      {"alt+backspace is unknown", "\x1B\x7F", {kUnknown}},
      {"alt+enter is unknown", "\x1B\r", {kUnknown}},
      {"alt+esc after the wait", "\x1B\x1B", {kUnknown}, true},
      {"three escs", "\x1B\x1B\x1B", {kUnknown, ch(0x1B)}, true},
      {"alt+utf8 is one unknown key", "\x1B\xC3\xA4", {kUnknown}},
      // xterm / VTE cursor block, normal and application mode.
      {"csi arrows", "\x1B[A\x1B[B\x1B[C\x1B[D",
       {named(Key::kUp), named(Key::kDown), named(Key::kRight), named(Key::kLeft)}},
      {"ss3 arrows", "\x1BOA\x1BOD", {named(Key::kUp), named(Key::kLeft)}},
      {"csi home end", "\x1B[H\x1B[F", {named(Key::kHome), named(Key::kEnd)}},
      {"ss3 home end", "\x1BOH\x1BOF", {named(Key::kHome), named(Key::kEnd)}},
      {"ctrl+left right", "\x1B[1;5D\x1B[1;5C",
       {named(Key::kLeft, C), named(Key::kRight, C)}},
      {"shift alt ctrl-shift arrows", "\x1B[1;2A\x1B[1;3B\x1B[1;6C",
       {named(Key::kUp, S), named(Key::kDown, A), named(Key::kRight, C | S)}},
      {"meta counts as alt", "\x1B[1;9D", {named(Key::kLeft, A)}},
      {"ctrl+home ctrl+end", "\x1B[1;5H\x1B[1;5F",
       {named(Key::kHome, C), named(Key::kEnd, C)}},
      {"old modifier form", "\x1B[5C", {named(Key::kRight, C)}},
      // The ~ forms: tmux, screen, Linux console, rxvt.
      {"tilde home ins del end", "\x1B[1~\x1B[2~\x1B[3~\x1B[4~",
       {named(Key::kHome), named(Key::kInsert), named(Key::kDelete),
        named(Key::kEnd)}},
      {"rxvt home end", "\x1B[7~\x1B[8~", {named(Key::kHome), named(Key::kEnd)}},
      {"pgup pgdn", "\x1B[5~\x1B[6~", {named(Key::kPageUp), named(Key::kPageDown)}},
      {"ctrl+pgdn ctrl+pgup", "\x1B[6;5~\x1B[5;5~",
       {named(Key::kPageDown, C), named(Key::kPageUp, C)}},
      {"ctrl+del shift+ins", "\x1B[3;5~\x1B[2;2~",
       {named(Key::kDelete, C), named(Key::kInsert, S)}},
      {"rxvt suffixes", "\x1B[2$\x1B[7^\x1B[8@\x1B[3^",
       {named(Key::kInsert, S), named(Key::kHome, C), named(Key::kEnd, C | S),
        named(Key::kDelete, C)}},
      {"rxvt shift arrows", "\x1B[a\x1B[d", {named(Key::kUp, S), named(Key::kLeft, S)}},
      {"rxvt ctrl arrows", "\x1BOc\x1BOd",
       {named(Key::kRight, C), named(Key::kLeft, C)}},
      {"rxvt alt arrow", "\x1B\x1B[D", {named(Key::kLeft, A)}},
      // Function keys.
      {"xterm f1-f4", "\x1BOP\x1BOQ\x1BOR\x1BOS",
       {fkey(1), fkey(2), fkey(3), fkey(4)}},
      {"tilde f1-f5", "\x1B[11~\x1B[12~\x1B[13~\x1B[14~\x1B[15~",
       {fkey(1), fkey(2), fkey(3), fkey(4), fkey(5)}},
      {"f6-f12", "\x1B[17~\x1B[18~\x1B[19~\x1B[20~\x1B[21~\x1B[23~\x1B[24~",
       {fkey(6), fkey(7), fkey(8), fkey(9), fkey(10), fkey(11), fkey(12)}},
      {"linux console f1-f5", "\x1B[[A\x1B[[B\x1B[[C\x1B[[D\x1B[[E",
       {fkey(1), fkey(2), fkey(3), fkey(4), fkey(5)}},
      {"modified f1 csi and ss3 forms", "\x1B[1;2P\x1BO5Q\x1BO1;3R",
       {fkey(1, S), fkey(2, C), fkey(3, A)}},
      {"modified f5 f12", "\x1B[15;5~\x1B[24;3~", {fkey(5, C), fkey(12, A)}},
      {"vt220 shift f3 f10", "\x1B[25~\x1B[34~", {fkey(3, S), fkey(10, S)}},
      {"rxvt ctrl+f1", "\x1B[11^", {fkey(1, C)}},
      {"shift+tab", "\x1B[Z", {named(Key::kTab, S)}},
      {"keypad in application mode", "\x1BOp\x1BOy\x1BOM\x1BOk",
       {ch('0'), ch('9'), ch(0x0D), ch('+')}},
      // Unknown sequences: one key each, nothing leaks.
      {"unknown csi final", "\x1B[1;5Xa", {kUnknown, ch('a')}},
      {"unknown tilde number", "\x1B[99~b", {kUnknown, ch('b')}},
      {"bracketed paste marks", "\x1B[200~x\x1B[201~",
       {kUnknown, ch('x'), kUnknown}},
      {"private csi", "\x1B[?1;2c", {kUnknown}},
      {"intermediate byte", "\x1B[1 q", {kUnknown}},
      {"modify other keys", "\x1B[27;5;9~", {kUnknown}},
      {"cursor report is no key", "\x1B[24;80R", {kUnknown}},
      {"kitty sub-parameters", "\x1B[1;5:1A", {named(Key::kUp, C)}},
      {"keypad five", "\x1B[E\x1B[G", {kUnknown, kUnknown}},
      {"long parameter run", "\x1B[" + std::string(300, '9') + "~z",
       {kUnknown, ch('z')}},
      {"control byte cuts a sequence", "\x1B[1;\x0D", {kUnknown, ch(0x0D)}},
      {"esc cuts a sequence", "\x1B[1\x1B[A", {kUnknown, named(Key::kUp)}},
      {"cut off by the wait", "\x1B[1;5", {kUnknown}, true},
      {"csi cut off after bracket", "\x1B[", {kUnknown}, true},
      // UTF-8.
      {"utf8 to cp437", "\xC3\xA4\xC3\x9F\xE2\x95\x94\xC2\xA0",
       {ch(0x84), ch(0xE1), ch(0xC9), ch(0xFF)}},
      {"superscript two is fd", "\xC2\xB2", {ch(0xFD)}},
      {"control glyph is its byte", "\xE2\x98\xBA", {ch(0x01)}},
      {"character cp437 lacks", "\xE2\x82\xAC" "a", {kUnknown, ch('a')}},
      {"four-byte character", "\xF0\x9F\x98\x80", {kUnknown}},
      {"stray continuation", "\x80" "a", {kUnknown, ch('a')}},
      {"broken character", "\xC3" "a", {kUnknown, ch('a')}},
      {"overlong form", "\xE0\x80\x80", {kUnknown, kUnknown, kUnknown}},
      {"surrogate", "\xED\xA0\x80", {kUnknown, kUnknown, kUnknown}},
      {"cut-off character", "\xE2\x95", {kUnknown}, true},
  };
  // clang-format on
  return kCases;
}

// Every row must give the same keys however its bytes are divided among reads, so the decoder has
// to carry its state from one feed to the next.
TEST(KeyDecoder, DecodesEachSequenceWholeSplitAndByteByByte) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const std::string& b = c.bytes;
    // Whole.
    {
      KeyDecoder d;
      d.feed(b);
      if (c.then_timeout) {
        // Checked before the timeout, because this is what tells the caller that a short wait is
        // needed at all.
        EXPECT_TRUE(d.pending());
        d.timeout();
      }
      EXPECT_EQ(drain(d), c.keys);
      // Nothing may be left half read, or it would join the first byte of the next key.
      EXPECT_FALSE(d.pending());
    }
    // In two reads, at every place; a single key never comes out early.
    for (std::size_t cut = 1; cut < b.size(); ++cut) {
      SCOPED_TRACE("cut at " + std::to_string(cut));
      // A fresh decoder for each cut, so that no state from the cut before can help or spoil this
      // one.
      KeyDecoder d;
      d.feed(std::string_view(b).substr(0, cut));
      std::vector<KeyEvent> got = drain(d);
      // With several keys the first may be complete before the cut: "aZ" cut at 1 gives a at once.
      // A single key must stay back until its last byte: ESC [ 1 of ESC [ 1 ; 5 X gives nothing
      // yet, and pending says that more is expected.
      if (c.keys.size() == 1 && !c.then_timeout) {
        EXPECT_TRUE(got.empty());
        EXPECT_TRUE(d.pending());
      }
      d.feed(std::string_view(b).substr(cut));
      if (c.then_timeout) d.timeout();
      // Appended to the keys from before the cut, so that the comparison covers both reads in
      // order.
      for (const KeyEvent& k : drain(d)) got.push_back(k);
      EXPECT_EQ(got, c.keys);
    }
  }
}

// The wait is what separates Esc from a sequence. Once timeout has turned the held ESC into a key,
// [ and A have nothing to join and are plain characters; without the timeout the same three bytes
// are the Up key.
TEST(KeyDecoder, EscFollowedByTheWaitThenBytesIsEscThenThoseKeys) {
  KeyDecoder d;
  d.feed(0x1B);
  EXPECT_FALSE(d.has_key());
  d.timeout();
  d.feed("[A");
  EXPECT_EQ(drain(d), (std::vector<KeyEvent>{ch(0x1B), ch('['), ch('A')}));
  d.timeout();  // nothing pending: nothing happens
  EXPECT_FALSE(d.has_key());
}

TEST(KeyDecoder, OtherEraseCharacterLeaves7FAPlainCharacter) {
  // The first argument is the terminal's erase character. It defaults to 7F, which then gives
  // backspace, as the table above expects; with 08 in its place, 7F loses that meaning.
  KeyDecoder d(0x08);
  d.feed("\x08\x7F");
  EXPECT_EQ(drain(d), (std::vector<KeyEvent>{ch(0x08), ch(0x7F)}));
}

TEST(KeyDecoder, EraseSwitchedOffOrEscMeans7F) {
  // Taken literally, 00 would turn Ctrl+2 into backspace and 1B would swallow the start of every
  // sequence. Both therefore fall back to 7F, and the NUL and the Left sequence behind it keep
  // their own meanings.
  for (std::uint8_t erase : {0x00, 0x1B}) {
    KeyDecoder d(erase);
    // The length is given because of the NUL in second place: without it the view would end after
    // the first byte.
    d.feed(std::string_view("\x7F\x00\x1B[D", 5));
    EXPECT_EQ(drain(d),
              (std::vector<KeyEvent>{ch(0x08), KeyEvent::Symbol('2', C), named(Key::kLeft)}));
  }
}

// With the second argument set, each byte from A0 up is a Latin-1 character by itself, translated
// to code page 437: E4 is a-umlaut and gives 84.
TEST(KeyDecoder, Latin1TerminalSendsOneBytePerCharacter) {
  struct Latin1Case {
    const char* name;
    std::string bytes;
    std::vector<KeyEvent> keys;
  };
  // clang-format off
  const Latin1Case cases[] = {
      {"umlauts", "\xE4\xF6\xFC\xC4\xDF", {ch(0x84), ch(0x94), ch(0x81), ch(0x8E), ch(0xE1)}},
      {"no-break space and pound", "\xA0\xA3", {ch(0xFF), ch(0x9C)}},
      {"a character code page 437 lacks", "\xA4" "a", {kUnknown, ch('a')}},
      {"C1 controls are no characters", "\x85\x9B", {kUnknown, kUnknown}},
      {"alt with a character", "\x1B\xE4", {kUnknown}},
      // The UTF-8 of u-umlaut: A-tilde, which code page 437 lacks, and 1/4.
      {"UTF-8 bytes are characters of their own", "\xC3\xBC", {kUnknown, ch(0xAC)}},
      {"sequences as ever", "\x1B[D\x7F", {named(Key::kLeft), ch(0x08)}},
  };
  // clang-format on
  for (const Latin1Case& c : cases) {
    // The erase character is spelled out just to reach the second argument; the last row needs it
    // to be 7F.
    KeyDecoder d(0x7F, true);
    d.feed(c.bytes);
    // A high byte is complete at once here, so no wait may follow it. In UTF-8 mode E2 95 stays
    // pending, because a third byte is due.
    EXPECT_FALSE(d.pending()) << c.name;
    EXPECT_EQ(drain(d), c.keys) << c.name;
  }
}

TEST(KeyDecoder, ResetForgetsKeysAndABegunSequence) {
  KeyDecoder d;
  // Leaves two finished keys in the queue and a sequence begun, the two kinds of state that reset
  // has to drop.
  d.feed("ab\x1B[1;");
  d.reset();
  EXPECT_FALSE(d.has_key());
  EXPECT_FALSE(d.pending());
  // These bytes would finish the dropped sequence as ESC [ 1 ; 5 C, which is Ctrl+Right. As plain
  // characters they prove that nothing of it survived.
  d.feed("5C");
  EXPECT_EQ(drain(d), (std::vector<KeyEvent>{ch('5'), ch('C')}));
}

// The answers, as text: what each told, or that it was passed over.
std::string said(const Answer& a) {
  // Handled first, because the other fields tell something just when the question was answered.
  if (!a.answered) {
    switch (a.question) {
      case Question::kCursor: return "cursor passed";
      case Question::kVersion: return "version passed";
      case Question::kName: return "name passed";
      case Question::kStyle: return "style passed";
    }
  }
  switch (a.question) {
    case Question::kCursor:
      return "cursor " + std::to_string(a.cursor.row) + ";" + std::to_string(a.cursor.column);
    case Question::kVersion:
      return "version " + std::to_string(a.kind) + ";" + std::to_string(a.version);
    case Question::kName: return "name " + a.name;
    case Question::kStyle:
      // A negative style stands for a refusal. The table below expects it for the terminal's own
      // 0$r and for a number too large to be a style.
      return a.style < 0 ? "style refused" : "style " + std::to_string(a.style);
  }
  // Not reached for the four questions above; it gives the function a return on every path.
  return "";
}

// The counterpart of drain for answers. Passed questions are in the list too, so the result shows
// the fate of each question in the order asked.
std::vector<std::string> answers_of(KeyDecoder& d) {
  std::vector<std::string> out;
  while (d.has_answer()) out.push_back(said(d.next_answer()));
  return out;
}

// Short names that keep each row's list of questions on one line.
constexpr Question kC = Question::kCursor;
constexpr Question kV = Question::kVersion;
constexpr Question kN = Question::kName;
constexpr Question kS = Question::kStyle;

// The terminal's answers to the run's questions: read among whatever is
// typed around them, each only while its question is awaited, in the order
// asked (an answer passes over the questions before it that got none), and
// never a key.  The same bytes unasked are keys: Ctrl+F3 for a cursor
// report of row 1, Alt+P for ESC P.  Whole, split at every place, and byte
// by byte, as a slow link delivers them.
TEST(KeyDecoder, AnswersAreReadWhileTheirQuestionsAreAwaited) {
  struct AnswerCase {
    const char* name;
    // Asked in this order before the first byte is fed. An answer settles its own question and the
    // ones before it: with name, version and cursor asked, a lone ESC [ 1 ; 1 R gives two passed
    // questions and then the cursor.
    std::vector<Question> asked;
    std::string bytes;
    std::vector<std::string> answers;
    std::vector<KeyEvent> keys;
    // True where a question is still open after the last byte, as when ESC [ 5 R has too few
    // numbers for a report and becomes a key.
    bool still_awaiting = false;
  };
  // clang-format off
  const AnswerCase cases[] = {
      {"cursor alone", {kC}, "\x1B[12;40R", {"cursor 12;40"}, {}},
      {"between typed keys", {kC}, "ab\x1B[3;7Rc", {"cursor 3;7"}, {ch('a'), ch('b'), ch('c')}},
      {"row 1 is no Ctrl+F3", {kC}, "\x1B[1;5R", {"cursor 1;5"}, {}},
      {"only the first answer", {kC}, "\x1B[2;2R\x1B[1;5R", {"cursor 2;2"}, {fkey(3, C)}},
      {"a key sequence before it", {kC}, "\x1B[D\x1B[9;1R", {"cursor 9;1"}, {named(Key::kLeft)}},
      {"an ESC typed before it", {kC}, "\x1B\x1B[4;4R", {"cursor 4;4"}, {ch(0x1B)}},
      {"zero is still an answer", {kC}, "\x1B[0;5R", {"cursor 0;5"}, {}},
      {"a missing number is none", {kC}, "\x1B[;5R", {}, {fkey(3, C)}, true},
      {"one number is a key", {kC}, "\x1B[5R", {}, {fkey(3, C)}, true},
      {"a private marker is none", {kC}, "\x1B[?1;2R", {}, {kUnknown}, true},
      {"unasked: Ctrl+F3", {}, "\x1B[1;5R", {}, {fkey(3, C)}},
      {"xterm", {kS, kN, kV, kC},
       "\x1BP1$r2 q\x1B\\\x1BP>|XTerm(379)\x1B\\\x1B[>41;379;0c\x1B[1;1R",
       {"style 2", "name XTerm(379)", "version 41;379", "cursor 1;1"}, {}},
      {"VTE: no name", {kN, kV, kC}, "\x1B[>65;7006;1c\x1B[3;1R",
       {"name passed", "version 65;7006", "cursor 3;1"}, {}},
      {"st: only the cursor", {kN, kV, kC}, "\x1B[1;1R",
       {"name passed", "version passed", "cursor 1;1"}, {}},
      {"a second round: the style, then a cursor behind it", {kN, kV, kC, kS, kC},
       "\x1B[>0;100;0c\x1B[5;1R" "ab\x1BP1$r1 q\x1B\\\x1B[5;1R",
       {"name passed", "version 0;100", "cursor 5;1", "style 1", "cursor 5;1"},
       {ch('a'), ch('b')}},
      {"a style question passed over", {kS, kC}, "\x1B[1;1R", {"style passed", "cursor 1;1"}, {}},
      {"refused (0$r)", {kS, kC}, "\x1BP0$r\x1B\\\x1B[1;1R", {"style refused", "cursor 1;1"}, {}},
      {"a style past the six", {kS}, "\x1BP1$r99999999999999 q\x1B\\", {"style refused"}, {}},
      {"ended by BEL, keys around", {kS, kC}, "a\x1BP1$r4 q\x07" "b\x1B[1;1R",
       {"style 4", "cursor 1;1"}, {ch('a'), ch('b')}},
      // The primary device attributes (a terminal that answers the wrong
      // question) are no version: the cursor report passes over it.
      {"DA1 is no DA2", {kV, kC}, "\x1B[?62;22c\x1B[1;1R", {"version passed", "cursor 1;1"},
       {kUnknown}},
      {"DA2 unasked is a key", {kC}, "\x1B[>41;379;0c", {}, {kUnknown}, true},
      {"an ESC typed before the kind", {kV}, "\x1B\x1B[>84;0;0c", {"version 84;0"}, {ch(0x1B)}},
      {"Alt+P while a style is awaited", {kS}, "\x1BPx", {}, {KeyEvent::Symbol('P', A), ch('x')},
       true},
      {"Alt+P, then the start of a name's form", {kN}, "\x1BP>a", {},
       {KeyEvent::Symbol('P', A), ch('>'), ch('a')}, true},
      {"a style's answer unasked is keys", {kC}, "\x1BP1$r", {},
       {KeyEvent::Symbol('P', A), ch('1'), ch('$'), ch('r')}, true},
  };
  // clang-format on
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string& b = c.bytes;
    // Whole, every cut in two, and byte by byte (cut == b.size()).
    for (std::size_t cut = 0; cut <= b.size(); ++cut) {
      SCOPED_TRACE(cut == 0          ? std::string("whole")
                   : cut == b.size() ? std::string("byte by byte")
                                     : "cut at " + std::to_string(cut));
      KeyDecoder d;
      // A question can be asked twice, as in the second round: each cursor report settles one of
      // them, and a report beyond the number asked is a key again.
      for (const Question q : c.asked) d.ask(q);
      std::vector<std::string> answers;
      std::vector<KeyEvent> keys;
      // Runs after every feed, so that anything given out too early stays in the result and fails
      // the comparison. Answers and keys come from separate queues, so the order between the two
      // is not checked.
      auto take = [&] {
        for (std::string& a : answers_of(d)) answers.push_back(std::move(a));
        for (const KeyEvent& k : drain(d)) keys.push_back(k);
      };
      if (cut == b.size()) {
        for (const char byte : b) {
          // The cast selects the overload for one byte and keeps values from 80 up from turning
          // negative where char is signed.
          d.feed(static_cast<std::uint8_t>(byte));
          take();
        }
      } else {
        // At cut 0 this feeds nothing and the second feed brings the whole input, so one branch
        // serves both the whole and the split runs.
        d.feed(std::string_view(b).substr(0, cut));
        take();
        d.feed(std::string_view(b).substr(cut));
        take();
      }
      EXPECT_EQ(answers, c.answers);
      EXPECT_EQ(keys, c.keys);
      EXPECT_EQ(d.awaiting(), c.still_awaiting);
      // Not the same as awaiting: an open question alone asks for no short wait, just as a row
      // that is still awaiting must not be pending here.
      EXPECT_FALSE(d.pending());
    }
  }
}

// An answer whose form is known waits for its end past the short wait
// (the rest is on its way over a slow link); ESC P and the start of a form
// alone were typed: Alt+P and the keys after it.
TEST(KeyDecoder, AnAnswerUnderWayOutlastsTheShortWait) {
  KeyDecoder d;
  d.ask(kS);
  // The form of a style's answer is complete up to its value, so it can no longer be Alt+P with
  // keys behind it, and no short wait is asked for.
  d.feed("\x1BP1$r");
  EXPECT_FALSE(d.pending());
  d.timeout();
  d.feed("6 q\x1B");
  d.timeout();
  // The backslash ends the answer, and the x right behind it is the first typed key.
  d.feed("\\x");
  EXPECT_EQ(answers_of(d), (std::vector<std::string>{"style 6"}));
  EXPECT_EQ(drain(d), (std::vector<KeyEvent>{ch('x')}));

  KeyDecoder typed;
  typed.ask(kS);
  // One character short of a recognized form, so it may have been typed. It is held as pending,
  // and the timeout gives Alt+P and 1.
  typed.feed("\x1BP1");
  EXPECT_TRUE(typed.pending());
  typed.timeout();
  EXPECT_EQ(drain(typed), (std::vector<KeyEvent>{KeyEvent::Symbol('P', A), ch('1')}));
  // Typed keys do not settle a question; the real answer may still come.
  EXPECT_TRUE(typed.awaiting(kS));
  EXPECT_FALSE(typed.awaiting(kC));
}

// The keys forgotten (the key prompt drops what was typed before it) while
// an answer is half read: the answer is read on, and none of its bytes
// becomes a key.
TEST(KeyDecoder, ResetKeepsAnAnswerUnderWay) {
  // The rows stop at different depths, from a lone ESC to a form with just its value missing.
  // Unlike the earlier reset test a question is open here, so even the lone ESC must be kept, as
  // it may start the answer.
  struct HalfRead {
    Question asked;
    const char* before;  // fed before the reset
    const char* after;
    const char* answer;
  };
  // clang-format off
  const HalfRead cases[] = {
      {kC, "x\x1B[12;", "40R", "cursor 12;40"},
      {kC, "\x1B", "[3;1R", "cursor 3;1"},
      {kV, "\x1B[>41;3", "79;0c", "version 41;379"},
      {kS, "\x1BP1$r", "6 q\x1B\\", "style 6"},
  };
  // clang-format on
  for (const HalfRead& c : cases) {
    // PrintToString shows the ESC as an escape, so the trace does not send a control sequence to
    // the screen of whoever runs the test.
    SCOPED_TRACE(::testing::PrintToString(std::string(c.before)));
    KeyDecoder d;
    d.ask(c.asked);
    d.feed(c.before);
    // In the first row this drops the finished x but keeps ESC [ 1 2 ; so that 40R completes it to
    // row 12, column 40. Had the start been lost, 4, 0 and R would appear as typed keys.
    d.reset();
    EXPECT_FALSE(d.has_key());
    d.feed(c.after);
    EXPECT_EQ(answers_of(d), (std::vector<std::string>{c.answer}));
    EXPECT_EQ(drain(d), std::vector<KeyEvent>{});
  }
}

// The bytes that came while they were kept, but for the answers: what was
// typed, a sequence begun included, as it came.
TEST(KeyDecoder, TypedBytesAreKeptWithoutTheAnswers) {
  KeyDecoder d;
  d.ask(kN);
  d.ask(kV);
  d.ask(kC);
  // Switched on before the feed, as it concerns the bytes that come while it is on.
  d.keep_typed_bytes(true);
  // Typed are a, b, a lone ESC, c, a second cursor report and a begun ESC [. The name, the version
  // and the first report are taken out as answers; the second report finds no open question left,
  // so it counts as typed.
  d.feed(
      "a\x1BP>|foot(1.13.1)\x1B\\"
      "b\x1B\x1B[>1;11301;0cc\x1B[24;1R\x1B[1;5R\x1B[");
  // The lone ESC and the c had a version answer between them and now stand side by side, as they
  // were typed.
  EXPECT_EQ(d.typed_bytes(),
            "ab\x1B"
            "c\x1B[1;5R\x1B[");
  EXPECT_FALSE(d.awaiting());
}

// PuTTY: with the cursor keys in application mode (as the run sets them)
// ESC O is the arrow and ESC [ the arrow with Ctrl; in normal mode the
// other way round.  The forms with a modifier and the other keys as ever.
TEST(KeyDecoder, PuttysArrowsByItsConvention) {
  struct PuttyCase {
    const char* name;
    // The mode the cursor keys are in. It decides which of the two forms is the plain arrow: ESC O
    // D is Left in application mode and Ctrl+Left in normal mode.
    bool application;
    std::string bytes;
    std::vector<KeyEvent> keys;
  };
  // clang-format off
  const PuttyCase cases[] = {
      {"application: arrows", true, "\x1BOD\x1BOC\x1BOA\x1BOB",
       {named(Key::kLeft), named(Key::kRight), named(Key::kUp), named(Key::kDown)}},
      {"application: Ctrl+arrows", true, "\x1B[D\x1B[C",
       {named(Key::kLeft, C), named(Key::kRight, C)}},
      {"application: Alt+arrow", true, "\x1B\x1BOD", {named(Key::kLeft, A)}},
      {"normal: arrows", false, "\x1B[D\x1B[C", {named(Key::kLeft), named(Key::kRight)}},
      {"normal: Ctrl+arrows", false, "\x1BOD\x1BOC",
       {named(Key::kLeft, C), named(Key::kRight, C)}},
      {"home, end, and xterm's modifiers", true, "\x1B[1~\x1B[4~\x1B[1;5D\x1BOH",
       {named(Key::kHome), named(Key::kEnd), named(Key::kLeft, C), named(Key::kHome)}},
  };
  // clang-format on
  for (const PuttyCase& c : cases) {
    KeyDecoder d;
    // Set before the bytes, since the same sequence means a different key under each convention. A
    // stated modifier overrides it: ESC [ 1 ; 5 D is Ctrl+Left here as on xterm.
    d.putty_arrows(true, c.application);
    d.feed(c.bytes);
    EXPECT_EQ(drain(d), c.keys) << c.name;
  }
  // Without putty_arrows both forms are the plain arrow, so the convention must be switched on for
  // PuTTY and left off elsewhere.
  KeyDecoder xterm;
  xterm.feed("\x1B[D\x1BOD");
  EXPECT_EQ(drain(xterm), (std::vector<KeyEvent>{named(Key::kLeft), named(Key::kLeft)}));
}

}  // namespace
}  // namespace quorvelt
