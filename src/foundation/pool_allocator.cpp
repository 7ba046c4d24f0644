#include "foundation/pool_allocator.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

namespace pool_detail {
namespace {

constexpr std::size_t kGrain = alignof(std::max_align_t);
constexpr std::size_t kSlabBytes = 64 * 1024;

// The blocks of one size: a free list threaded through the freed blocks, the
// part of the newest slab not yet handed out, and the slabs. When the last
// block of the size comes back the slabs go back to the heap, so that the
// next stage's objects are laid out afresh in creation order.
struct SizePool {
  std::size_t size = 0;
  void* freeList = nullptr;
  char* cursor = nullptr;
  char* end = nullptr;
  std::vector<void*> slabs;
  std::size_t live = 0;

  // At least 64 KiB and eight blocks, a whole number of blocks.
  std::size_t SlabBytes() const { return std::max(kSlabBytes, size * 8) / size * size; }

  void* Take() {
    if (freeList) {
      void* block = freeList;
      freeList = *static_cast<void**>(block);
      ++live;
      return block;
    }
    if (static_cast<std::size_t>(end - cursor) < size) {
      slabs.reserve(slabs.size() + 1);
      cursor = static_cast<char*>(::operator new(SlabBytes()));
      end = cursor + SlabBytes();
      slabs.push_back(cursor);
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
      for (void* slab : slabs) ::operator delete(slab);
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

std::size_t Rounded(std::size_t bytes) { return (std::max<std::size_t>(bytes, 1) + kGrain - 1) / kGrain * kGrain; }

}  // namespace

void* Allocate(std::size_t bytes) {
  const std::size_t size = Rounded(bytes);
  if (size > kLargestPooledBlock) return ::operator new(bytes);
  Pools& pools = ThePools();
  std::lock_guard<std::mutex> hold(pools.lock);
  return pools.For(size).Take();
}

void Deallocate(void* block, std::size_t bytes) noexcept {
  if (!block) return;
  const std::size_t size = Rounded(bytes);
  if (size > kLargestPooledBlock) {
    ::operator delete(block);
    return;
  }
  Pools& pools = ThePools();
  std::lock_guard<std::mutex> hold(pools.lock);
  pools.For(size).Give(block);
}

Usage CurrentUsage() {
  Pools& pools = ThePools();
  std::lock_guard<std::mutex> hold(pools.lock);
  Usage usage;
  for (const SizePool& pool : pools.sizes) {
    usage.liveBlocks += pool.live;
    usage.slabBytes += pool.slabs.size() * pool.SlabBytes();
  }
  return usage;
}

}  // namespace pool_detail
