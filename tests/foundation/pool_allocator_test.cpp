#include "foundation/pool_allocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "foundation/containers.h"
#include "foundation/pool_allocator_testing.h"
#include "platform/memory.h"

namespace {

using pool_detail::Allocate;
using pool_detail::Deallocate;
using pool_detail::testing::CurrentUsage;

std::uintptr_t Address(void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// Blocks of every size, many of each and of several sizes at once: each
// aligned for any type, none overlapping another, each keeping what was
// written into it; and once all are given back the pool holds no more
// than before.
TEST(PoolAllocator, BlocksAreAlignedDistinctKeepTheirBytesAndTheirMemoryComesBack) {
  const pool_detail::testing::Usage before = CurrentUsage();
  struct Block {
    unsigned char* at;
    std::size_t size;
  };
  std::vector<Block> blocks;
  int n = 0;
  for (int round = 0; round < 300; ++round)
    for (std::size_t size :
         {std::size_t(1), std::size_t(24), std::size_t(200), std::size_t(1000), pool_detail::kLargestPooledBlock}) {
      auto* p = static_cast<unsigned char*>(Allocate(size));
      std::memset(p, n++ & 0xFF, size);
      blocks.push_back({p, size});
    }
  EXPECT_EQ(CurrentUsage().liveBlocks, before.liveBlocks + blocks.size());
  for (const Block& b : blocks) EXPECT_EQ(Address(b.at) % alignof(std::max_align_t), 0u) << b.size;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const Block& b = blocks[i];
    const bool kept = std::all_of(b.at, b.at + b.size, [&](unsigned char c) { return c == (i & 0xFF); });
    EXPECT_TRUE(kept) << "block " << i << " of " << b.size << " bytes";
  }
  std::vector<Block> byAddress = blocks;
  std::sort(byAddress.begin(), byAddress.end(), [](const Block& x, const Block& y) { return x.at < y.at; });
  for (size_t i = 1; i < byAddress.size(); ++i)
    EXPECT_GE(Address(byAddress[i].at), Address(byAddress[i - 1].at) + byAddress[i - 1].size) << i;

  // Half given back and asked for again: the memory is used again, and the
  // new blocks are still apart from the ones kept.
  for (size_t i = 0; i < blocks.size(); i += 2) Deallocate(blocks[i].at, blocks[i].size);
  const std::size_t slabsAfterHalf = CurrentUsage().slabBytes;
  for (size_t i = 0; i < blocks.size(); i += 2) {
    blocks[i].at = static_cast<unsigned char*>(Allocate(blocks[i].size));
    std::memset(blocks[i].at, 0xEE, blocks[i].size);
  }
  EXPECT_EQ(CurrentUsage().slabBytes, slabsAfterHalf);
  for (size_t i = 1; i < blocks.size(); i += 2) EXPECT_EQ(blocks[i].at[blocks[i].size - 1], i & 0xFF) << i;

  for (const Block& b : blocks) Deallocate(b.at, b.size);
  EXPECT_EQ(CurrentUsage().liveBlocks, before.liveBlocks);
  EXPECT_EQ(CurrentUsage().slabBytes, before.slabBytes);
}

TEST(PoolAllocator, LargeBlocksAndManySlabs) {
  const pool_detail::testing::Usage before = CurrentUsage();
  void* large = Allocate(pool_detail::kLargestPooledBlock + 1);
  EXPECT_EQ(CurrentUsage().slabBytes, before.slabBytes);
  std::memset(large, 0xAB, pool_detail::kLargestPooledBlock + 1);
  Deallocate(large, pool_detail::kLargestPooledBlock + 1);

  // Past one slab: every block distinct and writable.
  std::vector<void*> blocks;
  std::set<void*> distinct;
  for (int i = 0; i < 400; ++i) {
    blocks.push_back(Allocate(4000));
    std::memset(blocks.back(), i & 0xFF, 4000);
    distinct.insert(blocks.back());
  }
  EXPECT_EQ(distinct.size(), blocks.size());
  for (int i = 0; i < 400; ++i) EXPECT_EQ(static_cast<unsigned char*>(blocks[i])[3999], i & 0xFF);
  for (void* b : blocks) Deallocate(b, 4000);
  EXPECT_EQ(CurrentUsage().slabBytes, before.slabBytes);
}

TEST(PoolAllocator, ContainersCopyMoveAndSwapAcrossInstances) {
  struct Record {
    int32_t a = 0;
    double b = 0;
  };
  using Pooled = cVector<Record, cPoolAllocator<Record>>;
  Pooled v(3);
  v[1].a = 7;
  Pooled copy = v;
  copy[1].b = 2.5;
  Pooled moved = std::move(copy);
  Pooled swapped;
  swapped.swap(moved);
  ASSERT_EQ(swapped.size(), 3u);
  EXPECT_EQ(swapped[1].a, 7);
  EXPECT_EQ(swapped[1].b, 2.5);
  EXPECT_EQ(v[1].b, 0);
  cList<Record, cPoolAllocator<Record>> list(2);
  list.back().a = 3;
  auto other = list;
  EXPECT_EQ(other[1].a, 3);
}

TEST(PoolAllocator, LineAlignedTypesStartOnALine) {
  struct alignas(64) Line {
    char bytes[192];
  };
  // In a slab (3 lines) and as a large block (30: past the largest pooled one).
  for (int n : {1, 3, 30}) {
    cVector<Line, cPoolAllocator<Line>> lines(static_cast<size_t>(n));
    cVector<Line, cPoolAllocator<Line>> more(static_cast<size_t>(n));
    EXPECT_EQ(Address(lines.data()) % 64, 0u) << n;
    EXPECT_EQ(Address(more.data()) % 64, 0u) << n;
  }
  cList<Line, cPoolAllocator<Line>> list(5);
  for (const Line& line : list) EXPECT_EQ(Address(const_cast<Line*>(&line)) % 64, 0u);
  // Large blocks of any size start on a line too (a list node of a chara).
  std::vector<void*> blocks;
  for (int i = 0; i < 4; ++i) blocks.push_back(Allocate(1000));
  for (void* b : blocks) EXPECT_EQ(Address(b) % 64, 0u);
  for (void* b : blocks) Deallocate(b, 1000);
}

TEST(PoolAllocator, SlabsPastTheFirstAreHugePagesAndHugeBlocksAreHugePageAligned) {
  const pool_detail::testing::Usage before = CurrentUsage();
  // Five megabytes of one size: past the first slab the slabs are huge
  // pages, so they hold less than twice what is handed out.
  std::vector<void*> blocks;
  for (int i = 0; i < 5000; ++i) blocks.push_back(Allocate(1024));
  const std::size_t slabs = CurrentUsage().slabBytes - before.slabBytes;
  EXPECT_GE(slabs, 5000u * 1024);
  EXPECT_LT(slabs, 2u * 5000 * 1024);
  // The slabs from a huge page up start on one: one of them holds a block.
  EXPECT_TRUE(
      std::any_of(blocks.begin(), blocks.end(), [](void* b) { return Address(b) % platform::kHugePageBytes == 0; }));
  for (void* b : blocks) Deallocate(b, 1024);
  EXPECT_EQ(CurrentUsage().slabBytes, before.slabBytes);

  void* huge = Allocate(platform::kHugePageBytes + 100);
  EXPECT_EQ(Address(huge) % platform::kHugePageBytes, 0u);
  std::memset(huge, 0x5A, platform::kHugePageBytes + 100);
  Deallocate(huge, platform::kHugePageBytes + 100);
}

TEST(PoolAllocator, ThreadsTakeAndGiveBackWithoutSharingBlocks) {
  const pool_detail::testing::Usage before = CurrentUsage();
  auto work = [](int seed) {
    std::vector<uint32_t*> held;
    for (int i = 0; i < 2000; ++i) {
      auto* p = static_cast<uint32_t*>(Allocate(48));
      for (int k = 0; k < 12; ++k) p[k] = static_cast<uint32_t>(seed * 100000 + i);
      held.push_back(p);
      if (i % 3 == 2) {
        uint32_t* q = held[held.size() / 2];
        held.erase(held.begin() + static_cast<long>(held.size() / 2));
        Deallocate(q, 48);
      }
    }
    bool intact = true;
    for (uint32_t* p : held)
      for (int k = 1; k < 12; ++k) intact = intact && p[k] == p[0];
    for (uint32_t* p : held) Deallocate(p, 48);
    return intact;
  };
  bool intact[4] = {};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back([&, t] { intact[t] = work(t); });
  for (std::thread& t : threads) t.join();
  for (bool ok : intact) EXPECT_TRUE(ok);
  EXPECT_EQ(CurrentUsage().liveBlocks, before.liveBlocks);
}

}  // namespace
