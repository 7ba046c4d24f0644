#pragma once
// The numbers of a small game for the tests of the status operations and
// the code language: charas with their statuses, targets and gauges, the
// common and stage variables and the system values, with a record of what
// the code asked the game to do. While a FakeGame lives it is
// g_lpGameValues.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "world/game_values.h"
#include "foundation/containers.h"

struct FakeChara {
  FakeChara() {
    status[STATUS_HP] = 100;
    status[STATUS_SP] = 50;
    status[STATUS_MAX_HP] = 100;
    status[STATUS_MAX_SP] = 50;
  }
  int32_t status[STATUS_COUNT] = {};
  cVector<int32_t> vars = cVector<int32_t>(9, 0);
  FakeChara* targets[4] = {};
  bool player = false;
  bool invincible = false;
  // What happened to the chara.
  std::vector<int32_t> hpChanges, spChanges;  // ChangeHP / ChangeSP deltas
  std::vector<int32_t> hpGauges, spGauges;    // gauges started
  int sightChanges = 0;
  int stopChanges = 0;

  int32_t& hp() { return status[STATUS_HP]; }
  int32_t& v(int n) { return vars[n]; }
  cChara* self() { return reinterpret_cast<cChara*>(this); }
};

inline FakeChara& Fake(cChara* chara) { return *reinterpret_cast<FakeChara*>(chara); }

class FakeGame : public cGameValues {
 public:
  FakeGame() { g_lpGameValues = this; }
  ~FakeGame() override { g_lpGameValues = nullptr; }

  cVector<int32_t> common = cVector<int32_t>(1001, 0);
  cVector<int32_t> stage = cVector<int32_t>(1000, 0);
  int32_t system[SYSVAL_COUNT] = {60, 0, 0, 0, 3};
  bool timeLimit = true;
  FakeChara* hero = nullptr;
  int deathChecks = 0;
  std::vector<int> scrollSpeedsApplied;  // system index of every scroll speed stored

  int32_t& Variable(int kind, int index) override { return kind == GAMEVAR_COMMON ? common[index] : stage[index]; }
  cChara* Target(cChara* chara, int slot) override {
    FakeChara* t = slot >= 0 && slot < 4 ? Fake(chara).targets[slot] : nullptr;
    return t ? t->self() : nullptr;
  }
  cChara* Hero() override { return hero ? hero->self() : nullptr; }
  bool IsPlayerOperated(cChara* chara) override { return Fake(chara).player; }
  bool IsInvincible(cChara* chara) override { return Fake(chara).invincible; }
  int32_t GetStatus(cChara* chara, int status, int varIndex) override {
    FakeChara& c = Fake(chara);
    return status == STATUS_VAR ? c.vars[varIndex] : c.status[status];
  }
  void SetStatus(cChara* chara, int status, int varIndex, int32_t value) override {
    FakeChara& c = Fake(chara);
    // Stored at the member's width, as the real charas hold them.
    switch (status) {
      case STATUS_VAR: c.vars[varIndex] = value; return;
      case STATUS_CHARA_ID:
      case STATUS_Z:
      case STATUS_SIGHT:
      case STATUS_IMPACT:
      case STATUS_IMPACT_DEF: c.status[status] = static_cast<int8_t>(value); return;
      case STATUS_MARK:
      case STATUS_STOP: c.status[status] = static_cast<int16_t>(value); return;
      default: c.status[status] = value; return;
    }
  }
  void ChangeHP(cChara* chara, int32_t delta, int animate) override {
    FakeChara& c = Fake(chara);
    c.hpChanges.push_back(delta);
    c.hp() = std::max(0, std::min(c.hp() + delta, c.status[STATUS_MAX_HP]));
    if (animate) c.hpGauges.push_back(delta);
  }
  void ChangeSP(cChara* chara, int32_t delta, int animate) override {
    FakeChara& c = Fake(chara);
    c.spChanges.push_back(delta);
    c.status[STATUS_SP] = std::max(0, std::min(c.status[STATUS_SP] + delta, c.status[STATUS_MAX_SP]));
    if (animate) c.spGauges.push_back(delta);
  }
  void StartHPGauge(cChara* chara, int32_t delta) override { Fake(chara).hpGauges.push_back(delta); }
  void StartSPGauge(cChara* chara, int32_t delta) override { Fake(chara).spGauges.push_back(delta); }
  void SightChanged(cChara* chara) override { ++Fake(chara).sightChanges; }
  void StopChanged(cChara* chara) override { ++Fake(chara).stopChanges; }
  void RequestDeathCheck() override { ++deathChecks; }
  int32_t GetSystemValue(int index) override { return system[index]; }
  void SetSystemValue(int index, int32_t value) override {
    system[index] = value;
    if (index == SYSVAL_SCROLL_X || index == SYSVAL_SCROLL_Y) scrollSpeedsApplied.push_back(index);
  }
  bool HasTimeLimit() override { return timeLimit; }
};
