// libFuzzer target for the code language: every input is run as a
// statement by a chara with two targets, over the small game of the unit
// tests. A statement must never crash, hang or read past its text, its
// result must agree with the error flag, and whatever it assigns must stay
// inside the range of what it assigned. The first input byte chooses the
// project switches and the game's state: bit 0 the old reduction (projects
// before 752), bit 1 the old reading of unlimited lives (before 819), bit 2
// unlimited lives, bit 3 no time limit, bit 4 a player-operated chara.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "behaviour/code_lang.h"
#include "world/status_ops.h"
#include "foundation/msgbox.h"
#include "platform/backend.h"
#include "records/system_data.h"

#include "behaviour/game_values_fake.h"
#include "fuzz/record_fuzz.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool Within(int32_t v, const StatusRange& range) { return v >= range.min && v <= range.max; }

// Every status that only assignments change stays in its range; HP and SP
// are left out (an assignment holds them to the maximum read when the word
// was read, which a later "mhp" may have lowered).
void CheckChara(FakeChara& c) {
  for (int n = 0; n < 9; ++n) Check(Within(c.vars[n], g_StatusOpRanges[STATUS_VAR]));
  for (int s = STATUS_CHARA_ID; s < STATUS_COUNT; ++s) Check(Within(c.status[s], g_StatusOpRanges[s]));
  Check(c.status[STATUS_MAX_HP] >= 1 && c.status[STATUS_MAX_SP] >= 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  record_fuzz::StartWithSeeds("/tmp/code-fuzz-XXXXXX");
  platform::SetHeadless(true);
  // Error boxes are answered at once and kept nowhere.
  SetFullScreenBox([](const std::string&, const std::string&, unsigned, int& result) {
    result = 1;
    return true;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  g_SystemData.m_bCompat752 = flags & 1;
  g_SystemData.m_bCompat819 = (flags >> 1) & 1;

  FakeGame game;
  FakeChara me, first, second, hero;
  me.targets[0] = &first;
  me.targets[1] = &second;
  me.player = (flags >> 4) & 1;
  hero.player = true;
  game.hero = &hero;
  game.timeLimit = !((flags >> 3) & 1);
  game.system[SYSVAL_LIVES] = (flags >> 2) & 1 ? kInfiniteLives : 3;
  const bool infinite = game.system[SYSVAL_LIVES] == kInfiniteLives;

  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const int result = RunCode(text, me.self());
  Check(result == 0 || result == 1);
  Check(result == !g_bCodeError);

  for (FakeChara* c : {&me, &first, &second, &hero}) CheckChara(*c);
  for (int i = 0; i < 1001; ++i) Check(Within(game.common[i], g_StatusOpRanges[STATUS_VAR]));
  for (int i = 0; i < 1000; ++i) Check(Within(game.stage[i], g_StatusOpRanges[STATUS_VAR]));
  for (int s = SYSVAL_TIME; s < SYSVAL_LIVES; ++s) Check(Within(game.system[s], g_SystemOpRanges[s]));
  Check(infinite ? game.system[SYSVAL_LIVES] == kInfiniteLives
                 : Within(game.system[SYSVAL_LIVES], g_SystemOpRanges[SYSVAL_LIVES]));
  return 0;
}
