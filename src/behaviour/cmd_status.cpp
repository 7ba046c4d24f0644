#include <algorithm>
#include <cstdint>
#include <vector>

#include "behaviour/flow_cmds.h"
#include "world/flow_state.h"
#include "world/status_ops.h"
#include "foundation/log.h"
#include "records/stage/chara_def.h"
#include "records/stage/item_def.h"
#include "records/stage/stage.h"
#include "records/system_data.h"
#include "world/hero.h"
#include "world/chara.h"
#include "world/play_world.h"
#include "world/shot.h"

// The status operation, the state-flag operation, the vanish command and
// the get-item command.

namespace {

cPlayWorld* World() { return g_lpPlayWorld; }

int32_t Param(cFlowItem* command, int n) { return command->m_vParam[n]; }

// Deeper than this, a get-item command inside an item's own commands is
// refused: an item that gets itself would otherwise never end.
constexpr int kMaxGetItemDepth = 64;
int g_nGetItemDepth = 0;

// A computer chara is asked to vanish; a player-operated one loses all HP.
// Another chara than the commanding one has the death check run in this
// sub-step.
void MakeVanish(cChara* self, cChara* chara) {
  if (chara->m_nOperator != 0)
    chara->m_bVanish = 1;
  else
    chara->m_nHP = 0;
  if (chara != self) World()->m_bCheckDeaths = 1;
}

// A shot leaves play. While the contact pass between the groups walks the
// shot lists, it only gets its erase request.
void EraseShot(cShot* shot) {
  cPlayWorld* world = World();
  if (world->m_bInContact)
    shot->m_bErasePending = 1;
  else
    world->RemoveShot(shot);
}

void SetAutoScroll(int32_t& stageSwitch, cScrollAxis& axis, int speed, int value) {
  stageSwitch = value;
  axis.SetSpeed(value != 0, speed);
}

}  // namespace

// --- status operations -----------------------------------------------------------------------

int ExecStatusOp(cChara* chara, cFlowItemState* state) {
  RunStatusOperation(chara, *state->m_lpItem);
  return 0;
}

void DoStatusOp2(cChara* chara, cFlowItem* command) {
  cPlayWorld* world = World();
  const int object = Param(command, 0);
  const int flag = Param(command, 1);
  const int value = Param(command, 2);
  if (object == 5) {
    if (flag == 0) SetAutoScroll(g_Stage.m_nScrollKindX, world->m_ScrollX, g_Stage.m_nAutoScrollSpeedX, value);
    if (flag == 1) SetAutoScroll(g_Stage.m_nScrollKindY, world->m_ScrollY, g_Stage.m_nAutoScrollSpeedY, value);
    return;
  }
  cChara* target = object == 0 ? chara : chara->m_Targets[object - 1];
  if (!target) return;
  const bool player = target->m_nOperator == 0;
  switch (flag) {
    case 0: MakeVanish(chara, target); break;
    case 1: target->m_Def.m_Transparent = static_cast<int8_t>(value); break;
    case 2: target->m_Def.m_FixedFacing = static_cast<int8_t>(value); break;
    case 3:
      if (player && TheHero()) TheHero()->SetFlying(value, 1, Param(command, 3), Param(command, 4));
      break;
    case 4: target->m_Def.m_Invincible = static_cast<int8_t>(value); break;
    case 5: {
      // A giant scale is 1 to 10; a command's value beyond that range is held
      // to it, so the stored flag and the sizes it multiplies stay in step.
      const int scale = std::clamp(value, kMinGiantScale, kMaxGiantScale);
      const int old = target->m_Def.m_Giant;
      if (!g_SystemData.m_bCompat831 && scale != old) target->m_nScaleSettle = 2;
      target->SetScale(scale, old, 0);
      target->m_Def.m_Giant = static_cast<int8_t>(scale);
      if (player && TheHero()) TheHero()->BuildHitBoxes();
      break;
    }
    case 6:
      target->m_Def.m_ScrollSync = static_cast<int8_t>(value);
      target->m_bScrollSync = value;
      break;
    default: break;
  }
}

int ExecStatusOp2(cChara* chara, cFlowItemState* state) {
  DoStatusOp2(chara, state->m_lpItem);
  return 0;
}

// --- vanish ---------------------------------------------------------------------------------------

void VanishChildShots(cChara* chara) {
  // A copy: erasing a shot unlinks it from the owner's list.
  const std::vector<SHOTLINK> links(chara->m_ShotLinks.begin(), chara->m_ShotLinks.end());
  for (const SHOTLINK& link : links) {
    if (link.nKind != kLinkParent) continue;
    cShot* shot = link.lpShot;
    if (!shot->m_bRemoved && shot->m_bPresent) EraseShot(shot);
  }
}

void VanishDescendants(cChara* chara, int depth, int withShots) {
  if (depth > 1000) return;
  const std::vector<CHARALINK> links(chara->m_BackLinks.begin(), chara->m_BackLinks.end());
  for (const CHARALINK& link : links) {
    if (link.nKind != kLinkParent) continue;
    cChara* child = link.lpChara;
    if (!child->m_bPresent || child->m_bRemoved) continue;
    if (withShots) VanishChildShots(child);
    VanishDescendants(child, depth + 1, withShots);
    MakeVanish(nullptr, child);
  }
}

void DoVanish(cChara* chara, cFlowItem* command) {
  cPlayWorld* world = World();
  const int what = Param(command, 0);
  const int group = Param(command, 1);
  const bool everywhere = Param(command, 2) == 1;
  switch (what) {
    case 0:
      for (cChara* c : world->m_GroupCharas[group]) {
        if (c->m_bRemoved || !c->m_bPresent || (!everywhere && !c->m_bOnScreen)) continue;
        MakeVanish(chara, c);
      }
      break;
    case 1: {
      // A copy: erasing a shot may take it out of the group's list.
      const std::vector<cShot*> shots(world->m_GroupShots[group].begin(), world->m_GroupShots[group].end());
      for (cShot* s : shots) {
        if (s->m_bRemoved || !s->m_bPresent || (!everywhere && !s->m_bOnScreen)) continue;
        EraseShot(s);
      }
      break;
    }
    case 2: VanishDescendants(chara, 0, 0); break;
    case 3: VanishChildShots(chara); break;
    case 4:
      VanishChildShots(chara);
      VanishDescendants(chara, 0, 1);
      break;
    case 5: VanishDescendants(chara, 0, 1); break;
    default: break;
  }
}

int ExecVanish(cChara* chara, cFlowItemState* state) {
  DoVanish(chara, state->m_lpItem);
  return 0;
}

// --- get item -------------------------------------------------------------------------------------

int DoGetItem(cChara*, cFlowItem* command) {
  cHero* hero = TheHero();
  const cItemDef* def =
      FindItemDef(static_cast<int8_t>(Param(command, 0) + 1), static_cast<int16_t>(Param(command, 1)));
  if (!hero || !def) return PLAYRESULT_NONE;
  if (g_nGetItemDepth >= kMaxGetItemDepth) {
    Log("an item's commands get items %d deep: the get-item command is skipped", g_nGetItemDepth);
    return PLAYRESULT_NONE;
  }
  // The palette's definition stays as it is: the commands run from a copy
  // with their loops expanded, as those of a collected item are.
  cFlowItems commands = def->m_Commands;
  ExpandLoops(commands);
  ++g_nGetItemDepth;
  const int result = hero->RunItemCommands(commands);
  --g_nGetItemDepth;
  // A clear or a miss ends the frame; no result leaves one asked for
  // earlier in the sub-step in place.
  if (result != PLAYRESULT_NONE) World()->m_nStageResult = result;
  return result;
}

int ExecGetItem(cChara* chara, cFlowItemState* state) {
  DoGetItem(chara, state->m_lpItem);
  return 0;
}
