// The open files of a run: one FileEntry per open FileNumber.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace quorvelt {

using FileNumber = std::uint8_t;

enum class OpenMode : std::uint8_t { kInput = 1, kBinary = 32 };

inline constexpr std::uint8_t kFlagConsoleInput = 1;
inline constexpr std::uint8_t kFlagConsoleOutput = 2;
inline constexpr std::uint8_t kFlagCharDevice = 128;

inline constexpr std::uint16_t kInputBufferSize = 512;

struct FileEntry {
  FileNumber number = 0;
  OpenMode mode = OpenMode::kInput;
  std::uint16_t handle = 0;
  std::int8_t device = 0;  // 0: a file; negative: a run-time device name
  std::uint8_t flags = 0;
  std::uint16_t record_length = 1;
  std::int32_t position = 0;  // Binary: 0-based offset of the next byte
  bool readable = true;       // the platform's open lets the file be read
  std::string name;           // the canonical name handed to the platform

  bool char_device() const { return (flags & kFlagCharDevice) != 0; }
};

class FileTable {
 public:
  // capacity: how many entries the run's memory holds.
  explicit FileTable(std::size_t capacity = 255) : capacity_(capacity) {}

  FileEntry* find(FileNumber number);
  bool full() const { return entries_.size() >= capacity_; }
  FileEntry& add(FileEntry entry);
  void release(FileNumber number) { entries_.erase(number); }
  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }
  // The lowest open number; the table must not be empty.
  FileNumber first() const { return entries_.begin()->first; }

 private:
  std::size_t capacity_;
  std::map<FileNumber, FileEntry> entries_;
};

}  // namespace quorvelt
