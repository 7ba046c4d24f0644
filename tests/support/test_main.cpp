// Every test program runs on the headless backend: no window, no sound card,
// message boxes answered from a script.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/backend.h"

namespace {

// Tests of the real window load the desktop's software GL driver and unload
// it again when the window goes. The leak checker reports the driver's own
// process-long allocations only at exit, and by then it can no longer name
// the library they came from, so tests/lsan.supp could not leave them out.
// Keeping the driver loaded for the whole run lets it name them.
void KeepDisplayDriverLoaded() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return;
  for (const char* lib : {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
    dlopen(lib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
}

}  // namespace

int main(int argc, char** argv) {
  KeepDisplayDriverLoaded();
  platform::SetHeadless(true);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
