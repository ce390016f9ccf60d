// The simulated PC's console: its text screen, the keys typed for the test
// and the console device's own output.
#include <algorithm>
#include <memory>
#include <string>

#include "platform/sim/sim_machine.h"

namespace quorvelt {

// Keeps no state of its own: screen, cursor and keys live in the SimMachine, which must outlive
// it.
class SimMachine::Console final : public ConsoleService {
 public:
  explicit Console(SimMachine& m) : m_(m) {}

  void console_output(std::uint8_t byte) override {
    // A struck call drops the byte: neither raw_output_ nor the screen or stdout_ gets it.
    const SimFault* fault =
        m_.enter(SimCall::kConsoleOutput, "console_output " + std::to_string(byte));
    if (fault != nullptr) return;
    m_.raw_output_.push_back(static_cast<char>(byte));
    if (m_.console_device(m_.stdout_info)) {
      m_.tty_put(byte);
    } else {
      m_.stdout_.push_back(static_cast<char>(byte));
    }
  }

  bool key_waiting() override {
    m_.enter(SimCall::kKeyWaiting, "key_waiting");
    // Keys still in later_keys_ do not count: they join keys_ when a read finds it empty.
    return !m_.keys_.empty();
  }

  KeyEvent read_key() override {
    m_.enter(SimCall::kReadKey, "read_key");
    // An empty queue takes the next later batch; with none left, the throw ends a wait that
    // nothing could end.
    if (m_.keys_.empty() && !release_later_keys()) throw SimulatedKeyboardEmpty{};
    const KeyEvent key = m_.keys_.front();
    m_.keys_.pop_front();
    return key;
  }

  void flush_keyboard() override {
    m_.enter(SimCall::kFlushKeyboard, "flush_keyboard");
    m_.keys_.clear();
  }

  std::uint8_t flush_and_read_char() override {
    m_.enter(SimCall::kFlushAndReadChar, "flush_and_read_char");
    // Drops the queued keys but not later_keys_, so a later batch can still answer this read.
    m_.keys_.clear();
    for (;;) {
      if (m_.keys_.empty() && !release_later_keys()) throw SimulatedKeyboardEmpty{};
      const KeyEvent key = m_.keys_.front();
      m_.keys_.pop_front();
      // Keys other than characters are taken off the queue and dropped.
      if (key.key == Key::kCharacter) return key.character;
    }
  }

  ScreenGeometry screen_geometry() override {
    m_.enter(SimCall::kScreenGeometry, "screen_geometry");
    // The cells follow a changed geometry here: a different total refills them with blanks, losing
    // what they held. put_cell and clear_row index them without a check.
    if (m_.screen_.size() != static_cast<std::size_t>(m_.geometry.rows) * m_.geometry.columns)
      m_.screen_.assign(static_cast<std::size_t>(m_.geometry.rows) * m_.geometry.columns, 0x20);
    return m_.geometry;
  }

  CellPos cursor_position() override {
    m_.enter(SimCall::kCursorPosition, "cursor_position");
    return m_.cursor_;
  }

  void set_cursor_position(CellPos pos) override {
    m_.calls_.push_back({SimCall::kSetCursorPosition, "set_cursor_position"});
    m_.cursor_ = pos;
    // A pending wrap belongs to the old position and must not carry over.
    m_.tty_wrap_ = false;
  }

  void put_cell(CellPos pos, std::uint8_t glyph) override {
    m_.calls_.push_back({SimCall::kPutCell, "put_cell"});
    // Cells lie row by row: row 2, column 5 on 80 columns is cell 165.
    m_.screen_[std::size_t{pos.row} * m_.geometry.columns + pos.column] = glyph;
  }

  void scroll_up(std::uint16_t top, std::uint16_t bottom) override { m_.scroll_rows(top, bottom); }

  void clear_row(std::uint16_t row) override {
    m_.calls_.push_back({SimCall::kClearRow, "clear_row " + std::to_string(row)});
    std::fill_n(&m_.screen_[std::size_t{row} * m_.geometry.columns], m_.geometry.columns, 0x20);
  }

  CursorShape cursor_shape() override {
    m_.enter(SimCall::kCursorShape, "cursor_shape");
    return m_.shape_;
  }

  void set_cursor_shape(CursorShape shape) override {
    m_.calls_.push_back(
        {SimCall::kSetCursorShape, "set_cursor_shape " + std::to_string(static_cast<int>(shape))});
    m_.shape_ = shape;
  }

 private:
  // Moves the front batch into keys_. Its size change comes first, so whoever reads those keys
  // finds the new size in place.
  bool release_later_keys() {
    if (m_.later_keys_.empty()) return false;
    const Later& later = m_.later_keys_.front();
    if (later.size) m_.resize(*later.size);
    m_.keys_.insert(m_.keys_.end(), later.keys.begin(), later.keys.end());
    // Last, because later refers to the element that this removes.
    m_.later_keys_.pop_front();
    return true;
  }

  SimMachine& m_;
};

std::unique_ptr<ConsoleService> SimMachine::make_console(SimMachine& m) {
  return std::make_unique<Console>(m);
}

}  // namespace quorvelt
