#include "platform/sim/sim_machine.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/direct_cursor.h"
#include "platform/proof_book.h"

namespace quorvelt {

const char* sim_call_name(SimCall call) {
  static const char* const kNames[] = {
      "version", "break_check", "set_break_check", "set_critical_handler",
      "read", "write", "device_info", "set_device_info",
      "open", "create", "close", "seek", "extended_error", "current_drive",
      "current_directory", "disk_reset", "short_write", "console_output",
      "key_waiting", "read_key", "flush_keyboard", "flush_and_read_char",
      "screen_geometry", "cursor_position", "set_cursor_position", "put_cell",
      "scroll_up", "clear_row", "cursor_shape", "set_cursor_shape",
      "end_process", "terminate_at_once",
  };
  return kNames[static_cast<std::size_t>(call)];
}

void SimMachine::redirect_stdin(std::string bytes) {
  stdin_info = 0;
  stdin_.assign(bytes.begin(), bytes.end());
}

void SimMachine::redirect_stdout() { stdout_info = 0; }

void SimMachine::fill_row(std::uint16_t row, std::string_view text) {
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
  later_keys_.push_back({{KeyEvent::Named(Key::kResized)}, size});
}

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
  const int up = std::max(0, keep_below - size.rows);
  std::vector<std::uint8_t> cells(std::size_t{size.rows} * size.columns, 0x20);
  for (int r = 0; r < size.rows && r + up < old.rows; ++r)
    for (int c = 0; c < size.columns && c < old.columns; ++c)
      cells[static_cast<std::size_t>(r) * size.columns + c] =
          screen_[static_cast<std::size_t>(r + up) * old.columns + c];
  screen_ = std::move(cells);
  geometry = size;
  cursor_.row = static_cast<std::uint16_t>(std::clamp(cursor_.row - up, 0, size.rows - 1));
  cursor_.column = std::min<std::uint16_t>(cursor_.column,
                                           static_cast<std::uint16_t>(size.columns - 1));
  tty_wrap_ = false;
}

void SimMachine::add_file(const std::string& path,
                          std::vector<std::uint8_t> data, bool read_only) {
  disk[path] = SimFile{std::move(data), read_only, false, 0, ++last_identity_};
}

void SimMachine::forget_calls() {
  calls_.clear();
  counts_.clear();
}

std::vector<std::string> SimMachine::file_calls() const {
  std::vector<std::string> out;
  for (const SimCallRecord& r : calls_) {
    switch (r.call) {
      case SimCall::kOpen: case SimCall::kCreate: case SimCall::kClose:
      case SimCall::kSeek: case SimCall::kExtendedError:
      case SimCall::kCurrentDrive: case SimCall::kCurrentDirectory:
      case SimCall::kDiskReset: case SimCall::kSetDeviceInfo:
      case SimCall::kShortWrite:
        out.push_back(r.text);
        break;
      case SimCall::kDeviceInfo: case SimCall::kWrite: case SimCall::kRead: {
        // The standard handles are the console's business.
        const std::size_t from = r.text.find(' ') + 1;
        const std::string handle = r.text.substr(from, r.text.find(' ', from) - from);
        if (handle != "0" && handle != "1") out.push_back(r.text);
        break;
      }
      default:
        break;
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
  calls_.push_back({call, std::move(text)});
  const int count = ++counts_[call];
  for (const SimFault& fault : faults) {
    if (fault.call != call) continue;
    if (fault.occurrence != 0 && fault.occurrence != count) continue;
    last_extended_ = fault.extended;
    if (fault.critical && handler_ != nullptr) {
      const CriticalAnswer answer = handler_->on_critical_error(*fault.critical);
      if (answer == CriticalAnswer::kIgnore) return nullptr;
    }
    return &fault;
  }
  return nullptr;
}


bool SimMachine::console_device(std::uint16_t info) const {
  return (info & kDevInfoDevice) != 0 &&
         (info & (kDevInfoConsoleInput | kDevInfoConsoleOutput)) != 0;
}

namespace {

// The machine's file system takes both separators alike.
std::string with_backslashes(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

}  // namespace

// The console device's own output (direct_cursor.h).
void SimMachine::tty_put(std::uint8_t byte) {
  const DirectStep step = direct_output_step(byte, geometry, {cursor_, tty_wrap_});
  if (step.scroll) scroll_rows(0, static_cast<std::uint16_t>(window_rows(geometry) - 1));
  if (step.cell) screen_[std::size_t{step.cell->row} * geometry.columns + step.cell->column] = byte;
  if (step.beep) ++screen_beeps_;
  cursor_ = step.cursor.at;
  tty_wrap_ = step.cursor.wrap_pending;
}

void SimMachine::scroll_rows(std::uint16_t top, std::uint16_t bottom) {
  calls_.push_back({SimCall::kScrollUp, "scroll_up " + std::to_string(top) + " " +
                                            std::to_string(bottom)});
  const std::size_t width = geometry.columns;
  for (std::size_t row = top; row < bottom; ++row)
    std::copy_n(&screen_[(row + 1) * width], width, &screen_[row * width]);
  std::fill_n(&screen_[bottom * width], width, 0x20);
}

// ------------------------------------------------------------------ process

class SimMachine::Process final : public ProcessService {
 public:
  explicit Process(SimMachine& m) : m_(m) {}

  Version version() override {
    m_.enter(SimCall::kVersion, "version");
    return m_.version_reported;
  }

  [[noreturn]] void end_process(std::uint8_t status) override {
    m_.enter(SimCall::kEndProcess, "end_process " + std::to_string(status));
    m_.exit_status_ = status;
    throw SimulatedExit{status};
  }

  [[noreturn]] void terminate_at_once() override {
    m_.enter(SimCall::kTerminateAtOnce, "terminate_at_once");
    m_.exit_status_ = -1;
    throw SimulatedExit{-1};
  }

  bool break_check() override {
    m_.enter(SimCall::kBreakCheck, "break_check");
    return m_.break_checking;
  }

  void set_break_check(bool on) override {
    m_.enter(SimCall::kSetBreakCheck, std::string("set_break_check ") + (on ? "1" : "0"));
    m_.break_checking = on;
  }

  CriticalErrorHandler* set_critical_handler(CriticalErrorHandler* handler) override {
    m_.enter(SimCall::kSetCriticalHandler,
             handler == nullptr ? "set_critical_handler none" : "set_critical_handler");
    return std::exchange(m_.handler_, handler);
  }

 private:
  SimMachine& m_;
};

// ------------------------------------------------------------ handles, files

class SimMachine::Files final : public FileService {
 public:
  explicit Files(SimMachine& m) : m_(m) {}

  CountResult read(std::uint16_t handle, std::uint8_t* buffer, std::uint32_t count) override {
    const SimFault* fault =
        m_.enter(SimCall::kRead, "read " + std::to_string(handle) + " " +
                                  std::to_string(count));
    if (fault != nullptr) return {0, fault->error};
    if (handle != kStdinHandle) return read_file(handle, buffer, count);
    std::uint32_t n = 0;
    while (n < count && !m_.stdin_.empty()) {
      buffer[n++] = m_.stdin_.front();
      m_.stdin_.pop_front();
    }
    return {n, kDosOk};
  }

  CountResult write(std::uint16_t handle, const std::uint8_t* data, std::uint32_t count) override {
    const SimFault* fault =
        m_.enter(SimCall::kWrite, "write " + std::to_string(handle) + " " +
                                   std::to_string(count));
    std::uint32_t allowed = count;
    if (fault != nullptr) {
      if (!fault->short_count) return {0, fault->error};
      allowed = std::min(count, *fault->short_count);
    }
    if (handle == kStdoutHandle) {
      if (m_.console_device(m_.stdout_info)) {
        for (std::uint32_t i = 0; i < allowed; ++i) m_.tty_put(data[i]);
      } else {
        m_.stdout_.append(reinterpret_cast<const char*>(data), allowed);
      }
      return {allowed, kDosOk};
    }
    const auto it = m_.handles_.find(handle);
    if (it == m_.handles_.end()) return {0, kDosInvalidHandle};
    Handle& h = it->second;
    if (h.access == AccessCode::kRead) return {0, kDosAccessDenied};
    SimFile& file = m_.disk[h.path];
    if ((file.device_info & kDevInfoDevice) == 0) {
      if (count == 0) file.data.resize(h.position, 0);  // a write of no bytes sets the length
      if (allowed > 0) {
        if (file.data.size() < h.position + allowed) file.data.resize(h.position + allowed, 0);
        std::copy_n(data, allowed, file.data.begin() + h.position);
      }
    }
    h.position += allowed;
    return {allowed, kDosOk};
  }

  DeviceInfoResult device_info(std::uint16_t handle) override {
    const SimFault* fault =
        m_.enter(SimCall::kDeviceInfo, "device_info " + std::to_string(handle));
    if (fault != nullptr) return {0, fault->error};
    if (handle == kStdinHandle) return {m_.stdin_info, kDosOk};
    if (handle == kStdoutHandle) return {m_.stdout_info, kDosOk};
    const auto it = m_.handles_.find(handle);
    if (it == m_.handles_.end()) return {0, kDosInvalidHandle};
    const SimFile& file = m_.disk[it->second.path];
    return {static_cast<std::uint16_t>(file.device_info != 0 ? file.device_info
                                                             : kDevInfoDriveC),
            kDosOk};
  }

  DosError set_device_info(std::uint16_t handle, std::uint16_t info) override {
    const SimFault* fault =
        m_.enter(SimCall::kSetDeviceInfo, "set_device_info " +
                                           std::to_string(handle) + " " +
                                           std::to_string(info));
    if (fault != nullptr) return fault->error;
    const auto it = m_.handles_.find(handle);
    if (it == m_.handles_.end()) return kDosInvalidHandle;
    SimFile& file = m_.disk[it->second.path];
    if ((file.device_info & kDevInfoDevice) == 0) return kDosInvalidFunction;
    file.device_info = static_cast<std::uint16_t>((file.device_info & 0xFF00) | info);
    return kDosOk;
  }

  // The file that is opened is held to the file proved, as on the hosts
  // (proof_book.h): after a proof, an open that may write, or a step down
  // to reading once writing has begun, that finds another file or nothing
  // under the path gets 2, and nothing is created.
  HandleResult open(const std::string& given, const TypedPath&, AccessCode access) override {
    const std::string path = with_backslashes(given);
    const SimFault* fault =
        m_.enter(SimCall::kOpen,
              "open " + path + " " + std::to_string(static_cast<int>(access)));
    if (access != AccessCode::kRead) book_.begin_writing();
    if (fault != nullptr) return {0, fault->error};
    m_.last_extended_ = kDosOk;
    const bool proving = book_.proves(access);
    const bool held = !proving && book_.proved();
    const auto it = m_.disk.find(path);
    const bool directory =
        it == m_.disk.end() ? m_.directories.count(path) != 0 : it->second.directory;
    if (it == m_.disk.end() && !directory) {
      if (held) return {0, kDosFileNotFound};
      return {0, parent_exists(path) ? kDosFileNotFound : kDosPathNotFound};
    }
    // A directory or a read-only file refuses writing before the open has
    // anything to look at.
    if (access != AccessCode::kRead && (directory || it->second.read_only))
      return {0, kDosAccessDenied};
    Opened opened;
    if (!directory) opened = opened_of(it->second);
    if (held && (directory || !book_.admits(opened))) return {0, kDosFileNotFound};
    if (directory) return {0, kDosAccessDenied};
    if (m_.handles_.size() >= m_.open_handle_limit) return {0, kDosTooManyOpenFiles};
    if (proving) book_.record(opened);
    std::uint16_t handle = 5;
    while (m_.handles_.count(handle) != 0) ++handle;
    m_.handles_[handle] = Handle{path, access, 0};
    return {handle, kDosOk};
  }

  HandleResult create(const std::string& given, const TypedPath&) override {
    const std::string path = with_backslashes(given);
    const SimFault* fault = m_.enter(SimCall::kCreate, "create " + path);
    if (fault != nullptr) return {0, fault->error};
    // Once a file has been proved, nothing is made, whatever the path.
    if (book_.proved()) return {0, kDosFileNotFound};
    const auto it = m_.disk.find(path);
    if (it != m_.disk.end() && (it->second.read_only || it->second.directory))
      return {0, kDosAccessDenied};
    if (!parent_exists(path)) return {0, kDosPathNotFound};
    if (m_.handles_.size() >= m_.open_handle_limit) return {0, kDosTooManyOpenFiles};
    SimFile& file = m_.disk[path];
    file.data.clear();
    if (file.identity == 0) file.identity = ++m_.last_identity_;
    std::uint16_t handle = 5;
    while (m_.handles_.count(handle) != 0) ++handle;
    m_.handles_[handle] = Handle{path, AccessCode::kReadWrite, 0};
    return {handle, kDosOk};
  }

  void short_write(std::uint16_t handle, const ShortWrite& cut) override {
    m_.enter(SimCall::kShortWrite, "short_write " + std::to_string(handle) + " " +
                                       std::to_string(cut.written) + " of " +
                                       std::to_string(cut.asked));
    m_.short_write_ = ToldShortWrite{handle, cut};
  }

  DosError close(std::uint16_t handle) override {
    const SimFault* fault =
        m_.enter(SimCall::kClose, "close " + std::to_string(handle));
    // A refused close still gives the handle up, as the PC's does.
    const bool known = m_.handles_.erase(handle) != 0;
    if (fault != nullptr) return fault->error;
    return known ? kDosOk : kDosInvalidHandle;
  }

  PositionResult seek(std::uint16_t handle, std::uint32_t offset, SeekOrigin origin) override {
    const bool from_end = origin == SeekOrigin::kEnd;
    const SimFault* fault =
        m_.enter(SimCall::kSeek, "seek " + std::to_string(handle) + (from_end ? " end " : " ") +
                                     std::to_string(offset));
    if (fault != nullptr) return {0, fault->error};
    const auto it = m_.handles_.find(handle);
    if (it == m_.handles_.end()) return {0, kDosInvalidHandle};
    const std::size_t base = from_end ? m_.disk[it->second.path].data.size() : 0;
    it->second.position = static_cast<std::uint32_t>(base + offset);
    return {it->second.position, kDosOk};
  }

  DosError extended_error() override {
    m_.enter(SimCall::kExtendedError, "extended_error");
    if (m_.version_reported.major < 3) return kDosOk;
    return m_.last_extended_;
  }

  std::uint8_t current_drive() override {
    m_.enter(SimCall::kCurrentDrive, "current_drive");
    return m_.drive;
  }

  DirectoryResult current_directory(std::uint8_t which) override {
    const SimFault* fault = m_.enter(SimCall::kCurrentDirectory,
                                  "current_directory " + std::to_string(which));
    if (fault != nullptr) return {"", fault->error};
    const std::uint8_t key = which == 0 ? static_cast<std::uint8_t>(m_.drive + 1) : which;
    const auto it = m_.current_directories.find(key);
    if (it == m_.current_directories.end()) return {"", kDosInvalidDrive};
    return {it->second, kDosOk};
  }

  void disk_reset() override { m_.enter(SimCall::kDiskReset, "disk_reset"); }

 private:
  // A file's bytes from the handle's position on, where it is open for
  // reading.
  CountResult read_file(std::uint16_t handle, std::uint8_t* buffer, std::uint32_t count) {
    const auto it = m_.handles_.find(handle);
    if (it == m_.handles_.end()) return {0, kDosInvalidHandle};
    Handle& h = it->second;
    if (h.access == AccessCode::kWrite) return {0, kDosAccessDenied};
    const std::vector<std::uint8_t>& data = m_.disk[h.path].data;
    if (h.position >= data.size()) return {0, kDosOk};
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(count, data.size() - h.position));
    std::copy_n(data.begin() + h.position, n, buffer);
    h.position += n;
    return {n, kDosOk};
  }

  using Opened = ProofBook<std::uint32_t>::Opened;

  // What an open of file got: a device has no identity.
  Opened opened_of(SimFile& file) {
    if ((file.device_info & kDevInfoDevice) != 0) return std::nullopt;
    if (file.identity == 0) file.identity = ++m_.last_identity_;
    return file.identity;
  }

  bool parent_exists(const std::string& path) const {
    const std::size_t cut = path.find_last_of("\\/");
    if (cut == std::string::npos) return true;
    const std::string parent = path.substr(0, cut + 1);
    if (m_.directories.count(parent) != 0) return true;
    const std::string bare = path.substr(0, cut);
    if (bare.empty() || bare == ".") return true;
    const auto it = m_.disk.find(bare);
    return (it != m_.disk.end() && it->second.directory) ||
           m_.directories.count(bare) != 0;
  }

  SimMachine& m_;
  ProofBook<std::uint32_t> book_;
};

// ------------------------------------------------------------ console, screen

class SimMachine::Console final : public ConsoleService {
 public:
  explicit Console(SimMachine& m) : m_(m) {}

  void console_output(std::uint8_t byte) override {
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
    return !m_.keys_.empty();
  }

  KeyEvent read_key() override {
    m_.enter(SimCall::kReadKey, "read_key");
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
    m_.keys_.clear();
    for (;;) {
      if (m_.keys_.empty() && !release_later_keys()) throw SimulatedKeyboardEmpty{};
      const KeyEvent key = m_.keys_.front();
      m_.keys_.pop_front();
      if (key.key == Key::kCharacter) return key.character;
    }
  }

  ScreenGeometry screen_geometry() override {
    m_.enter(SimCall::kScreenGeometry, "screen_geometry");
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
    m_.tty_wrap_ = false;
  }

  void put_cell(CellPos pos, std::uint8_t glyph) override {
    m_.calls_.push_back({SimCall::kPutCell, "put_cell"});
    m_.screen_[std::size_t{pos.row} * m_.geometry.columns + pos.column] = glyph;
  }

  void scroll_up(std::uint16_t top, std::uint16_t bottom) override {
    m_.scroll_rows(top, bottom);
  }

  void clear_row(std::uint16_t row) override {
    m_.calls_.push_back({SimCall::kClearRow, "clear_row " + std::to_string(row)});
    std::fill_n(&m_.screen_[std::size_t{row} * m_.geometry.columns], m_.geometry.columns, 0x20);
  }

  CursorShape cursor_shape() override {
    m_.enter(SimCall::kCursorShape, "cursor_shape");
    return m_.shape_;
  }

  void set_cursor_shape(CursorShape shape) override {
    m_.calls_.push_back({SimCall::kSetCursorShape,
                      "set_cursor_shape " +
                          std::to_string(static_cast<int>(shape))});
    m_.shape_ = shape;
  }

 private:
  bool release_later_keys() {
    if (m_.later_keys_.empty()) return false;
    const Later& later = m_.later_keys_.front();
    if (later.size) m_.resize(*later.size);
    m_.keys_.insert(m_.keys_.end(), later.keys.begin(), later.keys.end());
    m_.later_keys_.pop_front();
    return true;
  }

  SimMachine& m_;
};

// ------------------------------------------------------------------- notes

class SimMachine::Notes final : public NoteSink {
 public:
  explicit Notes(SimMachine& m) : m_(m) {}

  void name_refused(std::string_view name, NameRefusal why) override {
    m_.refused_name_ = RefusedName{std::string(name), why};
  }

 private:
  SimMachine& m_;
};

SimMachine::SimMachine()
    : process_(std::make_unique<Process>(*this)),
      files_(std::make_unique<Files>(*this)),
      console_(std::make_unique<Console>(*this)),
      notes_(std::make_unique<Notes>(*this)) {
  screen_.assign(static_cast<std::size_t>(geometry.rows) * geometry.columns,
                 0x20);
  directories.insert("C:\\");
  current_directories[3] = "";
}

SimMachine::~SimMachine() = default;

ProcessService& SimMachine::process() { return *process_; }
FileService& SimMachine::files() { return *files_; }
ConsoleService& SimMachine::console() { return *console_; }
NoteSink& SimMachine::notes() { return *notes_; }

}  // namespace quorvelt
