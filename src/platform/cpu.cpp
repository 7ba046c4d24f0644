/*
 * Asks the processor about AVX2 on x86-64 under GCC or Clang; elsewhere answers no.
 */
#include "platform/cpu.h"

namespace platform {

bool CpuHasAvx2() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

}  // namespace platform
