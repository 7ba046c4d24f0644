#pragma once
// A generated stage of many charas, made with the project's record classes,
// for the world's scale tests and benchmarks: floors of blocks one above the
// other, short walls on them, walking charas of two groups that fight each
// other, some that fire shots, a few block charas that ride up and down, and
// items to pick up. The hero stands at the left end of the lowest floor.
#include <algorithm>
#include <cstdint>

#include "records/flow.h"
#include "records/flow_vocab.h"
#include "records/stage/stage.h"

namespace crowd {

struct CrowdPlan {
  int charas = 100;         // computer charas placed
  bool allActive = true;    // every chara takes part, on screen or not
  int width = 0;            // blocks; 0: as many as half the charas (at least 60)
  int hp = 1000000;         // each chara's HP (small: charas die in fights)
  int shooterEvery = 10;    // every n-th chara fires (0: none)
  int blockCharaEvery = 0;  // every n-th chara is a rising and falling block chara (0: none)
  int items = 0;            // items on the lowest floor
  int hitLevel = 10;        // world updates per frame
  int height = 0;           // blocks; 0: just the floors
  int wallEvery = 23;       // blocks from one short wall to the next
};

inline cFlowItem Command(int kind, int useTime = 0) {
  cFlowItem item;
  item.m_cList = 0;
  item.m_cKind = static_cast<int8_t>(kind);
  item.m_vParam.assign(static_cast<size_t>(g_FlowCmdKinds[kind].count), 0);
  item.m_sUseTime = static_cast<int16_t>(useTime);
  return item;
}

inline cFlowItem Walk(int speed, int useTime) {
  cFlowItem item = Command(FLOWCMD_MOVE_GROUND_TURN, useTime);
  cEdMove& move = item.m_spMove.Create();
  move.m_cDirection = 0;
  move.m_sSpeed = static_cast<int16_t>(speed);
  return item;
}

// Straight up (direction 6) or down (7) at speed for useTime tenths.
inline cFlowItem Vertical(bool up, int speed, int useTime) {
  cFlowItem item = Command(FLOWCMD_MOVE_STRAIGHT, useTime);
  cEdMove& move = item.m_spMove.Create();
  move.m_cPosMode = 0;
  move.m_cDirection = static_cast<int8_t>(up ? 6 : 7);
  move.m_sSpeed = static_cast<int16_t>(speed);
  return item;
}

inline cFlowItem Turn(int how) {
  cFlowItem item = Command(FLOWCMD_TURN);
  item.m_vParam = {how};
  return item;
}

inline cFlowItem Wait(int tenths) { return Command(FLOWCMD_WAIT, tenths); }

inline cFlowItem Fire() {
  cFlowItem item = Command(FLOWCMD_SHOT, 1);
  cEdShot& shot = item.m_spShot.Create();
  shot.m_nCount = 1;
  shot.m_nOffsetX = 8;
  shot.m_nOffsetY = 4;
  shot.m_nGraphic = 1;
  shot.m_nZ = 4;
  shot.m_nScale = 1;
  shot.m_nSpeed = 40;
  shot.m_bRange = 1;
  shot.m_nRange = 16;
  shot.m_nStrength = 1;
  shot.m_nPower = 1;
  shot.m_nImpact = 2;
  return item;
}

inline cFlow Flow(int trigger, cFlowItems items) {
  cFlow flow;
  flow.m_cTrigger = static_cast<int8_t>(trigger);
  flow.m_vItem = std::move(items);
  return flow;
}

constexpr int kFloors = 5;
constexpr int kFloorGap = 6;  // blocks from one floor to the next

inline int FloorRow(int floor) { return kFloorGap * (floor + 1); }
inline int FloorsHeight() { return FloorRow(kFloors - 1) + 2; }

// Fills g_Stage with the generated stage.
inline void MakeStage(const CrowdPlan& plan) {
  g_Stage.Reset();
  const int width = plan.width > 0 ? plan.width : std::max(60, plan.charas / 2);
  g_Stage.m_nWidth = width;
  g_Stage.m_nHeight = plan.height > FloorsHeight() ? plan.height : FloorsHeight();
  g_Stage.m_nHitLevel = plan.hitLevel;
  g_Stage.m_Backgrounds.resize(2);

  cBlockDef block;
  block.m_GraphicNumber = 1;
  block.m_HitKind = BLOCKHIT_SOLID;
  auto put = [&](int x, int y) {
    block.m_X = static_cast<int16_t>(x);
    block.m_Y = static_cast<int16_t>(y);
    g_Stage.m_PlacedBlocks.push_back(block);
  };
  for (int f = 0; f < kFloors; ++f) {
    const int row = FloorRow(f);
    for (int x = 0; x < width; ++x) put(x, row);
    for (int x = plan.wallEvery; x < width; x += plan.wallEvery) put(x, row - 1);
  }

  cCharaDef hero;
  hero.m_Operator = 0;
  hero.m_Faction = 0;
  hero.m_GraphicNumber = 1;
  hero.m_MaxHP = 1000000;
  hero.m_X = 1;
  hero.m_Y = static_cast<int16_t>(FloorRow(kFloors - 1) - 1);
  g_Stage.m_PlacedCharas.push_back(hero);

  for (int i = 0; i < plan.charas; ++i) {
    cCharaDef def;
    def.m_Operator = 1;
    def.m_GraphicNumber = 2;
    def.m_Faction = static_cast<int8_t>(1 + i % 2);
    def.m_Facing = static_cast<int8_t>(i / 2 % 2);
    def.m_MaxHP = plan.hp;
    def.m_Power = 1;
    def.m_Impact = 1;
    def.m_ActiveRange = static_cast<int8_t>(plan.allActive ? 3 : 0);  // the whole stage, or the screen
    def.m_CarriedItem = -1;
    const int floor = i % kFloors;
    int x = 3 + (i / kFloors * 7) % (width - 4);
    if (x % plan.wallEvery == 0) ++x;
    def.m_X = static_cast<int16_t>(x);
    def.m_Y = static_cast<int16_t>(FloorRow(floor) - 1);
    const bool blockChara = plan.blockCharaEvery && i % plan.blockCharaEvery == plan.blockCharaEvery - 1;
    if (blockChara) {
      def.m_BlockChara = 1;
      def.m_MoveMode = 1;  // flies: rises and falls through its floor gap
      def.m_Y = static_cast<int16_t>(FloorRow(floor) - 3);
      def.m_Flows.push_back(Flow(TRIGGER_ALWAYS, {Vertical(true, 10, 10), Vertical(false, 10, 10)}));
    } else {
      cFlowItems walk{Walk(8 + i % 5, 30)};
      if (plan.shooterEvery && i % plan.shooterEvery == 0) walk.push_back(Fire());
      def.m_Flows.push_back(Flow(TRIGGER_ALWAYS, walk));
      def.m_Flows.push_back(Flow(TRIGGER_BLOCK_SIDE, {Turn(11)}));
    }
    g_Stage.m_PlacedCharas.push_back(def);
  }

  for (int i = 0; i < plan.items; ++i) {
    cItemDef item;
    item.m_GraphicKind = 2;
    item.m_GraphicNumber = 1;
    item.m_X = static_cast<int16_t>(2 + i * 3 % (width - 2));
    item.m_Y = static_cast<int16_t>(FloorRow(kFloors - 1) - 1);
    g_Stage.m_PlacedItems.push_back(item);
  }
  g_Stage.SetHitLevel(plan.hitLevel);
}

}  // namespace crowd
