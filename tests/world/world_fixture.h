#pragma once
#include <gtest/gtest.h>

#include <list>
#include <vector>

#include "world/flow_state.h"
#include "records/stage/stage.h"
#include "world/chara.h"
#include "world/computer_chara.h"
#include "world/hero.h"
#include "world/item.h"
#include "world/play_world.h"
#include "world/shot.h"
#include "world/world_options.h"

// A chara that clamps like a computer chara (the block map's outer limit),
// so that push-outs and steps behave as in play without the computer
// chara's own set-up.
class TestChara : public cChara {
 public:
  int ClampX() override { return ClampStageX(CLAMPMODE_OUTER); }
  int ClampY() override { return ClampStageY(CLAMPMODE_OUTER); }
};

// One trigger the world raised.
struct RaisedTrigger {
  cChara* chara;
  int kind;
  bool operator==(const RaisedTrigger&) const = default;
};

// A small stage of its own for every test: g_Stage reset to the given size,
// hit level and gravity, the scroll axes and the block map built from it,
// g_lpPlayWorld pointing at the fixture's world, the world options off,
// block appearance conditions asked as in play, and every trigger recorded.
class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Rebuilds the stage: width x height blocks, hit level (N for 1-10).
  void MakeStage(int width, int height, int hitLevel = 1, double gravity = 1.0);
  // Puts a block of hit kind at stage block (bx, by).
  void PutBlock(int bx, int by, int hitKind = BLOCKHIT_SOLID);
  // A chara with a body of w x h at (x, y) in a 32 x 32 graphic, body
  // offset (frameX, frameY); operator 1 (computer) unless op says 0.
  TestChara& MakeChara(double x, double y, int w = 16, int h = 24, int op = 1, int moveMode = MOVEMODE_WALK);
  // The kinds raised on chara since the last call, then forgotten.
  std::vector<int> TakeTriggers(cChara* chara);

  cPlayWorld world;
  std::list<TestChara> charas;
  static std::vector<RaisedTrigger> raised;
};

// Stage pixel of stage block n (the 10-block margin added).
inline double StagePixel(int n) { return (n + 10) * 32.0; }
