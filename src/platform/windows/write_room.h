// Whether a write fits the room a Windows volume leaves, as a rule of
// numbers alone: NTFS gives a file that grows every cluster up to its new
// end (those of a gap behind the old end too, since the file is not
// sparse), and a write inside the file needs no cluster.
#pragma once

#include <cstdint>

namespace quorvelt {

// count bytes written at position, to a file of length bytes, on a volume
// of clusters of cluster bytes that leaves available bytes to this user.
bool write_fits(std::uint64_t position, std::uint32_t count, std::uint64_t length,
                std::uint64_t cluster, std::uint64_t available);

}  // namespace quorvelt
