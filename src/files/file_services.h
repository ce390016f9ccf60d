// The file services: open by mode with the platform's access rules,
// positioning, writing and closing.  Every refusal becomes an ErrorCode,
// raised; no service returns a failure.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "files/file_table.h"
#include "platform/platform.h"

namespace quorvelt {

class FileServices {
 public:
  explicit FileServices(Platform& platform, std::size_t table_capacity = 255)
      : platform_(platform), table_(table_capacity) {}
  FileServices(const FileServices&) = delete;
  FileServices& operator=(const FileServices&) = delete;

  void open_file(std::string_view name, std::uint16_t number,
                 std::int16_t record_length, OpenMode mode);
  void seek_file(std::uint16_t number, std::int32_t position);
  void write_bytes(std::uint16_t number, std::span<const std::uint8_t> data);
  // A count of 0 (an empty list) closes every file.
  void close_files(std::span<const FileNumber> numbers);
  void close_all_files();

  FileTable& table() { return table_; }

  // What a drive-level failure must clean up: the entry whose close is under
  // way, or the handle that a Binary open has just created and is closing.
  std::optional<FileNumber> closing_number() const { return closing_; }
  std::optional<std::uint16_t> closing_created_handle() const {
    return closing_created_;
  }

 private:
  void close_entry(FileEntry& entry);
  std::uint16_t open_at_platform(const std::string& path,
                                 const TypedPath& typed, OpenMode mode);
  [[noreturn]] void classify_refusal();

  Platform& platform_;
  FileTable table_;
  std::optional<FileNumber> closing_;
  std::optional<std::uint16_t> closing_created_;
};

}  // namespace quorvelt
