// The file services: open by mode with the platform's access rules,
// positioning, writing and closing.  Every refusal becomes an ErrorCode,
// raised; no service returns a failure.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "files/file_table.h"
#include "platform/platform.h"

namespace quorvelt {

class FileServices {
 public:
  explicit FileServices(Platform& platform, std::size_t table_capacity = 255)
      : platform_(platform), table_(table_capacity) {}
  FileServices(const FileServices&) = delete;
  FileServices& operator=(const FileServices&) = delete;

  void open_file(std::string_view name, std::uint16_t number, std::int16_t record_length,
                 OpenMode mode);
  void seek_file(std::uint16_t number, std::int32_t position);
  void write_bytes(std::uint16_t number, std::span<const std::uint8_t> data);
  // A count of 0 (an empty list) closes every file.
  void close_files(std::span<const FileNumber> numbers);
  void close_all_files();

  FileTable& table() { return table_; }

  // What a drive-level failure must clean up: the entry whose close is under
  // way, or the handle that a Binary open has just created and is closing.
  std::optional<FileNumber> closing_number() const { return closing_; }
  std::optional<std::uint16_t> closing_created_handle() const { return closing_created_; }

 private:
  // What a write may change in a file, kept before it: the file's length,
  // and the bytes under the write where the file can be read.
  struct Undo {
    std::uint32_t old_length = 0;
    std::vector<std::uint8_t> before;
  };
  struct Opened {
    std::uint16_t handle = 0;
    AccessCode access = AccessCode::kRead;
  };

  void close_entry(FileEntry& entry);
  Opened open_at_platform(const std::string& path, const TypedPath& typed, OpenMode mode);
  Undo keep_for_undo(const FileEntry& entry, std::uint32_t count);
  ShortWrite put_back(const FileEntry& entry, const Undo& undo, std::span<const std::uint8_t> data,
                      std::uint32_t offset, std::uint32_t written);
  [[noreturn]] void classify_refusal();

  Platform& platform_;
  FileTable table_;
  std::optional<FileNumber> closing_;
  std::optional<std::uint16_t> closing_created_;
};

}  // namespace quorvelt
