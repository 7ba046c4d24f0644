// The set-up of one attempt at a stage (SetStage): the world emptied, the
// stage's settings back as loaded, the block map, the hero, the placed
// charas and items (spawning.cpp of the world), the clocks and the start
// triggers.
#include <algorithm>
#include <cstring>
#include <string>

#include "app/scene.h"
#include "foundation/cursor.h"
#include "foundation/globals.h"
#include "foundation/input.h"
#include "foundation/log.h"
#include "foundation/msgbox.h"
#include "foundation/sjis_literal.h"
#include "foundation/timer.h"
#include "playerdata/replay.h"
#include "playerdata/save_data.h"
#include "graphics/dd.h"
#include "records/stage/stage.h"
#include "records/stage/stage_load.h"
#include "world/computer_chara.h"
#include "world/hero.h"
#include "world/item.h"
#include "world/shot.h"  // IWYU pragma: keep (the shots EmptyWorldLists destroys)
#include "scene/play_scene.h"
#include "world/world_options.h"

// ---- SetStage --------------------------------------------------------------------

namespace {

// An erase area is in use when one of its four side switches is on.
int EraseAreaOn(const cIntRecord8& rule) {
  return (rule.m_nValue0 || rule.m_nValue1 || rule.m_nValue2 || rule.m_nValue3) ? 1 : 0;
}

// The stage's music: entering a stage starts its song unless the stage keeps
// the one playing; a retry starts it only when another one plays.
void StartStageMusic(cPlayScene& scene, int bNewStage) {
  const int song = g_Stage.m_nBgm;
  const int loop = g_Stage.m_bBgmLoop;
  const bool playing = g_SaveData.m_nBgmNo == song;
  if (bNewStage) {
    if (!g_Stage.m_bBgmKeep || !playing || song == 0) scene.RequestBgm(song, loop);
  } else if (!playing) {
    scene.RequestBgm(song, loop);
  }
}

// Scores of a replay or a test play count from 0; the variables as at the
// stage start are kept for a retry.
void StartStageScores(bool replayPlay) {
  if (replayPlay || g_bTestPlay) {
    g_SaveData.m_nScore = 0;
    g_SaveData.m_nSumTimeLeft = g_SaveData.m_nSumPlayTime = 0;
    g_SaveData.m_nSumHpLeft = g_SaveData.m_nSumSpLeft = 0;
  }
  g_SaveData.SnapshotVars();
}

// Input, the menu cursor, the shared counter, the backgrounds' offsets, the
// palette and the frame rate of the stage.
void ResetInputAndScreen() {
  for (cInputState& input : g_Input) input.Reset();
  g_MenuCursor.Reset();
  CountEvery(0, 0);
  for (cBackground& layer : g_Stage.m_Backgrounds) {
    layer.m_dOffsetX = 0.0;
    layer.m_dOffsetY = 0.0;
  }
  if (g_nBpp == 8) std::memcpy(g_ScreenPalette, g_BasePalette, sizeof g_ScreenPalette);
  g_SceneManager.m_nFps = g_Stage.m_nFrameRate > 0 ? g_Stage.m_nFrameRate : 60;
}

}  // namespace

void cPlayScene::SetStage(int bLoadStage, int bNewStage) {
  DebugLogF("In SetStage bLoadStage = %d", bLoadStage);
  m_nFrameCount = 0;
  // A miss of the attempt before has been followed up: the new attempt
  // starts without it.
  m_bMissFollowUp = 0;
  const bool replayPlay = g_SceneManager.m_nTitleCmd == TITLECMD_REPLAY;

  EmptyWorldLists();
  if (bLoadStage) RestoreLoadedStage(replayPlay);
  m_nSeed = StartReplayAttempt(replayPlay ? 1 : 0);
  cCharaDef& heroDef = g_Stage.m_PlacedCharas[g_Stage.FindHeroIndex()];
  if (g_Stage.m_bApplyCarriedStatus) g_SaveData.ApplyCarriedStatus(0, heroDef, g_Stage);
  StartStageMusic(*this, bNewStage);
  if (!BuildStageMap()) return;

  cHero& hero = CreateHero(heroDef);
  CentreViewOnHero(hero);
  m_StageVars.assign(1000, 0);
  PlaceStageObjects();
  FillGroupLists(hero);
  m_bEraseCharas = EraseAreaOn(g_Stage.m_OffScreenRules[0]);
  m_bEraseBlockCharas = EraseAreaOn(g_Stage.m_OffScreenRules[1]);
  m_bEraseItems = EraseAreaOn(g_Stage.m_OffScreenRules[2]);
  ClearDisplayObjects();
  StartResultsAndClocks();
  StartStageScores(replayPlay);
  ResetInputAndScreen();

  // No chara has a parent at the start.
  hero.LinkToParent(nullptr);
  for (cComputerChara& chara : g_Charas) chara.LinkToParent(nullptr);
  FireStartTriggers();

  UpdateAppearance();
  m_bShowStatus = g_Stage.m_bFloorOption;
  DDSetVirBackBuffer(FALSE);
  SweepRemoved();
  DebugLog("Out SetStage");
}

void cPlayScene::EmptyWorldLists() {
  // The shots first: their links to the charas go with them.
  m_GroupShots.resize(kGroupCount);
  m_GroupCharas.resize(kGroupCount);
  for (auto& group : m_GroupShots) group.clear();
  for (auto& group : m_GroupCharas) group.clear();
  m_Shots.clear();
  g_Charas.clear();
  ++m_nCharaListChanges;
  g_Items.clear();
}

void cPlayScene::RestoreLoadedStage(bool replayPlay) {
  if (replayPlay) ReloadReplayForAttempt();
  // The stage's settings, result flags, off-screen rules, backgrounds and
  // texts back as they were loaded.
  CopyStageSettings(g_Stage, g_StageSnapshot);
  if (!replayPlay && !g_WorldOptions.bHeroKeepsDef) {
    const int hero = g_Stage.FindHeroIndex();
    g_Stage.m_PlacedCharas[hero] = g_HeroDef;
  }
}

int cPlayScene::BuildStageMap() {
  // A stage whose sizes pass what positions in pixels can hold (a damaged
  // file, or a replay of one) is refused as damaged.
  if (!g_Stage.SizesInRange()) {
    ReportDamagedStage(g_Stage.m_strPath.c_str());
    return 0;
  }
  m_nObjectSerial = m_nItemSerial = m_nShotSerial = 0;
  g_Stage.SetHitLevel(g_Stage.m_nHitLevel);
  SetupScrollAxes();
  if (!BuildBlockMap()) {
    SetStopFailure(g_Stage.m_strPath, "out of memory: the block map of the stage's " +
                                          std::to_string(g_Stage.m_nWidth) + " x " + std::to_string(g_Stage.m_nHeight) +
                                          " blocks could not be made");
    LogAndDebug("%s", "メモリ不足により、ステージの初期設定に失敗しました！"_sj);
    ErrBox("メモリ不足により、ステージの初期設定に失敗しました！"_sj);
    PostCloseToMainWindow();
    return 0;
  }
  return 1;
}

cHero& cPlayScene::CreateHero(cCharaDef& heroDef) {
  m_nHeroCount = 1;
  g_Heroes.clear();
  cHero& hero = g_Heroes.emplace_back();
  // A start held by a map event faces and stands where the event left it.
  const bool startHeld = g_SaveData.m_bMapEvent != 0;
  if (startHeld) heroDef.m_Facing = static_cast<int8_t>(g_SaveData.m_MapEvent[2]);
  hero.Setup(heroDef, m_nObjectSerial++, CellCentre(heroDef.m_X), CellCentre(heroDef.m_Y));
  if (startHeld) {
    heroDef.m_X = static_cast<int16_t>(g_SaveData.m_MapEvent[0]);
    heroDef.m_Y = static_cast<int16_t>(g_SaveData.m_MapEvent[1]);
  }
  hero.SetCellPos(heroDef.m_X, heroDef.m_Y);
  ShiftBody(hero, heroDef.GetSpawnOffsetX(0, heroDef.m_Facing), heroDef.GetSpawnOffsetY(0, heroDef.m_Facing));
  if (g_Stage.m_bApplyCarriedStatus) g_SaveData.GetCarriedHpSp(0, &hero.m_nHP, &hero.m_nSP);
  hero.m_Anime.Set(hero.m_bFlying ? 2 : 0, 1);
  return hero;
}

void cPlayScene::CentreViewOnHero(cHero& hero) {
  // The hero's place and size are 32-bit numbers: the view's place is
  // their wrapping sum.
  m_ScrollX.m_dPos = WrapAdd32(WrapSub32(TruncToInt(hero.X()), 320), hero.m_nWidth / 2);
  m_ScrollX.Clamp(0);
  m_ScrollY.m_dPos = WrapAdd32(WrapSub32(TruncToInt(hero.Y()), 240), hero.m_nHeight / 2);
  m_ScrollY.Clamp(1);
  hero.UpdateScreenRect();
  if (hero.m_Def.m_VisionKind != 0 && (lpDTCon || lpDDCon)) {
    DDSURFACEDATA* vision = VisionSurfaces();
    CreateVisionSurfaces(&vision[0], &vision[1]);
    hero.m_lpVision = &vision[0];
  }
}

void cPlayScene::PlaceStageObjects() {
  // The placed charas with the items they carry, then the free items.
  cVector<uint8_t> carried(g_Stage.m_PlacedItems.size(), 0);
  for (int i = 0; i < static_cast<int>(g_Stage.m_PlacedCharas.size()); ++i) {
    const cCharaDef& def = g_Stage.m_PlacedCharas[i];
    if (def.m_Operator != 1) continue;
    const int itemIndex = def.m_CarriedItem;
    if (itemIndex < 0 || itemIndex >= static_cast<int>(g_Stage.m_PlacedItems.size())) {
      CreateStageCharas(g_Charas, def.m_X, def.m_Y, m_nObjectSerial, def, nullptr);
      continue;
    }
    cItemDef itemDef;
    itemDef = g_Stage.m_PlacedItems[itemIndex];
    cItem item;
    item.Setup(m_nItemSerial++, itemDef, 1);
    CreateStageCharas(g_Charas, def.m_X, def.m_Y, m_nObjectSerial, def, &item);
    carried[itemIndex] = 1;
  }
  for (int i = 0; i < static_cast<int>(g_Stage.m_PlacedItems.size()); ++i) {
    if (carried[i]) continue;
    const cItemDef& def = g_Stage.m_PlacedItems[i];
    CreateStageItem(g_Items, def.m_X, def.m_Y, m_nItemSerial, def);
  }
}

void cPlayScene::FillGroupLists(cHero& hero) {
  if (const int g = GroupIndex(hero); g >= 0) m_GroupCharas[g].push_back(&hero);
  for (cComputerChara& chara : g_Charas)
    if (const int g = GroupIndex(chara); g >= 0) m_GroupCharas[g].push_back(&chara);
}

void cPlayScene::ClearDisplayObjects() {
  ClearTexts();
  m_Effects.clear();
  m_ScreenEffect.Clear();
  m_ScreenColor.Reset();
  ClearPictures();
}

void cPlayScene::StartResultsAndClocks() {
  BuildContactSchedule(m_ContactSchedule, SubSteps(), g_Stage.m_nContactLevel);
  m_nStageResult = 0;
  m_nPhaseCount = 0;
  m_nBannerCount = 0;
  if (g_Stage.m_bTimeLimit) {
    m_bNoTimeLimit = 0;
    m_nTimeRemaining = std::clamp(g_Stage.m_nTimeLimit, 0, 999);
  } else {
    m_nTimeRemaining = 999;
    m_bNoTimeLimit = 1;
  }
  m_nPlayFrames = 0;
  m_nPlayTime = 0;
  m_LinkFlags.assign(60, 0);
  m_nNextStage = 0;
  m_nSubStep = 0;
  m_nSubStepTotal = 0;
  g_SaveData.m_nStageScore = 0;
}

void cPlayScene::FireStartTriggers() {
  constexpr int kTriggerStart = 21;
  const bool all = g_WorldOptions.bStartAllCharas != 0;
  if (!all) UpdateAppearance();
  if (cHero* hero = TheHero()) FireTrigger(hero, kTriggerStart);
  for (cComputerChara& chara : g_Charas) {
    if (chara.m_bRemoved) continue;
    if (!all && !chara.m_bPresent) continue;
    FireTrigger(&chara, kTriggerStart);
    if (chara.m_bVanish) {
      RemoveChara(&chara);
    } else if (chara.m_nHP <= 0) {
      HandleDefeat(&chara, g_Charas);
      RemoveChara(&chara);
    }
  }
}
