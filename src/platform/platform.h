// The one interface between quorvelt and its host.
//
// Every service that the run time asks of "the machine" goes through this
// class: the standard handles, the file calls, the keyboard, the text screen,
// break checking, the critical-error call and the end of the process.  The
// calls keep the shape of the PC services they stand in for, and refusals come
// back as the platform's own error numbers (2 file not found, 3 path not
// found, 5 access denied, ...), so that turning a refusal into an ErrorCode is
// written once, above this layer, and is the same on every implementation.
//
// Two implementations exist: PosixPlatform (posix_platform.h), used by the
// program, and SimMachine (sim_machine.h), a machine in memory used by tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvelt {

// Platform error numbers (the PC's), 0 = no error.
using DosError = std::uint16_t;
inline constexpr DosError kDosOk = 0;
inline constexpr DosError kDosInvalidFunction = 1;
inline constexpr DosError kDosFileNotFound = 2;
inline constexpr DosError kDosPathNotFound = 3;
inline constexpr DosError kDosTooManyOpenFiles = 4;
inline constexpr DosError kDosAccessDenied = 5;
inline constexpr DosError kDosInvalidHandle = 6;
inline constexpr DosError kDosInsufficientMemory = 8;
inline constexpr DosError kDosInvalidAccess = 12;
inline constexpr DosError kDosInvalidDrive = 15;
inline constexpr DosError kDosNoMoreFiles = 18;
// Extended error codes that only the extended-error query gives.
inline constexpr DosError kDosWriteProtect = 19;
inline constexpr DosError kDosNotReady = 21;
inline constexpr DosError kDosWriteFault = 29;
inline constexpr DosError kDosGeneralFailure = 31;
inline constexpr DosError kDosSharingViolation = 32;
inline constexpr DosError kDosLockViolation = 33;
inline constexpr DosError kDosCannotMake = 82;

// Handles of the standard streams.
inline constexpr std::uint16_t kStdinHandle = 0;
inline constexpr std::uint16_t kStdoutHandle = 1;

// Bits of the device information word of a handle.
inline constexpr std::uint16_t kDevInfoConsoleInput = 0x0001;
inline constexpr std::uint16_t kDevInfoConsoleOutput = 0x0002;
inline constexpr std::uint16_t kDevInfoNul = 0x0004;
inline constexpr std::uint16_t kDevInfoRaw = 0x0020;
inline constexpr std::uint16_t kDevInfoDevice = 0x0080;

// Access codes of the open call.
enum class AccessCode : std::uint8_t { kRead = 0, kWrite = 1, kReadWrite = 2 };

struct HandleResult {
  std::uint16_t handle = 0;
  DosError error = kDosOk;
};

struct CountResult {
  std::uint32_t count = 0;
  DosError error = kDosOk;
};

struct DeviceInfoResult {
  std::uint16_t info = 0;
  DosError error = kDosOk;
};

struct DirectoryResult {
  std::string path;  // without drive and leading separator
  DosError error = kDosOk;
};

// A path as the user typed it, handed to the platform's open and create
// beside the canonical path.  The path rules raise a to z and cut every
// component to 8.3, so several entries of a host directory with long or
// case-sensitive names can share one canonical component; only the typed
// form tells which of them the user meant.  A platform whose disks hold
// nothing but DOS names ignores it (the simulated machine); the POSIX
// platform finds the host entry by it.
struct TypedPath {
  // The path starts at the current directory of its drive, which it first
  // leaves by `up` ".." components; otherwise it starts at the root.
  bool relative = false;
  std::uint16_t up = 0;
  // The components behind that start, in order, each with the bytes that
  // were typed for it (before the capitals and the cut): one for each of
  // the last components of the canonical path.  An empty one stands where
  // two separators meet, and last in a path that ends with its separator.
  std::vector<std::string> components;
};

// Why the path rules refused a name with error 64.
struct NameRefusal {
  enum class Rule : std::uint8_t {
    kLongName,    // a dot behind the ninth character, which began the
                  // extension: a name longer than 8.3
    kSecondDot,   // a second dot in one component
    kLeadingDot,  // a component that begins with a dot but is not . or ..
    kCharacter,   // a character that no name may hold
    kWildcard,    // "*" or "?" in the last component
    kAboveRoot,   // a ".." that would rise above the root
    kTooLong,     // more than 129 characters
  };
  Rule rule = Rule::kCharacter;
  // Where in the typed name the rule broke: the index of the character
  // that broke it, or 0 when the current directory alone was too long.
  std::size_t at = 0;
};

struct Version {
  std::uint8_t major = 0;
  std::uint8_t minor = 0;  // decimal: 2.10 is {2, 10}
};

// ---------------------------------------------------------------- keyboard

// A key as the PC's keyboard services deliver it: a key either carries a
// character byte or it does not (cursor keys, function keys, Alt+letter...).
enum class Key : std::uint8_t {
  kCharacter,  // a key with a character byte: see KeyEvent::character
  kBreak,      // Ctrl+Break
  kHome,
  kEnd,
  kLeft,
  kRight,
  kUp,
  kDown,
  kInsert,
  kDelete,
  kPageUp,
  kPageDown,
  kTab,          // only without a character byte: Shift+Tab
  kPrintScreen,  // Ctrl+PrtSc
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kSymbol,  // a letter, digit, '-' or '=' key pressed without a character
            // byte (Alt+A, Alt+1, Ctrl+2 ...): see KeyEvent::symbol
  kOther,   // any key that is none of the above
};

inline constexpr std::uint8_t kModShift = 0x01;
inline constexpr std::uint8_t kModCtrl = 0x02;
inline constexpr std::uint8_t kModAlt = 0x04;

struct KeyEvent {
  Key key = Key::kCharacter;
  std::uint8_t character = 0;  // the character byte, for Key::kCharacter
  std::uint8_t modifiers = 0;  // kModShift | kModCtrl | kModAlt
  char symbol = 0;             // for Key::kSymbol: 'A'..'Z', '0'..'9', '-', '='

  static KeyEvent Char(std::uint8_t c) { return {Key::kCharacter, c, 0, 0}; }
  static KeyEvent Named(Key k, std::uint8_t mods = 0) { return {k, 0, mods, 0}; }
  static KeyEvent Symbol(char s, std::uint8_t mods) {
    return {Key::kSymbol, 0, mods, s};
  }
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// ------------------------------------------------------------------ screen

struct ScreenGeometry {
  std::uint8_t columns = 80;
  std::uint8_t rows = 25;
};

// A screen cell, 0-based as the video services count.
struct CellPos {
  std::uint8_t row = 0;
  std::uint8_t column = 0;
  friend bool operator==(const CellPos&, const CellPos&) = default;
};

enum class CursorShape : std::uint8_t {
  kStartUp,    // whatever the display had when the run started
  kHidden,
  kUnderline,  // thin underline: overwrite mode
  kHalfBlock,  // lower half block (a block where only that exists): insert
};

// --------------------------------------------------------- critical errors

// A drive-level failure that the platform reports during one of its calls.
struct CriticalFailure {
  std::uint8_t failure = 0;  // 0 write-protected, 1 unknown unit, 2 not
                             // ready, 7 unknown medium, 9 out of paper,
                             // 10 write fault, 12 general failure, ...
  bool disk = true;          // a disk drive, else a character device
  bool writing = false;      // the failing transfer was a write
};

enum class CriticalAnswer : std::uint8_t { kIgnore, kRetry, kFail };

// The critical-error call.  The installed handler either answers (and the
// platform call goes on by the answer) or leaves the platform call by
// throwing; the platform's code is written so that this is safe.
class CriticalErrorHandler {
 public:
  virtual ~CriticalErrorHandler() = default;
  virtual CriticalAnswer on_critical_error(const CriticalFailure& failure) = 0;
};

// ---------------------------------------------------------------- platform

class Platform {
 public:
  Platform() = default;
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;
  virtual ~Platform() = default;

  // Process.
  virtual Version version() = 0;
  [[noreturn]] virtual void end_process(std::uint8_t status) = 0;
  [[noreturn]] virtual void terminate_at_once() = 0;  // the old end, no status

  // Break checking and the critical-error call.
  virtual bool break_check() = 0;
  virtual void set_break_check(bool on) = 0;
  // Installs handler (nullptr: the platform's own) and gives the one it
  // replaces.
  virtual CriticalErrorHandler* set_critical_handler(
      CriticalErrorHandler* handler) = 0;

  // Handles: the standard streams and open files share one handle space.
  virtual CountResult read(std::uint16_t handle, std::uint8_t* buffer,
                           std::uint32_t count) = 0;
  virtual CountResult write(std::uint16_t handle, const std::uint8_t* data,
                            std::uint32_t count) = 0;
  virtual DeviceInfoResult device_info(std::uint16_t handle) = 0;
  virtual DosError set_device_info(std::uint16_t handle,
                                   std::uint16_t info) = 0;

  // Files.  path is the canonical path (code page 437), typed the same path
  // as the user typed it; both come from one canonicalize_path.
  virtual HandleResult open(const std::string& path, const TypedPath& typed,
                            AccessCode access) = 0;
  virtual HandleResult create(const std::string& path,
                              const TypedPath& typed) = 0;
  // The path rules refused name, as typed, with error 64.  Nothing is asked
  // of the platform and nothing comes back: one whose host names need not
  // follow the rules may tell the user at the end of the run how to reach
  // such a file anyway.
  virtual void name_refused(std::string_view /*name*/, NameRefusal /*why*/) {}
  virtual DosError close(std::uint16_t handle) = 0;
  virtual DosError seek(std::uint16_t handle, std::uint32_t offset) = 0;
  // The extended error of the last refused call; 0 when none is given.
  virtual DosError extended_error() = 0;
  virtual std::uint8_t current_drive() = 0;  // 0 = A:, 2 = C:
  // drive: 0 = the current drive, 1 = A:, 3 = C:
  virtual DirectoryResult current_directory(std::uint8_t drive) = 0;
  virtual void disk_reset() = 0;

  // Direct console output: one byte to standard output, unfiltered.
  virtual void console_output(std::uint8_t byte) = 0;

  // Keyboard.
  virtual bool key_waiting() = 0;
  virtual KeyEvent read_key() = 0;  // waits for one
  virtual void flush_keyboard() = 0;
  // Flushes the keyboard, then waits for one character without echo.
  virtual std::uint8_t flush_and_read_char() = 0;

  // Text screen.
  virtual ScreenGeometry screen_geometry() = 0;
  virtual CellPos cursor_position() = 0;
  virtual void set_cursor_position(CellPos pos) = 0;
  virtual void put_cell(CellPos pos, std::uint8_t glyph) = 0;
  // Rows top..bottom (inclusive, full width) move up one; bottom is blanked.
  virtual void scroll_up(std::uint8_t top, std::uint8_t bottom) = 0;
  virtual void clear_row(std::uint8_t row) = 0;
  virtual CursorShape cursor_shape() = 0;
  virtual void set_cursor_shape(CursorShape shape) = 0;
};

}  // namespace quorvelt
