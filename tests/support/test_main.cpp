// Every test program runs on the headless backend: no window, no sound card,
// message boxes answered from a script.
#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/key_entry.h"
#include "platform/msgbox.h"

namespace {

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
  platform::SetHeadless(true);
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new ForgetScripts);
  return RUN_ALL_TESTS();
}
