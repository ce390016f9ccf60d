// Turns the bytes that a terminal sends into the PC's key events, one byte
// at a time, without any I/O.
//
// The input is parsed by the structure of ECMA-48 control sequences, not
// matched against a list of strings: a CSI sequence runs from ESC [ through
// its parameter bytes (30h-3Fh) and intermediate bytes (20h-2Fh) to one
// final byte (40h-7Eh), and so a sequence that the decoder does not know is
// still recognised whole and becomes one key without a character byte
// (Key::kOther); none of its bytes ever reach the line.  Known are the
// spellings that xterm, VTE terminals, tmux and screen, rxvt and the Linux
// console send for the cursor keys, Home, End, Ins, Del, PgUp, PgDn, F1 to
// F12 and their Shift, Ctrl and Alt forms.
//
// Other bytes: the terminal's erase character is Backspace (character 08h,
// as Ctrl+H gives it too); NUL is Ctrl+2; ESC before a letter, a digit,
// minus or equals is Alt with that key; UTF-8 (or, on a terminal that
// speaks ISO 8859-1, the one byte of the character) becomes the code page
// 437 byte of the character, and a character that code page 437 lacks is a
// key without a character byte.
//
// The decoder also reads the terminal's answers to the questions that the
// run asks it (see Question), whenever they come: before the first key or
// between keys, whole or split over several reads.  An answer is read as
// one only while its question is awaited, and it is never a key: while a
// cursor report is awaited, "CSI row ; column R" is that report, though
// Ctrl+F3 and Shift+F3 send the same for row 1.  A device control string
// whose start is an answer's waits for its end as long as it takes; ESC P
// followed by anything else is Alt+P and the keys after it.  The terminal
// answers in the order it was asked; a question passed over by a later
// one's answer was not answered and is awaited no more.
//
// PuTTY sends its arrows by a convention of its own: with the cursor keys
// in application mode ESC O is the plain arrow and ESC [ the one with
// Ctrl, in normal mode the other way round.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "platform/platform.h"

namespace quorvelt {

// Where the terminal says its cursor stands: 1-based, as it counts.
struct CursorReport {
  std::uint16_t row = 0;
  std::uint16_t column = 0;
  friend bool operator==(const CursorReport&, const CursorReport&) = default;
};

// What the run asks the terminal, and the form of each answer.
enum class Question : std::uint8_t {
  kCursor,   // where its cursor stands (CPR): CSI row ; column R
  kVersion,  // which terminal it is (DA2): CSI > kind ; version ; ... c
  kName,     // its name and version (XTVERSION): DCS > | text ST
  kStyle,    // its cursor's style (DECRQSS for DECSCUSR): DCS 1 $ r n SP q ST
};

struct Answer {
  Question question = Question::kCursor;
  std::uint32_t number = 0;  // the question's, as KeyDecoder::ask gave it
  // False: the answer to a later question came first, so none will come.
  bool answered = false;
  CursorReport cursor;  // kCursor
  int style = -1;       // kStyle: DECSCUSR's number; -1: refused
  int kind = 0;         // kVersion: DA2's first two numbers
  int version = 0;
  std::string name;  // kName
};

class KeyDecoder {
 public:
  // erase: the terminal's erase character (termios VERASE), the Backspace
  // key.  0 (the setting switched off) and ESC stand for the usual 7Fh.
  // latin1: characters arrive as ISO 8859-1 bytes, not as UTF-8.
  explicit KeyDecoder(std::uint8_t erase = 0x7F, bool latin1 = false)
      : erase_(erase == 0x00 || erase == 0x1B ? 0x7F : erase), latin1_(latin1) {}

  // Feeds one byte; keys that it completes become available to next().
  void feed(std::uint8_t byte);
  void feed(std::string_view bytes) {
    for (char c : bytes) feed(static_cast<std::uint8_t>(c));
  }
  // No further byte came within the short wait: what is pending (a lone
  // ESC, a cut-off sequence) is decided now.
  void timeout();
  // A sequence or character has begun and waits for more bytes, within the
  // short wait.  An answer whose form is known waits for its end as long as
  // it takes.
  bool pending() const {
    return state_ != State::kGround && !(state_ == State::kString && string_whole_);
  }
  bool has_key() const { return !keys_.empty(); }
  KeyEvent next();  // has_key() must hold
  // Forgets the keys not yet taken and any sequence begun; the questions
  // awaited stay awaited.
  void reset();

  // A question has gone out to the terminal; its number, in the order
  // asked.
  std::uint32_t ask(Question question);
  // Some question, or one of this kind, still waits for its answer.
  bool awaiting() const { return !asked_.empty(); }
  bool awaiting(Question question) const;
  // The question of this number (or one before it) still waits.
  bool awaiting_through(std::uint32_t number) const {
    return !asked_.empty() && asked_.front().number <= number;
  }
  // The answers read (and the questions passed over), in order.
  bool has_answer() const { return !answers_.empty(); }
  Answer next_answer();

  // PuTTY's arrows (see above), with the cursor keys in application mode
  // or not.
  void putty_arrows(bool on, bool application_mode) {
    putty_ = on;
    putty_application_ = application_mode;
  }

  // While on, the bytes fed that are no answers are kept, as they came:
  // what was typed, to be given back where it was read from.
  void keep_typed_bytes(bool on) {
    keep_typed_ = on;
    typed_.clear();
  }
  const std::string& typed_bytes() const { return typed_; }

 private:
  enum class State : std::uint8_t {
    kGround,
    kEscape,    // after ESC
    kCsi,       // after ESC [
    kSs3,       // after ESC O
    kLinuxKey,  // after ESC [ [: the Linux console's F1 to F5
    kUtf8,      // inside a multi-byte character
    kString,    // after ESC P while an answer of that form is awaited
  };
  // What is kept of a device control string's text.
  static constexpr std::size_t kMaxString = 64;
  static constexpr std::size_t kMaxParams = 4;

  // One byte, as fed or fed again after what it could not continue.
  void step(std::uint8_t byte);
  void ground(std::uint8_t byte);
  void escape(std::uint8_t byte);
  void sequence(std::uint8_t byte);
  void linux_key(std::uint8_t byte);
  void utf8(std::uint8_t byte);
  void control_string(std::uint8_t byte);
  // The control string's text so far begins an answer awaited: it is one
  // (whole: its form is known), or may still become one.
  bool string_is_answer(bool& whole) const;
  // The string ends: the answer it holds taken.
  void end_string();
  // ESC P and the text after it were typed keys after all: Alt+P, then
  // those bytes afresh.
  void abandon_string(std::uint8_t byte);
  // An answer to an awaited question came: those asked before it were
  // passed over.
  void answered(Answer answer);
  void start_utf8(std::uint8_t lead);
  void start_sequence(State state);
  // Ends a CSI or SS3 sequence at its final byte.
  void finish_csi(std::uint8_t final_byte);
  void finish_ss3(std::uint8_t final_byte);
  // A CSI sequence that answers a question awaited: taken, and true.
  bool take_answer(std::uint8_t final_byte);
  // A CSI sequence of the "n ~" family, its key (with the modifiers that
  // its number gives) known.
  void finish_tilde(std::uint8_t final_byte, Key key, std::uint8_t mods);
  // A byte that cannot continue what was begun: the part so far is one
  // unknown key, and the byte starts afresh.
  void abandon(std::uint8_t byte);
  void emit(KeyEvent key);
  // Alt from an ESC before the sequence, and the parameter's modifiers.
  std::uint8_t modifiers(std::uint16_t parameter) const;
  std::uint16_t param(std::size_t i, std::uint16_t fallback) const;

  // A byte 80h or above in ISO 8859-1: the character, or (C1 controls,
  // and with Alt) a key without a character byte.
  void latin1_character(std::uint8_t byte);

  std::uint8_t erase_;
  bool latin1_ = false;
  State state_ = State::kGround;
  bool alt_ = false;  // an ESC came before the sequence or character

  // The sequence being read.
  std::array<std::uint16_t, kMaxParams> params_{};
  std::size_t param_count_ = 0;  // parameters begun
  bool digits_ = false;          // the current parameter has digits
  unsigned digit_params_ = 0;    // bit i: parameter i has digits
  bool sub_parameter_ = false;   // after ':', digits are skipped
  bool private_ = false;         // a private marker (< = > ?) came
  std::uint8_t marker_ = 0;      // ... the first of them
  bool intermediate_ = false;    // an intermediate byte came
  bool malformed_ = false;       // a parameter byte after an intermediate

  // The character being read.
  Utf8Reader utf8_;

  std::deque<KeyEvent> keys_;

  struct Asked {
    Question question;
    std::uint32_t number;
  };
  std::deque<Asked> asked_;
  std::uint32_t next_number_ = 0;
  std::deque<Answer> answers_;
  std::string string_;          // the control string being read
  bool string_whole_ = false;   // ... is an answer of a known form
  bool string_escape_ = false;  // ... and an ESC came, which ends it

  bool putty_ = false;
  bool putty_application_ = false;

  bool keep_typed_ = false;
  std::string typed_;
  // Where in typed_ the escape sequence being read began.
  std::size_t sequence_start_ = 0;
};

}  // namespace quorvelt
