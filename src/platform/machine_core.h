// The half of a host's machine that no host changes, written once: the
// break-check setting, the installed critical-error handler and the
// dispatch of a drive-level failure to it, the extended error of the last
// refusal, standard output's buffer, the note slot and the note sink over
// it, and the process calls made of them.  A machine holds one and keeps
// only its host calls; how the host holds the break key, writes the buffer
// and words its notes stays the machine's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace quorvelt {

// Standard output collected, to be written out in few calls: before every
// read of input, every wait and the end of the process, and when full.
class OutputBuffer {
 public:
  // Adds bytes; true when the buffer now holds enough to be written out.
  bool add(std::string_view bytes) {
    bytes_.append(bytes);
    return bytes_.size() >= kLimit;
  }
  // Everything held to write (the host's write of handle 1), then forgotten.
  template <typename Write>
  void flush(Write write) {
    if (bytes_.empty()) return;
    write(std::string_view(bytes_));
    bytes_.clear();
  }

 private:
  static constexpr std::size_t kLimit = 4096;
  std::string bytes_;
};

// The line for standard error about the last path, stream or device that
// could not be used, written when the run ends with a failure, after the
// host is given back.  A failure that no host call and no rule explained
// (none has been seen) still gets a line: the English name of its report.
class NoteSlot {
 public:
  // "quorvelt: PATH: WHY" and a line end; path and why as the host shows
  // them (its own escaping done).
  static std::string line(std::string_view path, std::string_view why);

  void set(std::string note) { note_ = std::move(note); }
  void clear() { note_.clear(); }
  bool empty() const { return note_.empty(); }
  // A note that goes in front of every other at the end of a failed run
  // (why the program's argument is not the answer); set, it stays.
  void set_lead(std::string note) { lead_ = std::move(note); }
  // The note for a run that ends with status: the lead, then the note set,
  // or else the report's English name ("quorvelt: error 61: Disk full");
  // none after a success, and none but the notes set after a break (130)
  // or on a system too old (1).  None once said.
  std::optional<std::string_view> at_end(std::uint8_t status);
  // The note has been written already (before the key prompt, on a console
  // that goes away with the process): the end writes none.
  void mark_said() { said_ = true; }

  // The file the run takes when given no name, for the advice of a note.
  void set_default_file_name(std::string_view name) { default_file_name_ = name; }
  const std::string& default_file_name() const { return default_file_name_; }

 private:
  std::string note_;
  std::string lead_;
  std::string text_;  // what at_end gave
  bool said_ = false;
  std::string default_file_name_;
};

// The note sink of a machine whose notes are its core's: a refused name
// becomes the note, in the words of the machine's host (which may advise a
// short name to link to the file the run takes when given none).
class CoreNotes final : public NoteSink {
 public:
  using Words = std::string (*)(std::string_view name, NameRefusal why,
                                std::string_view default_file_name);
  CoreNotes(NoteSlot& slot, Words words) : slot_(slot), words_(words) {}

  void name_refused(std::string_view name, NameRefusal why) override {
    slot_.set(words_(name, why, slot_.default_file_name()));
  }
  void set_default_file_name(std::string_view name) override { slot_.set_default_file_name(name); }
  void set_command_line_note(std::string_view line) override { slot_.set_lead(std::string(line)); }

 private:
  NoteSlot& slot_;
  Words words_;
};

class MachineCore {
 public:
  bool break_check() const { return break_check_; }
  void set_break_check(bool on) { break_check_ = on; }

  CriticalErrorHandler* critical_handler() const { return handler_; }
  // Installs handler and returns the one it replaces.
  CriticalErrorHandler* set_critical_handler(CriticalErrorHandler* handler);

  DosError extended_error() const { return extended_; }
  // What extended_error() gives from now on, for a machine that makes up
  // its refusals (the simulated one's faults).
  void set_extended_error(DosError extended) { extended_ = extended; }
  // A refused call: error comes back, extended stays for extended_error().
  DosError refuse(DosError error, DosError extended) {
    extended_ = extended;
    return error;
  }
  // A refused file call.  A drive-level failure gives its own extended
  // error and goes to the installed handler first, which may leave the
  // call by throwing; whatever it answers, the call has failed.
  DosError refuse_file_call(DosError error, DosError extended, std::optional<DriveFailure> failure,
                            bool disk, bool writing);

  OutputBuffer& output() { return output_; }
  NoteSlot& note() { return note_; }

 private:
  bool break_check_ = true;
  CriticalErrorHandler* handler_ = nullptr;
  DosError extended_ = kDosOk;
  OutputBuffer output_;
  NoteSlot note_;
};

// The process calls that no host changes: the version that the platform
// stands for, and break checking and the critical-error handler as the
// core keeps them.  A host's process adds its ends and, where its host has
// to hear of them, what a change of break checking or of the handler does
// there.
class CoreProcess : public ProcessService {
 public:
  explicit CoreProcess(MachineCore& core) : core_(core) {}

  Version version() override { return {5, 0}; }
  bool break_check() override { return core_.break_check(); }
  void set_break_check(bool on) override { core_.set_break_check(on); }
  CriticalErrorHandler* set_critical_handler(CriticalErrorHandler* handler) override {
    return core_.set_critical_handler(handler);
  }

 protected:
  MachineCore& core_;
};

}  // namespace quorvelt
