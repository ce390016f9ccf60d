// The fault sweep: the whole program runs once to learn the platform calls
// it makes, then once more for every one of those calls and every way that
// call can fail, with that one failure injected.  Each run is judged against
// an oracle written from the file, console and error rules of the system,
// not from the code's structure: which code ends the run (or that the run
// goes on), which call of the procedure the report names, that nothing is
// left open, what the image holds, and that the platform's settings are
// given back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/message_table.h"
#include "files/path_rules.h"
#include "patch/procedure.h"
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)  // the Linux machine's errno table
#include "platform/posix/errno_map.h"
#endif
#include "platform/sim/sim_machine.h"
#include "support/expected.h"
#include "support/sim_run.h"

namespace quorvelt {
namespace {

using testing::fault;
using testing::hex4;
using testing::report_line;
using testing::run_observed;
using testing::RunOutcome;
using testing::sample_image;

// ------------------------------------------------------------- scenarios

enum class ImageKind { kWritable, kVanishing, kNullDevice, kMissing };

struct Scenario {
  const char* name;
  ImageKind kind;
};

constexpr Scenario kScenarios[] = {
    {"writable image", ImageKind::kWritable},
    // The image goes away between the two opens: after the proof nothing is
    // made in its place, and the run ends as for a missing file.
    {"image vanishes before the Binary open", ImageKind::kVanishing},
    {"the answer names a null device", ImageKind::kNullDevice},
    {"missing image", ImageKind::kMissing},
};

const std::vector<std::uint8_t>& original_image() {
  static const std::vector<std::uint8_t> image = sample_image();
  return image;
}

// The canonical name that the default answer becomes on a machine like the
// sweep's, asked of a machine of its own so that the sweep's log and its
// counts stay untouched.
std::string image_key() {
  SimMachine scratch;
  return canonicalize_path(scratch, kDefaultImagePath).path;
}

void set_up(SimMachine& m, const Scenario& s) {
  m.redirect_stdin("\r");
  m.redirect_stdout();
  const std::string key = image_key();
  switch (s.kind) {
    case ImageKind::kWritable: m.add_file(key, original_image()); break;
    case ImageKind::kVanishing:
      m.add_file(key, original_image());
      m.faults.push_back(fault(SimCall::kOpen, 2, kDosFileNotFound));
      break;
    case ImageKind::kNullDevice:
      m.add_file(key, {});
      m.disk[key].device_info = kDevInfoDevice | kDevInfoNul;
      break;
    case ImageKind::kMissing: break;
  }
}

// ------------------------------------------------- the calls of a baseline

enum class Role {
  kStdDeviceInfo,
  kStdoutWrite,
  kStdinRead,
  kCurrentDrive,
  kCurrentDirectory,
  kOpenInput,
  kDeviceInfoInput,
  kSetDeviceInfoInput,
  kCloseInput,
  kOpenBinary,
  kCreate,
  kCloseCreated,
  kOpenAfterCreate,
  kOpenSteppedDown,
  kDeviceInfoBinary,
  kSetDeviceInfoBinary,
  kSeekFile,
  kSeekForWrite,
  kReadBack,
  kFileWrite,
  kCloseBinary,
  kConsoleOutput,
  kUnfaulted,
};

const char* role_name(Role r) {
  static const char* const kNames[] = {"std device report",
                                       "stdout write",
                                       "stdin read",
                                       "current drive",
                                       "current directory",
                                       "Input open",
                                       "device report (Input)",
                                       "raw switch (Input)",
                                       "Input close",
                                       "Binary open",
                                       "create",
                                       "close of the created handle",
                                       "open after create",
                                       "stepped-down open",
                                       "device report (Binary)",
                                       "raw switch (Binary)",
                                       "seek_file",
                                       "seek of the write",
                                       "read of the bytes the write changes",
                                       "write",
                                       "Binary close",
                                       "direct output",
                                       "not faulted"};
  return kNames[static_cast<int>(r)];
}

struct PlannedCall {
  SimCall call;
  int occurrence;  // among the calls of its kind, 1-based
  Role role;
  CallSite site;  // the procedure's call that is running
  std::string text;
};

int handle_of(const std::string& text) {
  const std::size_t from = text.find(' ');
  return from == std::string::npos ? -1 : std::atoi(text.c_str() + from + 1);
}

// The procedure's call that a byte written at offset of the redirected
// output belongs to: the four lines (text and line end), then the line
// input (prompt, "? ", the echo and its line end).
CallSite site_of_output_offset(std::size_t offset) {
  if (offset < 59) return CallSite::kPrintLine1;
  if (offset < 117) return CallSite::kPrintLine2;
  if (offset < 119) return CallSite::kPrintLine3;
  if (offset < 160) return CallSite::kPrintLine4;
  return CallSite::kLineInput;
}

std::vector<PlannedCall> plan(const std::vector<SimCallRecord>& log) {
  std::vector<PlannedCall> out;
  std::map<SimCall, int> counts;
  bool binary_seen = false;
  bool after_create = false;
  bool last_open_binary = false;
  int seeks = 0;
  std::size_t stdout_offset = 0;
  std::vector<std::size_t> directory_queries;
  for (const SimCallRecord& r : log) {
    PlannedCall p{r.call, ++counts[r.call], Role::kUnfaulted, CallSite::kLineInput, r.text};
    const CallSite open_site = last_open_binary ? CallSite::kOpenBinary : CallSite::kOpenInput;
    switch (r.call) {
      case SimCall::kDeviceInfo: {
        const int h = handle_of(r.text);
        if (h == 0 || h == 1) {
          p.role = Role::kStdDeviceInfo;
        } else {
          p.role = last_open_binary ? Role::kDeviceInfoBinary : Role::kDeviceInfoInput;
          p.site = open_site;
        }
        break;
      }
      case SimCall::kSetDeviceInfo:
        p.role = last_open_binary ? Role::kSetDeviceInfoBinary : Role::kSetDeviceInfoInput;
        p.site = open_site;
        break;
      case SimCall::kWrite:
        if (handle_of(r.text) == 1) {
          p.role = Role::kStdoutWrite;
          p.site = site_of_output_offset(stdout_offset);
          stdout_offset +=
              static_cast<std::size_t>(std::atoi(r.text.c_str() + r.text.rfind(' ') + 1));
        } else {
          p.role = Role::kFileWrite;
          p.site = CallSite::kWrite;
        }
        break;
      case SimCall::kRead:
        if (handle_of(r.text) == 0) {
          p.role = Role::kStdinRead;
        } else {
          p.role = Role::kReadBack;
          p.site = CallSite::kWrite;
        }
        break;
      case SimCall::kCurrentDrive:
      case SimCall::kCurrentDirectory:
        p.role = r.call == SimCall::kCurrentDrive ? Role::kCurrentDrive : Role::kCurrentDirectory;
        directory_queries.push_back(out.size());  // site: the next open
        break;
      case SimCall::kOpen: {
        const char access = r.text.back();
        if (!binary_seen && access == '0') {
          p.role = Role::kOpenInput;
          p.site = CallSite::kOpenInput;
        } else {
          p.site = CallSite::kOpenBinary;
          if (after_create) {
            p.role = Role::kOpenAfterCreate;
          } else if (!binary_seen) {
            p.role = Role::kOpenBinary;
          } else {
            p.role = Role::kOpenSteppedDown;
          }
          binary_seen = true;
          after_create = false;
        }
        last_open_binary = binary_seen;
        for (std::size_t i : directory_queries) out[i].site = p.site;
        directory_queries.clear();
        break;
      }
      case SimCall::kCreate:
        p.role = Role::kCreate;
        p.site = CallSite::kOpenBinary;
        after_create = true;
        break;
      case SimCall::kClose:
        if (after_create) {
          p.role = Role::kCloseCreated;
          p.site = CallSite::kOpenBinary;
        } else if (!binary_seen) {
          p.role = Role::kCloseInput;
          p.site = CallSite::kCloseInput;
        } else {
          p.role = Role::kCloseBinary;
          p.site = CallSite::kCloseBinary;
        }
        break;
      case SimCall::kSeek:
        p.role = ++seeks == 1 ? Role::kSeekFile : Role::kSeekForWrite;
        p.site = seeks == 1 ? CallSite::kSeek : CallSite::kWrite;
        break;
      case SimCall::kConsoleOutput: p.role = Role::kConsoleOutput; break;
      default: break;
    }
    out.push_back(p);
  }
  return out;
}

// ------------------------------------------------------------ the oracle

struct Expected {
  ErrorCode code = 0;  // 0: the run ends normally
  CallSite site = CallSite::kLineInput;
  bool created = false;        // the Binary open's create emptied the file
  std::uint32_t written = 0;   // bytes of the patch that reach the image
  bool one_byte_lost = false;  // a direct output byte was refused
  // A short write to the image: how many bytes the platform is told went
  // in before they were put back.
  std::optional<std::uint32_t> told_short;
};

// How the run ends when nothing fails.
Expected baseline_of(const Scenario& s) {
  switch (s.kind) {
    case ImageKind::kWritable: return {0, CallSite::kLineInput, false, 3, false, {}};
    case ImageKind::kVanishing: return {53, CallSite::kOpenBinary, false, 0, false, {}};
    case ImageKind::kNullDevice: return {0, CallSite::kLineInput, false, 3, false, {}};
    case ImageKind::kMissing: return {53, CallSite::kOpenInput, false, 0, false, {}};
  }
  return {};
}

// A refusal that is judged by its extended error.
ErrorCode refusal(const SimFault& f) {
  return f.extended == kDosSharingViolation || f.extended == kDosLockViolation ? 70 : 75;
}

ErrorCode drive_failure_code(const SimFault& f) {
  const CriticalFailure& c = *f.critical;
  if (f.extended == kDosSharingViolation || f.extended == kDosLockViolation) return 70;
  switch (c.failure) {
    case DriveFailure::kWriteProtected: return 70;
    case DriveFailure::kUnknownUnit: return 68;
    case DriveFailure::kOutOfPaper: return 27;
    case DriveFailure::kWriteFault: return 25;
    case DriveFailure::kNotReady: return c.disk ? 71 : 24;
    case DriveFailure::kUnknownMedium: return c.disk ? 72 : 57;
    default: return 57;
  }
}

bool after_create(Role r) {
  switch (r) {
    case Role::kCloseCreated:
    case Role::kOpenAfterCreate:
    case Role::kOpenSteppedDown:
    case Role::kDeviceInfoBinary:
    case Role::kSetDeviceInfoBinary:
    case Role::kSeekFile:
    case Role::kSeekForWrite:
    case Role::kReadBack:
    case Role::kFileWrite:
    case Role::kCloseBinary: return true;
    default: return false;
  }
}

// Drive-level failures are met only where the platform is reaching a drive
// or device for the file services or the redirected streams.
bool drive_failure_possible(Role r) {
  return r != Role::kStdDeviceInfo && r != Role::kConsoleOutput && r != Role::kCurrentDrive &&
         r != Role::kUnfaulted;
}

std::optional<Expected> expect(const Scenario& s, const PlannedCall& p, const SimFault& f) {
  const Expected base = baseline_of(s);
  const bool device = s.kind == ImageKind::kNullDevice;
  Expected e;
  e.site = p.site;
  e.created = base.created && after_create(p.role);
  e.written = p.role == Role::kCloseBinary ? 3 : 0;
  auto ends = [&](ErrorCode code) {
    e.code = code;
    return e;
  };

  if (f.critical) {
    if (!drive_failure_possible(p.role)) return std::nullopt;
    return ends(drive_failure_code(f));
  }
  if (f.short_count) {
    if (p.role == Role::kStdoutWrite) return base;
    if (p.role != Role::kFileWrite) return std::nullopt;
    // All of the patch or none: what went in is put back (the image is
    // open for reading and writing), and the platform is told.
    if (!device) e.told_short = *f.short_count;
    return ends(device ? 57 : 61);
  }
  const DosError err = f.error;
  switch (p.role) {
    case Role::kStdDeviceInfo:
    case Role::kStdoutWrite:
    case Role::kDeviceInfoInput:
    case Role::kDeviceInfoBinary:
    case Role::kCloseCreated: return base;  // nothing examines these results
    case Role::kReadBack: return base;      // only what a cut write would need: the write goes on
    case Role::kConsoleOutput: {
      Expected lost = base;
      lost.one_byte_lost = true;
      return lost;
    }
    case Role::kStdinRead: return ends(kErrInputPastEnd);
    case Role::kCurrentDirectory: return ends(68);
    case Role::kCurrentDrive:
    case Role::kUnfaulted: return std::nullopt;
    case Role::kOpenInput:
      if (err == kDosPathNotFound) return ends(76);
      if (err == kDosAccessDenied) return ends(refusal(f));
      return ends(53);
    case Role::kOpenBinary:
      if (err == kDosPathNotFound) return ends(76);
      if (err == kDosAccessDenied) return base;  // asks for less, gets it
      // The file proved is not found: nothing is created in its place.
      if (err == kDosFileNotFound) return ends(53);
      return ends(75);
    case Role::kCreate:
      e.created = false;
      if (err == kDosAccessDenied)
        return ends(f.extended == kDosCannotMake || f.extended == kDosOk ? 67 : 75);
      return ends(err == kDosFileNotFound ? 53 : 75);
    case Role::kOpenAfterCreate:
      if (err == kDosAccessDenied) return base;
      return ends(err == kDosFileNotFound ? 53 : 75);
    case Role::kOpenSteppedDown: return std::nullopt;
    case Role::kSetDeviceInfoInput:
    case Role::kSetDeviceInfoBinary: return ends(57);
    case Role::kSeekFile:
    case Role::kSeekForWrite: return ends(63);
    case Role::kFileWrite:
    case Role::kCloseInput:
    case Role::kCloseBinary: return ends(device ? 57 : refusal(f));
  }
  return std::nullopt;
}

// ----------------------------------------------------------- the failures

std::vector<SimFault> failures_for(const PlannedCall& p) {
  std::vector<SimFault> out;
  // Nothing examines what these give back, so one refusal stands for all.
  if (p.role == Role::kStdoutWrite || p.role == Role::kConsoleOutput) {
    out.push_back(fault(p.call, p.occurrence, kDosAccessDenied));
    if (p.role == Role::kStdoutWrite) {
      SimFault cut = fault(p.call, p.occurrence, kDosOk);
      cut.short_count = 0;
      out.push_back(cut);
    }
    return out;
  }
  for (DosError err : {kDosFileNotFound, kDosPathNotFound, kDosTooManyOpenFiles, kDosAccessDenied,
                       kDosInvalidHandle, kDosInvalidAccess}) {
    for (DosError ext : {kDosOk, kDosSharingViolation, kDosLockViolation, kDosCannotMake}) {
      out.push_back(fault(p.call, p.occurrence, err, ext));
    }
  }
  if (p.call == SimCall::kWrite) {
    for (std::uint32_t n : {0u, 1u, 2u}) {
      SimFault f = fault(p.call, p.occurrence, kDosOk);
      f.short_count = n;
      out.push_back(f);
    }
  }
  return out;
}

std::vector<SimFault> drive_failures_for(const PlannedCall& p) {
  std::vector<SimFault> out;
  for (bool disk : {true, false}) {
    for (DriveFailure n :
         {DriveFailure::kWriteProtected, DriveFailure::kUnknownUnit, DriveFailure::kNotReady,
          DriveFailure::kUnknownMedium, DriveFailure::kOutOfPaper, DriveFailure::kWriteFault,
          DriveFailure::kGeneralFailure}) {
      SimFault f = fault(p.call, p.occurrence, kDosGeneralFailure);
      f.critical = CriticalFailure{n, disk, p.call == SimCall::kWrite};
      out.push_back(f);
    }
  }
  // A drive-level failure whose extended error names a sharing violation.
  SimFault shared = fault(p.call, p.occurrence, kDosGeneralFailure, kDosSharingViolation);
  shared.critical = CriticalFailure{DriveFailure::kGeneralFailure, true, false};
  out.push_back(shared);
  return out;
}

std::string describe(const SimFault& f) {
  std::ostringstream o;
  if (f.critical) {
    o << "drive failure " << int(f.critical->failure)
      << (f.critical->disk ? " on a disk" : " on a character device");
    if (f.extended != 0) o << ", extended " << f.extended;
  } else if (f.short_count) {
    o << "short write of " << *f.short_count;
  } else {
    o << "error " << f.error << ", extended " << f.extended;
  }
  return o.str();
}

std::size_t count_of(const std::string& haystack, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1))
    ++n;
  return n;
}

// Whether the image holds what the run should have left.  Where the write
// lands behind the end of the file, the stretch between the old end and
// offset 73215 is the platform's business, so only the size and the
// patch's bytes are judged there.
bool image_matches(const std::vector<std::uint8_t>& actual, const Expected& e) {
  std::vector<std::uint8_t> base = e.created ? std::vector<std::uint8_t>{} : original_image();
  if (base.size() >= 73215 + e.written) {
    for (std::uint32_t i = 0; i < e.written; ++i) base[73215 + i] = kPatchBytes[i];
    return actual == base;
  }
  if (e.written == 0 && actual.size() == base.size())
    return std::equal(base.begin(), base.end(), actual.begin());
  if (actual.size() != 73215 + e.written) return false;
  if (!std::equal(base.begin(), base.end(), actual.begin())) return false;
  for (std::uint32_t i = 0; i < e.written; ++i)
    if (actual[73215 + i] != kPatchBytes[i]) return false;
  return true;
}

// ------------------------------------------------------------- the sweep

struct SweepFigures {
  int runs = 0;
  int rows_checked = 0;
  int failures = 0;
};

// Runs one scenario with the extra faults and judges it.  Returns an
// explanation of every way it went wrong, empty when it went right.
std::string judge(const Scenario& s, const std::vector<SimFault>& extra, const Expected& e,
                  std::size_t baseline_stdout) {
  SimMachine m;
  set_up(m, s);
  for (const SimFault& f : extra) m.faults.push_back(f);
  const RunOutcome out = run_observed(m);
  std::ostringstream why;
  const int want_status = e.code;  // the exit status is the code
  if (out.status != want_status) why << " exit " << out.status << " (want " << want_status << ")";
  if (out.end_reason != e.code)
    why << " end_reason " << out.end_reason << " (want " << int(e.code) << ")";
  const std::string& stdout_bytes = m.stdout_bytes();
  if (e.code != 0 && !e.one_byte_lost) {
    const std::string line = report_line(e.code, e.site);
    if (stdout_bytes.size() < line.size() ||
        stdout_bytes.compare(stdout_bytes.size() - line.size(), line.size(), line) != 0)
      why << " output does not end with the report of " << int(e.code) << " at "
          << hex4(call_point_of(e.site));
    if (count_of(stdout_bytes, "Modul QUORVELT") != 1) why << " not exactly one report";
  }
  if (e.code == 0 && !e.one_byte_lost && stdout_bytes.find("Modul QUORVELT") != std::string::npos)
    why << " a report on a run that should end normally";
  if (e.one_byte_lost && stdout_bytes.size() + 1 != baseline_stdout)
    why << " output of " << stdout_bytes.size() << " bytes (want " << baseline_stdout - 1 << ")";
  if (m.open_handles() != 0) why << " " << m.open_handles() << " handle(s) open";
  const auto& told = m.short_write();
  if (e.told_short && !told) why << " the short write not told";
  if (!e.told_short && told) why << " a short write told";
  if (e.told_short && told &&
      (told->cut.written != *e.told_short || told->cut.asked != 3 || told->cut.offset != 73215 ||
       told->cut.outcome != ShortWrite::Outcome::kAsItWas))
    why << " short write told as " << told->cut.written << " of " << told->cut.asked << " at "
        << told->cut.offset << ", outcome " << int(told->cut.outcome);
  if (out.files_left != 0) why << " " << out.files_left << " FileEntry left";
  if (!m.break_checking()) why << " break checking not given back";
  if (m.critical_handler() != nullptr) why << " critical handler not given back";
  const std::string key = image_key();
  if (s.kind == ImageKind::kMissing) {
    if (m.disk.count(key) != 0) why << " a file was created";
  } else if (s.kind != ImageKind::kNullDevice) {
    if (m.disk.count(key) == 0) {
      why << " the image is gone";
    } else if (!image_matches(m.disk[key].data, e)) {
      why << " image differs (size " << m.disk[key].data.size() << ")";
    }
  }
  return why.str();
}

struct Baseline {
  std::vector<PlannedCall> calls;
  std::size_t stdout_size = 0;
};

Baseline learn(const Scenario& s) {
  SimMachine m;
  set_up(m, s);
  const RunOutcome out = run_observed(m);
  EXPECT_EQ(out.status, baseline_of(s).code) << s.name << ": baseline";
  return {plan(m.calls()), m.stdout_bytes().size()};
}

void sweep(bool drive_level, SweepFigures& figures, std::ostream& table) {
  for (const Scenario& s : kScenarios) {
    const int runs_before = figures.runs;
    const Baseline base = learn(s);
    SimMachine probe;
    set_up(probe, s);
    for (const PlannedCall& p : base.calls) {
      // A call the scenario already fails is not failed twice.
      bool taken = false;
      for (const SimFault& f : probe.faults)
        taken = taken || (f.call == p.call && f.occurrence == p.occurrence);
      if (taken || p.role == Role::kUnfaulted) continue;
      const std::vector<SimFault> faults = drive_level ? drive_failures_for(p) : failures_for(p);
      for (const SimFault& f : faults) {
        const std::optional<Expected> e = expect(s, p, f);
        if (!e) continue;
        ++figures.runs;
        ++figures.rows_checked;
        const std::string why = judge(s, {f}, *e, base.stdout_size);
        table << s.name << " | " << p.text << " (" << role_name(p.role) << ") | " << describe(f)
              << " | "
              << (e->code == 0 ? std::string("goes on")
                               : std::to_string(e->code) + " at " + hex4(call_point_of(e->site)))
              << " | " << (why.empty() ? "ok" : "FAIL:" + why) << "\n";
        if (!why.empty()) {
          ++figures.failures;
          ADD_FAILURE() << s.name << ": " << p.text << " (" << role_name(p.role) << "), "
                        << describe(f) << ":" << why;
        }
      }
    }
    // Every scenario makes calls that can fail: one whose plan came out
    // empty would pass unswept.
    EXPECT_GT(figures.runs - runs_before, 10) << s.name << ": hardly swept";
  }
}

void print_table(const std::string& title, const std::string& table, const SweepFigures& figures) {
  std::cout << "[fault sweep] " << title << ": " << figures.runs << " runs, " << figures.failures
            << " failed\n";
  if (const char* want = std::getenv("QUORVELT_SWEEP_TABLE"); want != nullptr && *want != 0)
    std::cout << "scenario | call | failure | expected | result\n" << table;
}

TEST(FaultSweep, EveryRefusedPlatformCallEndsWithItsCodeAndLeavesNothingBehind) {
  SweepFigures figures;
  std::ostringstream table;
  sweep(false, figures, table);
  print_table("refusals and short writes", table.str(), figures);
  EXPECT_GT(figures.runs, 1000);
}

TEST(FaultSweep, EveryDriveLevelFailureEndsWithItsCodeAndLeavesNothingBehind) {
  SweepFigures figures;
  std::ostringstream table;
  sweep(true, figures, table);
  print_table("drive-level failures", table.str(), figures);
  EXPECT_GT(figures.runs, 200);
}

// ------------------------------------------------ a write, then its close

// The bytes a run wrote with the direct output: the reports and prompts.
std::string direct_output(const SimMachine& m) {
  std::string out;
  for (const SimCallRecord& r : m.calls())
    if (r.call == SimCall::kConsoleOutput)
      out.push_back(static_cast<char>(std::atoi(r.text.c_str() + 15)));
  return out;
}

int calls_of(const SimMachine& m, SimCall call) {
  int n = 0;
  for (const SimCallRecord& r : m.calls()) n += r.call == call ? 1 : 0;
  return n;
}

struct WriteThenClose {
  SimFault write;
  SimFault close;
};

std::vector<WriteThenClose> write_then_close_rows(bool drive_level) {
  std::vector<SimFault> writes;
  std::vector<SimFault> closes;
  // The image's close is the second close of the run.
  for (DosError ext : {kDosOk, kDosSharingViolation})
    writes.push_back(fault(SimCall::kWrite, 0, kDosAccessDenied, ext));
  for (std::uint32_t n : {0u, 1u, 2u}) {
    SimFault f = fault(SimCall::kWrite, 0, kDosOk);
    f.short_count = n;
    writes.push_back(f);
  }
  for (DosError ext : {kDosOk, kDosSharingViolation, kDosLockViolation})
    closes.push_back(fault(SimCall::kClose, 2, kDosAccessDenied, ext));
  closes.push_back(fault(SimCall::kClose, 2, kDosInvalidHandle));
  if (drive_level) {
    writes.clear();
    closes.clear();
    for (DriveFailure n : {DriveFailure::kWriteProtected, DriveFailure::kNotReady,
                           DriveFailure::kOutOfPaper, DriveFailure::kWriteFault}) {
      SimFault w = fault(SimCall::kWrite, 0, kDosGeneralFailure);
      w.critical = CriticalFailure{n, true, true};
      writes.push_back(w);
    }
    for (DriveFailure n : {DriveFailure::kUnknownUnit, DriveFailure::kNotReady,
                           DriveFailure::kUnknownMedium, DriveFailure::kGeneralFailure}) {
      SimFault c = fault(SimCall::kClose, 2, kDosGeneralFailure);
      c.critical = CriticalFailure{n, n != DriveFailure::kGeneralFailure, false};
      closes.push_back(c);
    }
    // A refused write whose close then meets a drive-level failure, and a
    // short write whose own close does.
    writes.push_back(fault(SimCall::kWrite, 0, kDosAccessDenied));
    SimFault cut = fault(SimCall::kWrite, 0, kDosOk);
    cut.short_count = 1;
    writes.push_back(cut);
  }
  std::vector<WriteThenClose> rows;
  for (const SimFault& w : writes)
    for (const SimFault& c : closes) rows.push_back({w, c});
  return rows;
}

// What a failure of the image's write or close alone ends with.
ErrorCode code_alone(const SimFault& f) {
  if (f.critical) return drive_failure_code(f);
  if (f.short_count) return 61;
  return refusal(f);
}

void answer_with_enter(SimMachine& m, bool console) {
  if (console) {
    m.type({KeyEvent::Char(0x0D)});
  } else {
    m.redirect_stdin("\r");
    m.redirect_stdout();
  }
}

void sweep_write_then_close(bool drive_level, bool console, int& runs) {
  for (const WriteThenClose& row : write_then_close_rows(drive_level)) {
    SimMachine m;
    m.add_file(image_key(), original_image());
    answer_with_enter(m, console);
    if (console) m.type_later({KeyEvent::Char('x')});
    SimFault w = row.write;
    // On a redirected output the console's own writes come first.
    w.occurrence = testing::image_write_occurrence([console](SimMachine& probe) {
      probe.add_file(image_key(), original_image());
      answer_with_enter(probe, console);
    });
    m.faults.push_back(w);
    m.faults.push_back(row.close);
    ++runs;

    const RunOutcome out = run_observed(m);
    const std::string what = describe(row.write) + " then " + describe(row.close) +
                             (console ? " (console)" : " (redirected)");
    const ErrorCode first = code_alone(row.write);
    // A short write closes the file itself and ignores that close's
    // refusal; a drive-level failure there is raised all the same.  Any
    // other failing write leaves the file open for the end, whose close
    // then fails: a second report, at the same call.
    const bool closed_by_write = row.write.short_count.has_value();
    std::vector<ErrorCode> reports;
    if (closed_by_write) {
      reports.push_back(row.close.critical ? drive_failure_code(row.close) : first);
    } else {
      reports = {first, code_alone(row.close)};
    }
    std::string want;
    for (ErrorCode c : reports) want += report_line(c, CallSite::kWrite);
    const std::string got = console ? direct_output(m) : m.stdout_bytes();
    const std::string prompt = "\r\n" + std::string(*lookup_message(kKeyPromptMessageId)) + "\r\n";
    if (console) want += prompt;
    EXPECT_EQ(out.status, reports.back()) << what;
    EXPECT_TRUE(got.size() >= want.size() &&
                got.compare(got.size() - want.size(), want.size(), want) == 0)
        << what << "\n got: " << ::testing::PrintToString(got)
        << "\nwant: " << ::testing::PrintToString(want);
    EXPECT_EQ(count_of(got, "Modul QUORVELT"), reports.size()) << what;
    EXPECT_EQ(calls_of(m, SimCall::kFlushAndReadChar), console ? 1 : 0) << what;
    EXPECT_EQ(m.open_handles(), 0u) << what;
    EXPECT_EQ(out.files_left, 0u) << what;
    EXPECT_TRUE(m.break_checking()) << what;
    EXPECT_EQ(m.critical_handler(), nullptr) << what;
    if (console) {
      EXPECT_EQ(m.shape(), CursorShape::kStartUp) << what;
    }
    // A short write is put back: the image is as it was, either way.
    EXPECT_TRUE(image_matches(m.disk[image_key()].data, Expected{})) << what;
  }
}

TEST(FaultSweep, RefusedWriteThenRefusedCloseReportsTwiceAndPromptsOnce) {
  int runs = 0;
  for (bool console : {false, true}) sweep_write_then_close(false, console, runs);
  std::cout << "[fault sweep] a write, then its close: " << runs << " runs\n";
  // Five failing writes (two refusals, three cuts) by four failing closes,
  // redirected and on the console: a sweep that ran fewer swept less.
  EXPECT_EQ(runs, 5 * 4 * 2);
}

TEST(FaultSweep, DriveLevelFailuresOfAWriteAndItsCloseReportLikeRefusals) {
  int runs = 0;
  for (bool console : {false, true}) sweep_write_then_close(true, console, runs);
  std::cout << "[fault sweep] drive-level failures of a write, then its close: " << runs
            << " runs\n";
  // Six writes (four drive failures, a refusal, a cut) by four drive
  // failures of the close, redirected and on the console.
  EXPECT_EQ(runs, 6 * 4 * 2);
}

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)  // the Linux machine's errno table
// The close of the written image flushes it to stable storage first; a
// flush that fails (the host's EIO or a full disk) makes the close a
// refused one: reported, and the entry released all the same.
TEST(FaultSweep, FailedFlushOfTheWrittenImageIsReportedAsARefusedClose) {
  for (const int err : {EIO, ENOSPC, EDQUOT}) {
    const MappedError mapped = map_errno(err);
    SimMachine m;
    set_up(m, kScenarios[0]);
    m.faults.push_back(fault(SimCall::kClose, 2, mapped.error, mapped.extended));
    const RunOutcome out = run_observed(m);
    EXPECT_EQ(out.status, 75) << "errno " << err;
    const std::string line = report_line(75, CallSite::kCloseBinary);
    EXPECT_NE(m.stdout_bytes().find(line), std::string::npos) << m.stdout_bytes();
    EXPECT_EQ(out.files_left, 0u);
    EXPECT_EQ(m.open_handles(), 0u);
  }
}
#endif

// The run's own memory running out: no room for a file's entry, no room
// for the procedure's first text.
TEST(FaultSweep, RunOutOfMemoryEndsWithItsCodeAndLeavesNothingOpen) {
  struct Case {
    RunLimits limits;
    ErrorCode code;
    CallSite site;
  };
  RunLimits no_entry;
  no_entry.open_files = 0;
  RunLimits no_text;
  no_text.text_space = 0;
  for (const Case& c : {Case{no_entry, kErrOutOfMemory, CallSite::kOpenInput},
                        Case{no_text, kErrStringSpace, CallSite::kTextOfCode0}}) {
    SimMachine m;
    set_up(m, kScenarios[0]);
    const RunOutcome out = run_observed(m, c.limits);
    EXPECT_EQ(out.status, c.code);
    const std::string line = report_line(c.code, c.site);
    EXPECT_NE(m.stdout_bytes().find(line), std::string::npos) << m.stdout_bytes();
    EXPECT_EQ(m.open_handles(), 0u);
    EXPECT_EQ(out.files_left, 0u);
    EXPECT_EQ(m.disk[image_key()].data, original_image());
  }
}

// Whatever code the handler picks, a drive-level failure while an open asks
// about its new handle must not leave that handle open behind the run.
TEST(FaultSweep, DriveLevelFailureAfterAnOpenLeavesNoHandleOpen) {
  struct Case {
    ImageKind kind;
    SimCall call;
    int occurrence;
  };
  const Case cases[] = {
      {ImageKind::kWritable, SimCall::kDeviceInfo, 3},  // the Input open's
      {ImageKind::kWritable, SimCall::kDeviceInfo, 4},  // the Binary open's
      {ImageKind::kNullDevice, SimCall::kSetDeviceInfo, 1},
      {ImageKind::kNullDevice, SimCall::kSetDeviceInfo, 2},
  };
  for (const Case& c : cases) {
    SimMachine m;
    set_up(m, Scenario{"", c.kind});
    SimFault f = fault(c.call, c.occurrence, kDosGeneralFailure);
    f.critical = CriticalFailure{DriveFailure::kGeneralFailure, true, false};
    m.faults.push_back(f);
    const RunOutcome out = run_observed(m);
    EXPECT_NE(out.status, 0) << sim_call_name(c.call) << " #" << c.occurrence;
    EXPECT_EQ(m.open_handles(), 0u) << sim_call_name(c.call) << " #" << c.occurrence;
    EXPECT_EQ(out.files_left, 0u);
    EXPECT_EQ(m.disk[image_key()].data.size(),
              c.kind == ImageKind::kWritable ? original_image().size() : 0u);
  }
}

}  // namespace
}  // namespace quorvelt
