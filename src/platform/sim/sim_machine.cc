/*
 * Holds the state of a simulated PC and lets a test set it up, change it and read it back. A
 * service call such as Process's goes through enter first, which logs it and looks for a fault to
 * strike it. Console bytes go through tty_put, which applies one computed step to screen, cursor
 * and pending wrap. The screen is one flat array indexed by row * geometry.columns + column, so
 * geometry and the array have to change together, as in resize, and callers pass rows and columns
 * that lie inside it.
 */
#include "platform/sim/sim_machine.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/direct_cursor.h"

namespace quorvelt {

void SimMachine::redirect_stdin(std::string bytes) {
  // With no device bits left, console_device is false for this value.
  stdin_info = 0;
  stdin_.assign(bytes.begin(), bytes.end());
}

void SimMachine::redirect_stdout() { stdout_info = 0; }

void SimMachine::fill_row(std::uint16_t row, std::string_view text) {
  // Text longer than the row is cut; shorter text leaves the rest of the row as it was.
  for (std::size_t i = 0; i < text.size() && i < geometry.columns; ++i)
    screen_[std::size_t{row} * geometry.columns + i] = static_cast<std::uint8_t>(text[i]);
}

void SimMachine::type(const std::vector<KeyEvent>& keys) {
  keys_.insert(keys_.end(), keys.begin(), keys.end());
}

void SimMachine::type_text(std::string_view text) {
  for (char c : text) keys_.push_back(KeyEvent::Char(static_cast<std::uint8_t>(c)));
}

void SimMachine::type_later(const std::vector<KeyEvent>& keys) {
  later_keys_.push_back({keys, std::nullopt});
}

void SimMachine::resize_later(ScreenGeometry size) {
  // The new size travels with a key event of its own, so keys_left counts a waiting resize as one
  // key.
  later_keys_.push_back({{KeyEvent::Named(Key::kResized)}, size});
}

// Needs at least one row and one column, as the cursor is clamped to size.rows - 1 and
// size.columns - 1.
void SimMachine::resize(ScreenGeometry size) {
  const ScreenGeometry old = geometry;
  auto blank_row = [&](int row) {
    for (int c = 0; c < old.columns; ++c)
      if (screen_[static_cast<std::size_t>(row) * old.columns + c] != 0x20) return false;
    return true;
  };
  int keep_below = cursor_.row + 1;  // the first row that may go
  for (int r = old.rows - 1; r > cursor_.row; --r)
    if (!blank_row(r)) {
      keep_below = r + 1;
      break;
    }
  // From 25 rows to 10, with the cursor in row 20 and the last text in row 22, keep_below is 23
  // and up is 13: old rows 13 to 22 become 0 to 9, and the cursor lands in row 7.
  const int up = std::max(0, keep_below - size.rows);
  std::vector<std::uint8_t> cells(std::size_t{size.rows} * size.columns, 0x20);
  for (int r = 0; r < size.rows && r + up < old.rows; ++r)
    for (int c = 0; c < size.columns && c < old.columns; ++c)
      cells[static_cast<std::size_t>(r) * size.columns + c] =
          screen_[static_cast<std::size_t>(r + up) * old.columns + c];
  screen_ = std::move(cells);
  geometry = size;
  // Text far below the cursor can push its row off the top; the difference is then negative and
  // the cursor is held in row 0.
  cursor_.row = static_cast<std::uint16_t>(std::clamp(cursor_.row - up, 0, size.rows - 1));
  cursor_.column =
      std::min<std::uint16_t>(cursor_.column, static_cast<std::uint16_t>(size.columns - 1));
  tty_wrap_ = false;
}

void SimMachine::add_file(const std::string& path, std::vector<std::uint8_t> data, bool read_only) {
  // An entry already at path is replaced and gets a new identity. Counting up first makes the
  // first one 1, since 0 means none given yet.
  disk[path] = SimFile{std::move(data), read_only, false, 0, ++last_identity_};
}

void SimMachine::forget_calls() {
  calls_.clear();
  plan_.forget();
}

std::vector<std::string> SimMachine::file_calls() const {
  std::vector<std::string> out;
  for (const SimCallRecord& r : calls_) {
    switch (r.call) {
      case SimCall::kOpen:
      case SimCall::kCreate:
      case SimCall::kClose:
      case SimCall::kSeek:
      case SimCall::kExtendedError:
      case SimCall::kCurrentDrive:
      case SimCall::kCurrentDirectory:
      case SimCall::kDiskReset:
      case SimCall::kSetDeviceInfo:
      case SimCall::kShortWrite: out.push_back(r.text); break;
      case SimCall::kDeviceInfo:
      case SimCall::kWrite:
      case SimCall::kRead: {
        // The standard handles are the console's business.
        const std::size_t from = r.text.find(' ') + 1;
        // In "write 5 3" from is 6 and the next space is at 7, which gives "5". Without a second
        // space substr runs to the end of the text.
        const std::string handle = r.text.substr(from, r.text.find(' ', from) - from);
        if (handle != "0" && handle != "1") out.push_back(r.text);
        break;
      }
      default: break;
    }
  }
  return out;
}

std::string SimMachine::screen_row(std::uint16_t row) const {
  const auto* begin = &screen_[std::size_t{row} * geometry.columns];
  return std::string(begin, begin + geometry.columns);
}

std::uint8_t SimMachine::cell(std::uint16_t row, std::uint16_t column) const {
  return screen_[std::size_t{row} * geometry.columns + column];
}

std::size_t SimMachine::keys_left() const {
  std::size_t n = keys_.size();
  for (const Later& batch : later_keys_) n += batch.keys.size();
  return n;
}

const SimFault* SimMachine::enter(SimCall call, std::string text) {
  // Logged before the fault is looked up, so a call that fails is in the log too.
  calls_.push_back({call, std::move(text)});
  const SimFault* fault = plan_.strike(faults, call);
  if (fault == nullptr) return nullptr;
  // Set before the handler can be told, so the error stands even when the handler throws. It also
  // stays when fails says no and the call goes on.
  core_.set_extended_error(fault->extended);
  return FaultPlan::fails(*fault, core_.critical_handler()) ? fault : nullptr;
}

bool SimMachine::console_device(std::uint16_t info) const {
  return (info & kDevInfoDevice) != 0 &&
         (info & (kDevInfoConsoleInput | kDevInfoConsoleOutput)) != 0;
}

// The console device's own output (direct_cursor.h).
void SimMachine::tty_put(std::uint8_t byte) {
  const DirectStep step = direct_output_step(byte, geometry, {cursor_, tty_wrap_});
  // The scroll comes before the write: step.cell names a place on the screen as it is after the
  // scroll.
  if (step.scroll) scroll_rows(0, static_cast<std::uint16_t>(window_rows(geometry) - 1));
  if (step.cell) screen_[std::size_t{step.cell->row} * geometry.columns + step.cell->column] = byte;
  if (step.beep) ++screen_beeps_;
  cursor_ = step.cursor.at;
  tty_wrap_ = step.cursor.wrap_pending;
}

void SimMachine::scroll_rows(std::uint16_t top, std::uint16_t bottom) {
  // Written straight to the log, not through enter, so no fault strikes here.
  calls_.push_back(
      {SimCall::kScrollUp, "scroll_up " + std::to_string(top) + " " + std::to_string(bottom)});
  const std::size_t width = geometry.columns;
  // Going downwards, each row is copied up before it is overwritten itself. With top equal to
  // bottom nothing moves and the row is only blanked.
  for (std::size_t row = top; row < bottom; ++row)
    std::copy_n(&screen_[(row + 1) * width], width, &screen_[row * width]);
  std::fill_n(&screen_[bottom * width], width, 0x20);
}

// ------------------------------------------------------------------- notes

class SimMachine::Notes final : public NoteSink {
 public:
  explicit Notes(SimMachine& m) : m_(m) {}

  void name_refused(std::string_view name, NameRefusal why) override {
    m_.refused_name_ = RefusedName{std::string(name), why};
  }
  void before_key_prompt(std::uint8_t status) override {
    m_.told_key_prompts_.push_back({status, m_.raw_output_.size()});
  }

 private:
  SimMachine& m_;
};

// The services and notes are declared last in the class, so the state they refer to is built
// before them and destroyed after them.
SimMachine::SimMachine()
    : process_(make_process(*this)),
      files_(make_files(*this)),
      console_(make_console(*this)),
      notes_(std::make_unique<Notes>(*this)) {
  screen_.assign(static_cast<std::size_t>(geometry.rows) * geometry.columns, 0x20);
  directories.insert("C:\\");
  // This map counts drives from 1, so C: is 3 here but 2 in drive.
  current_directories[3] = "";
}

// Defined here because destroying notes_ needs the complete Notes class.
SimMachine::~SimMachine() = default;

ProcessService& SimMachine::process() { return *process_; }
FileService& SimMachine::files() { return *files_; }
ConsoleService& SimMachine::console() { return *console_; }
NoteSink& SimMachine::notes() { return *notes_; }

}  // namespace quorvelt
