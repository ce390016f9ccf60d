// The one interface between quorvelt and its host.
//
// Every service that the run time asks of "the machine" goes through one of
// its three services: the process (version, break checking, the
// critical-error call, the end), the files (the standard handles and open
// files, the file calls, the current drive and directory) and the console
// (direct output, the keyboard, the text screen); beside them, the note
// sink takes what the run tells for the note of a failed run.  The calls
// keep the shape of the PC services they stand in for, and refusals come
// back as the platform's own error numbers (2 file not found, 3 path not
// found, 5 access denied, ...), so that turning a refusal into an ErrorCode
// is written once, above this layer, and is the same on every
// implementation.
//
// Four machines stand behind it, each in a folder of its own and each built
// the same way: <machine>_machine.h with its factory, one file for each
// service (<machine>_process.cc, <machine>_files.cc, <machine>_console.cc),
// the service classes private to them, and what the machine has beyond the
// services in files named after their classes.  The Linux process and its
// terminal (posix/, make_posix_machine) and the Windows process and its
// console (windows/, make_windows_machine) are each used by the program
// built for its system; the browser's page (web/, make_web_machine) by the
// page's program; SimMachine (sim/) is a PC in memory for tests.  The half
// of a machine that no host changes is written once beside this interface
// (machine_core.h, direct_cursor.h, proof_book.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/short_write.h"
#include "platform/typed_path.h"

namespace quorvelt {

struct HandleResult {
  std::uint16_t handle = 0;
  DosError error = kDosOk;
};

struct CountResult {
  std::uint32_t count = 0;
  DosError error = kDosOk;
};

struct PositionResult {
  std::uint32_t position = 0;  // from the file's start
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

struct Version {
  std::uint8_t major = 0;
  std::uint8_t minor = 0;  // decimal: 2.10 is {2, 10}
};

// --------------------------------------------------------- critical errors

// A drive-level failure that the platform reports during one of its calls.
struct CriticalFailure {
  DriveFailure failure = DriveFailure::kWriteProtected;
  bool disk = true;      // a disk drive, else a character device
  bool writing = false;  // the failing transfer was a write
};

// What a handler answers: kIgnore, the call goes on as though the failure
// had not happened (where the machine can carry on at all); kFail, the call
// fails with its error number.
enum class CriticalAnswer : std::uint8_t { kIgnore, kFail };

// The critical-error call.  The installed handler either answers (and the
// platform call goes on by the answer) or leaves the platform call by
// throwing; the platform's code is written so that this is safe.
class CriticalErrorHandler {
 public:
  virtual ~CriticalErrorHandler() = default;
  virtual CriticalAnswer on_critical_error(const CriticalFailure& failure) = 0;
};

// ---------------------------------------------------------------- services

// A service's calls are made one at a time, from the one thread of the
// run.  Every call that can be refused gives the refusal as a DosError.  A
// file call that meets a drive-level failure (a medium or device that
// fails, not a refusal) reports it to the critical-error handler installed
// through the process service before it returns; the handler may leave the
// call by throwing, and nothing else leaves a call of the program's machine
// by an exception (but the end of the run: see ProcessService).

// The process: its version, break checking, the critical-error call and
// its end.
class ProcessService {
 public:
  ProcessService() = default;
  ProcessService(const ProcessService&) = delete;
  ProcessService& operator=(const ProcessService&) = delete;
  virtual ~ProcessService() = default;

  // The version of the PC's system that the platform stands for.
  virtual Version version() = 0;
  // Ends the run with status, after every terminal mode, signal and setting
  // the run changed is given back and all output is written.  A host
  // process ends there; a machine whose run is a call of its host that goes
  // on afterwards (a page that may run it again) leaves by throwing its own
  // end instead, which nothing in the run catches, up to the caller of
  // Run::start_up.  Either way the call does not come back.
  [[noreturn]] virtual void end_process(std::uint8_t status) = 0;
  // The old end, without a status (0 where the host needs one); gives back
  // and ends as end_process does.
  [[noreturn]] virtual void terminate_at_once() = 0;

  // Whether the break key ends the run on its own (on) or is held and read
  // only by a keyboard wait, as Key::kBreak (off).
  virtual bool break_check() = 0;
  virtual void set_break_check(bool on) = 0;
  // Installs handler (nullptr: the platform's own, which fails the call)
  // and returns the one it replaces.  The file calls report their
  // drive-level failures to it.
  virtual CriticalErrorHandler* set_critical_handler(CriticalErrorHandler* handler) = 0;
};

// The handles, the standard streams and open files in one space, and the
// file calls (paths are byte strings in code page 437).
//
// path is the canonical path, typed the same path as the user typed it;
// both come from one canonicalize_path.  A machine whose disk has only DOS
// names goes by path alone; one whose host names are longer or keep their
// case finds the entry the user meant by typed.
class FileService {
 public:
  FileService() = default;
  FileService(const FileService&) = delete;
  FileService& operator=(const FileService&) = delete;
  virtual ~FileService() = default;

  // Reads up to count bytes into buffer; a count of 0 is the end of the
  // input.  5 for a handle not open for reading, 6 for no open handle.
  // Standard input on a terminal of lines (ScreenGeometry::lines_only)
  // gives the line the user edits and ends with Enter, then CR in place of
  // the terminal's line end; the break key during the wait gives the
  // byte 03h.  Everything written to standard output is out first.
  virtual CountResult read(std::uint16_t handle, std::uint8_t* buffer, std::uint32_t count) = 0;
  // Writes count bytes at the handle's position and moves it on.  A full
  // medium is no error: the count says how many bytes went.  A write to a
  // file that the host can tell beforehand will not place all its bytes
  // (a file size limit, no room for a block it needs) places none.  A
  // count of 0 sets the length of a file to the handle's position, as the
  // PC's write does; on a device it does nothing.  5 for a handle not open
  // for writing, 6 for no open handle.  Standard output's bytes may wait
  // in a buffer until the next read, wait or end.
  virtual CountResult write(std::uint16_t handle, const std::uint8_t* data,
                            std::uint32_t count) = 0;
  // The handle's device information word (kDevInfo...: a character device,
  // the console's input or output, the null device; else a disk file, on
  // C: kDevInfoDriveC); 6 for no open handle.
  virtual DeviceInfoResult device_info(std::uint16_t handle) = 0;
  // Sets the low byte of a character device's word (kDevInfoRaw: raw
  // transfer); 1 for a handle that is no device, 6 for no open handle.
  virtual DosError set_device_info(std::uint16_t handle, std::uint16_t info) = 0;

  // The handle of the existing file at path, at position 0, for access;
  // 2 when the file does not exist, 3 when a directory on the way (or the
  // drive) does not, 4 when no handle is left, 5 when the access is
  // refused (a directory, a read-only file or medium, a lock).
  virtual HandleResult open(const std::string& path, const TypedPath& typed, AccessCode access) = 0;
  // A new empty file at path (an existing one is emptied), open for reading
  // and writing; 3, 4 and 5 as for open.
  virtual HandleResult create(const std::string& path, const TypedPath& typed) = 0;
  // A write to the file at handle placed fewer bytes than it was given,
  // and the file services have left the file as cut says.  Nothing is
  // asked of the platform and nothing comes back: a machine with notes
  // tells the user at the end of the run, with its own reason for the
  // short write, what state the file is in.  A file call, not a note's
  // (NoteSink): it names an open handle, and the words name that handle's
  // host file and the reason its write was cut, which only the file
  // service saw.
  virtual void short_write(std::uint16_t /*handle*/, const ShortWrite& /*cut*/) {}
  // Gives the handle up, whatever the outcome; a file written through it is
  // on stable storage first.  6 for no open handle, 5 when what was written
  // could not be kept.
  virtual DosError close(std::uint16_t handle) = 0;
  // Sets the position of the next transfer, offset bytes from the file's
  // start or end, and gives it (counted from the start; a file longer than
  // 4 GiB gives 0xFFFFFFFF from its end); 6 for no open handle.
  virtual PositionResult seek(std::uint16_t handle, std::uint32_t offset, SeekOrigin origin) = 0;
  // The extended error of the last refused call; 0 when none is given.
  virtual DosError extended_error() = 0;
  // The current drive: 0 = A:, 2 = C:.
  virtual std::uint8_t current_drive() = 0;
  // The current directory of drive (0 = the current drive, 1 = A:, 3 = C:),
  // without drive and leading separator; 15 for a drive that does not
  // exist, 3 for a directory that has gone.
  virtual DirectoryResult current_directory(std::uint8_t drive) = 0;
  // Writes every buffer of every drive to its medium.
  virtual void disk_reset() = 0;
};

// The console device: its direct output, the keyboard and the text screen
// (rows and columns 0-based).
class ConsoleService {
 public:
  ConsoleService() = default;
  ConsoleService(const ConsoleService&) = delete;
  ConsoleService& operator=(const ConsoleService&) = delete;
  virtual ~ConsoleService() = default;

  // One byte to standard output, unfiltered, in order with what the file
  // service's writes of handle 1 gave.  On the screen CR, LF and BEL act
  // and every other byte shows its glyph at the display cursor
  // (direct_cursor.h); a redirected output gets the byte itself.  Never
  // refused.
  virtual void console_output(std::uint8_t byte) = 0;

  // Whether a key is waiting; it stays waiting.
  virtual bool key_waiting() = 0;
  // The next key, waited for; Key::kBreak for the break key, and when the
  // keyboard has gone (the terminal hung up); Key::kResized when the screen
  // took a new size during the wait.  The wait may suspend the whole
  // program until the key comes (a page waits for its next event there):
  // no other call is made meanwhile, and nothing may count on a second
  // thread.
  virtual KeyEvent read_key() = 0;
  // Drops every key typed ahead.
  virtual void flush_keyboard() = 0;
  // Flushes the keyboard, then waits for one character without echo, as
  // read_key waits: the key's character byte, 0 for a key without one.
  // Everything written to standard output is out first.
  virtual std::uint8_t flush_and_read_char() = 0;

  // The screen's columns and rows (80 by 25 where the host does not say),
  // as they are now: a screen that took a new size has it from here on.
  virtual ScreenGeometry screen_geometry() = 0;
  // How the latest Key::kResized changed the screen's rows; a host that
  // knows no more keeps them where they stood.
  virtual ScreenChange screen_change() { return ScreenChange::kStayed; }
  // Where the display cursor stands; at the start of the run, and after
  // the screen took a new size, where the host's cursor stood then.
  virtual CellPos cursor_position() = 0;
  // Moves the display cursor; the host's cursor follows by the next wait
  // for input.
  virtual void set_cursor_position(CellPos pos) = 0;
  // Shows glyph (a code page 437 byte) in the cell; the display cursor
  // stays.
  virtual void put_cell(CellPos pos, std::uint8_t glyph) = 0;
  // Rows top..bottom (inclusive, full width) move up one; bottom is blanked.
  virtual void scroll_up(std::uint16_t top, std::uint16_t bottom) = 0;
  // Blanks the whole row.
  virtual void clear_row(std::uint16_t row) = 0;
  // The shape last set; kStartUp until one is.
  virtual CursorShape cursor_shape() = 0;
  // The shape shows from the next wait for input on; kStartUp gives the
  // host's own shape back.
  virtual void set_cursor_shape(CursorShape shape) = 0;
};

// ------------------------------------------------------------------- notes

// What the run tells the machine for the note a failed run ends with (the
// line on standard error, machine_core.h), beside the three services.
// Nothing is asked of the machine and nothing comes back; a machine without
// notes keeps none.
class NoteSink {
 public:
  NoteSink() = default;
  NoteSink(const NoteSink&) = delete;
  NoteSink& operator=(const NoteSink&) = delete;
  virtual ~NoteSink() = default;

  // The path rules refused name, as typed, with error 64, or it names a
  // device of the run time that refuses the open.  A machine with notes
  // says why, and where its host names need not follow the rules, how to
  // reach such a file anyway.
  virtual void name_refused(std::string_view /*name*/, NameRefusal /*why*/) {}
  // The name of the file that the run takes when it is given none, for the
  // advice of such a note (a short name to link to the file).
  virtual void set_default_file_name(std::string_view /*name*/) {}
  // The path on the program's command line could not become the answer,
  // and line (a note's whole line, in the host's words) says why.  A
  // machine with notes writes it at the end of a failed run, in front of
  // the run's own note.
  virtual void set_command_line_note(std::string_view /*line*/) {}
  // The run has failed and waits for a key next (the key prompt), then
  // ends with status.  A machine whose console goes away with its process
  // (a window of its own) writes the note of that end now, on the screen
  // at the display cursor, where it is read before the window closes.
  virtual void before_key_prompt(std::uint8_t /*status*/) {}
};

// ---------------------------------------------------------------- platform

// A machine: the three services it is made of and its note sink, objects it
// holds for as long as it lives.
class Platform {
 public:
  Platform() = default;
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;
  virtual ~Platform() = default;

  virtual ProcessService& process() = 0;
  virtual FileService& files() = 0;
  virtual ConsoleService& console() = 0;
  virtual NoteSink& notes() = 0;
};

}  // namespace quorvelt
