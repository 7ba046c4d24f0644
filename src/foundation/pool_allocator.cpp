#include "foundation/pool_allocator.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#include "foundation/pool_allocator_testing.h"
#include "platform/memory.h"

namespace pool_detail {
namespace {

constexpr std::size_t kGrain = alignof(std::max_align_t);
constexpr std::size_t kFirstSlabBytes = 64 * 1024;

// Memory for a slab or a large block: line-aligned; from a huge page up,
// huge-page-aligned and backed by huge pages where the system has them.
void* TakeRegion(std::size_t bytes) {
  if (bytes < platform::kHugePageBytes) return ::operator new (bytes, std::align_val_t{kSlabAlignment});
  void* region = ::operator new (bytes, std::align_val_t{platform::kHugePageBytes});
  platform::AdviseHugePages(region, bytes);
  return region;
}

void GiveRegion(void* region, std::size_t bytes) noexcept {
  ::operator delete (region,
                     std::align_val_t{bytes < platform::kHugePageBytes ? kSlabAlignment : platform::kHugePageBytes});
}

struct Slab {
  void* base = nullptr;
  std::size_t bytes = 0;
};

// The blocks of one size: a free list threaded through the freed blocks, the
// part of the newest slab not yet handed out, and the slabs. When the last
// block of the size comes back the slabs go back to the heap, so that the
// next stage's objects are laid out afresh in creation order.
struct SizePool {
  std::size_t size = 0;
  void* freeList = nullptr;
  char* cursor = nullptr;
  char* end = nullptr;
  std::vector<Slab> slabs;
  std::size_t live = 0;

  // The first slab is 64 KiB, every further one a huge page: a size with
  // few blocks keeps to little memory; one with many (the charas of a large
  // stage and their flows) sits in few pages of the address translation,
  // which at thousands of charas is what the update waits on most.
  std::size_t NextSlabBytes() const { return slabs.empty() ? kFirstSlabBytes : platform::kHugePageBytes; }

  void* Take() {
    if (freeList) {
      void* block = freeList;
      freeList = *static_cast<void**>(block);
      ++live;
      return block;
    }
    if (static_cast<std::size_t>(end - cursor) < size) {
      slabs.reserve(slabs.size() + 1);
      const std::size_t bytes = NextSlabBytes();
      cursor = static_cast<char*>(TakeRegion(bytes));
      end = cursor + bytes / size * size;
      slabs.push_back(Slab{cursor, bytes});
    }
    void* block = cursor;
    cursor += size;
    ++live;
    return block;
  }

  void Give(void* block) {
    *static_cast<void**>(block) = freeList;
    freeList = block;
    if (--live == 0) {
      for (const Slab& slab : slabs) GiveRegion(slab.base, slab.bytes);
      slabs.clear();
      freeList = nullptr;
      cursor = end = nullptr;
    }
  }
};

struct Pools {
  std::mutex lock;
  std::vector<SizePool> sizes;

  SizePool& For(std::size_t size) {
    for (SizePool& pool : sizes)
      if (pool.size == size) return pool;
    sizes.emplace_back().size = size;
    return sizes.back();
  }
};

// Never destroyed: containers in static objects may give blocks back while
// the program exits.
Pools& ThePools() {
  static Pools* pools = new Pools;
  return *pools;
}

// A block's size in its pool: a multiple of the largest alignment, and from
// kLineBlock bytes up of the cache line, so that a large object (a chara)
// always starts on a line and its first lines are the same lines every time.
constexpr std::size_t kLineBlock = 512;
std::size_t Rounded(std::size_t bytes) {
  const std::size_t grain = bytes >= kLineBlock ? kSlabAlignment : kGrain;
  return (std::max<std::size_t>(bytes, 1) + grain - 1) / grain * grain;
}

}  // namespace

void* Allocate(std::size_t bytes) {
  const std::size_t size = Rounded(bytes);
  if (size > kLargestPooledBlock) return TakeRegion(bytes);
  Pools& pools = ThePools();
  std::lock_guard<std::mutex> hold(pools.lock);
  return pools.For(size).Take();
}

void Deallocate(void* block, std::size_t bytes) noexcept {
  if (!block) return;
  const std::size_t size = Rounded(bytes);
  if (size > kLargestPooledBlock) {
    GiveRegion(block, bytes);
    return;
  }
  Pools& pools = ThePools();
  std::lock_guard<std::mutex> hold(pools.lock);
  pools.For(size).Give(block);
}

namespace testing {

Usage CurrentUsage() {
  Pools& pools = ThePools();
  std::lock_guard<std::mutex> hold(pools.lock);
  Usage usage;
  for (const SizePool& pool : pools.sizes) {
    usage.liveBlocks += pool.live;
    for (const Slab& slab : pool.slabs) usage.slabBytes += slab.bytes;
  }
  return usage;
}

}  // namespace testing

}  // namespace pool_detail
