#include <cstdint>

#include "records/arrange_params.h"
#include "world/flow_state.h"
#include "world/status_ops.h"
#include "playerdata/save_data.h"
#include "records/database.h"
#include "world/hero.h"
#include "world/chara.h"
#include "world/play_world.h"

// Arrangements: an arrange command queues a request (target kind, parameter
// index, operation, operand source, variable number); the next command of
// the flow that begins takes every queued request whose kind is its own.
// The change is made in the chara's own copy of the command, so it also
// holds for later runs of that command.

namespace {

// One arrangeable field of a command: its address and width in bytes.
struct Field {
  void* p = nullptr;
  int width = 0;
};

template <class T>
Field F(T& member) {
  return {&member, static_cast<int>(sizeof(T))};
}

Field ParamField(cFlowItem& c, int n) { return F(c.m_vParam[n]); }

// Parameter index of the kinds whose arrangeable values are command
// parameters, by their list index; -1 ends a list.
const int kStageClearParams[] = {1, 6, 7, 3, 4, -1};
const int kMessageParams[] = {13, 1, 2, 3, 4, -1};
const int kSetTargetParams[] = {2, 10, 13, -1};
const int kStatusOpParams[] = {8, 9, -1};
const int kVanishParams[] = {1, -1};
const int kGraphicParams[] = {1, 2, -1};
const int kEffectParams[] = {2, 3, 4, 5, 6, -1};
const int kPictureParams[] = {13, 2, 3, 4, 5, 7, -1};
const int kScreenColourParams[] = {0, 1, 2, 3, -1};
const int kBackgroundParams[] = {0, -1};

Field FromParams(cFlowItem& c, const int* list, int index) {
  for (int i = 0; list[i] >= 0; ++i)
    if (i == index) return ParamField(c, list[i]);
  return {};
}

Field MoveField(cFlowItem& c, int kind, int index) {
  cEdMove* m = c.m_spMove.get();
  if (!m) return {};
  switch (kind) {
    case 2:
    case 5: {
      int16_t* fields[] = {&m->m_sTargetX,    &m->m_sTargetDotX, &m->m_sTargetY,
                           &m->m_sTargetDotY, &m->m_sAngle,      &m->m_sAngleClone};
      return index >= 0 && index < 6 ? F(*fields[index]) : Field{};
    }
    case 6: {
      int16_t* fields[] = {&m->m_sMoveParam,  &m->m_sMoveParamClone, &m->m_sTargetX,
                           &m->m_sTargetDotX, &m->m_sTargetY,        &m->m_sTargetDotY};
      return index >= 0 && index < 6 ? F(*fields[index]) : Field{};
    }
    case 20: {
      int16_t* fields[] = {&m->m_sDistance, &m->m_sDistanceClone, &m->m_sTargetX,
                           &m->m_sTargetY,  &m->m_sTargetDotX,    &m->m_sTargetDotY};
      return index >= 0 && index < 6 ? F(*fields[index]) : Field{};
    }
    default: return {};
  }
}

Field ShotField(cFlowItem& c, int kind, int index) {
  cEdShot* s = c.m_spShot.get();
  if (!s) return {};
  switch (kind) {
    case 11: {
      const Field fields[] = {F(s->m_nGraphic),      F(s->m_nZ),
                              F(s->m_nFormParam[0]), F(s->m_nFormParam[1]),
                              F(s->m_nFormParam[2]), F(s->m_nCount),
                              F(s->m_nClones),       F(s->m_nAngle),
                              F(s->m_nAngleStep),    F(s->m_nSpread),
                              F(s->m_nOffsetX),      F(s->m_nOffsetXStep),
                              F(s->m_nOffsetY),      F(s->m_nOffsetYStep),
                              F(s->m_nGroup),        F(s->m_nMoveParam[0]),
                              F(s->m_nMoveParam[1]), F(s->m_nMoveParam[2]),
                              F(s->m_nSpeed),        F(s->m_nSpeedStep),
                              F(s->m_nAccel),        F(s->m_nAccelStep),
                              F(s->m_nRange),        F(s->m_nRangeStep),
                              F(s->m_nLife),         F(s->m_nLifeStep),
                              F(s->m_nStrength),     F(s->m_nPower),
                              F(s->m_nImpact)};
      return index >= 0 && index < 29 ? fields[index] : Field{};
    }
    case 12: {
      const Field fields[] = {F(s->m_nGroup), F(s->m_nZ), F(s->m_nPower), F(s->m_nImpact)};
      return index >= 0 && index < 4 ? fields[index] : Field{};
    }
    case 13: {
      const Field fields[] = {F(s->m_nFormParam[0]), F(s->m_nFormParam[1]), F(s->m_nFormParam[2]),
                              F(s->m_nCount),        F(s->m_nOffsetX),      F(s->m_nOffsetY)};
      return index >= 0 && index < 6 ? fields[index] : Field{};
    }
    case 14: {
      const Field fields[] = {F(s->m_nRange),        F(s->m_nGroup), F(s->m_nFormParam[0]), F(s->m_nFormParam[1]),
                              F(s->m_nFormParam[2]), F(s->m_nCount), F(s->m_nOffsetX),      F(s->m_nOffsetY)};
      return index >= 0 && index < 8 ? fields[index] : Field{};
    }
    case 15: {
      const Field fields[] = {F(s->m_nRange), F(s->m_nFormParam[0]), F(s->m_nFormParam[1]), F(s->m_nFormParam[2]),
                              F(s->m_nCount), F(s->m_nOffsetX),      F(s->m_nOffsetY)};
      return index >= 0 && index < 7 ? fields[index] : Field{};
    }
    default: return {};
  }
}

// The field of parameter index of a command of effective kind; none for a
// kind that cannot be arranged.
Field ArrangeField(cFlowItem& c, int kind, int index) {
  switch (kind) {
    case 2:
    case 5:
    case 6:
    case 20: return MoveField(c, kind, index);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return ShotField(c, kind, index);
    case 17: return FromParams(c, kStageClearParams, index);
    case 19: return FromParams(c, kMessageParams, index);
    case 21: return FromParams(c, kSetTargetParams, index);
    case 22: return FromParams(c, kStatusOpParams, index);
    case 24: return FromParams(c, kVanishParams, index);
    case 26: return FromParams(c, kGraphicParams, index);
    case 29: return FromParams(c, kEffectParams, index);
    case 32: return FromParams(c, kPictureParams, index);
    case 33: return FromParams(c, kScreenColourParams, index);
    case 34: return FromParams(c, kBackgroundParams, index);
    default: return {};
  }
}

bool Arrangeable(int kind) {
  switch (kind) {
    case 2:
    case 5:
    case 6:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 17:
    case 19:
    case 20:
    case 21:
    case 22:
    case 24:
    case 26:
    case 29:
    case 32:
    case 33:
    case 34: return true;
    default: return false;
  }
}

// Narrow fields are read with their sign and written with their low bits.
int32_t Read(const Field& f) {
  switch (f.width) {
    case 1: return *static_cast<int8_t*>(f.p);
    case 2: return *static_cast<int16_t*>(f.p);
    default: return *static_cast<int32_t*>(f.p);
  }
}

void Write(const Field& f, int32_t v) {
  switch (f.width) {
    case 1: *static_cast<int8_t*>(f.p) = static_cast<int8_t>(v); break;
    case 2: *static_cast<int16_t*>(f.p) = static_cast<int16_t>(v); break;
    default: *static_cast<int32_t*>(f.p) = v; break;
  }
}

// The operand: variable n of a source (0 common, 1 stage, 2 chara); false
// when the number names no variable.
bool Operand(int source, int n, cChara* chara, int32_t& x) {
  const cVector<int32_t>* vars = nullptr;
  int first = 1;
  switch (source) {
    case 0: vars = &g_SaveData.m_Vars; break;
    case 1: vars = g_lpPlayWorld ? &g_lpPlayWorld->m_StageVars : nullptr; break;
    case 2:
      vars = chara ? &chara->m_Vars : nullptr;
      first = 0;
      break;
    default: return false;
  }
  if (!vars || n < first || n >= static_cast<int>(vars->size())) return false;
  x = (*vars)[n];
  return true;
}

// The bounds of a formation or movement-type value, which depend on the
// command's formation or movement type rather than on the list.
void OwnBounds(const cFlowItem& c, int kind, int index, int32_t& min, int32_t& max) {
  const cEdShot* s = c.m_spShot.get();
  if (!s) return;
  const cVector<cVector<ParamDescriptor>>* table = &g_FormationParams;
  int row = s->m_nFormation;
  int value = -1;
  if ((kind == 11 || kind == 14) && index >= 2 && index <= 4) value = index - 2;
  if (kind == 13 && index >= 0 && index <= 2) value = index;
  if (kind == 15 && index >= 1 && index <= 3) value = index - 1;
  if (kind == 11 && index >= 15 && index <= 17) {
    table = &g_TrajectoryParams;
    row = s->m_nMoveType;
    value = index - 15;
  }
  if (value < 0 || row < 0 || row >= static_cast<int>(table->size())) return;
  const cVector<ParamDescriptor>& values = (*table)[row];
  if (value >= static_cast<int>(values.size())) return;
  min = values[value].minimum;
  max = values[value].maximum;
}

}  // namespace

void ApplyArrange(cFlowItem* command, const ArrangeRequest& request, cChara* chara) {
  const int kind = command->FlowKind();
  if (request[0] != kind || !Arrangeable(kind)) return;
  if (kind >= static_cast<int>(g_ArrangeParams.size())) return;
  const int index = request[1];
  const ArrangeParam& bounds = g_ArrangeParams[kind][index];
  const Field field = ArrangeField(*command, kind, index);
  if (!field.p) return;
  int32_t x = 0;
  if (!Operand(request[3], request[4], chara, x)) return;
  int32_t min = bounds.minimum, max = bounds.maximum;
  OwnBounds(*command, kind, index, min, max);
  int32_t v = Read(field);
  // Worked out on 64 bits and held to the bounds: a product or percentage
  // beyond 32 bits ends at the nearer bound instead of wrapping.
  ClampStatus(v, x, request[2], min, max);
  if (kind == FLOWCMD_CHANGE_GRAPHIC && command->m_vParam[0] == 4 && index == 0 &&
      static_cast<uint32_t>(v) >= g_Database.m_BmpCharaExcs.size())
    v = 1;
  Write(field, v);
}

void ApplyFlowArranges(cFlowItem* command, cChara* chara, cFlowState* flowState) {
  if (!flowState) return;
  for (const ArrangeRequest& request : flowState->m_Arranges) ApplyArrange(command, request, chara);
}

void ApplyHeroArranges(cFlowItem* command, cHero* hero) {
  if (!hero) return;
  for (const ArrangeRequest& request : hero->m_Arranges) ApplyArrange(command, request, hero);
}
