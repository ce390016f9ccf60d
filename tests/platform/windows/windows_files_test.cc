// The Windows machine's file service on a real volume: the working folder
// as a DOS program sees it, and the note it leaves where a DOS program could
// not see it.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/machine_core.h"
#include "platform/windows/win32_console.h"
#include "platform/windows/windows_services.h"
#include "platform/windows/windows_streams.h"

namespace quorvelt {
namespace {

namespace fs = std::filesystem;

// Folders made on drive C:, below a folder of its own at the root, and the
// current folder while the test runs.
class WorkingFolder {
 public:
  WorkingFolder() {
    wchar_t before[MAX_PATH + 1];
    before_.assign(before, ::GetCurrentDirectoryW(MAX_PATH + 1, before));
    base_ = L"C:\\Q" + std::to_wstring(::GetCurrentProcessId() % 1000000);
  }
  ~WorkingFolder() {
    ::SetCurrentDirectoryW(before_.c_str());
    std::error_code ignored;
    fs::remove_all(base_, ignored);
  }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

  // The folder of DOS names (behind a first one of a long name, where
  // long_first) whose DOS form below the root is length characters long,
  // made the current one; its path.
  std::wstring enter(std::size_t length, bool long_first) {
    std::error_code ignored;
    fs::remove_all(base_, ignored);
    std::wstring path = base_;
    if (long_first) path += L"\\A folder of a long name";
    fs::create_directories(path);
    std::size_t left = length - dos_length(path);
    for (; left > 13; left -= 9) path += L"\\ABCDEFGH";
    // The last one takes the rest: 4 to 12 characters, 8.3 where more than 8.
    const std::size_t name = left - 1;
    path += L"\\" + (name <= 8 ? std::wstring(name, L'L') : std::wstring(name - 4, L'L') + L".EXT");
    fs::create_directories(path);
    ::SetCurrentDirectoryW(path.c_str());
    return path;
  }

  // The length of path's short form below its root.
  static std::size_t dos_length(const std::wstring& path) {
    wchar_t short_path[MAX_PATH + 1];
    return ::GetShortPathNameW(path.c_str(), short_path, MAX_PATH + 1) - 3;
  }

 private:
  std::wstring before_;
  std::wstring base_;
};

// The working folder leaves room for a name of 8.3 characters up to a DOS
// path of 113 characters below the root (C:\, the 113, a backslash and the
// 12 make the 129 of a DOS path): there it is the folder's DOS form, by its
// long name or its short one, and needs no note.  One more, and no form of
// it keeps the DOS rules: the note says why a name in it may be refused.
TEST(WindowsFiles, TheWorkingFolderHasRoomForAFileNameUpTo113Characters) {
  struct Case {
    std::size_t length;
    bool long_first;  // a folder of a long name on the way, seen by its short name
    bool note;
  };
  const Case cases[] = {
      {113, false, false},
      {114, false, true},
      {113, true, false},
      {114, true, true},
  };
  WorkingFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.length << " characters" << (c.long_first ? ", a long name on the way" : ""));
    const std::wstring path = folder.enter(c.length, c.long_first);
    wchar_t short_path[MAX_PATH + 1];
    const DWORD n = ::GetShortPathNameW(path.c_str(), short_path, MAX_PATH + 1);
    ASSERT_EQ(n, 3 + c.length);
    const std::wstring dos(short_path + 3, n - 3);
    MachineCore core;
    Win32Console console;
    WindowsStreams streams(core, console);
    const std::unique_ptr<FileService> files = make_windows_files(core, streams);
    const DirectoryResult here = files->current_directory(0);
    EXPECT_EQ(here.error, kDosOk);
    EXPECT_EQ(here.path, std::string(dos.begin(), dos.end()));
    EXPECT_EQ(core.note().empty(), !c.note);
    if (c.note) {
      EXPECT_NE(core.note().at_end(53)->find("The volume keeps no short name for this folder"),
                std::string::npos);
    }
  }
}

}  // namespace
}  // namespace quorvelt
