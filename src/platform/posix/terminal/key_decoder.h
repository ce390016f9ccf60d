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
// At the start of a run the decoder also reads the terminal's answers to
// the questions where its cursor stands ("CSI row ; column R"), what its
// cursor style is (DECRQSS: "DCS 1 $ r n SP q ST") and which terminal it
// is (DA2: "CSI > kind ; version ; ... c"), among whatever keys are typed
// around them.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/utf8.h"
#include "platform/platform.h"

namespace quorvelt {

// Where the terminal says its cursor stands: 1-based, as it counts.
struct CursorReport {
  std::uint16_t row = 0;
  std::uint16_t column = 0;
  friend bool operator==(const CursorReport&, const CursorReport&) = default;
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
  // A sequence or character has begun and waits for more bytes.
  bool pending() const { return state_ != State::kGround; }
  bool has_key() const { return !keys_.empty(); }
  KeyEvent next();  // has_key() must hold
  // Forgets the keys not yet taken and any sequence begun.
  void reset();

  // Until the answer comes, or expecting is switched off, the first CSI
  // sequence of two numbers with the final byte R is the terminal's cursor
  // position report and no key (Ctrl+F3 sends the same bytes for row 1).
  // Expecting a report forgets the one before.
  void expect_cursor_report(bool on) {
    expect_report_ = on;
    if (on) {
      report_.reset();
      style_report_.reset();
      version_report_.reset();
    }
  }
  // The report, once it came.
  std::optional<CursorReport> cursor_report() const { return report_; }
  // While a report is expected, the answers to the other questions: the
  // cursor style (DECSCUSR's number) and DA2's first two numbers.
  std::optional<int> style_report() const { return style_report_; }
  std::optional<std::pair<int, int>> version_report() const { return version_report_; }

 private:
  enum class State : std::uint8_t {
    kGround,
    kEscape,    // after ESC
    kCsi,       // after ESC [
    kSs3,       // after ESC O
    kLinuxKey,  // after ESC [ [: the Linux console's F1 to F5
    kUtf8,      // inside a multi-byte character
    kString,    // after ESC P while answers are expected: a device control string
  };
  static constexpr std::size_t kMaxString = 32;
  static constexpr std::size_t kMaxParams = 4;

  void ground(std::uint8_t byte);
  void escape(std::uint8_t byte);
  void sequence(std::uint8_t byte);
  void linux_key(std::uint8_t byte);
  void utf8(std::uint8_t byte);
  void control_string(std::uint8_t byte);
  void start_utf8(std::uint8_t lead);
  void start_sequence(State state);
  // Ends a CSI or SS3 sequence at its final byte.
  void finish_csi(std::uint8_t final_byte);
  void finish_ss3(std::uint8_t final_byte);
  // A CSI sequence that answers a question asked: taken, and true.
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
  bool expect_report_ = false;
  std::optional<CursorReport> report_;
  std::optional<int> style_report_;
  std::optional<std::pair<int, int>> version_report_;
  std::string string_;  // the control string being read
  bool string_escape_ = false;
};

}  // namespace quorvelt
