// Every test program runs on the headless backend: no window, no sound card,
// message boxes answered from a script.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/backend.h"
#include "platform/keyboard.h"
#include "platform/msgbox.h"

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

// Each test starts with the headless boxes and dialogs unanswered and no
// key script: what an earlier test scripted and did not use up is not
// answered in this one.
class ForgetScripts : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    platform::ForgetBoxScript();
    platform::ResetKeyScript();
  }
};

}  // namespace

int main(int argc, char** argv) {
  KeepDisplayDriverLoaded();
  platform::SetHeadless(true);
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new ForgetScripts);
  return RUN_ALL_TESTS();
}
