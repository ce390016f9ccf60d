/*
 * Opens device names such as kybd: and COM1: through the file services on a simulated machine and
 * checks the raised code, the table entry left behind and that no file call reaches the platform.
 * open_code turns an open into a number, so a refusal compares like a success. A name without a
 * colon is looked up as a file in the current directory, and a wildcard gives 64 before the
 * platform sees the name.
 */
#include "files/devices.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "base/error.h"
#include "files/file_services.h"
#include "platform/sim/sim_machine.h"

namespace quorvelt {
namespace {

// Opens as file number 1 with record length -1, which leaves the mode's default. Number 1 must be
// free, or the answer is 55 whatever the name.
int open_code(FileServices& files, std::string_view name, OpenMode mode) {
  try {
    files.open_file(name, 1, -1, mode);
    return 0;
  } catch (const RaisedError& e) {
    return e.value();
  }
}

TEST(Devices, EachDeviceOpensOrRefusesByMode) {
  struct Case {
    std::string name;
    std::int8_t device;
    int input;   // code of the Input open, 0 = it succeeds
    int binary;  // code of the Binary open
  };
  const Case cases[] = {
      {"kybd:", kDeviceKybd, 0, 54},  {"SCRN:", kDeviceScrn, 54, 54},
      {"cons:", kDeviceCons, 54, 54}, {"COM1:9600,N,8,1", kDeviceCom1, 0, 54},
      {"com2:", kDeviceCom2, 0, 54},  {"LPT1:", kDeviceLpt1, 54, 54},
      {"lpt2:", kDeviceLpt2, 54, 54}, {"LPT3:x", kDeviceLpt3, 54, 54},
      {"PIPE:", kDevicePipe, 68, 68},
  };
  for (const Case& c : cases) {
    SimMachine m;
    FileServices files(m);
    // Binary goes first because every row refuses it, which leaves number 1 free for the Input
    // open below.
    EXPECT_EQ(open_code(files, c.name, OpenMode::kBinary), c.binary) << c.name;
    EXPECT_TRUE(files.table().empty()) << c.name;
    EXPECT_EQ(open_code(files, c.name, OpenMode::kInput), c.input) << c.name;
    if (c.input == 0) {
      const FileEntry* entry = files.table().find(1);
      ASSERT_NE(entry, nullptr) << c.name;
      EXPECT_EQ(entry->device, c.device) << c.name;
      // Positioning does nothing on a device, whatever the position.
      files.seek_file(1, 0);
      files.seek_file(1, -5);
      const std::array<std::uint8_t, 3> bytes = {0, 1, 2};
      try {
        files.write_bytes(1, bytes);
        ADD_FAILURE() << c.name << ": a device entry took a write";
      } catch (const RaisedError& e) {
        EXPECT_EQ(e.value(), 54) << c.name;
      }
      const std::array<FileNumber, 1> one = {1};
      files.close_files(one);
      EXPECT_TRUE(files.table().empty()) << c.name;
    }
    // No device name reaches the platform: no handle is ever taken.
    EXPECT_TRUE(m.file_calls().empty()) << c.name;
  }
}

TEST(Devices, NameWithoutColonIsAFile) {
  SimMachine m;
  // Index 3 is drive C, so the bare name resolves to C:\EMU\KYBD.
  m.current_directories[3] = "EMU";
  m.directories.insert("C:\\EMU");
  m.add_file("C:\\EMU\\KYBD", {});
  FileServices files(m);
  EXPECT_EQ(open_code(files, "KYBD", OpenMode::kBinary), 0);
  const FileEntry* entry = files.table().find(1);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->device, 0);
  EXPECT_EQ(entry->name, "C:\\EMU\\KYBD");
}

TEST(Devices, DeviceOpenStillChecksNumberAndMemory) {
  SimMachine m;
  FileServices files(m, 0);  // no memory for a single entry
  EXPECT_EQ(open_code(files, "kybd:", OpenMode::kInput), 7);
  // Same machine, default memory: the first open takes number 1, so com1: gets 55 although it is
  // another device.
  FileServices roomy(m);
  ASSERT_EQ(open_code(roomy, "kybd:", OpenMode::kInput), 0);
  EXPECT_EQ(open_code(roomy, "com1:", OpenMode::kInput), 55);
}

TEST(Devices, WildcardInTheLastComponentGives64AtTheOpen) {
  SimMachine m;
  FileServices files(m);
  EXPECT_EQ(open_code(files, "c:\\*.d64", OpenMode::kInput), 64);
  EXPECT_EQ(open_code(files, "c:\\u4c-?rit.d64", OpenMode::kBinary), 64);
  EXPECT_TRUE(m.file_calls().empty());
}

}  // namespace
}  // namespace quorvelt
