#pragma once
#include <cstddef>
#include <memory>
#include <new>

// Storage for the objects the world keeps many of and walks in order every
// update: the charas, their flow and command states, their copies of their
// flows' commands and those commands' moves and shots. Blocks of one size
// come from slabs of their own, one after the other in the order they are
// asked for, so that a walk over the objects in creation order reads memory
// forward, where the general heap would put each chara's other allocations
// between them. A freed block goes back to its size's free list and is
// handed out first. Blocks larger than kLargestPooledBlock (the block map
// of a stage) come from the general heap, as do all blocks in the
// address-sanitizer build (which then sees every block apart). Slabs, and
// large blocks, of a huge page or more are backed by huge pages where the
// system has them: a stage with thousands of charas is walked every update
// over megabytes of them.
namespace pool_detail {

inline constexpr std::size_t kLargestPooledBlock = 4096;
// Slabs start on a cache line: a block whose size is a multiple of the
// line starts on one, so a line-aligned type keeps its alignment.
inline constexpr std::size_t kSlabAlignment = 64;

void* Allocate(std::size_t bytes);
void Deallocate(void* block, std::size_t bytes) noexcept;

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kRouteToHeap = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kRouteToHeap = true;
#else
inline constexpr bool kRouteToHeap = false;
#endif
#else
inline constexpr bool kRouteToHeap = false;
#endif

}  // namespace pool_detail

// A stateless allocator over the pool: any two compare equal, so containers
// copy, move and swap their storage as with std::allocator.
template <class T>
struct cPoolAllocator {
  using value_type = T;
  // Types aligned beyond a cache line keep to the heap, whose blocks honour
  // their alignment.
  static constexpr bool kFromHeap = pool_detail::kRouteToHeap || alignof(T) > pool_detail::kSlabAlignment;

  cPoolAllocator() noexcept = default;
  template <class U>
  cPoolAllocator(const cPoolAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (kFromHeap) return std::allocator<T>().allocate(n);
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(pool_detail::Allocate(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (kFromHeap)
      std::allocator<T>().deallocate(p, n);
    else
      pool_detail::Deallocate(p, n * sizeof(T));
  }

  template <class U>
  bool operator==(const cPoolAllocator<U>&) const noexcept {
    return true;
  }
};
