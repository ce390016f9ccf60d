// Faults injected into the real Windows machine: a write that it places
// only in part, on a real file, is put back by the file services through
// the machine's own calls (the old bytes written again, the length set
// back with SetEndOfFile), or where the open could only get write access,
// the new bytes over old ones stay.
#include "platform/sim/faulty_machine.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/file_services.h"
#include "patch/procedure.h"
#include "platform/windows/windows_machine.h"
#include "support/expected.h"
#include "support/sim_run.h"

namespace quorvelt {
namespace {

// A folder of its own with a short name, made the current one.
class ShortFolder {
 public:
  ShortFolder() {
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = ::GetTempPathW(MAX_PATH + 1, temp);
    path_ = std::wstring(temp, n) + L"qv" + std::to_wstring(::GetCurrentProcessId() % 100000);
    ::CreateDirectoryW(path_.c_str(), nullptr);
    ::SetCurrentDirectoryW(path_.c_str());
  }
  ~ShortFolder() {
    ::DeleteFileW((path_ + L"\\IMAGE.D64").c_str());
    ::SetCurrentDirectoryW(L"..");
    ::RemoveDirectoryW(path_.c_str());
  }

 private:
  std::wstring path_;
};

void write_file(const std::vector<std::uint8_t>& bytes) {
  std::ofstream out("IMAGE.D64", std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> read_file() {
  std::ifstream in("IMAGE.D64", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FaultyMachine, AShortWriteOnTheWindowsMachineIsPutBack) {
  SimFault cut1 = testing::fault(SimCall::kWrite, 1, kDosOk);
  cut1.short_count = 1;
  SimFault cut2 = cut1;
  cut2.short_count = 2;
  // Reading and writing refused: the open steps down to writing only.
  const SimFault write_only = testing::fault(SimCall::kOpen, 1, kDosAccessDenied);
  struct Case {
    const char* what;
    std::size_t length;
    std::vector<SimFault> faults;
    std::size_t bytes_left;  // of the patch, at 73215
  };
  const Case cases[] = {
      {"read and write", 174848, {cut1}, 0},
      {"read and write, a short image grown", 1000, {cut2}, 0},
      {"write only", 174848, {write_only, cut2}, 2},
      {"write only, a short image grown", 1000, {write_only, cut1}, 0},
  };
  ShortFolder folder;
  const std::unique_ptr<Platform> host = make_windows_machine();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::uint8_t> before = testing::sample_image(c.length);
    write_file(before);
    {
      FaultyMachine machine(*host, c.faults);
      FileServices files(machine);
      files.open_file("image.d64", 1, -1, OpenMode::kBinary);
      files.seek_file(1, kPatchPosition);
      EXPECT_EQ(testing::code_of([&] { files.write_bytes(1, kPatchBytes); }), 61);
      EXPECT_TRUE(files.table().empty());
    }
    std::vector<std::uint8_t> want = before;
    for (std::size_t i = 0; i < c.bytes_left; ++i) want[73215 + i] = kPatchBytes[i];
    EXPECT_EQ(read_file(), want);
  }
}

}  // namespace
}  // namespace quorvelt
