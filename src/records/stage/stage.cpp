/*
 * Keeps one stage (settings, off-screen rules, its own palette, placed definitions, backgrounds,
 * strings) and moves it to and from the stage file. Load reads the parts in the order Save writes
 * them, runs Migrate for files before 881 and ends in Normalize, which holds limits in range,
 * derives the per-update numbers and checks references. Save and SaveForReplay call Normalize
 * before writing. SetupFields decides which settings a version holds, so each version test there
 * has its counterpart in Migrate. g_Stage also gives the common palette its stage sizes and
 * FindItemDef its stage items.
 */
#include "records/stage/stage.h"

#include <algorithm>

#include "foundation/int32_math.h"
#include "foundation/sjis_literal.h"
#include "records/flow_refs.h"
#include "records/record_list.h"
#include "records/stage/palette.h"

cStageData g_Stage;
cStageData g_StageSnapshot;

const char* const g_ScrollKindLabels[] = {"主人公の位置に合わせてスクロール"_sj, "オートスクロール"_sj, ""};
const char* const g_ExtendXLabels[] = {"右方向へ拡張（または右を削除）"_sj, "左方向へ拡張（または左を削除）"_sj, ""};
const char* const g_ExtendYLabels[] = {"下方向へ拡張（または下を削除）"_sj, "上方向へ拡張（または上を削除）"_sj, ""};
// The index is the level - 1, with levels as SetHitLevel reads them: entries 0-9 are levels 1-10,
// entries 10-18 are levels 11-19, which repeat 1-9 updates at the full speed limit. The texts show
// ten times m_dSpeedLimit: level 3 holds 18 and reads 180.
const char* const g_HitLevelLabels[] = {
    "レベル1 (速度制限=60)"_sj,  "レベル2 (速度制限=120)"_sj,  "レベル3 (速度制限=180)"_sj, "レベル4 (速度制限=240)"_sj,
    "レベル5 (速度制限=300)"_sj, "レベル6 (速度制限=360)"_sj,  "レベル7 (速度制限=420)"_sj, "レベル8 (速度制限=480)"_sj,
    "レベル9 (速度制限=540)"_sj, "レベル10 (速度制限=600)"_sj, "レベル1 (速度制限=600)"_sj, "レベル2 (速度制限=600)"_sj,
    "レベル3 (速度制限=600)"_sj, "レベル4 (速度制限=600)"_sj,  "レベル5 (速度制限=600)"_sj, "レベル6 (速度制限=600)"_sj,
    "レベル7 (速度制限=600)"_sj, "レベル8 (速度制限=600)"_sj,  "レベル9 (速度制限=600)"_sj, ""};
const char* const g_ContactLevelLabels[] = {"最大 (当たり判定レベルと同じ)"_sj,
                                            "1 (対応速度=60)"_sj,
                                            "2 (対応速度=最大120)"_sj,
                                            "3 (対応速度=最大180)"_sj,
                                            "4 (対応速度=最大240)"_sj,
                                            "5 (対応速度=最大300)"_sj,
                                            ""};
const char* const g_PositionLabels[] = {"中央"_sj, "下"_sj, ""};
const char* const g_PositionLabels2[] = {"中"_sj, "下"_sj, ""};
const char* const g_DisplayModeLabels[] = {"表示しない"_sj, "表示する"_sj, "枠のみ表示"_sj, ""};
const char* const g_ColourLabels[] = {"赤"_sj, "緑"_sj, "青"_sj, "黄"_sj, "赤紫"_sj, "青紫"_sj, "黒"_sj, "虹"_sj, ""};
const char* const g_DirectionLabels[] = {"水平方向"_sj, "垂直方向"_sj, ""};

cStageData::cStageData() {
  for (cIntRecord8& rule : m_OffScreenRules) rule.Clear();
  Reset();
}

// Sets only the box sizes, their bottom flags and the hero part parameters. These are the values
// of a new stage and differ from those Migrate gives to old files (chara body height 24 here, 30
// there), so the two sets must not be merged.
void cStageData::SetDefaults() {
  m_nHeroBodyW = 16, m_nHeroBodyH = 24, m_nHeroBodyFlyW = 16, m_nHeroBodyFlyH = 16;
  m_nHeroSizeW = 16, m_nHeroSizeH = 24, m_nHeroSizeFlyW = 16, m_nHeroSizeFlyH = 16;
  m_nHeroSmallW = 12, m_nHeroSmallH = 8;
  m_nHeroShotHitW = 16, m_nHeroShotHitH = 16;
  m_bHeroBodyBottom = 1, m_bHeroBodyFlyBottom = 0;
  m_bHeroSizeBottom = 1, m_bHeroSizeFlyBottom = 0;
  std::fill(std::begin(m_HeroPartParams), std::end(m_HeroPartParams), 0);
  m_nCharaBodyW = 16, m_nCharaBodyH = 24, m_nCharaBodyFlyW = 16, m_nCharaBodyFlyH = 16;
  m_nCharaSizeW = 12, m_nCharaSizeH = 24, m_nCharaSizeFlyW = 12, m_nCharaSizeFlyH = 16;
  m_nCharaShotHitW = 30, m_nCharaShotHitH = 30;
  m_bCharaBodyBottom = 1, m_bCharaBodyFlyBottom = 0;
  m_bCharaSizeBottom = 1, m_bCharaSizeFlyBottom = 0;
  m_nItemW = 28, m_nItemH = 28;
  m_nShotW = 16, m_nShotH = 16;
  m_nShotBox2W = 16, m_nShotBox2H = 16;
  m_nEnemyShotW = 16, m_nEnemyShotH = 16;
  m_nShotBox4W = 16, m_nShotBox4H = 16;
}

void cStageData::Reset() {
  Clear();
  m_PlacedBlocks.clear();
  m_PlacedCharas.clear();
  m_PlacedItems.clear();
  // One default entry is enough here; Normalize pads each palette list to two.
  ResetBlockDefList(m_PaletteBlocks, 1);
  ResetCharaDefList(m_PaletteCharas, 1);
  ResetItemDefList(m_PaletteItems, 1);
  m_nTimeLimit = 200;
  m_bTimeLimit = 0;
  m_nTimeWarning = 20;
  m_dGravity = 0.4;
  m_nFrameRate = 60;
  // Only the level is set. The update counts and per-update limits that depend on it are worked
  // out by SetHitLevel, which Normalize calls.
  m_nHitLevel = 10;
  m_nContactLevel = 0;
  m_bDrawByLayer = 1;
  m_bContactOption = 1;
  m_bFloorOption = 1;
  m_bClearAutoAdvance = 0;
  m_bStartBanner = 0;
  m_bReadyBanner = 1;
  m_bClearBanner = 1;
  m_bGameOverBanner = 1;
  m_nHeroInvincible = 0;
  m_nHeroHitImmunity = 30;
  m_nCharaInvincible = 0;
  m_nCharaHitImmunity = 30;
  ResetBackgroundList(m_Backgrounds, 1);
  m_Backgrounds[0].m_bFill = 1;
  m_ResultFlags.assign(5, 1);
  for (int i = 0; i < 3; ++i) m_OffScreenRules[i].Set(0, 0, 0, 0, 0, 0, 0, 0);
  m_OffScreenRules[3].Set(1, 1, 1, 1, 0, 0, 0, 0);
  m_OffScreenRules[4].Set(1, 1, 1, 1, 10, 10, 10, 10);
  SetDefaults();
  m_nReserved3 = 1;
}

// The call order is the order in the file, and a field added later is registered only from its
// version on. A file of version 180 therefore has the fields tested at 155 and 166 but not those
// from 183 up. The version is compared unsigned, so a negative number counts as newest.
void cStageData::SetupFields(int version) {
  const unsigned v = static_cast<unsigned>(version);
  ClearDescs();
  AddField4(&m_nWidth, 1);
  AddField4(&m_nReserved1, 1);
  AddField4(&m_nReserved2, 1);
  AddField4(&m_nHeight, 1);
  AddField4(&m_bScrollLimitLeft, 1);
  AddField4(&m_bScrollLimitRight, 1);
  AddField4(&m_bScrollLimitTop, 1);
  AddField4(&m_bScrollLimitBottom, 1);
  AddField4(&m_nScrollLimitLeft, 1);
  AddField4(&m_nScrollLimitRight, 1);
  AddField4(&m_nScrollLimitTop, 1);
  AddField4(&m_nScrollLimitBottom, 1);
  AddField4(&m_nFrameRate, 1);
  AddField4(&m_bTimeLimit, 1);
  AddField4(&m_nTimeLimit, 1);
  AddField4(&m_nTimeWarning, 1);
  AddField4(&m_nScrollKindX, 1);
  AddField4(&m_nScrollKindY, 1);
  AddField4(&m_nAutoScrollSpeedX, 1);
  AddField4(&m_nAutoScrollSpeedY, 1);
  AddField8(&m_dGravity, 1);
  AddField4(&m_nHitLevel, 1);
  AddField4(&m_nContactLevel, 1);
  AddField4(&m_nBgm, 1);
  if (v >= 166) AddField4(&m_bBgmLoop, 1);
  if (v >= 199) AddField4(&m_bBgmKeep, 1);
  AddField4(&m_bDrawByLayer, 1);
  AddField4(&m_bApplyCarriedStatus, 1);
  AddField4(&m_bStoreCarriedStatus, 1);
  if (v >= 183) AddField4(&m_bFloorOption, 1);
  if (v >= 184) AddField4(&m_bClearAutoAdvance, 1);
  AddField4(&m_bStartBanner, 1);
  if (v >= 225) AddField4(&m_bReadyBanner, 1);
  AddField4(&m_bClearBanner, 1);
  AddField4(&m_bGameOverBanner, 1);
  if (v >= 200) {
    AddField4(&m_nHeroBodyW, 1);
    AddField4(&m_nHeroBodyH, 1);
    AddField4(&m_nHeroBodyFlyW, 1);
    AddField4(&m_nHeroBodyFlyH, 1);
  }
  AddField4(&m_nHeroSizeW, 1);
  AddField4(&m_nHeroSizeH, 1);
  if (v >= 155) {
    AddField4(&m_nHeroSizeFlyW, 1);
    AddField4(&m_nHeroSizeFlyH, 1);
  }
  AddField4(&m_nHeroSmallW, 1);
  AddField4(&m_nHeroSmallH, 1);
  AddField4(&m_nHeroShotHitW, 1);
  AddField4(&m_nHeroShotHitH, 1);
  if (v >= 200) {
    AddField4(&m_bHeroBodyBottom, 1);
    AddField4(&m_bHeroBodyFlyBottom, 1);
  }
  if (v >= 155) {
    AddField4(&m_bHeroSizeBottom, 1);
    AddField4(&m_bHeroSizeFlyBottom, 1);
  }
  // Parameters 0 and 4 came with version 200. An older file holds six values, which go to 1-3 and
  // 5-7, and Migrate fills the two gaps.
  for (int i = 0; i < 8; ++i)
    if ((i != 0 && i != 4) || v >= 200) AddField4(&m_HeroPartParams[i], 1);
  if (v >= 200) {
    AddField4(&m_nCharaBodyW, 1);
    AddField4(&m_nCharaBodyH, 1);
    AddField4(&m_nCharaBodyFlyW, 1);
    AddField4(&m_nCharaBodyFlyH, 1);
  }
  AddField4(&m_nCharaSizeW, 1);
  AddField4(&m_nCharaSizeH, 1);
  if (v >= 155) {
    AddField4(&m_nCharaSizeFlyW, 1);
    AddField4(&m_nCharaSizeFlyH, 1);
  }
  AddField4(&m_nCharaShotHitW, 1);
  AddField4(&m_nCharaShotHitH, 1);
  if (v >= 200) {
    AddField4(&m_bCharaBodyBottom, 1);
    AddField4(&m_bCharaBodyFlyBottom, 1);
  }
  if (v >= 155) {
    AddField4(&m_bCharaSizeBottom, 1);
    AddField4(&m_bCharaSizeFlyBottom, 1);
  }
  AddField4(&m_nItemW, 1);
  AddField4(&m_nItemH, 1);
  AddField4(&m_nShotW, 1);
  AddField4(&m_nShotH, 1);
  AddField4(&m_nShotBox2W, 1);
  AddField4(&m_nShotBox2H, 1);
  AddField4(&m_nEnemyShotW, 1);
  AddField4(&m_nEnemyShotH, 1);
  AddField4(&m_nShotBox4W, 1);
  AddField4(&m_nShotBox4H, 1);
  AddField4(&m_nReserved3, 1);
  AddField4(&m_nPixelLimitX, 1);
  AddField4(&m_nPixelLimitY, 1);
  // This and the six fields after it are stored, but what the file holds does not last: Normalize
  // has SetHitLevel compute them again after every load. m_nUpdatesPerTenth is derived with them
  // and not registered.
  AddField4(&m_nUpdatesPerFrame, 1);
  AddField8(&m_dUpdatesPerFrame, 1);
  AddField8(&m_dUpdatesSquared, 1);
  AddField8(&m_dSpeedLimit, 1);
  AddField8(&m_dGravityPerUpdate, 1);
  AddField8(&m_dSpeedLimitPerUpdate, 1);
  AddField4(&m_nUpdatesPer8Frames, 1);
  AddField4(&m_bContactOption, 1);
  AddField4(&m_nHeroHitImmunity, 1);
  AddField4(&m_nHeroInvincible, 1);
  AddField4(&m_nCharaHitImmunity, 1);
  AddField4(&m_nCharaInvincible, 1);
  AddStrings(&m_strText, 1);
}

int cStageData::LoadBackgrounds(cVector<cBackground>& list, std::FILE* file) { return LoadRecordList(list, file); }
int cStageData::LoadStringRecords(cVector<cStringRecord>& list, std::FILE* file) { return LoadRecordList(list, file); }

namespace {
template <class T>
void ResetList(cVector<T>& list, int n) {
  // Emptied first so that resize builds every entry anew instead of keeping the old ones. With n
  // of 0 or below the list stays empty.
  list.clear();
  if (n > 0) list.resize(static_cast<size_t>(n), T());
}
}  // namespace

void ResetBlockDefList(cVector<cBlockDef>& list, int n) { ResetList(list, n); }
void ResetCharaDefList(cVector<cCharaDef>& list, int n) { ResetList(list, n); }
void ResetItemDefList(cVector<cItemDef>& list, int n) { ResetList(list, n); }
void ResetBackgroundList(cVector<cBackground>& list, int n) { ResetList(list, n); }

namespace {

// A palette list: the counted definitions, then entry 0 back to the class
// default whatever the file held there.
template <class T>
int LoadPaletteList(cVector<T>& list, std::FILE* file) {
  int32_t n = 0;
  if (!ReadCount(file, n, kMinRecordBytes)) return 0;
  list.clear();
  list.resize(static_cast<size_t>(n), T());
  for (T& element : list)
    if (StageLoadCancelled() || !element.Load(file)) return 0;
  if (!list.empty()) list[0].Reset();
  return 1;
}

// A placed list: each definition is preceded by an int32 that carries
// nothing.
template <class T>
int LoadPlacedList(cVector<T>& list, std::FILE* file) {
  int32_t n = 0;
  // The smallest possible entry is the four-byte prefix plus the smallest record.
  if (!ReadCount(file, n, 4 + kMinRecordBytes)) return 0;
  list.clear();
  list.resize(static_cast<size_t>(n), T());
  for (T& element : list) {
    int32_t prefix = 0;
    if (StageLoadCancelled() || !ReadValue(file, prefix) || !element.Load(file)) return 0;
  }
  return 1;
}

// Writes the prefix as 0 before each definition, the form LoadPlacedList reads back.
template <class T>
void SavePlacedList(cVector<T>& list, std::FILE* file) {
  WriteValue(file, static_cast<int32_t>(list.size()));
  for (T& element : list) {
    WriteValue(file, int32_t{0});
    element.Save(file);
  }
}

}  // namespace

// Reads in the order of WriteSettingsAndRules, WriteDefinitions and WriteBackgroundsAndStrings; a
// change to one side needs the same change on the other. A return of 0 leaves the stage partly
// overwritten, as nothing is rolled back.
int cStageData::Load(std::FILE* file) {
  if (!cRecord::Load(file)) return 0;
  // Tested as soon as the sizes are known, before any list is read.
  if (!StageCellsInRange(m_nWidth, m_nHeight)) {
    ReportFileError(file, "declares %d x %d blocks, more than the %lld a stage may hold", m_nWidth, m_nHeight,
                    static_cast<long long>(kMaxStageCells));
    return 0;
  }
  if (!LoadValueList(m_ResultFlags, file)) return 0;
  for (cIntRecord8& rule : m_OffScreenRules)
    if (!rule.Load(file)) return 0;
  if (!LoadPaletteList(m_PaletteBlocks, file) || !LoadPaletteList(m_PaletteCharas, file) ||
      !LoadPaletteList(m_PaletteItems, file) || !LoadPlacedList(m_PlacedBlocks, file) ||
      !LoadPlacedList(m_PlacedCharas, file) || !LoadPlacedList(m_PlacedItems, file) ||
      !LoadBackgrounds(m_Backgrounds, file) || !LoadStringRecords(m_Strings, file))
    return 0;
  if (static_cast<unsigned>(g_nFileVersion) > 172) {
    // Tested before the load by the stage loader, not here.
    int32_t trailer = 0;
    if (!ReadValue(file, trailer)) return 0;
  }
  // Migrate must precede Normalize, so that migrated values are range-checked and used in the
  // derived ones like those from the file.
  if (static_cast<unsigned>(g_nFileVersion) < 881) Migrate();
  Normalize();
  return 1;
}

// Fills in what SetupFields did not register for the file's version and converts fields whose
// meaning changed. The steps are cumulative: a file of version 190 skips the tests up to 184 and
// takes every one from 199 on.
void cStageData::Migrate() {
  const unsigned v = static_cast<unsigned>(g_nFileVersion);
  if (v < 155) {
    // Before 155 there was one size for both states, so the flying box copies the other.
    m_nHeroSizeFlyW = m_nHeroSizeW;
    m_nHeroSizeFlyH = m_nHeroSizeH;
    m_nCharaSizeFlyW = m_nCharaSizeW;
    m_nCharaSizeFlyH = m_nCharaSizeH;
    m_bHeroSizeBottom = m_bHeroSizeFlyBottom = m_bCharaSizeBottom = m_bCharaSizeFlyBottom = 0;
  }
  if (v < 166) m_bBgmLoop = 1;
  if (v < 181) {
    // The resize makes sure that indices 3 and 4 exist. It adds zeros only to a shorter list, so
    // both flags are also set to 0 for a file that already held five.
    m_ResultFlags.resize(5, 0);
    m_ResultFlags[3] = 0;
    m_ResultFlags[4] = 0;
  }
  if (v < 183) m_bFloorOption = 1;
  if (v < 184) m_bClearAutoAdvance = 0;
  if (v < 199) m_bBgmKeep = 0;
  if (v < 200) {
    m_nHeroBodyW = 16, m_nHeroBodyH = 24, m_nHeroBodyFlyW = 16, m_nHeroBodyFlyH = 16;
    m_bHeroBodyBottom = 1, m_bHeroBodyFlyBottom = 0;
    m_HeroPartParams[0] = 0;
    m_HeroPartParams[4] = 5;
    m_nCharaBodyW = 16, m_nCharaBodyH = 30, m_nCharaBodyFlyW = 16, m_nCharaBodyFlyH = 30;
    m_bCharaBodyBottom = 1, m_bCharaBodyFlyBottom = 1;
  }
  if (v < 225) m_bReadyBanner = 0;
  // Older files get exactly 1000 string records: a shorter list is filled up, a longer one cut.
  if (v < 754) m_Strings.resize(1000);
  if (v < 876) {
    // Before 876 an axis that scrolls by itself kept its speed in the ratio field. A ratio of 3.0
    // becomes speed 3.0 with ratio 1.0, while an axis without the flag keeps its ratio. The step
    // must run once only: a second pass would turn the speed into 1.0.
    for (cBackground& bg : m_Backgrounds) {
      if (bg.m_bAutoScrollX) {
        bg.m_dAutoSpeedX = bg.m_dRatioX;
        bg.m_dRatioX = 1.0;
      }
      if (bg.m_bAutoScrollY) {
        bg.m_dAutoSpeedY = bg.m_dRatioY;
        bg.m_dRatioY = 1.0;
      }
    }
  }
}

// Divides a frame into b world updates and derives the limits from b. Levels 1-10 use b = level
// with a speed limit of 6 * b per frame; levels 11-19 use b = level - 10 with the limit fixed at
// 60. Level 3 gives 3 updates, limit 18 and 6 per update; level 13 gives 3 updates, limit 60 and
// 20 per update. m_nHitLevel keeps the number passed in, even where b is held in range. As gravity
// is read here too, a change to m_dGravity takes effect only after another call.
void cStageData::SetHitLevel(int level) {
  m_nHitLevel = level;
  const bool coarse = level >= 11 && level <= 19;
  int b = coarse ? level - 10 : level;
  // A level of 0 or below would give no world update per frame and divide
  // by zero below: it runs as level 1. The editor offers levels 1-19; a
  // damaged file may hold any number, and a huge one would overflow the
  // counts below and never finish a frame: at most kMaxUpdatesPerFrame.
  if (b < 1) b = 1;
  if (b > kMaxUpdatesPerFrame) b = kMaxUpdatesPerFrame;
  m_nUpdatesPerFrame = b;
  m_dUpdatesPerFrame = b;
  // The updates of six frames, which is a tenth of a second at the default 60 frames.
  m_nUpdatesPerTenth = 6 * b;
  m_dUpdatesSquared = static_cast<double>(b) * b;
  m_dSpeedLimit = coarse ? 60.0 : 6.0 * b;
  m_nUpdatesPer8Frames = 8 * b;
  m_dSpeedLimitPerUpdate = m_dSpeedLimit / b;
  // Divided by b twice: speed is counted per update, and gravity is added at each update. With
  // gravity 0.4 and b = 10 each update adds 0.004; ten of them add 0.04 to the speed per update,
  // which is 0.4 per frame.
  m_dGravityPerUpdate = m_dGravity / (static_cast<double>(b) * b);
}

// Brings the stage into the state that play and the file form rely on. It runs after every
// complete load and before every save, so running it again on a normalised stage must change
// nothing.
void cStageData::Normalize() {
  // Counted wide: a damaged size near the bottom of the int range holds
  // the limit at that bottom instead of overflowing.
  auto below = [](int32_t size, int by) { return SaturateTo32(static_cast<int64_t>(size) - by); };
  // Only the upper side is held. A width of 100 caps the left limit at 80 and the right at 99; a
  // width of 10 caps the left at -10, so limits can be negative.
  m_nScrollLimitLeft = std::min(m_nScrollLimitLeft, below(m_nWidth, 20));
  m_nScrollLimitRight = std::min(m_nScrollLimitRight, below(m_nWidth, 1));
  m_nScrollLimitTop = std::min(m_nScrollLimitTop, below(m_nHeight, 15));
  m_nScrollLimitBottom = std::min(m_nScrollLimitBottom, below(m_nHeight, 1));
  // A frame rate of 0 or below would stop the play scene's clock.
  if (m_nFrameRate <= 0) m_nFrameRate = 60;
  // Runs on every pass, so the derived numbers always match the current level and gravity.
  SetHitLevel(m_nHitLevel);
  // The unsigned comparison also catches negative numbers: -1 becomes the largest value and falls
  // outside the list.
  if (static_cast<unsigned>(m_nBgm) >= static_cast<unsigned>(DatabaseCount(DbList::Bgm))) m_nBgm = 0;
  PadDefinitionList(m_PaletteBlocks);
  PadDefinitionList(m_PaletteCharas);
  PadDefinitionList(m_PaletteItems);
  const PaletteSizes common = g_CommonPalette.Sizes();
  // Taken after the padding, so the added entries count as valid targets. The sizes are this
  // object's own, not those of g_Stage, which matters when another cStageData is normalised.
  const PaletteSizes stage = PaletteListSizes();
  ValidateDefinitions(m_PaletteBlocks, m_PaletteCharas, m_PaletteItems, common, stage);
  // Placed definitions name templates and items in the same two palettes, so they are checked
  // against the same sizes.
  ValidateDefinitions(m_PlacedBlocks, m_PlacedCharas, m_PlacedItems, common, stage);
}

PaletteSizes cStageData::PaletteListSizes() const {
  return PaletteSizes{static_cast<int>(m_PaletteBlocks.size()), static_cast<int>(m_PaletteCharas.size()),
                      static_cast<int>(m_PaletteItems.size())};
}

// Answers for g_Stage as it stands at the call. After Reset its lists have one entry each, and two
// or more once Normalize has run.
PaletteSizes CurrentStagePaletteSizes() { return g_Stage.PaletteListSizes(); }

// Palette 1 is the common one; any other number that passes the test reads g_Stage's list. The
// pointer leads into the list itself, so it must not be kept across a load, reset or resize of
// that palette. Callers must handle nullptr for a reference that names no entry.
cItemDef* FindItemDef(int8_t palette, int16_t index) {
  cVector<cItemDef>& common = g_CommonPalette.m_Items;
  cVector<cItemDef>& stage = g_Stage.m_PaletteItems;
  if (!NamesPaletteEntry(palette, index, static_cast<int>(common.size()), static_cast<int>(stage.size())))
    return nullptr;
  return &(palette == 1 ? common : stage)[index];
}

// The file is written in three parts so that SaveForReplay can take them from two different
// stages.
void cStageData::WriteSettingsAndRules(std::FILE* file) {
  cRecord::Save(file);
  WriteValue(file, static_cast<int32_t>(m_ResultFlags.size()));
  // The flags go out as one raw run of int32 after their count, so the element type must stay four
  // bytes wide.
  WriteBytes(file, m_ResultFlags.data(), sizeof(int32_t) * m_ResultFlags.size());
  for (cIntRecord8& rule : m_OffScreenRules) rule.Save(file);
}

void cStageData::WriteDefinitions(std::FILE* file) {
  SaveRecordList(m_PaletteBlocks, file);
  SaveRecordList(m_PaletteCharas, file);
  SaveRecordList(m_PaletteItems, file);
  SavePlacedList(m_PlacedBlocks, file);
  SavePlacedList(m_PlacedCharas, file);
  SavePlacedList(m_PlacedItems, file);
}

void cStageData::WriteBackgroundsAndStrings(std::FILE* file) {
  SaveRecordList(m_Backgrounds, file);
  SaveRecordList(m_Strings, file);
}

void cStageData::Save(std::FILE* file) {
  Normalize();
  WriteSettingsAndRules(file);
  WriteDefinitions(file);
  WriteBackgroundsAndStrings(file);
  WriteValue(file, STAGE_FILE_TRAILER);
}

// Writes an ordinary stage file made of two stages: the definitions come from this one, the
// settings, rules, backgrounds and strings from the snapshot. Only this stage goes through
// Normalize; the snapshot's parts are written as they stand.
void cStageData::SaveForReplay(std::FILE* file, cStageData& snapshot) {
  Normalize();
  snapshot.WriteSettingsAndRules(file);
  WriteDefinitions(file);
  snapshot.WriteBackgroundsAndStrings(file);
  WriteValue(file, STAGE_FILE_TRAILER);
}

// Tests only for too many cells. A side of 0 or below passes, and SizesInRange tests each side by
// itself.
int StageCellsInRange(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0) return 1;
  // Both sides are int32: their product fits 64 bits.
  return width * height <= kMaxStageCells;
}

// Counts 32 pixels to a block for the pixel limits. The scroll limits may be negative because
// Normalize can lower them below 0 on a small stage, while the sizes themselves may not.
int cStageData::SizesInRange() const {
  const auto within = [](int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; };
  constexpr int32_t kMaxPixels = kMaxStageBlocks * 32;
  return within(m_nWidth, 0, kMaxStageBlocks) && within(m_nHeight, 0, kMaxStageBlocks) &&
         within(m_nPixelLimitX, 0, kMaxPixels) && within(m_nPixelLimitY, 0, kMaxPixels) &&
         within(m_nScrollLimitLeft, -kMaxStageBlocks, kMaxStageBlocks) &&
         within(m_nScrollLimitRight, -kMaxStageBlocks, kMaxStageBlocks) &&
         within(m_nScrollLimitTop, -kMaxStageBlocks, kMaxStageBlocks) &&
         within(m_nScrollLimitBottom, -kMaxStageBlocks, kMaxStageBlocks) && StageCellsInRange(m_nWidth, m_nHeight);
}

// Returns the first placed chara that has a graphic number other than 0 and is operated by the
// player; later ones are ignored. The result is -1 when there is none, so it must be tested before
// it is used as an index.
int cStageData::FindHeroIndex() {
  for (int i = 0; i < static_cast<int>(m_PlacedCharas.size()); ++i) {
    const cCharaDef& c = m_PlacedCharas[i];
    if (c.m_GraphicNumber == 0) continue;
    if (c.m_Operator == 0) return i;
  }
  return -1;
}
