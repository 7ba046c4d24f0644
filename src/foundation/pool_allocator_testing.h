#pragma once
#include <cstddef>

// For tests of the pool (pool_allocator.h).
namespace pool_detail::testing {

// What the pool holds: the slab bytes of every size and the blocks handed
// out and not yet given back.
struct Usage {
  std::size_t slabBytes = 0;
  std::size_t liveBlocks = 0;
};
Usage CurrentUsage();

}  // namespace pool_detail::testing
