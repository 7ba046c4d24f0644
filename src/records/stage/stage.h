#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/containers.h"
#include "records/flow_refs.h"
#include "records/record.h"
#include "records/stage/block_def.h"
#include "records/stage/chara_def.h"
#include "records/stage/item_def.h"
#include "records/stage_records.h"

// Last four bytes of every stage file of version 173 and newer.
constexpr int32_t STAGE_FILE_TRAILER = 123456789;

// One stage: its settings, its own palette of block, chara and item
// definitions, the objects placed on it, its background layers and its
// texts. Files "*.stg4_*"; also the stage record of a replay file.
//
// File form after the version header:
//   the generic block: the 98 settings of the current version (92 int32 and
//     6 doubles, 416 bytes; older versions hold fewer), string m_strText;
//   int32 n and n int32 result flags (n <= 0 keeps the flags held);
//   the five off-screen rules (cIntRecord8 each);
//   the palette: counted blocks, charas, items;
//   the placed lists: counted blocks, charas, items, each element preceded
//     by an int32 0;
//   counted backgrounds, counted string records;
//   int32 123456789 (files after version 172).

// The largest stage side, in blocks, that the player plays.
constexpr int kMaxStageBlocks = 1 << 20;
// The most blocks a stage may hold, width x height: 16 M, as many as a world
// map may hold (4096 x 4096 blocks; 32768, the farthest column a placed
// position reaches, by 512). A file that declares more is damaged: its
// block map, which takes a cell for every block, is never made.
constexpr int64_t kMaxStageCells = int64_t{1} << 24;
// 1 when a stage of that many columns and rows holds at most kMaxStageCells
// blocks (a side of 0 or below holds none).
int StageCellsInRange(int64_t width, int64_t height);

class cStageData : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cStageData)

  // The default stage (Reset).
  cStageData();

  // The default stage: settings at their defaults, no placed objects, one
  // default entry per palette list, one background filling the screen with
  // colour 16, five result flags on, the default off-screen rules.
  void Reset();
  // The defaults of the hero, chara, item and shot sizes.
  void SetDefaults();

  void SetupFields(int version) override;
  // The file form, the migrations of older files, then Normalize. 0 for a
  // short or corrupt file, or when the load is cancelled.
  int Load(std::FILE* file) override;
  // Normalize, then the file form at the current version.
  void Save(std::FILE* file) override;
  // The stage record of a replay: settings, result flags, off-screen rules,
  // backgrounds and strings from snapshot (the stage as loaded), the palette
  // and placed lists from this stage.
  void SaveForReplay(std::FILE* file, cStageData& snapshot);

  // Scroll limits kept inside the stage, the hit-level values, the music
  // number, palettes padded to 2 entries and every definition validated:
  // its references to the common palette against g_CommonPalette, those to
  // the stage palette against this stage's.
  void Normalize();
  // The entry counts of the stage's palette lists.
  PaletteSizes PaletteListSizes() const;
  // Sets the hit level and the values computed from it. The world updates
  // per frame are held to 1 .. kMaxUpdatesPerFrame whatever the level.
  void SetHitLevel(int level);
  static constexpr int kMaxUpdatesPerFrame = 100;

  // The hero: the first placed chara with a graphic that a player operates;
  // -1 when there is none.
  int FindHeroIndex();
  int HasHero() { return FindHeroIndex() != -1; }
  // 1 when the stage's size, pixel limits and scroll limits stay within
  // kMaxStageBlocks blocks, so that every position in pixels on the stage
  // is an int, and the stage holds at most kMaxStageCells blocks; a damaged
  // file can hold any value.
  int SizesInRange() const;

  // Readers of the background and string lists: int32 n, then n default
  // elements each read in place.
  static int LoadBackgrounds(cVector<cBackground>& list, std::FILE* file);
  static int LoadStringRecords(cVector<cStringRecord>& list, std::FILE* file);

  std::string m_strText;
  cVector<cBlockDef> m_PlacedBlocks;
  cVector<cCharaDef> m_PlacedCharas;
  cVector<cItemDef> m_PlacedItems;
  cVector<cBlockDef> m_PaletteBlocks;
  cVector<cCharaDef> m_PaletteCharas;
  cVector<cItemDef> m_PaletteItems;
  cVector<cBackground> m_Backgrounds;
  cVector<cStringRecord> m_Strings;

  int32_t m_nWidth = 0;
  int32_t m_nReserved1 = 0;
  int32_t m_nReserved2 = 0;
  int32_t m_nHeight = 0;
  int32_t m_bScrollLimitLeft = 0, m_bScrollLimitRight = 0, m_bScrollLimitTop = 0, m_bScrollLimitBottom = 0;
  int32_t m_nScrollLimitLeft = 0, m_nScrollLimitRight = 0, m_nScrollLimitTop = 0, m_nScrollLimitBottom = 0;
  int32_t m_nFrameRate = 60;
  int32_t m_bTimeLimit = 0;
  int32_t m_nTimeLimit = 200;
  int32_t m_nTimeWarning = 20;
  int32_t m_nScrollKindX = 0, m_nScrollKindY = 0;
  int32_t m_nAutoScrollSpeedX = 0, m_nAutoScrollSpeedY = 0;
  double m_dGravity = 0.4;
  int32_t m_nHitLevel = 10;
  int32_t m_nContactLevel = 0;
  int32_t m_nBgm = 0;
  int32_t m_bBgmLoop = 0;
  int32_t m_bBgmKeep = 0;
  int32_t m_bDrawByLayer = 1;
  int32_t m_bApplyCarriedStatus = 0;
  int32_t m_bStoreCarriedStatus = 0;
  int32_t m_bFloorOption = 1;  // the stage shows the status bar (taken by the play scene's set-up)
  int32_t m_bClearAutoAdvance = 0;
  int32_t m_bStartBanner = 0;
  int32_t m_bReadyBanner = 1;
  int32_t m_bClearBanner = 1;
  int32_t m_bGameOverBanner = 1;
  cVector<int32_t> m_ResultFlags;  // score, time left, clear time, HP left, SP left
  cIntRecord8 m_OffScreenRules[5];
  int32_t m_nHeroBodyW = 16, m_nHeroBodyH = 24, m_nHeroBodyFlyW = 16, m_nHeroBodyFlyH = 16;
  int32_t m_nHeroSizeW = 16, m_nHeroSizeH = 24, m_nHeroSizeFlyW = 16, m_nHeroSizeFlyH = 16;
  int32_t m_nHeroSmallW = 12, m_nHeroSmallH = 8;
  int32_t m_nHeroShotHitW = 16, m_nHeroShotHitH = 16;
  int32_t m_bHeroBodyBottom = 1, m_bHeroBodyFlyBottom = 0;
  int32_t m_bHeroSizeBottom = 1, m_bHeroSizeFlyBottom = 0;
  int32_t m_HeroPartParams[8] = {};
  int32_t m_nCharaBodyW = 16, m_nCharaBodyH = 24, m_nCharaBodyFlyW = 16, m_nCharaBodyFlyH = 16;
  int32_t m_nCharaSizeW = 12, m_nCharaSizeH = 24, m_nCharaSizeFlyW = 12, m_nCharaSizeFlyH = 16;
  int32_t m_nCharaShotHitW = 30, m_nCharaShotHitH = 30;
  int32_t m_bCharaBodyBottom = 1, m_bCharaBodyFlyBottom = 0;
  int32_t m_bCharaSizeBottom = 1, m_bCharaSizeFlyBottom = 0;
  int32_t m_nItemW = 28, m_nItemH = 28;
  int32_t m_nShotW = 16, m_nShotH = 16;
  int32_t m_nShotBox2W = 16, m_nShotBox2H = 16;
  int32_t m_nEnemyShotW = 16, m_nEnemyShotH = 16;
  int32_t m_nShotBox4W = 16, m_nShotBox4H = 16;
  int32_t m_nReserved3 = 1;
  // The loading road's own state, never saved.
  std::string m_strPath;
  int32_t m_bNumbered = 0;
  int32_t m_bLoaded = 0;
  int32_t m_nPixelLimitX = 0, m_nPixelLimitY = 0;
  int32_t m_nUpdatesPerTenth = 60;  // computed, never saved
  int32_t m_nUpdatesPerFrame = 10;
  double m_dUpdatesPerFrame = 10.0;
  double m_dUpdatesSquared = 100.0;
  double m_dSpeedLimit = 60.0;
  double m_dGravityPerUpdate = 0.004;
  double m_dSpeedLimitPerUpdate = 6.0;
  int32_t m_nUpdatesPer8Frames = 80;
  int32_t m_bContactOption = 1;
  int32_t m_nHeroHitImmunity = 30;
  int32_t m_nHeroInvincible = 0;
  int32_t m_nCharaHitImmunity = 30;
  int32_t m_nCharaInvincible = 0;

 private:
  void WriteSettingsAndRules(std::FILE* file);
  void WriteDefinitions(std::FILE* file);
  void WriteBackgroundsAndStrings(std::FILE* file);
  void Migrate();
};

// The stage being played, and the stage as it was loaded (settings, result
// flags, rules, backgrounds and strings only) that a replay carries.
extern cStageData g_Stage;
extern cStageData g_StageSnapshot;

// The item definition that palette (1 the common palette, 2 the current
// stage's) and index name; null for any other palette or an index outside
// the list.
cItemDef* FindItemDef(int8_t palette, int16_t index);

// Empty a list, then fill it with n default entries (each after its class's
// Reset).
void ResetBlockDefList(cVector<cBlockDef>& list, int n);
void ResetCharaDefList(cVector<cCharaDef>& list, int n);
void ResetItemDefList(cVector<cItemDef>& list, int n);
void ResetBackgroundList(cVector<cBackground>& list, int n);

// A cooperative stop of a stage read, checked between the definitions of a
// stage file: true on the stage loader's thread once its load has been
// called off (the read then fails); always false on other threads.
bool StageLoadCancelled();

// Setting label tables; each ends with an empty text.
extern const char* const g_ScrollKindLabels[];
extern const char* const g_ExtendXLabels[];
extern const char* const g_ExtendYLabels[];
extern const char* const g_HitLevelLabels[];
extern const char* const g_ContactLevelLabels[];
extern const char* const g_PositionLabels[];
extern const char* const g_PositionLabels2[];
extern const char* const g_DisplayModeLabels[];
extern const char* const g_ColourLabels[];
extern const char* const g_DirectionLabels[];
