/*
 * Looks up and stores entries by file number.
 */
#include "files/file_table.h"

#include <utility>

namespace quorvelt {

FileEntry* FileTable::find(FileNumber number) {
  const auto it = entries_.find(number);
  return it == entries_.end() ? nullptr : &it->second;
}

FileEntry& FileTable::add(FileEntry entry) {
  const FileNumber number = entry.number;
  // Overwrites an entry already under this number; the returned reference stays valid until
  // release.
  return entries_.insert_or_assign(number, std::move(entry)).first->second;
}

}  // namespace quorvelt
