// A whole PC in memory, for tests: a file system, the standard handles, a
// text screen of any size (80x25 unless set), a keyboard queue, the
// platform's settings, a log of the calls made, and switches that make any
// call fail in any way.
//
// SimMachine is the tests' handle on it (sim_machine.cc); its three
// services are held as every machine's are, each private to its file
// (sim_process.cc, sim_files.cc, sim_console.cc), the state every machine
// shares in its MachineCore.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/machine_core.h"
#include "platform/platform.h"
#include "platform/sim/fault_plan.h"

namespace quorvelt {

// Thrown by SimMachine when the program ends its process, so that a test
// gets control back with the exit status.
struct SimulatedExit {
  int status = 0;  // -1: ended at once, without a status
};

// Thrown when the program waits for a key that the test never typed.
struct SimulatedKeyboardEmpty {};

struct SimCallRecord {
  SimCall call;
  std::string text;  // e.g. "open C:\EMU\X.D64 2", "write 5 3", "close 5"
};

struct SimFile {
  std::vector<std::uint8_t> data;
  bool read_only = false;
  bool directory = false;
  std::uint16_t device_info = 0;  // bit 7 set: a character device
  // What the file is, whatever its name, as a host's device and inode: an
  // entry copied with it to another path is the same file under a second
  // name (a link, or the file in a renamed folder).  0: the machine gives
  // the file one of its own when it is added or first opened.
  std::uint32_t identity = 0;
};

class SimMachine : public Platform {
 public:
  SimMachine();
  ~SimMachine() override;

  // -------- set-up by the test
  Version version_reported{5, 0};
  ScreenGeometry geometry{80, 25};
  std::uint16_t stdin_info = kDevInfoDevice | kDevInfoConsoleInput | kDevInfoConsoleOutput;
  std::uint16_t stdout_info = kDevInfoDevice | kDevInfoConsoleInput | kDevInfoConsoleOutput;
  std::map<std::string, SimFile> disk;                      // the files, by canonical path
  std::set<std::string> directories;                        // paths that exist as directories
  std::map<std::uint8_t, std::string> current_directories;  // 3 = C:
  std::uint8_t drive = 2;                                   // C:
  std::vector<SimFault> faults;
  std::size_t open_handle_limit = 20;

  // Break checking as the program finds it, and as it left it.
  bool break_checking() const { return core_.break_check(); }
  void set_break_checking(bool on) { core_.set_break_check(on); }
  void redirect_stdin(std::string bytes);
  void redirect_stdout();
  void set_cursor(std::uint16_t row, std::uint16_t column) { cursor_ = {row, column}; }
  void fill_row(std::uint16_t row, std::string_view text);
  // Keys typed ahead of the program.
  void type(const std::vector<KeyEvent>& keys);
  void type_text(std::string_view text);
  // Keys typed only once the program waits with nothing left to read.
  void type_later(const std::vector<KeyEvent>& keys);
  // The screen takes a new size, as a terminal emulator that does not
  // reflow its lines does: each cell keeps its row and column where they
  // still exist, new cells are blank; with fewer rows, rows go off the top
  // as far as needed to keep the cursor's row and every row below it that
  // is not blank; the cursor stays in its cell, held inside the screen.
  void resize(ScreenGeometry size);
  // The same once the program waits with nothing left to read (after the
  // keys typed later before it); the wait gives Key::kResized.
  void resize_later(ScreenGeometry size);
  // A file of its own identity at path.
  void add_file(const std::string& path, std::vector<std::uint8_t> data, bool read_only = false);

  // -------- what the test reads back
  const std::vector<SimCallRecord>& calls() const { return calls_; }
  // Forgets the calls made so far and their counts, as though none had
  // been: a machine that serves call after call (a fuzz target's) stays
  // within its memory.
  void forget_calls();
  // The calls that touch files and devices, not the screen or the keyboard.
  std::vector<std::string> file_calls() const;
  const std::string& stdout_bytes() const { return stdout_; }
  // Every byte of direct console output, wherever it went.
  const std::string& raw_output() const { return raw_output_; }
  std::string screen_row(std::uint16_t row) const;  // 0-based, as bytes
  std::uint8_t cell(std::uint16_t row, std::uint16_t column) const;
  CellPos cursor() const { return cursor_; }
  CursorShape shape() const { return shape_; }
  int beeps_on_screen() const { return screen_beeps_; }
  std::size_t open_handles() const { return handles_.size(); }
  CriticalErrorHandler* critical_handler() const { return core_.critical_handler(); }
  int exit_status() const { return exit_status_; }
  // The last name that the path rules refused, with the rule, as told.
  struct RefusedName {
    std::string name;
    NameRefusal why;
  };
  const std::optional<RefusedName>& refused_name() const { return refused_name_; }
  // The last short write that the file services told of, with its handle.
  struct ToldShortWrite {
    std::uint16_t handle = 0;
    ShortWrite cut;
  };
  const std::optional<ToldShortWrite>& short_write() const { return short_write_; }
  // Each time the run told that a key prompt follows: the status the run
  // then ends with, and how many bytes of direct output had gone before.
  struct ToldKeyPrompt {
    std::uint8_t status = 0;
    std::size_t raw_output_before = 0;
  };
  const std::vector<ToldKeyPrompt>& told_key_prompts() const { return told_key_prompts_; }
  std::size_t keys_left() const;

  // -------- Platform: the machine's three services and its notes
  ProcessService& process() override;
  FileService& files() override;
  ConsoleService& console() override;
  NoteSink& notes() override;

 private:
  struct Handle {
    std::string path;
    AccessCode access = AccessCode::kRead;
    std::uint32_t position = 0;
  };

  // The three services, each private to its file (sim_process.cc,
  // sim_files.cc, sim_console.cc) and made by its factory, and the notes.
  class Process;
  class Files;
  class Console;
  class Notes;
  static std::unique_ptr<ProcessService> make_process(SimMachine& m);
  static std::unique_ptr<FileService> make_files(SimMachine& m);
  static std::unique_ptr<ConsoleService> make_console(SimMachine& m);

  // Logs the call; returns the fault that strikes it, if any.  Its
  // extended error stands from then on; a critical failure is first
  // reported to the installed handler, which may leave this call by
  // throwing.
  const SimFault* enter(SimCall call, std::string text);
  bool console_device(std::uint16_t info) const;
  // The console device's own output on the screen (direct_cursor.h), for
  // direct output and for handle 1 when it is the console.
  void tty_put(std::uint8_t byte);
  // Rows top..bottom up one, logged as the scroll call.
  void scroll_rows(std::uint16_t top, std::uint16_t bottom);

  // The break-check setting, the critical-error handler and the extended
  // error, as every machine keeps them.
  MachineCore core_;
  std::uint32_t last_identity_ = 0;  // the last identity given to a file
  std::vector<SimCallRecord> calls_;
  FaultPlan plan_;
  std::map<std::uint16_t, Handle> handles_;
  std::deque<std::uint8_t> stdin_;
  std::string stdout_;
  std::string raw_output_;
  std::deque<KeyEvent> keys_;
  // A batch of keys typed later, or a new size.
  struct Later {
    std::vector<KeyEvent> keys;
    std::optional<ScreenGeometry> size;
  };
  std::deque<Later> later_keys_;
  std::vector<std::uint8_t> screen_;
  CellPos cursor_;
  bool tty_wrap_ = false;  // direct output filled a row's last cell
  CursorShape shape_ = CursorShape::kStartUp;
  int screen_beeps_ = 0;
  int exit_status_ = -2;
  std::optional<RefusedName> refused_name_;
  std::optional<ToldShortWrite> short_write_;
  std::vector<ToldKeyPrompt> told_key_prompts_;

  std::unique_ptr<ProcessService> process_;
  std::unique_ptr<FileService> files_;
  std::unique_ptr<ConsoleService> console_;
  std::unique_ptr<Notes> notes_;
};

}  // namespace quorvelt
