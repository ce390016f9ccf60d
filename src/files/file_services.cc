#include "files/file_services.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "base/error.h"
#include "base/scoped_value.h"
#include "files/devices.h"
#include "files/path_rules.h"

namespace quorvelt {
namespace {

AccessCode step_down(AccessCode access) {
  return access == AccessCode::kReadWrite ? AccessCode::kWrite : AccessCode::kRead;
}

}  // namespace

void FileServices::classify_refusal() {
  const DosError extended = platform_.files().extended_error();
  raise_error(extended == kDosSharingViolation || extended == kDosLockViolation
                  ? kErrPermissionDenied
                  : kErrPathFileAccess);
}

void FileServices::open_file(std::string_view name, std::uint16_t number,
                             std::int16_t record_length, OpenMode mode) {
  if (name.empty()) raise_error(kErrBadFileNameOrNumber);
  const CanonicalName canonical = canonicalize_path(platform_, name);
  if (canonical.device == 0 && canonical.wildcard) {
    platform_.notes().name_refused(
        name, NameRefusal{NameRefusal::Rule::kWildcard, name.find_last_of("*?")});
    raise_error(kErrBadFileName);
  }
  if (number == 0 || number > 255) raise_error(kErrBadFileNameOrNumber);
  const auto file_number = static_cast<FileNumber>(number);
  if (table_.find(file_number) != nullptr) raise_error(kErrFileAlreadyOpen);
  if (record_length != -1 && record_length <= 0) raise_error(kErrIllegalCall);

  if (canonical.device != 0) {
    // A device that refuses the open is no file that the user may reach
    // otherwise; the platform hears of it, as of a name the rules refused.
    if (device_refusal(canonical.device, mode) != 0)
      platform_.notes().name_refused(name, NameRefusal{NameRefusal::Rule::kDevice, 0});
    open_device(table_, canonical.device, file_number, mode);
    return;
  }

  FileEntry entry;
  entry.number = file_number;
  entry.mode = mode;
  entry.record_length =
      mode == OpenMode::kBinary
          ? 1
          : (record_length == -1 ? kInputBufferSize : static_cast<std::uint16_t>(record_length));
  entry.name = canonical.path;
  const Opened opened = open_at_platform(canonical.path, canonical.typed, mode);
  entry.handle = opened.handle;
  entry.readable = opened.access != AccessCode::kWrite;

  if (table_.full()) {
    platform_.files().close(entry.handle);
    raise_error(kErrOutOfMemory);
  }

  // The entry exists before the handle is asked about, so that a
  // drive-level failure during the device report or the raw switch leaves
  // the handle in the table, where the end of the run closes it.
  FileEntry& added = table_.add(std::move(entry));
  const DeviceInfoResult info = platform_.files().device_info(added.handle);
  if (info.error == kDosOk && (info.info & kDevInfoDevice) != 0) {
    added.flags = static_cast<std::uint8_t>(kFlagCharDevice |
                                            (info.info & (kFlagConsoleInput | kFlagConsoleOutput)));
    const auto raw = static_cast<std::uint16_t>((info.info & 0xFF) | kDevInfoRaw);
    if (platform_.files().set_device_info(added.handle, raw) != kDosOk) {
      const std::uint16_t handle = added.handle;
      table_.release(file_number);
      platform_.files().close(handle);
      raise_error(kErrDeviceIo);
    }
    if (mode == OpenMode::kInput) added.record_length = 1;
  }
}

FileServices::Opened FileServices::open_at_platform(const std::string& path, const TypedPath& typed,
                                                    OpenMode mode) {
  const bool binary = mode == OpenMode::kBinary;
  AccessCode access = binary ? AccessCode::kReadWrite : AccessCode::kRead;
  bool after_create = false;
  for (;;) {
    const HandleResult opened = platform_.files().open(path, typed, access);
    if (opened.error == kDosOk) return {opened.handle, access};
    const DosError error = opened.error;

    if (!binary) {
      if (error == kDosPathNotFound) raise_error(kErrPathNotFound);
      if (error == kDosAccessDenied) classify_refusal();
      raise_error(kErrFileNotFound);
    }
    if (error == kDosAccessDenied) {
      // Ask for less: read and write, then write only, then read only.
      if (access == AccessCode::kRead) classify_refusal();
      access = step_down(access);
      after_create = false;
      continue;
    }
    if (after_create) {
      raise_error(error == kDosFileNotFound ? kErrFileNotFound : kErrPathFileAccess);
    }
    if (error == kDosPathNotFound) raise_error(kErrPathNotFound);
    if (error != kDosFileNotFound) raise_error(kErrPathFileAccess);

    // A Binary open of a missing file creates it, empty, and opens it again.
    const HandleResult created = platform_.files().create(path, typed);
    if (created.error != kDosOk) {
      if (created.error == kDosAccessDenied) {
        const DosError extended = platform_.files().extended_error();
        raise_error(extended == kDosCannotMake || extended == kDosOk ? kErrTooManyFiles
                                                                     : kErrPathFileAccess);
      }
      raise_error(created.error == kDosFileNotFound ? kErrFileNotFound : kErrPathFileAccess);
    }
    {
      ScopedValue<std::optional<std::uint16_t>> closing(closing_created_, created.handle);
      platform_.files().close(created.handle);
    }
    after_create = true;
  }
}

void FileServices::seek_file(std::uint16_t number, std::int32_t position) {
  FileEntry* entry = number <= 255 ? table_.find(static_cast<FileNumber>(number)) : nullptr;
  if (entry == nullptr) raise_error(kErrBadFileNameOrNumber);
  if (entry->device != 0 || entry->char_device()) return;
  if (position <= 0) raise_error(kErrBadRecordNumber);
  const std::int32_t offset = position - 1;
  // An Input entry would empty its input buffer here; nothing is ever read.
  if (entry->mode == OpenMode::kBinary) entry->position = offset;
  if (platform_.files()
          .seek(entry->handle, static_cast<std::uint32_t>(offset), SeekOrigin::kStart)
          .error != kDosOk)
    raise_error(kErrBadRecordNumber);
}

void FileServices::write_bytes(std::uint16_t number, std::span<const std::uint8_t> data) {
  FileEntry* entry = number <= 255 ? table_.find(static_cast<FileNumber>(number)) : nullptr;
  if (entry == nullptr) raise_error(kErrBadFileNameOrNumber);
  if (entry->mode != OpenMode::kBinary) raise_error(kErrBadFileMode);
  FileService& files = platform_.files();
  const auto asked = static_cast<std::uint32_t>(data.size());
  const auto offset = static_cast<std::uint32_t>(entry->position);
  // A file gets all of the bytes or none: what the write may change is
  // kept first, so that a write the host cuts short can be undone.
  std::optional<Undo> undo;
  if (!entry->char_device()) {
    undo = keep_for_undo(*entry, asked);
    if (files.seek(entry->handle, offset, SeekOrigin::kStart).error != kDosOk)
      raise_error(kErrBadRecordNumber);
  }

  const CountResult written = files.write(entry->handle, data.data(), asked);
  if (written.error != kDosOk) {
    if (entry->char_device()) raise_error(kErrDeviceIo);
    classify_refusal();
  }
  const std::int64_t position = static_cast<std::int64_t>(entry->position) + written.count;
  if (position > std::numeric_limits<std::int32_t>::max()) raise_error(kErrBadRecordNumber);
  entry->position = static_cast<std::int32_t>(position);

  if (written.count < asked) {
    const bool console_output = entry->char_device() && (entry->flags & kFlagConsoleOutput) != 0;
    if (console_output && written.count + 1 == asked) return;
    if (undo)
      files.short_write(entry->handle, put_back(*entry, *undo, data, offset, written.count));
    const bool char_device = entry->char_device();
    const FileNumber file_number = entry->number;
    {
      // Marked as the close under way, so that a drive-level failure
      // during it closes and releases this entry like any other close.
      ScopedValue<std::optional<FileNumber>> closing(closing_, file_number);
      files.close(entry->handle);  // its outcome does not matter now
    }
    table_.release(file_number);
    raise_error(char_device ? kErrDeviceIo : kErrDiskFull);
  }
}

FileServices::Undo FileServices::keep_for_undo(const FileEntry& entry, std::uint32_t count) {
  FileService& files = platform_.files();
  const PositionResult end = files.seek(entry.handle, 0, SeekOrigin::kEnd);
  if (end.error != kDosOk) raise_error(kErrBadRecordNumber);
  Undo undo{end.position, {}};
  const auto offset = static_cast<std::uint32_t>(entry.position);
  const std::uint32_t under =
      undo.old_length > offset ? std::min(count, undo.old_length - offset) : 0;
  if (under == 0 || !entry.readable) return undo;
  if (files.seek(entry.handle, offset, SeekOrigin::kStart).error != kDosOk)
    raise_error(kErrBadRecordNumber);
  undo.before.resize(under);
  const CountResult read = files.read(entry.handle, undo.before.data(), under);
  // Bytes that cannot all be read are not kept: the write goes on as one
  // to a file open for writing only.
  if (read.error != kDosOk || read.count != under) undo.before.clear();
  return undo;
}

ShortWrite FileServices::put_back(const FileEntry& entry, const Undo& undo,
                                  std::span<const std::uint8_t> data, std::uint32_t offset,
                                  std::uint32_t written) {
  ShortWrite cut;
  cut.offset = offset;
  cut.asked = static_cast<std::uint32_t>(data.size());
  cut.written = written;
  cut.old_length = undo.old_length;
  if (written == 0) return cut;
  FileService& files = platform_.files();
  const std::uint32_t under =
      undo.old_length > offset ? std::min(written, undo.old_length - offset) : 0;
  bool restored = true;
  if (under > 0 && undo.before.size() >= under) {
    const CountResult again = files.seek(entry.handle, offset, SeekOrigin::kStart).error == kDosOk
                                  ? files.write(entry.handle, undo.before.data(), under)
                                  : CountResult{0, kDosInvalidFunction};
    restored = again.error == kDosOk && again.count == under;
  } else if (under > 0) {
    cut.outcome = ShortWrite::Outcome::kBytesLeft;
    cut.left.assign(data.begin(), data.begin() + under);
  }
  // What the write added behind the old end goes again: a write of no
  // bytes at the old length sets the length.
  bool cut_back = true;
  if (std::uint64_t{offset} + written > undo.old_length) {
    cut_back = files.seek(entry.handle, undo.old_length, SeekOrigin::kStart).error == kDosOk &&
               files.write(entry.handle, data.data(), 0).error == kDosOk;
  }
  if (!restored || !cut_back) {
    cut.outcome = ShortWrite::Outcome::kUnsure;
    cut.left.assign(data.begin(), data.begin() + written);
  }
  return cut;
}

void FileServices::close_files(std::span<const FileNumber> numbers) {
  if (numbers.empty()) {
    close_all_files();
    return;
  }
  for (const FileNumber number : numbers) {
    if (FileEntry* entry = table_.find(number)) close_entry(*entry);
  }
}

void FileServices::close_all_files() {
  while (!table_.empty()) close_entry(*table_.find(table_.first()));
}

void FileServices::close_entry(FileEntry& entry) {
  if (entry.device != 0) {
    close_device(table_, entry);
    return;
  }
  const FileNumber number = entry.number;
  const bool char_device = entry.char_device();
  DosError error;
  {
    ScopedValue<std::optional<FileNumber>> closing(closing_, number);
    error = platform_.files().close(entry.handle);
  }
  table_.release(number);
  if (error != kDosOk) {
    if (char_device) raise_error(kErrDeviceIo);
    classify_refusal();
  }
}

}  // namespace quorvelt
