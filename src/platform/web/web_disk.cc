/*
 * Keeps files as shared Stored objects, which names in files_ and open handles point to. Two
 * names, or several handles, can thus share one file's bytes, while each handle has its own access
 * and position. Calls on a handle look it up first and report an unknown one as invalid, or as
 * identity 0. The picked image is recognised by its pointer, whichever name it was opened under.
 */
#include "platform/web/web_disk.h"

#include <algorithm>
#include <utility>

namespace quorvelt {

// "C:\X.D64" passes; "C:\" alone and "C:\A\X.D64" do not.
bool in_root_of_c(const std::string& path) {
  // "/" separates the components as "\\" does.
  return path.size() > 3 && path.compare(0, 3, "C:\\") == 0 &&
         path.find_first_of("\\/", 3) == std::string::npos;
}

WebDisk::File WebDisk::new_file(std::vector<std::uint8_t> data) {
  return std::make_shared<Stored>(Stored{++last_identity_, std::move(data)});
}

void WebDisk::add_image(std::vector<std::uint8_t> data, const std::string& own_name) {
  image_ = new_file(std::move(data));
  image_written_ = false;
  files_[kDefaultImage] = image_;
  if (!own_name.empty()) files_[own_name] = image_;
}

HandleResult WebDisk::new_handle(File file, AccessCode access) {
  if (handles_.size() >= kHandleLimit) return {0, kDosTooManyOpenFiles};
  // Handles 0 to 4 are DOS's standard ones. The lowest free number is taken, so with at most 15
  // open they run from 5 to 19.
  std::uint16_t handle = 5;
  while (handles_.count(handle) != 0) ++handle;
  handles_[handle] = Handle{std::move(file), access, 0};
  return {handle, kDosOk};
}

HandleResult WebDisk::open(const std::string& path, AccessCode access) {
  if (!in_root_of_c(path)) return {0, kDosPathNotFound};
  const auto it = files_.find(path);
  if (it == files_.end()) return {0, kDosFileNotFound};
  return new_handle(it->second, access);
}

HandleResult WebDisk::create(const std::string& path) {
  if (!in_root_of_c(path)) return {0, kDosPathNotFound};
  // A new path gets a null entry here, filled below. An existing file is emptied in place, keeping
  // its identity, and its other names and handles see it empty.
  File& file = files_[path];
  if (!file) file = new_file({});
  file->data.clear();
  if (file == image_) image_written_ = true;
  return new_handle(file, AccessCode::kReadWrite);
}

std::uint32_t WebDisk::identity(std::uint16_t handle) const {
  const auto it = handles_.find(handle);
  return it == handles_.end() ? 0 : it->second.file->identity;
}

DosError WebDisk::close(std::uint16_t handle) {
  return handles_.erase(handle) != 0 ? kDosOk : kDosInvalidHandle;
}

PositionResult WebDisk::seek(std::uint16_t handle, std::uint32_t offset, SeekOrigin origin) {
  const auto it = handles_.find(handle);
  if (it == handles_.end()) return {0, kDosInvalidHandle};
  Handle& h = it->second;
  // Every origin but kEnd counts from the start.
  const std::size_t base = origin == SeekOrigin::kEnd ? h.file->data.size() : 0;
  // The sum is cut to 32 bits, so an offset of 0xFFFFFFF6 from the end of a 100-byte file gives
  // 90. The position may lie behind the end.
  h.position = static_cast<std::uint32_t>(base + offset);
  return {h.position, kDosOk};
}

CountResult WebDisk::read(std::uint16_t handle, std::uint8_t* buffer, std::uint32_t count) {
  const auto it = handles_.find(handle);
  if (it == handles_.end()) return {0, kDosInvalidHandle};
  Handle& h = it->second;
  if (h.access == AccessCode::kWrite) return {0, kDosAccessDenied};
  const std::vector<std::uint8_t>& data = h.file->data;
  // At or behind the end a read succeeds with 0 bytes; this also keeps the subtraction below from
  // wrapping.
  if (h.position >= data.size()) return {0, kDosOk};
  const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(count, data.size() - h.position));
  std::copy_n(data.begin() + h.position, n, buffer);
  h.position += n;
  return {n, kDosOk};
}

CountResult WebDisk::write(std::uint16_t handle, const std::uint8_t* data, std::uint32_t count) {
  const auto it = handles_.find(handle);
  if (it == handles_.end()) return {0, kDosInvalidHandle};
  Handle& h = it->second;
  if (h.access == AccessCode::kRead) return {0, kDosAccessDenied};
  std::vector<std::uint8_t>& file = h.file->data;
  if (count == 0) {
    file.resize(h.position, 0);
  } else if (file.size() < std::size_t{h.position} + count) {
    // With 10 bytes, position 15 and count 4 the file grows to 19, and bytes 10 to 14 stay zero.
    file.resize(std::size_t{h.position} + count, 0);
  }
  std::copy_n(data, count, file.begin() + h.position);
  h.position += count;
  // Reached with a count of 0 as well, since that can change the length.
  if (h.file == image_) image_written_ = true;
  return {count, kDosOk};
}

}  // namespace quorvelt
