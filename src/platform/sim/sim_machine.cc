#include "platform/sim/sim_machine.h"

#include <algorithm>
#include <utility>

#include "platform/direct_cursor.h"

namespace quorvelt {

const char* sim_call_name(SimCall call) {
  static const char* const kNames[] = {
      "version", "break_check", "set_break_check", "set_critical_handler",
      "read", "write", "device_info", "set_device_info",
      "open", "create", "close", "seek", "extended_error", "current_drive",
      "current_directory", "disk_reset", "console_output",
      "key_waiting", "read_key", "flush_keyboard", "flush_and_read_char",
      "screen_geometry", "cursor_position", "set_cursor_position", "put_cell",
      "scroll_up", "clear_row", "cursor_shape", "set_cursor_shape",
      "end_process", "terminate_at_once",
  };
  return kNames[static_cast<std::size_t>(call)];
}

SimMachine::SimMachine() {
  screen_.assign(static_cast<std::size_t>(geometry.rows) * geometry.columns,
                 0x20);
  directories.insert("C:\\");
  current_directories[3] = "";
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
  files[path] = SimFile{std::move(data), read_only, false, 0};
}

std::vector<std::string> SimMachine::file_calls() const {
  std::vector<std::string> out;
  for (const SimCallRecord& r : calls_) {
    switch (r.call) {
      case SimCall::kOpen: case SimCall::kCreate: case SimCall::kClose:
      case SimCall::kSeek: case SimCall::kExtendedError:
      case SimCall::kCurrentDrive: case SimCall::kCurrentDirectory:
      case SimCall::kDiskReset: case SimCall::kSetDeviceInfo:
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

bool SimMachine::parent_exists(const std::string& path) const {
  const std::size_t cut = path.find_last_of("\\/");
  if (cut == std::string::npos) return true;
  const std::string parent = path.substr(0, cut + 1);
  if (directories.count(parent) != 0) return true;
  const std::string bare = path.substr(0, cut);
  if (bare.empty() || bare == ".") return true;
  const auto it = files.find(bare);
  return (it != files.end() && it->second.directory) ||
         directories.count(bare) != 0;
}

bool SimMachine::console_device(std::uint16_t info) const {
  return (info & kDevInfoDevice) != 0 &&
         (info & (kDevInfoConsoleInput | kDevInfoConsoleOutput)) != 0;
}

// ------------------------------------------------------------------ process

Version SimMachine::version() {
  enter(SimCall::kVersion, "version");
  return version_reported;
}

void SimMachine::end_process(std::uint8_t status) {
  enter(SimCall::kEndProcess, "end_process " + std::to_string(status));
  exit_status_ = status;
  throw SimulatedExit{status};
}

void SimMachine::terminate_at_once() {
  enter(SimCall::kTerminateAtOnce, "terminate_at_once");
  exit_status_ = -1;
  throw SimulatedExit{-1};
}

bool SimMachine::break_check() {
  enter(SimCall::kBreakCheck, "break_check");
  return break_checking;
}

void SimMachine::set_break_check(bool on) {
  enter(SimCall::kSetBreakCheck, std::string("set_break_check ") + (on ? "1" : "0"));
  break_checking = on;
}

CriticalErrorHandler* SimMachine::set_critical_handler(
    CriticalErrorHandler* handler) {
  enter(SimCall::kSetCriticalHandler,
        handler == nullptr ? "set_critical_handler none" : "set_critical_handler");
  return std::exchange(handler_, handler);
}

// ------------------------------------------------------------------ handles

CountResult SimMachine::read(std::uint16_t handle, std::uint8_t* buffer,
                             std::uint32_t count) {
  const SimFault* fault =
      enter(SimCall::kRead, "read " + std::to_string(handle) + " " +
                                std::to_string(count));
  if (fault != nullptr) return {0, fault->error};
  if (handle != kStdinHandle) return {0, kDosAccessDenied};
  std::uint32_t n = 0;
  while (n < count && !stdin_.empty()) {
    buffer[n++] = stdin_.front();
    stdin_.pop_front();
  }
  return {n, kDosOk};
}

CountResult SimMachine::write(std::uint16_t handle, const std::uint8_t* data,
                              std::uint32_t count) {
  const SimFault* fault =
      enter(SimCall::kWrite, "write " + std::to_string(handle) + " " +
                                 std::to_string(count));
  std::uint32_t allowed = count;
  if (fault != nullptr) {
    if (!fault->short_count) return {0, fault->error};
    allowed = std::min(count, *fault->short_count);
  }
  if (handle == kStdoutHandle) {
    if (console_device(stdout_info)) {
      for (std::uint32_t i = 0; i < allowed; ++i) tty_put(data[i]);
    } else {
      stdout_.append(reinterpret_cast<const char*>(data), allowed);
    }
    return {allowed, kDosOk};
  }
  const auto it = handles_.find(handle);
  if (it == handles_.end()) return {0, kDosInvalidHandle};
  Handle& h = it->second;
  if (h.access == AccessCode::kRead) return {0, kDosAccessDenied};
  SimFile& file = files[h.path];
  if ((file.device_info & kDevInfoDevice) == 0) {
    if (file.data.size() < h.position + allowed)
      file.data.resize(h.position + allowed, 0);
    std::copy_n(data, allowed, file.data.begin() + h.position);
  }
  h.position += allowed;
  return {allowed, kDosOk};
}

DeviceInfoResult SimMachine::device_info(std::uint16_t handle) {
  const SimFault* fault =
      enter(SimCall::kDeviceInfo, "device_info " + std::to_string(handle));
  if (fault != nullptr) return {0, fault->error};
  if (handle == kStdinHandle) return {stdin_info, kDosOk};
  if (handle == kStdoutHandle) return {stdout_info, kDosOk};
  const auto it = handles_.find(handle);
  if (it == handles_.end()) return {0, kDosInvalidHandle};
  const SimFile& file = files[it->second.path];
  return {static_cast<std::uint16_t>(file.device_info != 0 ? file.device_info
                                                           : kDevInfoDriveC),
          kDosOk};
}

DosError SimMachine::set_device_info(std::uint16_t handle, std::uint16_t info) {
  const SimFault* fault =
      enter(SimCall::kSetDeviceInfo, "set_device_info " +
                                         std::to_string(handle) + " " +
                                         std::to_string(info));
  if (fault != nullptr) return fault->error;
  const auto it = handles_.find(handle);
  if (it == handles_.end()) return kDosInvalidHandle;
  SimFile& file = files[it->second.path];
  if ((file.device_info & kDevInfoDevice) == 0) return kDosInvalidFunction;
  file.device_info = static_cast<std::uint16_t>((file.device_info & 0xFF00) | info);
  return kDosOk;
}

// -------------------------------------------------------------------- files

namespace {

// The machine's file system takes both separators alike.
std::string with_backslashes(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

}  // namespace

HandleResult SimMachine::open(const std::string& given, const TypedPath&,
                              AccessCode access) {
  const std::string path = with_backslashes(given);
  const SimFault* fault =
      enter(SimCall::kOpen,
            "open " + path + " " + std::to_string(static_cast<int>(access)));
  if (fault != nullptr) return {0, fault->error};
  last_extended_ = kDosOk;
  const auto it = files.find(path);
  if (it == files.end()) {
    if (directories.count(path) != 0) return {0, kDosAccessDenied};
    return {0, parent_exists(path) ? kDosFileNotFound : kDosPathNotFound};
  }
  if (it->second.directory) return {0, kDosAccessDenied};
  if (it->second.read_only && access != AccessCode::kRead)
    return {0, kDosAccessDenied};
  if (handles_.size() >= open_handle_limit) return {0, kDosTooManyOpenFiles};
  std::uint16_t handle = 5;
  while (handles_.count(handle) != 0) ++handle;
  handles_[handle] = Handle{path, access, 0};
  return {handle, kDosOk};
}

HandleResult SimMachine::create(const std::string& given, const TypedPath&) {
  const std::string path = with_backslashes(given);
  const SimFault* fault = enter(SimCall::kCreate, "create " + path);
  if (fault != nullptr) return {0, fault->error};
  const auto it = files.find(path);
  if (it != files.end() && (it->second.read_only || it->second.directory))
    return {0, kDosAccessDenied};
  if (!parent_exists(path)) return {0, kDosPathNotFound};
  if (handles_.size() >= open_handle_limit) return {0, kDosTooManyOpenFiles};
  files[path].data.clear();
  std::uint16_t handle = 5;
  while (handles_.count(handle) != 0) ++handle;
  handles_[handle] = Handle{path, AccessCode::kReadWrite, 0};
  return {handle, kDosOk};
}

void SimMachine::name_refused(std::string_view name, NameRefusal why) {
  refused_name_ = RefusedName{std::string(name), why};
}

DosError SimMachine::close(std::uint16_t handle) {
  const SimFault* fault =
      enter(SimCall::kClose, "close " + std::to_string(handle));
  // A refused close still gives the handle up, as the PC's does.
  const bool known = handles_.erase(handle) != 0;
  if (fault != nullptr) return fault->error;
  return known ? kDosOk : kDosInvalidHandle;
}

DosError SimMachine::seek(std::uint16_t handle, std::uint32_t offset) {
  const SimFault* fault =
      enter(SimCall::kSeek,
            "seek " + std::to_string(handle) + " " + std::to_string(offset));
  if (fault != nullptr) return fault->error;
  const auto it = handles_.find(handle);
  if (it == handles_.end()) return kDosInvalidHandle;
  it->second.position = offset;
  return kDosOk;
}

DosError SimMachine::extended_error() {
  enter(SimCall::kExtendedError, "extended_error");
  if (version_reported.major < 3) return kDosOk;
  return last_extended_;
}

std::uint8_t SimMachine::current_drive() {
  enter(SimCall::kCurrentDrive, "current_drive");
  return drive;
}

DirectoryResult SimMachine::current_directory(std::uint8_t which) {
  const SimFault* fault = enter(SimCall::kCurrentDirectory,
                                "current_directory " + std::to_string(which));
  if (fault != nullptr) return {"", fault->error};
  const std::uint8_t key = which == 0 ? static_cast<std::uint8_t>(drive + 1) : which;
  const auto it = current_directories.find(key);
  if (it == current_directories.end()) return {"", kDosInvalidDrive};
  return {it->second, kDosOk};
}

void SimMachine::disk_reset() { enter(SimCall::kDiskReset, "disk_reset"); }

// ------------------------------------------------------------------ console

void SimMachine::console_output(std::uint8_t byte) {
  const SimFault* fault =
      enter(SimCall::kConsoleOutput, "console_output " + std::to_string(byte));
  if (fault != nullptr) return;
  raw_output_.push_back(static_cast<char>(byte));
  if (console_device(stdout_info)) {
    tty_put(byte);
  } else {
    stdout_.push_back(static_cast<char>(byte));
  }
}

// The console device's own output (direct_cursor.h).
void SimMachine::tty_put(std::uint8_t byte) {
  const DirectStep step = direct_output_step(byte, geometry, {cursor_, tty_wrap_});
  if (step.scroll) scroll_up(0, static_cast<std::uint16_t>(window_rows(geometry) - 1));
  if (step.cell) screen_[std::size_t{step.cell->row} * geometry.columns + step.cell->column] = byte;
  if (step.beep) ++screen_beeps_;
  cursor_ = step.cursor.at;
  tty_wrap_ = step.cursor.wrap_pending;
}

bool SimMachine::release_later_keys() {
  if (later_keys_.empty()) return false;
  const Later& later = later_keys_.front();
  if (later.size) resize(*later.size);
  keys_.insert(keys_.end(), later.keys.begin(), later.keys.end());
  later_keys_.pop_front();
  return true;
}

bool SimMachine::key_waiting() {
  enter(SimCall::kKeyWaiting, "key_waiting");
  return !keys_.empty();
}

KeyEvent SimMachine::read_key() {
  enter(SimCall::kReadKey, "read_key");
  if (keys_.empty() && !release_later_keys()) throw SimulatedKeyboardEmpty{};
  const KeyEvent key = keys_.front();
  keys_.pop_front();
  return key;
}

void SimMachine::flush_keyboard() {
  enter(SimCall::kFlushKeyboard, "flush_keyboard");
  keys_.clear();
}

std::uint8_t SimMachine::flush_and_read_char() {
  enter(SimCall::kFlushAndReadChar, "flush_and_read_char");
  keys_.clear();
  for (;;) {
    if (keys_.empty() && !release_later_keys()) throw SimulatedKeyboardEmpty{};
    const KeyEvent key = keys_.front();
    keys_.pop_front();
    if (key.key == Key::kCharacter) return key.character;
  }
}

// ------------------------------------------------------------------- screen

ScreenGeometry SimMachine::screen_geometry() {
  enter(SimCall::kScreenGeometry, "screen_geometry");
  if (screen_.size() != static_cast<std::size_t>(geometry.rows) * geometry.columns)
    screen_.assign(static_cast<std::size_t>(geometry.rows) * geometry.columns, 0x20);
  return geometry;
}

CellPos SimMachine::cursor_position() {
  enter(SimCall::kCursorPosition, "cursor_position");
  return cursor_;
}

void SimMachine::set_cursor_position(CellPos pos) {
  calls_.push_back({SimCall::kSetCursorPosition, "set_cursor_position"});
  cursor_ = pos;
  tty_wrap_ = false;
}

void SimMachine::put_cell(CellPos pos, std::uint8_t glyph) {
  calls_.push_back({SimCall::kPutCell, "put_cell"});
  screen_[std::size_t{pos.row} * geometry.columns + pos.column] = glyph;
}

void SimMachine::scroll_up(std::uint16_t top, std::uint16_t bottom) {
  calls_.push_back({SimCall::kScrollUp, "scroll_up " + std::to_string(top) +
                                            " " + std::to_string(bottom)});
  const std::size_t width = geometry.columns;
  for (std::size_t row = top; row < bottom; ++row)
    std::copy_n(&screen_[(row + 1) * width], width, &screen_[row * width]);
  std::fill_n(&screen_[bottom * width], width, 0x20);
}

void SimMachine::clear_row(std::uint16_t row) {
  calls_.push_back({SimCall::kClearRow, "clear_row " + std::to_string(row)});
  std::fill_n(&screen_[std::size_t{row} * geometry.columns], geometry.columns, 0x20);
}

CursorShape SimMachine::cursor_shape() {
  enter(SimCall::kCursorShape, "cursor_shape");
  return shape_;
}

void SimMachine::set_cursor_shape(CursorShape shape) {
  calls_.push_back({SimCall::kSetCursorShape,
                    "set_cursor_shape " +
                        std::to_string(static_cast<int>(shape))});
  shape_ = shape;
}

}  // namespace quorvelt
