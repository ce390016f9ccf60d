/*
 * Compares the whole clusters that a growing file must gain with the room left.
 */
#include "platform/windows/write_room.h"

namespace quorvelt {

bool write_fits(std::uint64_t position, std::uint32_t count, std::uint64_t length,
                std::uint64_t cluster, std::uint64_t available) {
  const std::uint64_t end = position + count;
  if (end <= length) return true;
  if (cluster == 0) cluster = 1;
  const auto clusters_to = [cluster](std::uint64_t bytes) {
    return (bytes + cluster - 1) / cluster;
  };
  // With clusters of 4096, growing from 100 to 5000 bytes takes 2 - 1 = 1 cluster, so 4096 must be
  // available.
  return (clusters_to(end) - clusters_to(length)) * cluster <= available;
}

}  // namespace quorvelt
