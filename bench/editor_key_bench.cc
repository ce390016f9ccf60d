// The time the line editor takes for one key on a full line of 255
// characters: the editor and the console's screen model, on a platform
// that does nothing with the screen and hands out scripted keys.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/line_editor.h"
#include "platform/platform.h"

namespace {

using namespace quorvelt;

// Answers each call with a fixed result. Both ways of ending the process abort, because they are
// declared [[noreturn]] and so cannot simply come back, and a benchmark run has no reason to reach
// them.
class NullProcess : public ProcessService {
 public:
  Version version() override { return {5, 0}; }
  [[noreturn]] void end_process(std::uint8_t) override { std::abort(); }
  [[noreturn]] void terminate_at_once() override { std::abort(); }
  bool break_check() override { return false; }
  void set_break_check(bool) override {}
  CriticalErrorHandler* set_critical_handler(CriticalErrorHandler*) override { return nullptr; }
};

class NullFiles : public FileService {
 public:
  // A read succeeds with a count of zero, so keys reach the editor through the console service
  // alone.
  CountResult read(std::uint16_t, std::uint8_t*, std::uint32_t) override { return {0, kDosOk}; }
  CountResult write(std::uint16_t, const std::uint8_t*, std::uint32_t count) override {
    return {count, kDosOk};
  }
  // Every handle, whatever its number, is reported as a device that is both console input and
  // console output.
  DeviceInfoResult device_info(std::uint16_t) override {
    return {
        static_cast<std::uint16_t>(kDevInfoDevice | kDevInfoConsoleInput | kDevInfoConsoleOutput),
        kDosOk};
  }
  DosError set_device_info(std::uint16_t, std::uint16_t) override { return kDosOk; }
  HandleResult open(const std::string&, const TypedPath&, AccessCode) override {
    return {0, kDosFileNotFound};
  }
  HandleResult create(const std::string&, const TypedPath&) override {
    return {0, kDosAccessDenied};
  }
  DosError close(std::uint16_t) override { return kDosOk; }
  PositionResult seek(std::uint16_t, std::uint32_t offset, SeekOrigin) override {
    return {offset, kDosOk};
  }
  DosError extended_error() override { return kDosOk; }
  std::uint8_t current_drive() override { return 2; }
  DirectoryResult current_directory(std::uint8_t) override { return {"", kDosOk}; }
  void disk_reset() override {}
};

class NullConsole : public ConsoleService {
 public:
  // Both hooks start empty, and calling an empty std::function throws std::bad_function_call. They
  // must be set before anything polls or reads a key.
  std::function<KeyEvent()> next_key;
  std::function<bool()> waiting;

  // DoNotOptimize makes the value count as used, so the compiler cannot drop the work that
  // produced it.
  void console_output(std::uint8_t byte) override { benchmark::DoNotOptimize(byte); }
  bool key_waiting() override { return waiting(); }
  KeyEvent read_key() override { return next_key(); }
  void flush_keyboard() override {}
  std::uint8_t flush_and_read_char() override { return 0x0D; }
  ScreenGeometry screen_geometry() override { return {80, 25}; }
  CellPos cursor_position() override { return {0, 0}; }
  void set_cursor_position(CellPos pos) override { benchmark::DoNotOptimize(pos); }
  void put_cell(CellPos pos, std::uint8_t glyph) override {
    benchmark::DoNotOptimize(pos);
    benchmark::DoNotOptimize(glyph);
  }
  void scroll_up(std::uint16_t, std::uint16_t) override {}
  void clear_row(std::uint16_t) override {}
  CursorShape cursor_shape() override { return CursorShape::kStartUp; }
  void set_cursor_shape(CursorShape) override {}
};

class NullPlatform : public Platform {
 public:
  ProcessService& process() override { return process_; }
  FileService& files() override { return files_; }
  ConsoleService& console() override { return console_; }
  NoteSink& notes() override { return notes_; }
  // The same object as console(), but with its concrete type, which is the only way to reach the
  // two hooks.
  NullConsole& keys() { return console_; }

 private:
  NullProcess process_;
  NullFiles files_;
  NullConsole console_;
  NoteSink notes_;
};

const std::string kPrompt = "(e.g. c:\\emulator\\ultima\\u4c-brit.d64 )? ";

KeyEvent ch(char c) { return KeyEvent::Char(static_cast<std::uint8_t>(c)); }

// A full line of path-like words, the cursor in its middle, then one key
// of cycle per iteration; cycle undoes itself so that the line stays full.
void KeyOnFullLine(benchmark::State& state, bool insert, std::vector<KeyEvent> cycle) {
  // Declared first so that it is destroyed last: the console refers to it, and the editor to the
  // console.
  NullPlatform platform;
  Console console(platform);
  console.console_init();
  console.write_text(kPrompt);
  LineEditor editor(console, [] { std::abort(); });

  std::deque<KeyEvent> setup;
  for (int i = 0; i < 255; ++i) setup.push_back(ch(i % 8 == 7 ? '\\' : 'a' + i % 26));
  // From index 255 behind the last character, 128 steps left put the cursor at index 127.
  for (int i = 0; i < 128; ++i) setup.push_back(KeyEvent::Named(Key::kLeft));
  if (insert) setup.push_back(KeyEvent::Named(Key::kInsert));

  std::size_t next = 0;
  // False once the setup keys are gone, although next_key still has keys to give. Each measured
  // key therefore looks like one typed with nothing behind it.
  platform.keys().waiting = [&] { return !setup.empty(); };
  platform.keys().next_key = [&]() -> KeyEvent {
    if (!setup.empty()) {
      const KeyEvent k = setup.front();
      setup.pop_front();
      return k;
    }
    // The first KeepRunning call starts the clock, so the setup keys stay untimed. Each later call
    // comes when the editor wants another key, so one iteration spans the handling of one key up
    // to the next read. When it returns false the clock has stopped, and the carriage return ends
    // the line.
    if (!state.KeepRunning()) return ch('\r');
    // The reported time is the mean over the keys of the cycle, not the time of a whole cycle.
    return cycle[next++ % cycle.size()];
  };
  // This one call runs the whole benchmark: the editor pulls the setup, the measured keys and the
  // final carriage return through next_key.
  const std::string line = editor.edit_line();
  // A cycle cut off by the last iteration may leave one byte out.
  if (line.size() < 254) state.SkipWithError("the line did not stay full");
}

const KeyEvent kLeft = KeyEvent::Named(Key::kLeft);
const KeyEvent kRight = KeyEvent::Named(Key::kRight);

BENCHMARK_CAPTURE(KeyOnFullLine, overwrite_then_left, false, std::vector<KeyEvent>{ch('X'), kLeft});
// Insert mode is needed here: Backspace takes the line from 255 to 254 bytes and Y brings it back
// to 255. Overwriting would replace the next character instead, and the line would lose a byte in
// every round.
BENCHMARK_CAPTURE(KeyOnFullLine, backspace_then_insert, true,
                  std::vector<KeyEvent>{ch(0x08), ch('Y')});
BENCHMARK_CAPTURE(KeyOnFullLine, delete_then_insert, false,
                  std::vector<KeyEvent>{KeyEvent::Named(Key::kDelete),
                                        KeyEvent::Named(Key::kInsert), ch('Z'), kLeft});
// The cursor jumps between index 0 and index 255. With the 41-character prompt the line covers 296
// cells, so at 80 columns each jump crosses from the first row to the fourth or back.
BENCHMARK_CAPTURE(KeyOnFullLine, home_then_end, false,
                  std::vector<KeyEvent>{KeyEvent::Named(Key::kHome), KeyEvent::Named(Key::kEnd)});
BENCHMARK_CAPTURE(KeyOnFullLine, word_left_then_right, false,
                  std::vector<KeyEvent>{KeyEvent::Named(Key::kLeft, kModCtrl),
                                        KeyEvent::Named(Key::kRight, kModCtrl)});
BENCHMARK_CAPTURE(KeyOnFullLine, left_then_right, false, std::vector<KeyEvent>{kLeft, kRight});
// With a single key in the cycle the index is always 0, so this figure is for that key alone.
BENCHMARK_CAPTURE(KeyOnFullLine, refused_key, false,
                  std::vector<KeyEvent>{KeyEvent::Named(Key::kPageUp)});

}  // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
