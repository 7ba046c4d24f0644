#pragma once
#include <cstddef>

namespace platform {

// The size of a huge page of the address translation.
inline constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;

// Asks the system to back the whole huge pages of [block, block + bytes)
// with huge pages: memory that is walked all over every frame then needs
// far fewer address-translation entries. A hint; where the system has no
// huge pages nothing changes.
void AdviseHugePages(void* block, std::size_t bytes);

}  // namespace platform
