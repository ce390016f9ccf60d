// Every refusal branch of the file services, as tables: the platform's
// answer goes in, the raised code and what is left open come out.
#include "files/file_services.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/sim/sim_machine.h"
#include "support/expected.h"
#include "support/sim_run.h"

namespace quorvelt {
namespace {

using testing::code_of;
using testing::fault;

const std::string kPath = "C:\\EMU\\X.D64";

struct Machine {
  SimMachine sim;
  FileServices files{sim};
  Machine() {
    // The closing backslash belongs to the key: prepare erases exactly this text for kNoDirectory,
    // and another spelling would leave the directory in place.
    sim.directories.insert("C:\\EMU\\");
    sim.current_directories[3] = "EMU";
  }
};

// What stands at kPath before the open. kMissing and kNoDirectory differ in the code: an Input
// open gives 53 for the first and 76 for the second.
enum class Image { kWritable, kReadOnly, kMissing, kNoDirectory, kDirectory, kCharDevice };

void prepare(Machine& m, Image setup) {
  switch (setup) {
    case Image::kWritable: m.sim.add_file(kPath, {1, 2, 3}); break;
    case Image::kReadOnly: m.sim.add_file(kPath, {1, 2, 3}, true); break;
    case Image::kMissing: break;
    case Image::kNoDirectory: m.sim.directories.erase("C:\\EMU\\"); break;
    case Image::kDirectory: m.sim.disk[kPath].directory = true; break;
    case Image::kCharDevice: m.sim.disk[kPath].device_info = 0x80C0; break;
  }
}

struct OpenCase {
  const char* name;
  OpenMode mode;
  Image setup;
  // A fault names the call, which occurrence of it (0 for every one), the error and the extended
  // error: fault(C::kOpen, 1, 5, 32) refuses the first open with access denied, extended sharing
  // violation.
  std::vector<SimFault> faults;
  int code;
  std::vector<std::string> opens;  // the open and create calls, in order
};

// Input asks once, for reading. Binary asks for both, and only access denied makes it step down to
// writing, then to reading. A missing file is created and opened again; another error ends the
// open at once. Read-only file traced: accesses 2 and 1 are refused, 0 succeeds, so three opens
// are logged and the code is 0.
TEST(FileRefusals, OpenFileByModeAndPlatformAnswer) {
  using C = SimCall;
  const auto I = OpenMode::kInput;
  const auto B = OpenMode::kBinary;
  // The digit behind the path is the access asked for: 0 reading, 1 writing, 2 both.
  const std::string o0 = "open " + kPath + " 0", o1 = "open " + kPath + " 1",
                    o2 = "open " + kPath + " 2", cr = "create " + kPath;
  // clang-format off
  const std::vector<OpenCase> cases = {
      {"input ok", I, Image::kWritable, {}, 0, {o0}},
      {"input missing file", I, Image::kMissing, {}, 53, {o0}},
      {"input missing directory", I, Image::kNoDirectory, {}, 76, {o0}},
      {"input directory", I, Image::kDirectory, {}, 75, {o0}},
      {"input sharing violation", I, Image::kWritable, {fault(C::kOpen, 1, 5, 32)}, 70, {o0}},
      {"input lock violation", I, Image::kWritable, {fault(C::kOpen, 1, 5, 33)}, 70, {o0}},
      {"input denied, no extended", I, Image::kWritable, {fault(C::kOpen, 1, 5, 0)}, 75, {o0}},
      {"input other number", I, Image::kWritable, {fault(C::kOpen, 1, 4)}, 53, {o0}},
      {"binary ok", B, Image::kWritable, {}, 0, {o2}},
      {"binary read-only steps down", B, Image::kReadOnly, {}, 0, {o2, o1, o0}},
      {"binary all denied, sharing", B, Image::kWritable, {fault(C::kOpen, 0, 5, 32)}, 70, {o2, o1, o0}},
      {"binary all denied", B, Image::kWritable, {fault(C::kOpen, 0, 5, 5)}, 75, {o2, o1, o0}},
      {"binary path not found", B, Image::kNoDirectory, {}, 76, {o2}},
      {"binary other number", B, Image::kWritable, {fault(C::kOpen, 1, 4)}, 75, {o2}},
      {"binary missing creates", B, Image::kMissing, {}, 0, {o2, cr, o2}},
      {"create denied, no room", B, Image::kMissing, {fault(C::kCreate, 1, 5, 82)}, 67, {o2, cr}},
      {"create denied, no extended", B, Image::kMissing, {fault(C::kCreate, 1, 5, 0)}, 67, {o2, cr}},
      {"create denied otherwise", B, Image::kMissing, {fault(C::kCreate, 1, 5, 5)}, 75, {o2, cr}},
      {"create file not found", B, Image::kMissing, {fault(C::kCreate, 1, 2)}, 53, {o2, cr}},
      {"create other number", B, Image::kMissing, {fault(C::kCreate, 1, 3)}, 75, {o2, cr}},
      {"open after create: gone", B, Image::kMissing, {fault(C::kOpen, 2, 2)}, 53, {o2, cr, o2}},
      {"open after create: other", B, Image::kMissing, {fault(C::kOpen, 2, 3)}, 75, {o2, cr, o2}},
      {"open after create: denied steps down", B, Image::kMissing, {fault(C::kOpen, 2, 5, 5)}, 0, {o2, cr, o2, o1}},
  };
  // clang-format on
  for (const OpenCase& c : cases) {
    Machine m;
    prepare(m, c.setup);
    m.sim.faults = c.faults;
    EXPECT_EQ(code_of([&] { m.files.open_file(kPath, 1, -1, c.mode); }), c.code) << c.name;
    // Only open and create calls are compared; others, such as closing a created handle, may stand
    // between them. That close shows in the handle count below: after a create and a second open
    // just one handle remains.
    std::vector<std::string> opens;
    for (const std::string& call : m.sim.file_calls())
      if (call.rfind("open", 0) == 0 || call.rfind("create", 0) == 0) opens.push_back(call);
    EXPECT_EQ(opens, c.opens) << c.name;
    // A failed open leaves nothing open; a good one exactly the file.
    EXPECT_EQ(m.sim.open_handles(), c.code == 0 ? 1u : 0u) << c.name;
    EXPECT_EQ(m.files.table().size(), c.code == 0 ? 1u : 0u) << c.name;
  }
}

// File numbers run from 1 to 255. A record length must be positive, except -1, which asks for the
// mode's default: 0 and -2 raise 5.
TEST(FileRefusals, OpenFileArgumentChecks) {
  struct Case {
    const char* name;
    std::string file;
    std::uint16_t number;
    std::int16_t record_length;
    int code;
  };
  const std::vector<Case> cases = {
      {"empty name", "", 1, -1, 52},         {"number 0", kPath, 0, -1, 52},
      {"number 256", kPath, 256, -1, 52},    {"record length 0", kPath, 1, 0, 5},
      {"record length -2", kPath, 1, -2, 5}, {"record length 128", kPath, 1, 128, 0},
      {"number 255", kPath, 255, -1, 0},
  };
  for (const Case& c : cases) {
    Machine m;
    prepare(m, Image::kWritable);
    EXPECT_EQ(
        code_of([&] { m.files.open_file(c.file, c.number, c.record_length, OpenMode::kInput); }),
        c.code)
        << c.name;
  }
  Machine m;
  prepare(m, Image::kWritable);
  m.files.open_file(kPath, 1, -1, OpenMode::kInput);
  EXPECT_EQ(code_of([&] { m.files.open_file(kPath, 1, -1, OpenMode::kBinary); }), 55);
  EXPECT_EQ(m.sim.open_handles(), 1u);
}

// Record length -1 becomes 512 for Input and 1 for Binary. A character device gets 1 even where
// 100 is asked for. The raw switch sends the low byte only: 80C0h gives C0h = 192, and the raw bit
// 20h makes it 224, the number logged.
TEST(FileRefusals, EntryRecordsModeRecordLengthAndDeviceFlags) {
  Machine m;
  prepare(m, Image::kWritable);
  m.files.open_file(kPath, 1, -1, OpenMode::kInput);
  EXPECT_EQ(m.files.table().find(1)->record_length, 512);
  m.files.close_all_files();
  m.files.open_file(kPath, 1, -1, OpenMode::kBinary);
  EXPECT_EQ(m.files.table().find(1)->record_length, 1);
  EXPECT_EQ(m.files.table().find(1)->position, 0);

  Machine dev;
  prepare(dev, Image::kCharDevice);
  dev.files.open_file(kPath, 1, 100, OpenMode::kInput);
  const FileEntry* entry = dev.files.table().find(1);
  EXPECT_TRUE(entry->char_device());
  EXPECT_EQ(entry->record_length, 1);
  const std::vector<std::string> calls = dev.sim.file_calls();
  EXPECT_EQ(calls.back(), "set_device_info 5 224");  // C0h with the raw bit
}

// The device is already open when the raw switch is refused, so the open has to give the handle
// back, and no entry may remain under number 1.
TEST(FileRefusals, RefusedRawSwitchReleasesEntryAndHandle) {
  Machine m;
  prepare(m, Image::kCharDevice);
  m.sim.faults = {fault(SimCall::kSetDeviceInfo, 1, 5)};
  EXPECT_EQ(code_of([&] { m.files.open_file(kPath, 1, -1, OpenMode::kBinary); }), 57);
  EXPECT_EQ(m.sim.open_handles(), 0u);
  EXPECT_TRUE(m.files.table().empty());
}

TEST(FileRefusals, NoMemoryForEntryClosesTheHandle) {
  SimMachine sim;
  sim.directories.insert("C:\\EMU\\");
  sim.add_file(kPath, {1});
  // No memory for entries: the open gives 7, and a handle left behind would have no entry through
  // which to close it.
  FileServices files(sim, 0);
  EXPECT_EQ(code_of([&] { files.open_file(kPath, 1, -1, OpenMode::kInput); }), 7);
  EXPECT_EQ(sim.open_handles(), 0u);
}

// Positions count from 1, so 0 and below raise 63, as does a seek that the platform refuses; a
// number that is not open raises 52. A character device takes position 0 without error. None of
// these refusals closes the entry.
TEST(FileRefusals, SeekFile) {
  struct Case {
    const char* name;
    Image setup;
    std::uint16_t number;
    std::int32_t position;
    std::vector<SimFault> faults;
    int code;
  };
  const std::vector<Case> cases = {
      {"not open", Image::kWritable, 2, 1, {}, 52},
      {"position 0", Image::kWritable, 1, 0, {}, 63},
      {"negative", Image::kWritable, 1, -5, {}, 63},
      {"refused", Image::kWritable, 1, 10, {fault(SimCall::kSeek, 1, 6)}, 63},
      {"first byte", Image::kWritable, 1, 1, {}, 0},
      {"char device ignores 0", Image::kCharDevice, 1, 0, {}, 0},
  };
  for (const Case& c : cases) {
    Machine m;
    prepare(m, c.setup);
    m.files.open_file(kPath, 1, -1, OpenMode::kBinary);
    m.sim.faults = c.faults;
    EXPECT_EQ(code_of([&] { m.files.seek_file(c.number, c.position); }), c.code) << c.name;
    EXPECT_EQ(m.files.table().size(), 1u) << c.name;
  }
  Machine m;
  prepare(m, Image::kWritable);
  m.files.open_file(kPath, 1, -1, OpenMode::kBinary);
  // Position 1 is the first byte: offset 0 in the entry and in the platform's seek on handle 5.
  m.files.seek_file(1, 1);
  EXPECT_EQ(m.files.table().find(1)->position, 0);
  EXPECT_EQ(m.sim.file_calls().back(), "seek 5 0");
}

// Refusals and short writes end differently. A refused seek or write raises a code and keeps the
// entry; a write that takes too few bytes raises 61 on a file or 57 on a device and releases entry
// and handle. Old bytes that cannot be read first do not stop the write.
TEST(FileRefusals, WriteBytes) {
  const std::uint8_t data[3] = {0, 1, 2};
  struct Case {
    const char* name;
    Image setup;
    std::uint16_t device_info;  // overrides the file's, for devices
    OpenMode mode;
    std::vector<SimFault> faults;
    int code;
    bool entry_left;
  };
  // Error 0 with a short_count: the call succeeds but takes only that many of the 3 bytes. So
  // short2 leaves one byte unwritten and short1 two.
  SimFault short2 = fault(SimCall::kWrite, 1, 0);
  short2.short_count = 2;
  SimFault short1 = fault(SimCall::kWrite, 1, 0);
  short1.short_count = 1;
  // clang-format off
  const std::vector<Case> cases = {
      {"ok", Image::kWritable, 0, OpenMode::kBinary, {}, 0, true},
      {"input mode", Image::kWritable, 0, OpenMode::kInput, {}, 54, true},
      {"seek refused", Image::kWritable, 0, OpenMode::kBinary, {fault(SimCall::kSeek, 1, 6)}, 63, true},
      {"old bytes unreadable", Image::kWritable, 0, OpenMode::kBinary, {fault(SimCall::kRead, 1, 5)}, 0, true},
      {"refused, lock", Image::kWritable, 0, OpenMode::kBinary, {fault(SimCall::kWrite, 1, 5, 33)}, 70, true},
      {"refused", Image::kWritable, 0, OpenMode::kBinary, {fault(SimCall::kWrite, 1, 5, 5)}, 75, true},
      {"read-only file", Image::kReadOnly, 0, OpenMode::kBinary, {}, 75, true},
      {"short on a file", Image::kWritable, 0, OpenMode::kBinary, {short2}, 61, false},
      {"refused on a device", Image::kCharDevice, 0x80C0, OpenMode::kBinary, {fault(SimCall::kWrite, 1, 5)}, 57, true},
      {"short on a device", Image::kCharDevice, 0x80C0, OpenMode::kBinary, {short2}, 57, false},
      {"console one short", Image::kCharDevice, 0x80C2, OpenMode::kBinary, {short2}, 0, true},
      {"console two short", Image::kCharDevice, 0x80C2, OpenMode::kBinary, {short1}, 57, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    Machine m;
    prepare(m, c.setup);
    // Bit 1 in 80C2h marks the console, which may come back one byte short: 2 of 3 counts as
    // success, 1 of 3 raises 57. The value is set before the open, where the entry takes up the
    // device flags.
    if (c.device_info != 0) m.sim.disk[kPath].device_info = c.device_info;
    m.files.open_file(kPath, 1, -1, c.mode);
    m.sim.faults = c.faults;
    EXPECT_EQ(code_of([&] { m.files.write_bytes(1, data); }), c.code) << c.name;
    EXPECT_EQ(m.files.table().size(), c.entry_left ? 1u : 0u) << c.name;
    EXPECT_EQ(m.sim.open_handles(), c.entry_left ? 1u : 0u) << c.name;
  }
  Machine m;
  prepare(m, Image::kWritable);
  EXPECT_EQ(code_of([&] { m.files.write_bytes(1, data); }), 52);
}

// A write that the platform cuts short leaves the file as it was: the old
// bytes under it are written again and what it added behind the old end
// goes.  Where the open got write access only, nothing could be read
// first: the new bytes over old ones stay, and the platform is told which.
// Every old length around the write, every cut and both accesses, judged
// by that rule.
TEST(FileRefusals, AShortWriteIsPutBackWhereTheFileCouldBeRead) {
  const std::vector<std::uint8_t> data = {0xA0, 0xA1, 0xA2};
  // Offsets count from 0 and seek_file positions from 1, so position kAt + 1 below is offset 4.
  constexpr std::uint32_t kAt = 4;  // where the write begins
  for (const bool write_only : {false, true}) {
    // The lengths surround the 3-byte write at offset 4: 0 and 2 end before it, 4 ends where it
    // starts, 5 and 6 inside it, 7 exactly at its end and 10 past it.
    for (const std::size_t length : {0, 2, 4, 5, 6, 7, 10}) {
      for (const std::uint32_t cut : {0u, 1u, 2u}) {
        const std::string what = std::string(write_only ? "write only" : "read and write") +
                                 ", length " + std::to_string(length) + ", " + std::to_string(cut) +
                                 " of 3 written";
        Machine m;
        std::vector<std::uint8_t> old(length);
        for (std::size_t i = 0; i < length; ++i) old[i] = static_cast<std::uint8_t>(0x10 + i);
        m.sim.add_file(kPath, old);
        // Reading and writing refused: the open steps down to writing only.
        if (write_only) m.sim.faults = {fault(SimCall::kOpen, 1, kDosAccessDenied)};
        m.files.open_file(kPath, 1, -1, OpenMode::kBinary);
        ASSERT_EQ(m.files.table().find(1)->readable, !write_only) << what;
        m.files.seek_file(1, kAt + 1);
        SimFault short_write = fault(SimCall::kWrite, 1, kDosOk);
        short_write.short_count = cut;
        m.sim.faults = {short_write};

        EXPECT_EQ(code_of([&] { m.files.write_bytes(1, data); }), 61) << what;

        // How many written bytes landed on old ones. Length 5 and cut 2: one byte covers offset 4,
        // the other lies behind the old end, so under is 1. The length is tested first because
        // length - kAt is unsigned and would wrap for 0 and 2.
        const std::size_t under = length > kAt ? std::min<std::size_t>(cut, length - kAt) : 0;
        // The old length comes back under both accesses, so want keeps old's size; write only with
        // length 5 and cut 2 differs from old just in A0h at offset 4.
        std::vector<std::uint8_t> want = old;
        if (write_only) std::copy_n(data.begin(), under, want.begin() + kAt);
        EXPECT_EQ(m.sim.disk[kPath].data, want) << what;
        const auto& told = m.sim.short_write();
        ASSERT_TRUE(told.has_value()) << what;
        EXPECT_EQ(told->cut.offset, kAt) << what;
        EXPECT_EQ(told->cut.asked, 3u) << what;
        EXPECT_EQ(told->cut.written, cut) << what;
        // Write only still reports kAsItWas where no old byte was covered, as with length 4:
        // cutting the file back to its old end undoes everything.
        const bool left = write_only && under > 0;
        EXPECT_EQ(told->cut.outcome,
                  left ? ShortWrite::Outcome::kBytesLeft : ShortWrite::Outcome::kAsItWas)
            << what;
        EXPECT_EQ(told->cut.left,
                  std::vector<std::uint8_t>(data.begin(), data.begin() + (left ? under : 0)))
            << what;
        // Told while the file is open still, then closed and released.
        const std::vector<std::string> calls = m.sim.file_calls();
        EXPECT_EQ(
            std::vector<std::string>(calls.end() - 2, calls.end()),
            (std::vector<std::string>{"short_write 5 " + std::to_string(cut) + " of 3", "close 5"}))
            << what;
        EXPECT_TRUE(m.files.table().empty()) << what;
        EXPECT_EQ(m.sim.open_handles(), 0u) << what;
      }
    }
  }
}

// Where the putting back fails (the old bytes' write refused, or the
// length not set back), the platform is told that the written bytes may
// stand in the file.
TEST(FileRefusals, AFailedPutBackIsToldAsUnsure) {
  const std::vector<std::uint8_t> data = {0xA0, 0xA1, 0xA2};
  struct Case {
    const char* name;
    std::size_t length;
    std::uint32_t cut;
    // Setting the length goes through the platform's write call too and is counted with the
    // writes. Length 5, cut 2: write 1 is the short one, write 2 restores the byte at offset 4,
    // write 3 sets the length. Length 2 has no old byte to restore, so write 2 already sets the
    // length.
    int failing_write;  // the put back's first write is the second
  };
  const Case cases[] = {
      {"old byte's write refused", 10, 1, 2},
      {"length not set back", 5, 2, 3},  // one old byte written back, then the length
      {"length of a grown file not set back", 2, 2, 2},
  };
  for (const Case& c : cases) {
    Machine m;
    m.sim.add_file(kPath, std::vector<std::uint8_t>(c.length, 0x55));
    m.files.open_file(kPath, 1, -1, OpenMode::kBinary);
    m.files.seek_file(1, 5);
    SimFault short_write = fault(SimCall::kWrite, 1, kDosOk);
    short_write.short_count = c.cut;
    m.sim.faults = {short_write, fault(SimCall::kWrite, c.failing_write, kDosAccessDenied)};
    EXPECT_EQ(code_of([&] { m.files.write_bytes(1, data); }), 61) << c.name;
    const auto& told = m.sim.short_write();
    ASSERT_TRUE(told.has_value()) << c.name;
    EXPECT_EQ(told->cut.outcome, ShortWrite::Outcome::kUnsure) << c.name;
    // All bytes of the cut write are listed, even A0h in the second row, whose old byte was
    // written back.
    EXPECT_EQ(told->cut.left, std::vector<std::uint8_t>(data.begin(), data.begin() + c.cut))
        << c.name;
    EXPECT_EQ(m.sim.open_handles(), 0u) << c.name;
  }
}

// Even a refused close removes the entry. The extended error picks 70 or 75 for a file; on a
// character device the refusal gives 57.
TEST(FileRefusals, ClosesReleaseTheEntryEvenWhenRefused) {
  struct Case {
    const char* name;
    Image setup;
    DosError extended;
    int code;
  };
  const std::vector<Case> cases = {
      {"file, sharing", Image::kWritable, 32, 70},
      {"file", Image::kWritable, 5, 75},
      {"char device", Image::kCharDevice, 5, 57},
  };
  for (const Case& c : cases) {
    Machine m;
    prepare(m, c.setup);
    m.files.open_file(kPath, 1, -1, OpenMode::kBinary);
    m.sim.faults = {fault(SimCall::kClose, 1, 5, c.extended)};
    const FileNumber one[] = {1};
    EXPECT_EQ(code_of([&] { m.files.close_files(one); }), c.code) << c.name;
    EXPECT_TRUE(m.files.table().empty()) << c.name;
  }
  Machine m;
  // Numbers that are not open are passed over without a code.
  const FileNumber none_open[] = {7, 9};
  EXPECT_EQ(code_of([&] { m.files.close_files(none_open); }), 0);
}

TEST(FileRefusals, CloseAllAfterOneRefusalFinishesTheRest) {
  Machine m;
  m.sim.add_file("C:\\EMU\\A", {});
  m.sim.add_file("C:\\EMU\\B", {});
  m.files.open_file("C:\\EMU\\A", 1, -1, OpenMode::kBinary);
  m.files.open_file("C:\\EMU\\B", 2, -1, OpenMode::kBinary);
  m.sim.faults = {fault(SimCall::kClose, 1, 5, 5)};
  // The refusal ends this call early: the refused file's entry is gone, the other is still in the
  // table, and a second call is needed to close it.
  EXPECT_EQ(code_of([&] { m.files.close_all_files(); }), 75);
  EXPECT_EQ(m.files.table().size(), 1u);
  EXPECT_EQ(code_of([&] { m.files.close_all_files(); }), 0);
  EXPECT_TRUE(m.files.table().empty());
  EXPECT_EQ(m.sim.open_handles(), 0u);
}

}  // namespace
}  // namespace quorvelt
