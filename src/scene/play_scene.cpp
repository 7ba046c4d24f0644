// The play scene: its phases (fade-in, stage start, play, pause, retry
// menu, game over, fade-out; the clear phase is in stage_clear.cpp), one
// frame of play with its world sub-steps, the follow-up of a miss, the
// clocks, and the nested wait loops that run on thPause and thRanking while
// the game thread waits.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "app/app.h"
#include "app/hooks.h"
#include "app/main_window.h"
#include "app/scene.h"
#include "app/slots.h"
#include "foundation/cursor.h"
#include "foundation/globals.h"
#include "foundation/input.h"
#include "foundation/log.h"
#include "foundation/msgbox.h"
#include "foundation/thread.h"
#include "foundation/timer.h"
#include "app/menu_scene_parts.h"
#include "app/menu_window.h"
#include "playerdata/ranking.h"
#include "playerdata/replay.h"
#include "playerdata/save_data.h"
#include "graphics/dd.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/messages.h"
#include "records/stage/stage.h"
#include "records/stage/stage_load.h"
#include "records/system_data.h"
#include "world/game_values_world.h"
#include "world/chara.h"
#include "world/computer_chara.h"
#include "world/hero.h"
#include "world/item.h"
#include "world/shot.h"
#include "scene/play_scene.h"
#include "scene/play_scene_testing.h"
#include "world/world_hash.h"
#include "world/world_options.h"

namespace {

// The picture sheet of the banners and their digits (bmp\Word.bmp).
constexpr int kSystemImage = 52;
// Slots the play scene loads on its first entry: every slot but the title
// and world-map pictures (48, 49, 53-55); the banners' sheet (52) and the
// menu cursor's (50) among them.
constexpr int kPlaySlots[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                              17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33,
                              34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 50, 51, 52,
                              56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71};
constexpr int kMenuY = 272;
constexpr int kVkSpace = 0x20;
constexpr int kTriggerUpdate = 0;
constexpr uint32_t kThreadStartMessage = 0x8000;
// A sub-step that ends the frame without a result of play.
constexpr int kFrameEnds = -1;
constexpr int kBannerFrames = 80;

bool ReplayPlayback() { return g_SceneManager.m_nTitleCmd == TITLECMD_REPLAY; }

// Frames the refusal sound of an empty recording stays silent.
constexpr int32_t kRefusalFrames = 60;

// The pushed-from-both-sides test of the sub-step.
bool Squeezed(const cChara& c) { return (c.m_bHitLeft && c.m_bHitRight) || (c.m_bHitTop && c.m_bHitBottom); }

void DrawCursor16(const CursorPos& p) { DrawAccessory(p.nX, p.nY, 16, 16, 64, 0); }

// Player 1's devices read into input (the key configuration when it is in use).
void ReadPlayerInput(cInputState& input) {
  if (g_KeyConfig.bUseConfig)
    input.ReadConfiguredInput(1, 60);
  else
    input.ReadInput(0, 3, 60);
}

// One frame of a nested loop's pacing: the fixed clock moves on as the game
// loop moves it, then the frame gate.
void WaitNestedFrame() {
  if (platform::IsClockFixed() && lpDTCon) {
    const int fps = g_SceneManager.m_nFps > 0 ? g_SceneManager.m_nFps : 60;
    platform::AdvanceClock(static_cast<uint64_t>((1000 + fps - 1) / fps));
  }
  g_SceneManager.WaitFrame();
}

unsigned MessageWaitThread(void* scene) {
  return static_cast<unsigned>(MessageWaitProc(static_cast<cPlayScene*>(scene)));
}
unsigned RankingThread(void* scene) {
  return static_cast<unsigned>(RankingDisplayProc(static_cast<cPlayScene*>(scene)));
}

}  // namespace

cPlayScene* g_lpPlayScene = nullptr;
std::string* g_pRankingEntryName = nullptr;

// ---- the scene --------------------------------------------------------------------

cPlayScene::cPlayScene() {
  m_Phases = {&cScene::CallFadeIn, &PhaseStart, &PhasePlay,     &PhasePause,
              &PhaseClear,         &PhaseRetry, &PhaseGameOver, &cScene::CallFadeOut};
  m_nPhase = -1;
  m_bQuit = 0;
  m_ScreenColor.Reset();
  g_SaveData.m_nBgmNo = 0;
  g_lpPlayScene = this;
  g_lpPlayWorld = this;
  // Status operations, status conditions and code statements of flows and
  // items read and change the numbers of this stage.
  g_lpGameValues = WorldGameValues();
  g_pRankingEntryName = &m_strRankingName;
  g_HashPlayScene = HashPlayScene;
  InstallBlockAppearanceCheck();
}

cPlayScene::~cPlayScene() {
  ReleaseStageImages();
  DDReleaseSurfaceVector(g_SceneSurfaces);
  g_SceneSurfaces.clear();
  g_SceneFiles.clear();
  ReleaseVisionSurfaces();
  DDReleaseSurfaceList(g_PictureSurfaces);
  g_PictureSurfaces.clear();
  g_PictureFiles.clear();
  // The world of the last attempt goes with the scene; the shots first,
  // then the charas that the hero and the shots may point at.
  m_Shots.clear();
  for (auto& group : m_GroupCharas) group.clear();
  for (auto& group : m_GroupShots) group.clear();
  g_Charas.clear();
  ++m_nCharaListChanges;
  g_Items.clear();
  g_Heroes.clear();
  if (g_pRankingEntryName == &m_strRankingName) g_pRankingEntryName = nullptr;
  if (g_lpPlayScene == this) g_lpPlayScene = nullptr;
  if (g_lpGameValues == WorldGameValues()) g_lpGameValues = nullptr;
}

void cPlayScene::Run() {
  if (m_nPhase == -1) {
    try {
      Init();
    } catch (const char* text) {
      FatalLogF(g_hWnd.load(), "%s", text);
    } catch (const std::string& text) {
      FatalLogF(g_hWnd.load(), "%s", text.c_str());
    } catch (const std::exception& e) {
      FatalLogF(g_hWnd.load(), "%s", e.what());
    }
    // A close asked while the stage loaded leaves the loads undone: nothing
    // of the half-made stage is drawn, and the game loop ends at its next
    // look at its messages.
    if (platform::QuitPosted()) return;
    m_nPhase = PLAYPHASE_FADEIN;
    m_nStep = 0;
  }
  if (m_nPhase >= 0 && m_nPhase < static_cast<int>(m_Phases.size())) m_Phases[m_nPhase](this);
}

void cPlayScene::Init() {
  DrawLoadingScreen();
  m_NewRanks.assign(kRankingKinds, 0);
  m_Results.assign(kRankingKinds, 0);
  m_bRankingEntered = 0;
  m_bMissFollowUp = 0;
  if (g_SceneManager.m_nPrevScene != SCENEID_PLAY) {
    // The background slots take the stage's file names before the table
    // loads them.
    LoadBackgroundSlots();
    if (g_lpFileTable && !DDLoadSurfaceTable(g_BitmapSurfaces, kPlaySlots, std::size(kPlaySlots))) {
      PostCloseToMainWindow();
      return;
    }
    BuildShotSheet();
    LoadCharaBitmaps();
    LoadSwordImages();
    LoadEffectImages();
    ResetGame();
    UseLife(g_SaveData);
    SetStage(0, 1);
  } else {
    // A stage that follows a stage: only its backgrounds are new.
    if (!LoadBackgroundSlots()) {
      PostCloseToMainWindow();
      return;
    }
    SetStage(1, 1);
  }
  g_MenuCursor.Reset();
}

void cPlayScene::FadeIn() {
  DrawFrame(0, 1, 0, 0);
  if (StepMenuFadeIn()) {
    m_nPhase = PLAYPHASE_START;
    m_nStep = 0;
  }
}

void cPlayScene::FadeOut() {
  if (!StepMenuFadeOut()) return;
  DDFill(&g_BackBuffer, 16);
  if (g_bTitleAfterFileStart) {
    g_SceneManager.m_nNextScene = SCENEID_TITLE;
  } else if (g_SceneManager.m_nNextScene == SCENEID_PLAY &&
             ((g_SceneManager.m_nTitleCmd == TITLECMD_FREE && !g_SaveData.m_bPartSet) || g_bStartedFromFile)) {
    // Free play of a stage without parts, and a stage started from a file,
    // play the same file again from its load.
    g_SaveData.m_bPartSet = 0;
    const std::string path = g_Stage.m_strPath;
    const int started = g_ShellHooks.startStageFile ? g_ShellHooks.startStageFile(path, 0) : 0;
    if (!started) {
      StopOnUnplayableStage(path);
      PostCloseToMainWindow();
    }
  }
  g_SceneManager.m_nFps = 60;
  g_SceneManager.m_nCurScene = g_SceneManager.m_nNextScene;
  g_SceneManager.m_nPrevScene = SCENEID_PLAY;
  m_nPhase = -1;
}

void cPlayScene::RequestBgm(int song, int loop) {
  g_SaveData.m_nBgmParam = loop;
  platform::SendMessageTo(g_hWnd.load(), UM_BGM, 4, song);
}

int cPlayScene::CheckPauseKey() {
  if (!g_SystemData.m_bSpacePause || !platform::IsKeyDownThisFrame(kVkSpace)) return 0;
  RequestSE(kSoundMenuOpened);
  m_nSavedPhase = m_nPhase;
  m_nSavedStep = m_nStep;
  return 1;
}

int cPlayScene::TickTimeLimit(int delta) {
  if (m_bNoTimeLimit) return 0;
  if (!CountEvery(1, 60)) return 0;
  m_nTimeRemaining += delta;
  if (m_nTimeRemaining > 999) m_nTimeRemaining = 999;
  if (m_nTimeRemaining <= 0) {
    m_nTimeRemaining = 0;
    return 1;
  }
  return 0;
}

void cPlayScene::TickPlayTime() {
  constexpr int kMaxPlayTime = 599999;  // 99:59.99
  if (m_nPlayTime >= kMaxPlayTime) return;
  ++m_nPlayFrames;
  m_nPlayTime = std::min(m_nPlayFrames * 100 / 60, kMaxPlayTime);
}

int cPlayScene::UseLife(cSaveData& progress) {
  if (g_bStartedFromFile) return 1;
  if (progress.m_nLivesLeft == kUnlimitedLives) return 1;
  if (progress.m_nLivesLeft <= 0) return 0;
  --progress.m_nLivesLeft;
  return 1;
}

void cPlayScene::ResetGame() {
  cSaveData& save = g_SaveData;
  const bool replay = ReplayPlayback();
  if (!replay && save.m_StageKey[0] && save.m_StageKey[1] >= 0 &&
      save.m_StageKey[1] < static_cast<int>(save.m_Vars.size()))
    save.m_Vars[save.m_StageKey[1]] = save.m_StageKey[2];
  save.m_nLivesLeft = save.m_nLives;
  save.m_nStageScore = 0;
  save.m_nScore = 0;
  save.m_nSumTimeLeft = save.m_nSumPlayTime = save.m_nSumHpLeft = save.m_nSumSpLeft = 0;
  save.m_bMapEvent = 0;
  m_ScrollX.m_dPos = 0;
  m_ScrollY.m_dPos = 0;
  m_nStep = 0;
  m_nPhaseCount = 0;
  m_nBannerCount = 0;
  m_bKeyLatch = 0;
  m_nTimeRemaining = 0;
  ClearTexts();
  if (!replay) ClearReplays();
  if (g_bStartedFromFile) save.m_nPart = 1;
  const int mode = g_SceneManager.m_nPlayMode;
  if (RankingSwitchOf(mode))
    LoadRanking(g_Ranking, mode, save.m_strBaseName.c_str(), save.m_StageKey[0], save.m_StageKey[1],
                save.m_StageKey[2]);
}

// ---- stage start ------------------------------------------------------------------

void cPlayScene::PhaseStart(cScene* scene) { static_cast<cPlayScene*>(scene)->StartFrame(); }

void cPlayScene::StartFrame() {
  DrawFrame(0, 1, 0, 0);
  DDSURFACEDATA* sheet = &g_BitmapSurfaces[kSystemImage];
  if (!g_bTestPlay) {
    if (ReplayPlayback()) {
      if (m_nPhaseCount < kBannerFrames) {
        DDBlt(&g_BackBuffer, 256, 224, 128, 32, sheet, 0, 0, 1);
        ++m_nPhaseCount;
        return;
      }
    } else {
      if (g_Stage.m_bStartBanner && m_nPhaseCount < kBannerFrames) {
        DDBlt(&g_BackBuffer, 256, 224, 128, 32, sheet, 0, 32, 1);
        const std::string part = std::to_string(std::max(g_SaveData.m_nPart, 0));
        for (size_t i = 0; i < part.size(); ++i)
          DDBlt(&g_BackBuffer, 384 + 32 * static_cast<int>(i), 224, 32, 32, sheet, 32 * (part[i] - '0'), 128, 1);
        ++m_nPhaseCount;
        return;
      }
      if (g_Stage.m_bReadyBanner && m_nBannerCount < kBannerFrames) {
        DDBlt(&g_BackBuffer, 280, 224, 80, 32, sheet, 128, 0, 1);
        ++m_nBannerCount;
        return;
      }
    }
  }
  if (cHero* hero = TheHero()) hero->m_Anime.Set(hero->m_bFlying ? 2 : 0, 1);
  m_nPhaseCount = 0;
  m_nPhase = PLAYPHASE_PLAY;
}

// ---- play -------------------------------------------------------------------------

void cPlayScene::PhasePlay(cScene* scene) { static_cast<cPlayScene*>(scene)->PlayFrame(); }

namespace {

// Frames left during which F1/F2 on an empty recording stay silent (the
// refusal sound plays at most once a second while the key is held).
std::atomic<int32_t> g_nReplayKeyLock{0};

}  // namespace

void play_scene::testing::ResetReplayKeyLock() { g_nReplayKeyLock.store(0); }

int CheckReplayKeys() {
  if (ReplayPlayback() || !ReplaySwitchOn()) return 0;
  int32_t lock = g_nReplayKeyLock.load();
  if (lock > 0) g_nReplayKeyLock.store(--lock);
  int previous = 0;
  if (platform::IsKeyDownThisFrame(platform::VK_F1))
    previous = 0;
  else if (platform::IsKeyDownThisFrame(platform::VK_F1 + 1))
    previous = 1;
  else
    return 0;
  const cReplay& chosen = previous ? g_PrevReplay : g_Replay;
  if (chosen.m_DirValues.empty()) {
    if (lock <= 0) {
      RequestSE(kSoundRefuse);
      g_nReplayKeyLock.store(kRefusalFrames);
    }
    return 0;
  }
  RequestSE(kSoundDecide);
  RequestFromWindow(UM_SAVEREPLAY, static_cast<uintptr_t>(previous));
  return 1;
}

int cPlayScene::ReadPlayInput() {
  if (g_Input.empty()) return 1;
  cInputState& input = g_Input[0];
  if (ReplayPlayback()) {
    if (PlayReplayFrame(input)) {
      // The replay has run out: it plays again from its beginning.
      RestartAttempt(1, 1);
      return 0;
    }
    input.m_nDirCode = cInputState::GetDirection(input.m_wDir);
    input.PushHistory();
    input.PushKeyHistories();
    return 1;
  }
  if (cHero* hero = TheHero()) {
    if (hero->m_bIgnoreDirKeys) input.ClearDirection();
    if (hero->m_bIgnoreButtons) input.ClearButtons();
  }
  // After a pause or a message the buttons count as released until every
  // one of them has been let go.
  if (input.m_wButton == 0)
    m_bKeyLatch = 0;
  else if (m_bKeyLatch)
    input.ClearButtons();
  input.PushHistory();
  input.PushKeyHistories();
  RecordReplayFrame(input);
  return 1;
}

void cPlayScene::RestartAttempt(int restoreRetry, int newStage) {
  g_SaveData.RestoreVars(restoreRetry, g_SceneManager.m_nPlayMode, g_bStartedFromFile);
  SetStage(1, newStage);
  m_nPhase = PLAYPHASE_START;
  m_nStep = 0;
}

void cPlayScene::PlayFrame() {
  if (m_bQuit) {
    PostCloseToMainWindow();
    return;
  }
  if (CheckPauseKey()) {
    m_nStep = 0;
    m_nPhase = PLAYPHASE_PAUSE;
    return;
  }
  if (CheckReplayKeys()) return;
  ++m_nFrameCount;
  if (!ReadPlayInput()) return;

  TickPlayTime();
  cHero* hero = TheHero();
  if (TickTimeLimit(-1) && hero && !hero->m_bDead) {
    Miss(nullptr);
    return;
  }

  if (UpdateWorld() != PLAYRESULT_NONE) return;
  DrawFrame(1, 0, 1, 1);
  SweepRemoved();
  // The miss is followed up once the frame has been drawn: the follow-up
  // may build the stage anew, which the drawing must not see half-way.
  if (m_bMissFollowUp) {
    m_bMissFollowUp = 0;
    RunMissFollowUp();
  }
}

int cPlayScene::UpdateWorld() {
  if (cHero* hero = TheHero()) {
    ClearFlowFrameFlags(hero);
    hero->m_bWarpMark1 = hero->m_bWarpMark2 = 0;
  }
  EachChara([](cComputerChara& chara) {
    if (chara.m_bRemoved) return;
    if (!chara.m_bDead) ClearFlowFrameFlags(&chara);
    chara.m_bWarpMark1 = chara.m_bWarpMark2 = 0;
  });
  const int n = SubSteps();
  for (int i = 1; i <= n; ++i) {
    m_nSubStep = i;
    ++m_nSubStepTotal;
    const int result = SubStep();
    SweepRemoved();
    if (result != PLAYRESULT_NONE) return result;
  }
  return PLAYRESULT_NONE;
}

int cPlayScene::Miss(const char* cause) {
  if (cause) DebugLog(cause);
  RequestSE(kSoundMiss);
  cHero* hero = TheHero();
  if (hero && hero->Die() == 1) return Clear();
  return PLAYRESULT_MISS;
}

int cPlayScene::Clear() {
  StageClear();
  m_nPhase = PLAYPHASE_CLEAR;
  m_nStep = 0;
  return PLAYRESULT_CLEAR;
}

int cPlayScene::DefeatByFlows(cChara& chara) {
  const int result = HandleDefeat(&chara, g_Charas);
  if (g_WorldOptions.bKeepDefeatedCharas) {
    // The chara stays, dying, until its death effect has ended.
    if (result == PLAYRESULT_CLEAR) {
      RemoveChara(&chara);
      return result;
    }
    RequestSE(kSoundDefeat);
    return result;
  }
  RemoveChara(&chara);
  return result;
}

int cPlayScene::DefeatCrushed(cChara& chara) {
  RequestSE(kSoundDefeat);
  const int result = HandleDefeat(&chara, g_Charas);
  if (result == PLAYRESULT_CLEAR) RemoveChara(&chara);
  return result;
}

bool cPlayScene::HeroDying() const {
  const cHero* hero = TheHero();
  return !hero || hero->m_bDead;
}

int cPlayScene::StepBlockChara(cComputerChara& chara) {
  FireTrigger(&chara, kTriggerUpdate);
  if (chara.RunFlows(0)) return DefeatByFlows(chara);
  if (m_bCheckDeaths && CheckDeaths()) return kFrameEnds;
  return MoveComputerChara(chara, false);
}

int cPlayScene::MoveComputerChara(cComputerChara& chara, bool meetsBlockCharas) {
  bool remove = chara.MoveX() == CLAMPX_REMOVE;
  bool crushed = HitBlocksX(&chara) == 2;
  chara.ApplyCharaGravity();
  const int moveY = chara.MoveY();
  if (moveY == CLAMPY_FELL_OUT) crushed = true;
  if (moveY == CLAMPY_REMOVE) remove = true;
  if (HitBlocksY(&chara) == 2) crushed = true;
  if (meetsBlockCharas) {
    if (HitBlockCharas(&chara, g_Charas) == 2) crushed = true;
    RecheckBlocksX(&chara);
    RecheckBlocksY(&chara);
    if (Squeezed(chara)) crushed = true;
  }
  if (crushed) return DefeatCrushed(chara);
  if (remove) {
    RemoveChara(&chara);
  } else {
    chara.DecayKnockbackX();
    chara.DecayKnockbackY();
  }
  return PLAYRESULT_NONE;
}

int cPlayScene::StepHero(cHero& hero) {
  FireTrigger(&hero, kTriggerUpdate);
  if (hero.RunFlows(0)) return Miss(nullptr);
  if (m_nStageResult == PLAYRESULT_CLEAR) return Clear();
  if (m_nStageResult == PLAYRESULT_MISS) return Miss(nullptr);
  if (m_bCheckDeaths && CheckDeaths()) return kFrameEnds;
  const int floor = ApplyFloorEffect(&hero);
  if (floor == PLAYRESULT_CLEAR) return Clear();
  if (floor == PLAYRESULT_MISS) return Miss(nullptr);
  if (hero.m_bOnChara) CarryRider(&hero, g_Charas);

  hero.MoveX();
  KeepInViewX(&hero);
  if (HitBlocksX(&hero) == 2) return Miss("Dead 1");
  KeepInViewX(&hero);

  hero.ApplyCharaGravity();
  if (hero.MoveY() == CLAMPY_FELL_OUT) return Miss("Dead 2");
  if (KeepInViewY(&hero) == 2) return Miss("Dead 3");
  if (HitBlocksY(&hero) == 2) return Miss("Dead 4");
  if (KeepInViewY(&hero) == 2) return Miss("Dead 5");

  if (Squeezed(hero) && !hero.HoldModeChangePosition()) {
    hero.RestorePosition();
    return Miss("Dead SP");
  }
  if (HitBlockCharas(&hero, g_Charas) == 2 && !hero.m_bDead && !hero.HoldModeChangePosition()) return Miss("Dead 6");
  if (hero.m_bHitLeft || hero.m_bHitRight) {
    if (RecheckBlocksX(&hero) == 2 && !hero.m_bDead) {
      if (hero.HoldModeChangePosition()) return kFrameEnds;
      return Miss("Dead 7");
    }
  }
  if (hero.m_bHitTop || hero.m_bHitBottom) {
    if (RecheckBlocksY(&hero) == 2 && !hero.m_bDead && !hero.HoldModeChangePosition()) return Miss("Dead 8");
  }
  if (Squeezed(hero) && !hero.HoldModeChangePosition()) {
    hero.RestorePosition();
    return Miss("Dead 9");
  }
  hero.DecayKnockbackX();
  hero.DecayKnockbackY();
  return PLAYRESULT_NONE;
}

int cPlayScene::StepChara(cComputerChara& chara) {
  FireTrigger(&chara, kTriggerUpdate);
  if (chara.RunFlows(0)) {
    if (chara.m_bVanish) {
      RemoveChara(&chara);
      return PLAYRESULT_NONE;
    }
    return DefeatByFlows(chara);
  }
  if (m_bCheckDeaths && CheckDeaths()) return kFrameEnds;
  if (chara.m_bOnChara) CarryRider(&chara, g_Charas);
  return MoveComputerChara(chara, true);
}

void cPlayScene::EraseOffScreen() {
  if (m_bEraseCharas || m_bEraseBlockCharas) {
    for (cComputerChara& chara : g_Charas) {
      if (chara.m_bRemoved || !chara.m_bPresent || chara.m_bDead) continue;
      const bool block = chara.IsBlockChara();
      if (!(block ? m_bEraseBlockCharas : m_bEraseCharas)) continue;
      if (chara.OffScreenBy(g_Stage.m_OffScreenRules[block ? 1 : 0])) RemoveChara(&chara);
    }
  }
  if (m_bEraseItems) {
    for (cItem& item : g_Items)
      if (!item.m_bRemoved && item.OffScreenBy(g_Stage.m_OffScreenRules[2])) RemoveItem(&item);
  }
}

// A result of the contact and item checks: 1 clears the stage, 2 is a miss
// (unless the check has already made the hero die).
int cPlayScene::TakeResult(int result) {
  if (result == PLAYRESULT_CLEAR) return Clear();
  if (result == PLAYRESULT_MISS) {
    const cHero* hero = TheHero();
    if (hero && hero->m_bDead) return kFrameEnds;
    return Miss(nullptr);
  }
  return PLAYRESULT_NONE;
}

int cPlayScene::SubStep() {
  // The block charas are walked from their own list while the sub-step runs
  // (with the broad phase on).
  struct KeptBlockCharas {
    explicit KeptBlockCharas(cPlayWorld& w) : world(w) {
      if (world.m_bBroadPhase) world.KeepBlockCharas();
    }
    ~KeptBlockCharas() { world.DropBlockCharas(); }
    cPlayWorld& world;
  } kept(*this);
  UpdateAppearance();
  cHero* hero = TheHero();

  // Lifetimes, and the start of the sub-step for every chara that stays (in
  // one walk: the start touches only the chara's own state, which no other
  // chara's removal changes).
  const bool lifetimes = !HeroDying();
  EachChara([&](cComputerChara& chara) {
    if (chara.m_bRemoved) return;
    if (lifetimes && !chara.m_bDead && chara.m_nLifetime != kNoLifetime && --chara.m_nLifetime < 0) {
      RemoveChara(&chara);
      return;
    }
    chara.TickInvincibility();
    chara.ClearContacts();
    chara.SavePosition();
  });
  if (lifetimes) {
    for (cItem& item : g_Items) {
      if (item.m_bRemoved || item.m_nLifetime == kNoLifetime) continue;
      if (--item.m_nLifetime < 0) RemoveItem(&item);
    }
  }
  if (hero) {
    hero->TickInvincibility();
    hero->ClearContacts();
    hero->SavePosition();
    hero->KeepPrevFacing();
    hero->KeepLandingCell();
  }

  m_ScrollX.Advance();
  m_ScrollY.Advance();

  // Block charas, then the hero, then the other charas. Only present and
  // active charas step: with the broad phase on, the walks visit the charas
  // UpdateAppearance found so and those added since, in list order.
  const bool listed = m_bBroadPhase && ActiveCharasCurrent();
  auto steps = [](const cComputerChara& c) { return !c.m_bRemoved && !c.m_bDead && c.m_bPresent && c.m_bActive; };
  auto eachActive = [&](auto&& step) -> int {
    auto visit = [&](cComputerChara& chara) { return steps(chara) ? step(chara) : 0; };
    if (!listed) {
      for (cComputerChara& chara : g_Charas)
        if (const int r = visit(chara)) return r;
      return 0;
    }
    for (size_t i = 0; i < m_ActiveCharas.size(); ++i)
      if (const int r = visit(*m_ActiveCharas[i])) return r;
    auto added = m_ActiveCharasLast == g_Charas.end() ? g_Charas.begin() : std::next(m_ActiveCharasLast);
    for (; added != g_Charas.end(); ++added)
      if (const int r = visit(*added)) return r;
    return 0;
  };
  if (!HeroDying()) {
    if (m_bBlockCharasKept) {
      // The kept block charas, in list order (a block chara summoned on the
      // way joins the end of both lists).
      for (size_t i = 0; i < m_BlockCharas.size(); ++i) {
        cComputerChara& chara = *m_BlockCharas[i];
        if (!steps(chara)) continue;
        if (const int r = StepBlockChara(chara)) return r;
      }
    } else {
      const int r = eachActive([&](cComputerChara& chara) { return chara.IsBlockChara() ? StepBlockChara(chara) : 0; });
      if (r) return r;
    }
  }
  if (!HeroDying()) {
    if (const int r = StepHero(*hero)) return r;
  }
  if (!HeroDying()) {
    const int r = eachActive([&](cComputerChara& chara) { return chara.IsBlockChara() ? 0 : StepChara(chara); });
    if (r) return r;
  }

  StepShots(m_nSubStep == 1);
  if (m_nSubStep == 1 && !HeroDying()) EraseOffScreen();

  if (!HeroDying()) {
    if (const int r = TakeResult(TouchBlockItem(hero))) return r;
    if (const int r = TakeResult(CheckGroupContacts())) return r;
  }
  if (!HeroDying()) {
    if (const int r = TakeResult(TouchItems(hero))) return r;
  }
  return PLAYRESULT_NONE;
}

// ---- the miss and what follows it -------------------------------------------------

void cPlayScene::FollowUpMiss() { m_bMissFollowUp = 1; }

int cPlayScene::DecideMissFollowUp() {
  if (ReplayPlayback()) return kFollowReplay;
  if (!UseLife(g_SaveData)) return kFollowGameOver;
  if (g_Stage.m_bApplyCarriedStatus) g_SaveData.ClearCarriedStatus();
  g_SaveData.RestoreVars(0, g_SceneManager.m_nPlayMode, g_bStartedFromFile);
  if (g_SceneManager.m_nPlayMode == PLAYMODE_STORY && g_SystemData.m_bRetryMenu) return kFollowRetryMenu;
  return kFollowRestart;
}

void cPlayScene::RunMissFollowUp() {
  switch (DecideMissFollowUp()) {
    case kFollowReplay: RestartAttempt(1, 1); break;
    case kFollowGameOver:
      m_nPhase = PLAYPHASE_GAMEOVER;
      m_nStep = 0;
      break;
    case kFollowRetryMenu:
      m_nPhase = PLAYPHASE_RETRY;
      m_nStep = 0;
      break;
    default:
      SetStage(1, 0);
      m_nPhase = PLAYPHASE_START;
      m_nStep = 0;
      break;
  }
}

// ---- pause ----------------------------------------------------------------------------

void cPlayScene::BuildPauseMenu() {
  m_PauseMenu.resize(4);
  for (int i = 0; i < 4; ++i) {
    m_PauseMenu[i].m_bEnabled = 1;
    m_PauseMenu[i].m_Label = TermText(19 + i);
  }
  const cSaveData& save = g_SaveData;
  const bool cleared =
      save.m_nStage >= 0 && save.m_nStage < static_cast<int>(save.m_Flags.size()) && save.m_Flags[save.m_nStage] != 0;
  switch (g_SceneManager.m_nPlayMode) {
    case PLAYMODE_STORY:
      if (!(g_SystemData.m_bStoryPauseRetry && cleared)) m_PauseMenu[2].m_bEnabled = 0;
      if (!(g_SystemData.m_bStoryPauseToMap && cleared)) m_PauseMenu[3].m_bEnabled = 0;
      break;
    case PLAYMODE_CHALLENGE: {
      const int entry = save.m_nStage - 1;
      const bool stageCleared = entry >= 0 && entry < static_cast<int>(save.m_StageRecords.size()) &&
                                save.m_StageRecords[entry].m_nFirst != 0;
      if (!(g_SystemData.m_bChallengePauseRetry && stageCleared)) m_PauseMenu[2].m_bEnabled = 0;
      m_PauseMenu[3].m_bEnabled = 0;
      break;
    }
    default:  // free play and replays
      m_PauseMenu[3].m_bEnabled = 0;
      break;
  }
}

void cPlayScene::PhasePause(cScene* scene) { static_cast<cPlayScene*>(scene)->PauseFrame(); }

void cPlayScene::BackToSavedPhase() {
  m_bKeyLatch = 1;
  m_nPhase = m_nSavedPhase;
  m_nStep = m_nSavedStep;
}

void cPlayScene::PauseFrame() {
  if (CheckReplayKeys()) return;
  BuildPauseMenu();
  if (m_nStep == 0) {
    g_MenuCursor.Reset();
    m_nStep = 1;
  }
  cInputState& in = g_Input[0];
  in.ApplyRepeat();
  in.ButtonEdges(3);
  const std::vector<cCmd>& menu = m_PauseMenu;
  const int x = GetCmdWindowX(320, menu);
  const int rows =
      static_cast<int>(std::count_if(menu.begin(), menu.end(), [](const cCmd& c) { return c.m_bEnabled; }));
  g_MenuCursor.MoveGrid(in.m_wDir, x, kMenuY, 0, 16, 1, std::max(rows, 1));
  PlayCursorSE(in.m_wDir, 2, 0);
  if (in.m_wButton & BTN_CANCEL) {
    RequestSE(kSoundCancel);
    BackToSavedPhase();
    return;
  }
  if (in.m_wButton & BTN_DECIDE) {
    RequestSE(kSoundDecide);
    switch (cCmd::GetCmdNum(g_MenuCursor.m_pCurrent->nRow, menu)) {
      case 0:  // back to the title
        // The title's menu opens on the current title command; a stage
        // started from a file closes the program instead.
        m_nPhase = PLAYPHASE_FADEOUT;
        g_SceneManager.m_nNextScene = SCENEID_TITLE;
        if (g_bStartedFromFile) PostCloseToMainWindow();
        return;
      case 1:  // continue
        BackToSavedPhase();
        return;
      case 2:  // retry
        m_bKeyLatch = 1;
        RestartAttempt(1, 0);
        return;
      case 3:  // back to the world map, onto the cell the hero came from
        m_bKeyLatch = 1;
        g_SaveData.RestoreVars(0, g_SceneManager.m_nPlayMode, g_bStartedFromFile);
        g_SaveData.m_bStepBack = 1;
        g_SceneManager.m_nNextScene = SCENEID_WORLDMAP;
        m_nPhase = PLAYPHASE_FADEOUT;
        return;
      default: return;
    }
  }
  DrawFrame(0, 1, 0, 1);
  DrawCmdWindow(&g_BackBuffer, x, kMenuY, menu);
  DrawCursor16(*g_MenuCursor.m_pCurrent);
}

// ---- retry menu and game over ------------------------------------------------------

void cPlayScene::PhaseRetry(cScene* scene) {
  auto* self = static_cast<cPlayScene*>(scene);
  if (self->m_nStep == 0) {
    g_MenuCursor.Reset();
    self->m_nStep = 1;
  }
  cInputState& in = g_Input[0];
  in.ApplyRepeat();
  in.ButtonEdges(3);
  const int x = GetTextWindowX(320, 23, 2, 1);
  g_MenuCursor.MoveGrid(in.m_wDir, x, kMenuY, 0, 16, 1, 2);
  PlayCursorSE(in.m_wDir, 2, 0);
  if (in.m_wButton & BTN_DECIDE) {
    RequestSE(kSoundDecide);
    if (g_MenuCursor.m_pCurrent->nRow == 0) {
      self->SetStage(1, 0);
      self->m_nPhase = PLAYPHASE_START;
      self->m_nStep = 0;
    } else {
      g_SaveData.m_bStepBack = 1;
      g_SceneManager.m_nNextScene = SCENEID_WORLDMAP;
      self->m_nPhase = PLAYPHASE_FADEOUT;
    }
    return;
  }
  self->DrawFrame(0, 1, 0, 1);
  DrawTextWindow(&g_BackBuffer, x, kMenuY, 23, 2, 1);
  DrawCursor16(*g_MenuCursor.m_pCurrent);
}

void cPlayScene::PhaseGameOver(cScene* scene) {
  auto* self = static_cast<cPlayScene*>(scene);
  if (self->CheckPauseKey()) {
    self->m_nStep = 0;
    self->m_nPhase = PLAYPHASE_PAUSE;
    return;
  }
  if (CheckReplayKeys()) return;
  cInputState& in = g_Input[0];
  in.ButtonEdges(3);
  if (in.m_wButton & BTN_DECIDE) {
    RequestSE(kSoundDecide);
    g_SceneManager.m_nNextScene = SCENEID_TITLE;
    self->m_nPhase = PLAYPHASE_FADEOUT;
    return;
  }
  self->DrawFrame(0, 1, 0, 1);
  if (g_Stage.m_bGameOverBanner) DDBlt(&g_BackBuffer, 248, 224, 144, 32, &g_BitmapSurfaces[kSystemImage], 0, 96, 1);
}

// ---- nested loops -----------------------------------------------------------------

void cPlayScene::RunNestedLoop(cThread& thread, int (*proc)(cPlayScene*)) {
  const auto start = proc == &RankingDisplayProc ? &RankingThread : &MessageWaitThread;
  if (!thread.Start(start, this)) {
    LogError("a wait loop of the play scene could not be started");
    return;
  }
  // The loop's message queue exists once it accepts the start message.
  while (!platform::PostThreadMessageTo(thread.m_uThreadId, kThreadStartMessage)) {
    if (thread.m_hThread->HasEnded()) break;
    platform::SleepMs(0);
  }
  thread.Wait();
}

void cPlayScene::RunMessageWait() { RunNestedLoop(thPause, &MessageWaitProc); }

int MessageWaitProc(cPlayScene* scene) {
  if (!scene || scene->m_bQuit) return 0;
  platform::EnsureMessageQueue();
  cInputState input;
  int prevButtons = 0;
  uint64_t quitSince = 0;
  const auto self = platform::CurrentThreadId();
  WAITREQUEST& wait = scene->m_Wait;
  for (;;) {
    platform::Message msg;
    if (platform::PeekMessage(msg, true)) {
      if (msg.message == platform::WM_QUIT) break;
      continue;
    }
    if (!g_bActive) {
      platform::SleepMs(1);
      continue;
    }
    if (scene->m_bQuit) {
      // The program closes: the loop gives itself two seconds.
      const uint64_t now = platform::NowMs();
      if (quitSince == 0) quitSince = now;
      if (now - quitSince >= 2000) platform::PostThreadMessageTo(self, platform::WM_QUIT);
      // A fixed clock moves only when told: the two seconds pass here too.
      if (platform::IsClockFixed()) platform::AdvanceClock(1);
      platform::SleepMs(1);
      continue;
    }
    WaitNestedFrame();
    if (!g_SceneManager.RestoreSurfaces()) PostCloseToMainWindow();
    ReadPlayerInput(input);
    input.PushHistory();
    const int pressed = input.m_wButton & ~prevButtons;
    prevButtons = input.m_wButton;
    if (CheckReplayKeys()) continue;
    bool done = false;
    if (wait.nDelay > 0) {
      --wait.nDelay;
    } else if (wait.bWaitKey) {
      if (pressed & BTN_DECIDE) {
        RequestSE(wait.nKind == 1 ? kSoundMessageKey : kSoundDecide);
        scene->m_bKeyLatch = 1;
        done = true;
      }
    } else if (--wait.nFrames < 0) {
      done = true;
    }
    if (done) break;
    scene->DrawFrame(0, 1, 0, 1);
    g_SceneManager.PresentNestedFrame();
  }
  return 0;
}

int RankingDisplayProc(cPlayScene* scene) {
  if (!scene) return 0;
  platform::EnsureMessageQueue();
  const int mode = g_SceneManager.m_nPlayMode;
  g_SaveData.NextRankingKind(mode, 0);
  cInputState input;
  input.SetRepeat(18, 6);
  int prevButtons = 0;
  for (;;) {
    platform::Message msg;
    if (platform::PeekMessage(msg, true)) {
      if (msg.message == platform::WM_QUIT) break;
      continue;
    }
    if (!g_bActive || scene->m_bQuit) {
      platform::SleepMs(1);
      continue;
    }
    WaitNestedFrame();
    if (!g_SceneManager.RestoreSurfaces()) PostCloseToMainWindow();
    ReadPlayerInput(input);
    const int pressed = input.m_wButton & ~prevButtons;
    prevButtons = input.m_wButton;
    input.ApplyRepeat();
    if (pressed & BTN_DECIDE) {
      RequestSE(kSoundDecide);
      break;
    }
    if ((pressed & BTN_KIND) && CountRankingKinds(mode) > 1) {
      RequestSE(kSoundViewSwitched);
      g_SaveData.NextRankingKind(mode, 1);
    }
    const int kind = g_SaveData.m_nRankingKind;
    scene->DrawFrame(0, 1, 0, 1);
    const int row = (kind >= 0 && kind < static_cast<int>(scene->m_NewRanks.size())) ? scene->m_NewRanks[kind] : -1;
    DrawRankingPanel(&g_BackBuffer, 184, 64, g_Ranking.Panel(kind), row);
    g_SceneManager.PresentNestedFrame();
  }
  return 0;
}

// ---- joining the program ---------------------------------------------------------

namespace {

// The hero's place (x of his body's left edge), life and jump, the charas
// still in play, the score, and the shots in flight: the hero's, his
// sword's and the other charas'. A chara beaten leaves play within its
// frame, most without a dying picture: its points come with its going.
std::string PlayFacts() {
  if (!g_lpPlayWorld || g_Heroes.empty()) return "";
  const cHero& hero = g_Heroes.front();
  int charas = 0, shots = 0, swords = 0, foeShots = 0;
  for (const cComputerChara& chara : g_Charas) charas += !chara.m_bRemoved && !chara.m_bDead;
  for (const cShot& shot : g_lpPlayWorld->m_Shots) {
    if (shot.m_bRemoved) continue;
    if (shot.m_nOwnerSerial != hero.m_nSerial)
      ++foeShots;
    else if (shot.m_bShot)
      ++shots;
    else
      ++swords;
  }
  return "x=" + std::to_string(TruncToInt(hero.m_rcBody.left)) + " hp=" + std::to_string(hero.m_nHP) +
         " air=" + std::to_string(hero.m_bJumping ? 1 : 0) + " charas=" + std::to_string(charas) +
         " score=" + std::to_string(g_SaveData.m_nScore) + " shots=" + std::to_string(shots) +
         " swords=" + std::to_string(swords) + " foe_shots=" + std::to_string(foeShots);
}

}  // namespace

void InstallPlayScene() {
  cSceneManager::RegisterScene(SCENEID_PLAY, [] { return std::make_unique<cPlayScene>(); });
  g_ShellHooks.stageBgm = [](int number) {
    g_SaveData.m_nBgmNo = number;
    return g_SaveData.m_nBgmParam;
  };
  g_ShellHooks.quitPlayLoop = [] {
    if (g_lpPlayScene) g_lpPlayScene->m_bQuit = 1;
  };
  g_ShellHooks.settingsLoaded = [] { TakeWorldOptions(g_SystemData); };
  g_ShellHooks.worldHash = [] { return WorldHash(); };
  g_ShellHooks.worldHashFault = []() -> std::string {
    if (!g_lpPlayWorld || BlockMapHash() == BlockMapHashOfCells()) return "";
    return "the block map's running hash is not the sum of its cells' hashes";
  };
  g_ShellHooks.playFacts = [] { return PlayFacts(); };
}
