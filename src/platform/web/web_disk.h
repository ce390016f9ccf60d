// Drive C: of the page: its root directory in memory, holding the image the
// user picked, under the image's own DOS name and as U4C-BRIT.D64 (one
// file, two names), and whatever the run creates.  Nothing else exists;
// nothing leaves the page's memory.  Paths are canonical ("C:\X.D64").
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace quorvelt {

class WebDisk {
 public:
  // The name under which Enter alone finds the image.
  static constexpr const char* kDefaultImage = "C:\\U4C-BRIT.D64";

  // Puts the picked image in the root under kDefaultImage and, where it
  // is not empty, under own_name too (a canonical path in the root).
  void add_image(std::vector<std::uint8_t> data, const std::string& own_name);
  // The picked image as it is now, and whether a write reached it.
  const std::vector<std::uint8_t>& image() const { return image_->data; }
  bool image_written() const { return image_written_; }

  HandleResult open(const std::string& path, AccessCode access);
  HandleResult create(const std::string& path);
  DosError close(std::uint16_t handle);
  // offset bytes from the start or the end; the new position.
  PositionResult seek(std::uint16_t handle, std::uint32_t offset, SeekOrigin origin);
  CountResult read(std::uint16_t handle, std::uint8_t* buffer, std::uint32_t count);
  // Writing behind the end extends the file with zero bytes first; a write
  // of no bytes sets the file's length to the position.
  CountResult write(std::uint16_t handle, const std::uint8_t* data, std::uint32_t count);
  bool is_open(std::uint16_t handle) const { return handles_.count(handle) != 0; }
  // What the file open at handle is, whatever its name (as a host's device
  // and inode): the image has one under both its names; 0 for no open
  // handle.
  std::uint32_t identity(std::uint16_t handle) const;

 private:
  struct Stored {
    std::uint32_t identity = 0;
    std::vector<std::uint8_t> data;
  };
  using File = std::shared_ptr<Stored>;
  struct Handle {
    File file;
    AccessCode access = AccessCode::kRead;
    std::uint32_t position = 0;
  };
  static constexpr std::size_t kHandleLimit = 15;

  HandleResult new_handle(File file, AccessCode access);
  File new_file(std::vector<std::uint8_t> data);

  std::map<std::string, File> files_;
  std::map<std::uint16_t, Handle> handles_;
  std::uint32_t last_identity_ = 0;
  File image_ = new_file({});
  bool image_written_ = false;
};

// Whether path names an entry of the root directory of drive C:.
bool in_root_of_c(const std::string& path);

}  // namespace quorvelt
