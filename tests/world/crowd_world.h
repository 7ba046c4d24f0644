#pragma once
// The crowd stage played by a play scene, stepped without drawing, as the
// world's tests play it: the charas' commands join the world as they do in
// the program, the clock is fixed (the same random seed every time) and the
// score starts at 0. When it ends, the world is emptied and the clock is
// real again.
#include <memory>

#include "behaviour/flow_cmds.h"
#include "crowd_stage.h"
#include "platform/clock.h"
#include "playerdata/save_data.h"
#include "world/computer_chara.h"
#include "world/hero.h"
#include "world/item.h"
#include "scene/play_scene.h"

namespace crowd {

class PlayedCrowd {
 public:
  explicit PlayedCrowd(const CrowdPlan& plan, bool broadPhase = true) {
    InstallFlowCommands();
    MakeStage(plan);
    platform::SetFixedClock(1000);
    g_SaveData.m_nScore = 0;
    scene = std::make_unique<cPlayScene>();
    scene->m_bBroadPhase = broadPhase ? 1 : 0;
    scene->SetStage(0, 0);
  }
  ~PlayedCrowd() {
    scene.reset();
    platform::UseRealClock();
    g_Charas.clear();
    g_Heroes.clear();
    g_Items.clear();
    g_Stage.Reset();
  }
  PlayedCrowd(const PlayedCrowd&) = delete;
  PlayedCrowd& operator=(const PlayedCrowd&) = delete;
  std::unique_ptr<cPlayScene> scene;
};

}  // namespace crowd
