// The line editor fed any keys from the keyboard, or any bytes from a
// redirected input.  Before every key it reads, the line must hold: at most
// 255 bytes, the cursor index within it, the screen cells of the line equal
// to its bytes, the cells behind it blank or as they were, the console
// cursor on the cell of the cursor index, and no cell outside the line's
// cells (and the function-key row) changed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/error.h"
#include "console/console.h"
#include "console/line_editor.h"
#include "fuzz_check.h"
#include "platform/platform_wrapper.h"
#include "platform/sim/sim_machine.h"

namespace {

using quorvelt::CountResult;
using quorvelt::Key;
using quorvelt::KeyEvent;

struct BreakEnd {};

class CheckedMachine : public quorvelt::SimMachine {
 public:
  const quorvelt::LineEditor* editor = nullptr;
  const quorvelt::Console* console_model = nullptr;
  std::size_t start = 0;  // the cell of index 0, counted across rows
  std::vector<std::uint8_t> before;

  void snapshot() {
    before.clear();
    for (std::uint16_t r = 0; r < geometry.rows; ++r)
      for (std::uint16_t c = 0; c < geometry.columns; ++c) before.push_back(cell(r, c));
  }

  // Not traced for coverage: the checks are not what the fuzzer explores,
  // and tracing their compares costs most of the time of a run.
  __attribute__((no_sanitize("coverage"))) void check() const {
    const quorvelt::LineBuffer& line = editor->line();
    fail_if(line.length() > quorvelt::kMaxInputLine);
    fail_if(line.cursor() > line.length());
    const quorvelt::ConsoleState& state = console_model->state();
    if (state.mode.line_unseen()) return;
    const std::size_t columns = geometry.columns;
    std::string screen;
    for (std::uint16_t r = 0; r + 1 < geometry.rows; ++r) screen += screen_row(r);
    for (std::size_t at = 0; at < screen.size(); ++at) {
      const auto now = static_cast<std::uint8_t>(screen[at]);
      if (at >= start && at < start + line.length()) {
        fail_if(now != line.at(at - start));
      } else if (at >= start && at <= start + quorvelt::kMaxInputLine) {
        fail_if(now != before[at] && now != 0x20);
      } else {
        fail_if(now != before[at]);
      }
    }
    const std::size_t cursor_cell = (state.cursor.row - 1u) * columns + (state.cursor.column - 1u);
    fail_if(cursor_cell != start + line.cursor());
  }

  // Every read of a key or of a byte checks the line first.
  quorvelt::FileService& files() override { return files_; }
  quorvelt::ConsoleService& console() override { return console_; }

 private:
  class CheckedFiles : public quorvelt::FileServiceWrapper {
   public:
    explicit CheckedFiles(CheckedMachine& m) : FileServiceWrapper(m.SimMachine::files()), m_(m) {}
    CountResult read(std::uint16_t handle, std::uint8_t* buffer, std::uint32_t count) override {
      m_.check();
      return FileServiceWrapper::read(handle, buffer, count);
    }

   private:
    CheckedMachine& m_;
  };
  class CheckedConsole : public quorvelt::ConsoleServiceWrapper {
   public:
    explicit CheckedConsole(CheckedMachine& m)
        : ConsoleServiceWrapper(m.SimMachine::console()), m_(m) {}
    KeyEvent read_key() override {
      m_.check();
      return ConsoleServiceWrapper::read_key();
    }

   private:
    CheckedMachine& m_;
  };
  CheckedFiles files_{*this};
  CheckedConsole console_{*this};
};

constexpr char kSymbols[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-=";

std::vector<KeyEvent> keys_of(const std::uint8_t* data, std::size_t size) {
  std::vector<KeyEvent> keys;
  constexpr int kKeyKinds = static_cast<int>(Key::kOther) + 1;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const std::uint8_t op = data[i];
    const std::uint8_t arg = data[i + 1];
    const auto mods = static_cast<std::uint8_t>((op >> 2) & 7);
    switch (op & 3) {
      case 0:
      case 1: keys.push_back(KeyEvent::Char(arg)); break;
      case 2: keys.push_back(KeyEvent::Named(static_cast<Key>(arg % kKeyKinds), mods)); break;
      default: keys.push_back(KeyEvent::Symbol(kSymbols[arg % (sizeof kSymbols - 1)], mods)); break;
    }
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > 600) return 0;
  const std::uint8_t mode = data[0];
  const bool stdin_redirected = (mode & 1) != 0;
  const bool stdout_redirected = (mode & 2) != 0;

  CheckedMachine m;
  m.geometry = {static_cast<std::uint16_t>((mode & 4) ? 40 : 80), 25};
  // Far enough from the bottom that a whole line never scrolls the window.
  const auto row = static_cast<std::uint16_t>((mode >> 3) % 15);
  const auto column = static_cast<std::uint16_t>(data[1] % m.geometry.columns);
  m.set_cursor(row, column);
  if (stdin_redirected) {
    m.redirect_stdin(std::string(reinterpret_cast<const char*>(data + 2), size - 2));
  } else {
    m.type(keys_of(data + 2, size - 2));
  }
  if (stdout_redirected) m.redirect_stdout();

  quorvelt::Console console(m);
  console.console_init();
  std::string pattern;
  for (std::uint16_t r = 0; r + 1 < m.geometry.rows; ++r) {
    pattern.clear();
    for (std::uint16_t c = 0; c < m.geometry.columns; ++c)
      pattern.push_back(static_cast<char>(0xB0 + (r * 7 + c) % 40));
    m.fill_row(r, pattern);
  }
  m.snapshot();
  m.start = static_cast<std::size_t>(row) * m.geometry.columns + column;

  quorvelt::LineEditor editor(console, [] { throw BreakEnd{}; });
  m.editor = &editor;
  m.console_model = &console;
  try {
    const std::string line = editor.edit_line();
    fail_if(line.size() > quorvelt::kMaxInputLine);
    fail_if(line != editor.line().text());
  } catch (const quorvelt::RaisedError& error) {
    fail_if(error.value() != quorvelt::kErrInputPastEnd);
  } catch (const BreakEnd&) {
  } catch (const quorvelt::SimulatedKeyboardEmpty&) {
    return 0;  // the keys ran out in the middle of the line
  }
  fail_if(console.state().input_active || console.state().echo_to_screen);
  return 0;
}
