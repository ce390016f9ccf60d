#include "platform/posix/terminal/key_decoder.h"

#include <algorithm>

#include "base/cp437.h"

namespace quorvelt {
namespace {

constexpr std::uint8_t kEsc = 0x1B;

KeyEvent unknown() { return KeyEvent::Named(Key::kOther); }

Key function_key(int n) {  // 1..12
  return static_cast<Key>(static_cast<int>(Key::kF1) + n - 1);
}

bool is_symbol_byte(std::uint8_t b) {
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '-' ||
         b == '=';
}

// The keys of the "CSI n ~" form, by n.  rxvt and the VT220 keyboard give
// Shift+F3 to Shift+F10 numbers of their own (25 to 34); rxvt's Shift+F1
// and Shift+F2 are 23 and 24, the same as F11 and F12, and are read as
// those.
struct TildeKey {
  Key key;
  std::uint8_t modifiers;
};

bool tilde_key(std::uint16_t n, TildeKey& out) {
  switch (n) {
    case 1:
    case 7: out = {Key::kHome, 0}; return true;  // 7: rxvt
    case 2: out = {Key::kInsert, 0}; return true;
    case 3: out = {Key::kDelete, 0}; return true;
    case 4:
    case 8: out = {Key::kEnd, 0}; return true;  // 8: rxvt
    case 5: out = {Key::kPageUp, 0}; return true;
    case 6: out = {Key::kPageDown, 0}; return true;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: out = {function_key(n - 10), 0}; return true;
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: out = {function_key(n - 11), 0}; return true;
    case 23:
    case 24: out = {function_key(n - 12), 0}; return true;
    case 25:
    case 26: out = {function_key(n - 22), kModShift}; return true;
    case 28:
    case 29: out = {function_key(n - 23), kModShift}; return true;
    case 31:
    case 32:
    case 33:
    case 34: out = {function_key(n - 24), kModShift}; return true;
    default: return false;
  }
}

// The final bytes that name a key in the CSI and SS3 forms alike.
bool letter_key(std::uint8_t final_byte, Key& out) {
  switch (final_byte) {
    case 'A': out = Key::kUp; return true;
    case 'B': out = Key::kDown; return true;
    case 'C': out = Key::kRight; return true;
    case 'D': out = Key::kLeft; return true;
    case 'H': out = Key::kHome; return true;
    case 'F': out = Key::kEnd; return true;
    case 'P': out = Key::kF1; return true;
    case 'Q': out = Key::kF2; return true;
    case 'R': out = Key::kF3; return true;
    case 'S': out = Key::kF4; return true;
    default: return false;
  }
}

bool is_arrow(Key key) {
  return key == Key::kUp || key == Key::kDown || key == Key::kLeft || key == Key::kRight;
}

// rxvt's lower-case arrows: with Shift after CSI, with Ctrl after SS3.
bool rxvt_arrow(std::uint8_t final_byte, Key& out) {
  switch (final_byte) {
    case 'a': out = Key::kUp; return true;
    case 'b': out = Key::kDown; return true;
    case 'c': out = Key::kRight; return true;
    case 'd': out = Key::kLeft; return true;
    default: return false;
  }
}

// The numeric keypad in application mode sends SS3 and a letter.
bool keypad_character(std::uint8_t final_byte, std::uint8_t& out) {
  if (final_byte >= 'p' && final_byte <= 'y') {
    out = static_cast<std::uint8_t>('0' + (final_byte - 'p'));
    return true;
  }
  switch (final_byte) {
    case 'M': out = 0x0D; return true;
    case 'X': out = '='; return true;
    case 'j': out = '*'; return true;
    case 'k': out = '+'; return true;
    case 'l': out = ','; return true;
    case 'm': out = '-'; return true;
    case 'n': out = '.'; return true;
    case 'o': out = '/'; return true;
    default: return false;
  }
}

}  // namespace

void KeyDecoder::feed(std::uint8_t byte) {
  if (keep_typed_) typed_.push_back(static_cast<char>(byte));
  step(byte);
}

void KeyDecoder::step(std::uint8_t byte) {
  switch (state_) {
    case State::kGround: ground(byte); break;
    case State::kEscape: escape(byte); break;
    case State::kCsi:
    case State::kSs3: sequence(byte); break;
    case State::kLinuxKey: linux_key(byte); break;
    case State::kUtf8: utf8(byte); break;
    case State::kString: control_string(byte); break;
  }
}

void KeyDecoder::timeout() {
  switch (state_) {
    case State::kGround: return;
    case State::kEscape:
      // A lone ESC is the Esc key; ESC ESC is Alt+Esc, which has no
      // character.
      emit(alt_ ? unknown() : KeyEvent::Char(kEsc));
      return;
    case State::kSs3:
      // ESC O and nothing more: Alt+O.
      if (!alt_ && param_count_ == 0 && !intermediate_ && !private_) {
        emit(KeyEvent::Symbol('O', kModAlt));
        return;
      }
      emit(unknown());
      return;
    case State::kString: {
      // ESC P and the start of an answer's form, then nothing: typed keys.
      if (string_whole_) return;
      const std::string text = std::move(string_);
      const bool escape = string_escape_;
      string_.clear();
      emit(KeyEvent::Symbol('P', kModAlt));
      for (const char c : text) step(static_cast<std::uint8_t>(c));
      if (escape) emit(KeyEvent::Char(kEsc));
      return;
    }
    default:
      emit(unknown());  // a sequence or character cut off
      return;
  }
}

KeyEvent KeyDecoder::next() {
  const KeyEvent key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyDecoder::reset() {
  keys_.clear();
  // What may be an answer under way is read on.
  if (awaiting() && state_ != State::kUtf8) return;
  state_ = State::kGround;
  alt_ = false;
}

std::uint32_t KeyDecoder::ask(Question question) {
  const std::uint32_t number = next_number_++;
  asked_.push_back({question, number});
  return number;
}

bool KeyDecoder::awaiting(Question question) const {
  return std::any_of(asked_.begin(), asked_.end(),
                     [&](const Asked& a) { return a.question == question; });
}

Answer KeyDecoder::next_answer() {
  Answer answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

void KeyDecoder::answered(Answer answer) {
  while (asked_.front().question != answer.question) {
    Answer passed;
    passed.question = asked_.front().question;
    passed.number = asked_.front().number;
    answers_.push_back(std::move(passed));
    asked_.pop_front();
  }
  answer.number = asked_.front().number;
  answer.answered = true;
  asked_.pop_front();
  answers_.push_back(std::move(answer));
  // The answer's bytes were never typed.
  if (keep_typed_ && sequence_start_ < typed_.size()) typed_.erase(sequence_start_);
  state_ = State::kGround;
  alt_ = false;
}

void KeyDecoder::emit(KeyEvent key) {
  keys_.push_back(key);
  state_ = State::kGround;
  alt_ = false;
}

void KeyDecoder::abandon(std::uint8_t byte) {
  emit(unknown());
  step(byte);
}

void KeyDecoder::ground(std::uint8_t byte) {
  if (byte == erase_) {
    emit(KeyEvent::Char(0x08));
  } else if (byte == kEsc) {
    state_ = State::kEscape;
    alt_ = false;
    sequence_start_ = typed_.empty() ? 0 : typed_.size() - 1;
  } else if (byte == 0x00) {
    // Ctrl+2 (and Ctrl+@, Ctrl+Space) send NUL.
    emit(KeyEvent::Symbol('2', kModCtrl));
  } else if (byte < 0x80) {
    emit(KeyEvent::Char(byte));
  } else if (latin1_) {
    latin1_character(byte);
  } else {
    start_utf8(byte);
  }
}

void KeyDecoder::latin1_character(std::uint8_t byte) {
  const auto c = byte >= 0xA0 && !alt_ ? cp437_byte(byte) : std::nullopt;
  emit(c ? KeyEvent::Char(*c) : unknown());
}

void KeyDecoder::escape(std::uint8_t byte) {
  if (byte == 'P' && !alt_ && (awaiting(Question::kStyle) || awaiting(Question::kName))) {
    state_ = State::kString;
    string_.clear();
    string_whole_ = false;
    string_escape_ = false;
  } else if (byte == '[') {
    start_sequence(State::kCsi);
  } else if (byte == 'O') {
    start_sequence(State::kSs3);
  } else if (byte == kEsc) {
    sequence_start_ = typed_.empty() ? 0 : typed_.size() - 1;
    if (alt_) {
      // A third ESC: the first two were Alt+Esc, this one begins anew.
      emit(unknown());
      state_ = State::kEscape;
    } else {
      alt_ = true;  // ESC before a sequence: Alt with its key
    }
  } else if (byte >= 0x80) {
    alt_ = true;
    if (latin1_) {
      latin1_character(byte);
    } else {
      start_utf8(byte);
    }
  } else if (!alt_ && is_symbol_byte(byte)) {
    const auto upper = static_cast<char>(byte >= 'a' && byte <= 'z' ? byte - 'a' + 'A' : byte);
    emit(KeyEvent::Symbol(upper, kModAlt));
  } else {
    // Alt with a key that gives no character of its own on the PC.
    emit(unknown());
  }
}

void KeyDecoder::start_sequence(State state) {
  state_ = state;
  params_.fill(0);
  param_count_ = 0;
  digits_ = false;
  digit_params_ = 0;
  sub_parameter_ = false;
  private_ = false;
  marker_ = 0;
  intermediate_ = false;
  malformed_ = false;
}

// A device control string runs to ST (ESC \\) or BEL.  Read are only those
// of the answers awaited: the cursor's style ("1$r" and the style, or
// "0$r" for a question refused) and the terminal's name (">|" and the
// name).  Any other text after ESC P was typed: Alt+P and its keys.
bool KeyDecoder::string_is_answer(bool& whole) const {
  std::string_view forms[3];
  std::size_t count = 0;
  if (awaiting(Question::kStyle)) {
    forms[count++] = "1$r";
    forms[count++] = "0$r";
  }
  if (awaiting(Question::kName)) forms[count++] = ">|";
  const std::string_view text = string_;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view form = forms[i];
    if (text.starts_with(form)) {
      whole = true;
      return true;
    }
    if (form.starts_with(text)) {
      whole = false;
      return true;
    }
  }
  return false;
}

void KeyDecoder::control_string(std::uint8_t byte) {
  if (string_escape_) {
    if (byte == '\\' && string_whole_) {
      end_string();
      return;
    }
    // An ESC that is no string terminator ends the string unfinished.
    if (string_whole_) {
      state_ = State::kEscape;
      alt_ = false;
      step(byte);
    } else {
      abandon_string(kEsc);
      step(byte);
    }
    return;
  }
  if (byte == kEsc) {
    string_escape_ = true;
    return;
  }
  if (byte == 0x07 && string_whole_) {
    end_string();
    return;
  }
  if (string_whole_) {
    if (string_.size() < kMaxString) string_.push_back(static_cast<char>(byte));
    return;
  }
  string_.push_back(static_cast<char>(byte));
  if (byte < 0x20 || !string_is_answer(string_whole_)) {
    string_.pop_back();
    abandon_string(byte);
  }
}

void KeyDecoder::abandon_string(std::uint8_t byte) {
  const std::string text = std::move(string_);
  string_.clear();
  emit(KeyEvent::Symbol('P', kModAlt));
  for (const char c : text) step(static_cast<std::uint8_t>(c));
  step(byte);
}

void KeyDecoder::end_string() {
  const std::string_view s = string_;
  Answer answer;
  if (s.starts_with(">|")) {
    answer.question = Question::kName;
    answer.name = std::string(s.substr(2));
  } else {
    answer.question = Question::kStyle;
    if (s.size() > 5 && s.starts_with("1$r") && s.ends_with(" q")) {
      int style = 0;
      bool digits = true;
      for (char c : s.substr(3, s.size() - 5)) {
        // A style beyond the six there are is no answer: stop before the
        // number can grow past what an int holds.
        if (c < '0' || c > '9' || style > 6) {
          digits = false;
          break;
        }
        style = style * 10 + (c - '0');
      }
      if (digits && style <= 6) answer.style = style;
    }
  }
  // A question of this form is awaited, or the string would not have
  // been read as an answer.
  if (awaiting(answer.question)) {
    answered(std::move(answer));
  } else {
    state_ = State::kGround;
    alt_ = false;
  }
  string_.clear();
  string_whole_ = false;
}

void KeyDecoder::sequence(std::uint8_t byte) {
  if (byte < 0x20 || byte > 0x7E) {
    abandon(byte);
    return;
  }
  if (state_ == State::kCsi && byte == '[' && param_count_ == 0 && !intermediate_ && !private_) {
    state_ = State::kLinuxKey;
    return;
  }
  if (byte >= 0x30 && byte <= 0x3F) {  // a parameter byte
    if (intermediate_) {
      malformed_ = true;
    } else if (byte <= '9') {
      if (param_count_ == 0) param_count_ = 1;
      if (!sub_parameter_ && param_count_ <= kMaxParams) {
        std::uint16_t& p = params_[param_count_ - 1];
        p = static_cast<std::uint16_t>(std::min(p * 10 + (byte - '0'), 10000));
        digits_ = true;
        digit_params_ |= 1u << (param_count_ - 1);
      }
    } else if (byte == ';') {
      param_count_ = (param_count_ == 0 ? 1 : param_count_) + 1;
      digits_ = false;
      sub_parameter_ = false;
    } else if (byte == ':') {
      sub_parameter_ = true;
    } else {
      if (!private_) marker_ = byte;
      private_ = true;  // < = > ?
    }
    return;
  }
  if (byte <= 0x2F) {  // an intermediate byte
    // rxvt ends "CSI n $" with the dollar sign: Shift with key n.
    if (state_ == State::kCsi && byte == '$' && !intermediate_ && !private_ && param_count_ == 1 &&
        digits_) {
      finish_csi(byte);
      return;
    }
    intermediate_ = true;
    return;
  }
  if (state_ == State::kCsi) {
    finish_csi(byte);
  } else {
    finish_ss3(byte);
  }
}

std::uint16_t KeyDecoder::param(std::size_t i, std::uint16_t fallback) const {
  if (i >= param_count_ || i >= kMaxParams || params_[i] == 0) return fallback;
  return params_[i];
}

std::uint8_t KeyDecoder::modifiers(std::uint16_t parameter) const {
  std::uint8_t mods = alt_ ? kModAlt : 0;
  if (parameter >= 2 && parameter <= 16) {
    const unsigned bits = parameter - 1u;  // 1 Shift, 2 Alt, 4 Ctrl, 8 Meta
    if (bits & 1u) mods |= kModShift;
    if (bits & 2u) mods |= kModAlt;
    if (bits & 4u) mods |= kModCtrl;
    if (bits & 8u) mods |= kModAlt;
  }
  return mods;
}

// The answers to the terminal's version (DA2) and to where its cursor
// stands, while they are awaited.  They are no keys.
bool KeyDecoder::take_answer(std::uint8_t final_byte) {
  if (marker_ == '>' && final_byte == 'c' && !intermediate_ && awaiting(Question::kVersion)) {
    // An ESC typed just before the answer is the Esc key.
    if (alt_) keys_.push_back(KeyEvent::Char(kEsc));
    Answer answer;
    answer.question = Question::kVersion;
    answer.kind = param(0, 0);
    answer.version = param(1, 0);
    answered(std::move(answer));
    return true;
  }
  if (!awaiting(Question::kCursor) || private_ || intermediate_ || malformed_ ||
      final_byte != 'R' || param_count_ < 2 || (digit_params_ & 3u) != 3u)
    return false;
  if (alt_) keys_.push_back(KeyEvent::Char(kEsc));
  Answer answer;
  answer.question = Question::kCursor;
  answer.cursor = CursorReport{params_[0], params_[1]};
  answered(std::move(answer));
  return true;
}

void KeyDecoder::finish_csi(std::uint8_t final_byte) {
  if (take_answer(final_byte)) return;
  if (private_ || intermediate_ || malformed_) {
    emit(unknown());
    return;
  }
  Key key;
  if (letter_key(final_byte, key)) {
    // "CSI 1 ; m X"; older terminals send "CSI m X".  Anything else with
    // these final bytes (a cursor position report, say) is no key.
    const bool first_is_one = param(0, 1) == 1;
    const std::uint16_t m = param_count_ >= 2 ? param(1, 1) : param(0, 1);
    if ((param_count_ >= 2 && !first_is_one) || param_count_ > 2 || m > 16) {
      emit(unknown());
      return;
    }
    std::uint8_t mods = modifiers(m);
    if (param_count_ == 0 && putty_ && putty_application_ && is_arrow(key)) mods |= kModCtrl;
    emit(KeyEvent::Named(key, mods));
    return;
  }
  if (final_byte == 'Z') {
    emit(KeyEvent::Named(Key::kTab, static_cast<std::uint8_t>(modifiers(param(1, 1)) | kModShift)));
    return;
  }
  if (param_count_ == 0 && rxvt_arrow(final_byte, key)) {
    emit(KeyEvent::Named(key, static_cast<std::uint8_t>(modifiers(1) | kModShift)));
    return;
  }
  TildeKey tilde{};
  if (param_count_ >= 1 && param_count_ <= 2 && tilde_key(param(0, 0), tilde)) {
    finish_tilde(final_byte, tilde.key, tilde.modifiers);
    return;
  }
  emit(unknown());
}

// "CSI n ~" with the modifiers as its second parameter; rxvt ends the same
// numbers with $, ^ or @ for Shift, Ctrl or both.
void KeyDecoder::finish_tilde(std::uint8_t final_byte, Key key, std::uint8_t mods) {
  switch (final_byte) {
    case '~':
      if (param(1, 1) > 16) {
        emit(unknown());
        return;
      }
      mods |= modifiers(param(1, 1));
      break;
    case '$': mods |= modifiers(1) | kModShift; break;             // rxvt
    case '^': mods |= modifiers(1) | kModCtrl; break;              // rxvt
    case '@': mods |= modifiers(1) | kModCtrl | kModShift; break;  // rxvt
    default: emit(unknown()); return;
  }
  emit(KeyEvent::Named(key, mods));
}

void KeyDecoder::finish_ss3(std::uint8_t final_byte) {
  if (private_ || intermediate_ || malformed_) {
    emit(unknown());
    return;
  }
  // Old xterms put the modifier between SS3 and the final byte.
  const std::uint16_t m = param(param_count_ == 0 ? 0 : param_count_ - 1, 1);
  Key key;
  if (letter_key(final_byte, key)) {
    if (m > 16) {
      emit(unknown());
      return;
    }
    std::uint8_t mods = modifiers(m);
    if (param_count_ == 0 && putty_ && !putty_application_ && is_arrow(key)) mods |= kModCtrl;
    emit(KeyEvent::Named(key, mods));
    return;
  }
  if (param_count_ == 0 && rxvt_arrow(final_byte, key)) {
    emit(KeyEvent::Named(key, static_cast<std::uint8_t>(modifiers(1) | kModCtrl)));
    return;
  }
  std::uint8_t c = 0;
  if (param_count_ == 0 && !alt_ && keypad_character(final_byte, c)) {
    emit(KeyEvent::Char(c));
    return;
  }
  emit(unknown());
}

void KeyDecoder::linux_key(std::uint8_t byte) {
  if (byte < 0x20 || byte > 0x7E) {
    abandon(byte);
    return;
  }
  if (byte < 0x40) {
    // Not the Linux console's form after all; read on to the final byte.
    state_ = State::kCsi;
    malformed_ = true;
    sequence(byte);
    return;
  }
  if (byte >= 'A' && byte <= 'E') {
    emit(KeyEvent::Named(function_key(byte - 'A' + 1), modifiers(1)));
  } else {
    emit(unknown());
  }
}

void KeyDecoder::start_utf8(std::uint8_t lead) {
  utf8_.reset();
  if (utf8_.feed(lead) != Utf8Reader::Step::kMore) {
    emit(unknown());  // not a lead byte
    return;
  }
  state_ = State::kUtf8;
}

void KeyDecoder::utf8(std::uint8_t byte) {
  switch (utf8_.feed(byte)) {
    case Utf8Reader::Step::kMore: return;
    case Utf8Reader::Step::kCharacter: break;
    case Utf8Reader::Step::kInvalid:
    case Utf8Reader::Step::kBroken: abandon(byte); return;
  }
  if (alt_) {
    emit(unknown());  // Alt with a character: nothing the PC knows
    return;
  }
  if (const auto c = cp437_byte(utf8_.character())) {
    emit(KeyEvent::Char(*c));
  } else {
    emit(unknown());
  }
}

}  // namespace quorvelt
