// libFuzzer target for a loaded stage in play: every input is a stage file,
// loaded as play loads one; a stage that loads is set up by the play scene
// as it enters a stage (SetStage on the page renderer, without the game's
// pictures) and played for a few frames of free play with the hero running
// right, jumping and firing. Nothing may crash, read past a list or hang;
// the world keeps at most one hero.
#include <cstdint>

#include "app/scene.h"
#include "app/slots.h"
#include "behaviour/flow_cmds.h"
#include "foundation/input.h"
#include "frontend/title_scene.h"
#include "graphics/dd.h"
#include "playerdata/save_data.h"
#include "world/hero.h"
#include "scene/play_scene.h"

#include "fuzz/stage_file.h"

namespace {

constexpr int kFrames = 8;
constexpr int64_t kMaxBlockMapCells = int64_t{1} << 22;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  record_fuzz::StartWithSeeds("/tmp/stage-play-fuzz-XXXXXX", stage_file::WriteSeeds);
  stage_file::Start();
  InstallFlowCommands();
  // Messages and game waits of the flows pass at once.
  g_RunWaitLoop = [] {};
  if (!DDInit(0, platform::WindowHandle{}, 640, 480, 32, 1, 0, 1, 60, 1, g_BitmapSurfaces, nullptr, kBitmapSlotCount))
    std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cStageData snapshot;
  cCharaDef hero;
  if (!stage_file::LoadInput(data, size, snapshot, hero)) return 0;
  // A block map past the fuzzer's memory limit is left out: the program
  // refuses such a stage when its memory cannot be had, which the
  // sanitizer does not let happen.
  const int64_t cells = (int64_t{1} << BlockMapShift(g_Stage.m_nWidth)) * (int64_t{g_Stage.m_nHeight} + 20);
  if (cells > kMaxBlockMapCells) return 0;
  g_StageSnapshot = snapshot;
  g_HeroDef = hero;
  g_SceneManager.m_nPlayMode = PLAYMODE_FREE;
  g_SceneManager.m_nTitleCmd = TITLECMD_FREE;
  g_SceneManager.m_nPrevScene = SCENEID_TITLE;
  g_SaveData.ResetProgress(g_SystemData.m_nStageCount);
  SetStartLives(g_SaveData, PLAYMODE_FREE, 0);
  {
    cPlayScene scene;
    scene.Init();
    stage_file::Drain();
    // A stage the set-up refused (the program closes then) is not played.
    if (g_Heroes.empty()) return 0;
    scene.m_nPhase = PLAYPHASE_PLAY;
    cInputState& input = g_Input[0];
    for (int frame = 0; frame < kFrames && scene.m_nPhase == PLAYPHASE_PLAY; ++frame) {
      input.m_wDir = DIR_RIGHT;
      input.m_nDirCode = 6;
      input.m_wButton = static_cast<int16_t>(frame % 2 ? 1 : 2);
      scene.PlayFrame();
      stage_file::Drain();
      stage_file::Check(g_Heroes.size() <= 1);
    }
  }
  g_Input[0].Reset();
  stage_file::Drain();
  return 0;
}
