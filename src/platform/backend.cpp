/*
 * Picks the backend lazily: the environment is read at the first question unless SetHeadless came
 * first.
 */
#include "platform/backend.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

int FromEnvironment() {
  const char* v = std::getenv("PLAYER_HEADLESS");
  return (v && *v && std::strcmp(v, "0") != 0) ? 1 : 0;
}

std::atomic<int> g_headless{-1};

}  // namespace

bool IsHeadless() {
  int v = g_headless.load(std::memory_order_acquire);
  if (v < 0) {
    v = FromEnvironment();
    int expected = -1;
    // Fails if SetHeadless stored a value meanwhile, which the reload then returns.
    g_headless.compare_exchange_strong(expected, v);
    v = g_headless.load();
  }
  return v != 0;
}

void SetHeadless(bool headless) { g_headless.store(headless ? 1 : 0); }

}  // namespace platform
