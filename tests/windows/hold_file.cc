// A helper of the tests of quorvelt.exe under wine: another program that
// has the image open.  "hold_file MODE FILE" opens FILE, says "held" on
// standard output, and keeps it until its standard input ends.  MODE:
//   writing  open for writing, sharing it with readers and writers;
//   alone    open for reading and writing, sharing it with nobody;
//   locked   open for reading, sharing it with everyone, and an exclusive
//            lock on all of it.
// Or another program that renames a file or folder, as Windows lets it:
// "hold_file rename FROM TO" exits with 0 where the rename was made, 1
// where Windows refused it.
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc == 4 && std::wstring(argv[1]) == L"rename")
    return ::MoveFileExW(argv[2], argv[3], 0) ? 0 : 1;
  if (argc != 3) return 2;
  const std::wstring mode = argv[1];
  constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE;
  DWORD access = GENERIC_READ;
  DWORD share = kShareAll;
  if (mode == L"writing") {
    access = GENERIC_WRITE;
  } else if (mode == L"alone") {
    access = GENERIC_READ | GENERIC_WRITE;
    share = 0;
  } else if (mode != L"locked") {
    return 2;
  }
  const HANDLE h =
      ::CreateFileW(argv[2], access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 1;
  OVERLAPPED whole{};
  if (mode == L"locked" && !::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                                         MAXDWORD, MAXDWORD, &whole))
    return 1;
  std::fputs("held\n", stdout);
  std::fflush(stdout);
  char buffer[64];
  DWORD got = 0;
  while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) &&
         got > 0) {
  }
  ::CloseHandle(h);
  return 0;
}
