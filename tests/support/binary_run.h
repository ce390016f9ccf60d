// Runs the built quorvelt binary as a user would: in a directory of its
// own, with standard input and output on real files or pipes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quorvelt::testing {

// A fresh directory below the system's temporary one, removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
  std::vector<std::uint8_t> read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

struct BinaryResult {
  int status = -1;   // the exit status, or 128 + signal
  std::string out;   // everything on standard output
};

// Runs the binary in dir with input on a pipe (closed after the bytes).
BinaryResult run_binary(const std::filesystem::path& dir, const std::string& input);
// Runs the binary with standard input and output on files of dir.
BinaryResult run_binary_with_files(const std::filesystem::path& dir,
                                   const std::string& input);

}  // namespace quorvelt::testing
