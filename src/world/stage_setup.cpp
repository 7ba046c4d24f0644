// The set-up of one attempt at a stage (SetStage), the creation of the
// placed charas and items, and the objects the summon commands put into the
// running stage: charas, items and blocks.
//
// The summon parameters are a command's cEdShot. Besides the block mode and
// the palette, a summon reads: m_nShotOptF (refuse a block that would cover
// the hero), m_nShotOptG (refuse a block that would cover a chara),
// m_bRange with m_nRange (a limited lifetime, in tenths of a second),
// m_nShotOptH (the summoned chara gives no score), m_bAttack (its attacks
// count as the summoner's) and m_nAttackFlowId (the flow ID handed on with
// them).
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
#include "records/record_list.h"
#include "records/stage/stage.h"
#include "records/stage/stage_load.h"
#include "world/play_scene.h"
#include "world/world_options.h"

namespace {

// Map cells of the placed stage begin after the 10-cell margin.
constexpr int kMargin = 10;

// Pixel of the centre of stage cell n along an axis.
double CellCentre(int n) { return ((n + kMargin) * 32) | 16; }

void ShiftBody(cGameObject& object, double dx, double dy) {
  object.m_rcBody.left += dx;
  object.m_rcBody.right += dx;
  object.m_rcBody.top += dy;
  object.m_rcBody.bottom += dy;
}

// The spawn offsets of instance n move the body and, unless the project
// keeps spawned charas' start positions, the start position too.
void ApplySpawnOffsets(cChara& chara, const cCharaDef& def, int n) {
  const double dx = def.GetSpawnOffsetX(n, def.m_Facing);
  const double dy = def.GetSpawnOffsetY(n, def.m_Facing);
  ShiftBody(chara, dx, dy);
  if (!g_WorldOptions.bSpawnKeepsStart) {
    chara.m_dStartX += dx;
    chara.m_dStartY += dy;
  }
}

// Instance n of a placement or summon, just set up at the end of list:
// shifted by its spawn offsets and clamped; an instance outside the block
// map is taken off the list again (false).
bool PlaceSpawned(cCharaList& list, cComputerChara& chara, const cCharaDef& def, int n) {
  ApplySpawnOffsets(chara, def, n);
  if (!chara.IsInsideStage(1)) {
    list.pop_back();
    return false;
  }
  chara.ClampX();
  chara.ClampY();
  return true;
}

// A group list index, or -1 for a group outside the eight.
int GroupIndex(const cGameObject& object) {
  return (object.m_nGroup >= 0 && object.m_nGroup < kGroupCount) ? object.m_nGroup : -1;
}

// The stage's settings, result flags, off-screen rules, backgrounds and
// texts back as they were loaded.
void RestoreStageSettings(cStageData& stage, const cStageData& snapshot) {
  stage.CopyFields(snapshot);
  AssignRecords(stage.m_Backgrounds, snapshot.m_Backgrounds);
  AssignRecords(stage.m_Strings, snapshot.m_Strings);
  for (int i = 0; i < 5; ++i) stage.m_OffScreenRules[i] = snapshot.m_OffScreenRules[i];
  stage.m_ResultFlags = snapshot.m_ResultFlags;
}

// An erase area is in use when one of its four side switches is on.
int EraseAreaOn(const cIntRecord8& rule) {
  return (rule.m_nValue0 || rule.m_nValue1 || rule.m_nValue2 || rule.m_nValue3) ? 1 : 0;
}

// Edges touching count as overlapping.
bool BodyOverlaps(const cGameObject& object, double l, double t, double r, double b) {
  const DRect& body = object.m_rcBody;
  return body.left <= r && body.right >= l && body.top <= b && body.bottom >= t;
}

// The dark overlay of the hero's limited vision and its scratch surface.
DDSURFACEDATA* VisionSurfaces() {
  static DDSURFACEDATA surfaces[2];
  static bool cleared = false;
  if (!cleared) {
    DDClearSurfaceData(&surfaces[0]);
    DDClearSurfaceData(&surfaces[1]);
    cleared = true;
  }
  return surfaces;
}

// An item just made at the end of its list, given its pixel offset from
// its definition: kept, clamped to the stage's outer edges, when it lies
// inside the stage; else taken off the list again. True when kept.
bool KeepItemInStage(cList<cItem>& list, cItem& item, const cItemDef& def) {
  ShiftBody(item, def.m_ItemValueA, def.m_ItemValueB);
  if (!item.IsInsideStage(1)) {
    list.pop_back();
    return false;
  }
  item.ClampStageX(CLAMPMODE_OUTER);
  item.ClampStageY(CLAMPMODE_OUTER);
  return true;
}

}  // namespace

void ReleaseVisionSurfaces() {
  DDSURFACEDATA* vision = VisionSurfaces();
  DDReleaseSurface(&vision[0]);
  DDReleaseSurface(&vision[1]);
}

void BuildContactSchedule(cVector<int32_t>& schedule, int n, int m) {
  if (n < 1) n = 1;
  if (m <= 0) {
    schedule.assign(n, 1);
    return;
  }
  schedule.assign(n, 0);
  const double step = static_cast<double>(n) / m;
  double p = 0.0;
  int count = 0;
  do {
    schedule[static_cast<int>(p)] = 1;
    ++count;
    p += step;
  } while (static_cast<int>(p) < n);
  if (count < m) schedule[n - 1] = 1;
}

// ---- placed objects ------------------------------------------------------------

void cPlayWorld::CreateStageCharas(cCharaList& list, int cellX, int cellY, int32_t& serial, const cCharaDef& def,
                                   const cItem* item) {
  cCharaDef scratch;
  scratch = def;
  for (int i = 0; i <= scratch.m_Clones; ++i) {
    cComputerChara& chara = list.emplace_back();
    chara.Setup(serial, scratch, item, CellCentre(cellX), CellCentre(cellY), static_cast<int16_t>(i));
    chara.PlaceAtCell(cellX, cellY);
    if (!PlaceSpawned(list, chara, scratch, i)) continue;
    chara.UpdateScreenRect();
    ++serial;
  }
}

void cPlayWorld::CreateStageItem(cList<cItem>& list, int cellX, int cellY, int32_t& serial, const cItemDef& def) {
  cItemDef scratch;
  scratch = def;
  cItem& item = list.emplace_back();
  item.Setup(serial, scratch, 0);
  item.PlaceAtCell(cellX, cellY, 1);
  // A placed item's pixel offset is within its cell.
  if (!KeepItemInStage(list, item, scratch)) return;
  item.UpdateScreenRect();
  ++serial;
}

// ---- summons ---------------------------------------------------------------------

void cPlayWorld::SummonCharas(cCharaList& list, int x, int y, int group, int facing, const cEdShot& params,
                              const cCharaDef& def, int32_t& serial, cChara* summoner) {
  for (int i = 0; i <= def.m_Clones; ++i) {
    cCharaDef scratch;
    scratch = def;
    scratch.m_Facing = static_cast<int8_t>(facing);
    scratch.m_Faction = static_cast<int8_t>(group);
    if (params.m_nShotOptH) scratch.m_Score = 0;
    cComputerChara& chara = list.emplace_back();
    chara.Setup(serial, scratch, nullptr, x + 16, y + 16, static_cast<int16_t>(i), summoner);
    chara.m_rcBody.left = x + chara.m_nFrameX;
    chara.m_rcBody.top = y + chara.m_nFrameY;
    chara.m_rcBody.right = chara.m_rcBody.left + chara.m_nWidth - 1;
    chara.m_rcBody.bottom = chara.m_rcBody.top + chara.m_nHeight - 1;
    if (!PlaceSpawned(list, chara, scratch, i)) continue;
    // Out of the blocks: a pixel up, else a pixel left, else up and left;
    // a chara still inside a wall is not created.
    if (IsBlocked(&chara)) {
      ShiftBody(chara, 0, -1);
      chara.ClampY();
      chara.UpdateScreenRect();
      if (IsBlocked(&chara)) {
        ShiftBody(chara, -1, 1);
        chara.ClampX();
        chara.ClampY();
        if (IsBlocked(&chara)) {
          ShiftBody(chara, 0, -1);
          chara.ClampY();
          if (IsBlocked(&chara)) {
            list.pop_back();
            continue;
          }
        }
      }
    }
    chara.LinkToParent(summoner);
    if (params.m_bRange) chara.m_nLifetime = params.m_nRange * SubSteps() * 6;
    chara.m_bAttackForParent = params.m_bAttack;
    chara.m_nParentFlowId = params.m_nAttackFlowId;
    chara.m_nSummonExtra = params.m_nAttackFlowId;
    if (const int g = GroupIndex(chara); g >= 0) m_GroupCharas[g].push_back(&chara);
    if (m_bBlockCharasKept && &list == &g_Charas && chara.IsBlockChara()) m_BlockCharas.push_back(&chara);
    ++serial;
  }
}

void SummonItem(cList<cItem>& list, int x, int y, const cEdShot& params, const cItemDef& def, int32_t& serial) {
  cItemDef scratch;
  scratch = def;
  cItem& item = list.emplace_back();
  item.Setup(serial, scratch, 0);
  item.m_rcBody.left = x + item.m_nFrameX;
  item.m_rcBody.top = y + item.m_nFrameY;
  item.m_rcBody.right = item.m_rcBody.left + item.m_nWidth - 1;
  item.m_rcBody.bottom = item.m_rcBody.top + item.m_nHeight - 1;
  if (!KeepItemInStage(list, item, scratch)) return;
  if (params.m_bRange) item.m_nLifetime = params.m_nRange * SubSteps() * 6;
  ++serial;
}

int cPlayWorld::CheckBlockOverlap(int cell, int cx, int cy, const cEdShot& params) {
  cBlockCell& block = g_BlockMap[cell];
  const double l = cx * 32.0, t = cy * 32.0;
  const double r = l + 32 - 0.1, b = t + 32 - 0.1;
  auto covers = [&](cChara& object) {
    if (block.GetHit(object.m_nGroup) == 0) return false;
    if (!g_WorldOptions.bEveryObjectCoversBlock && object.m_nBlockContact == 0) return false;
    return BodyOverlaps(object, l, t, r, b);
  };
  if (cHero* hero = TheHero(); hero && !hero->m_bDead && covers(*hero)) {
    hero->m_nBlockOverlap = 2;
    if (params.m_nShotOptF) return 1;
  }
  for (cComputerChara& chara : g_Charas) {
    if (chara.m_bRemoved || !chara.m_bPresent || chara.m_bDead || !covers(chara)) continue;
    chara.m_nBlockOverlap = 2;
    if (params.m_nShotOptG) return 1;
  }
  return 0;
}

void cPlayWorld::PutBlock(double x, double y, const cEdShot& params, const cBlockDef& block) {
  const int cx = static_cast<int>(x + 16.5) >> 5;
  const int cy = static_cast<int>(y + 16.5) >> 5;
  if (cx < 0 || cy < 0 || cx >= m_ScrollX.m_nPitch || cy >= m_ScrollY.m_nSize) return;
  const int index = CellIndex(cx, cy);
  if (index < 0 || index >= static_cast<int>(g_BlockMap.size())) return;
  cBlockCell& cell = g_BlockMap[index];
  const bool shows = cell.m_GraphicNumber != 0 && CheckBlockAppearance(cell);
  if (g_WorldOptions.bAlwaysProtectBlocks ? cell.m_Protected != 0 : (shows && cell.m_Protected != 0)) return;

  auto clear = [&] {
    cell = cBlockCell(g_Stage.m_PaletteBlocks[0]);
    cell.m_CondMet = 0;
    SyncBlockHit(index);
  };
  // The put of mode 0: 1 when the block stands.
  auto put = [&] {
    if (!params.m_nShotOptF && !params.m_nShotOptG) {
      cell = cBlockCell(block);
      cell.m_CondMet = 0;
      SyncBlockHit(index);
      CheckBlockOverlap(index, cx, cy, params);
      return 1;
    }
    const cBlockCell old = cell;
    cell = cBlockCell(block);
    cell.m_CondMet = 0;
    SyncBlockHit(index);
    if (CheckBlockOverlap(index, cx, cy, params)) {
      cell = old;
      SyncBlockHit(index);
      return 0;
    }
    return 1;
  };

  switch (params.m_nBlockMode) {
    case 1: clear(); break;
    case 2:
      // A formation that meets a cell twice switches it once.
      if (std::find(m_ToggledCells.begin(), m_ToggledCells.end(), index) != m_ToggledCells.end()) return;
      if (shows) {
        clear();
        m_ToggledCells.push_back(index);
      } else if (put()) {
        m_ToggledCells.push_back(index);
      }
      break;
    default: put(); break;
  }
}

// ---- SetStage --------------------------------------------------------------------

namespace {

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
  RestoreStageSettings(g_Stage, g_StageSnapshot);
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
  m_ScrollX.m_dPos = static_cast<int>(hero.X()) - 320 + hero.m_nWidth / 2;
  m_ScrollX.Clamp(0);
  m_ScrollY.m_dPos = static_cast<int>(hero.Y()) - 240 + hero.m_nHeight / 2;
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
