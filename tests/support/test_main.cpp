// Every test program runs on the headless backend: no window, no sound card,
// message boxes answered from a script.
#include <gtest/gtest.h>

#include "platform/backend.h"

int main(int argc, char** argv) {
  platform::SetHeadless(true);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
