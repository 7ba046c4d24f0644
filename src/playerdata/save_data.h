#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/containers.h"
#include "platform/local_time.h"
#include "records/record.h"
#include "records/stage/chara_def.h"
#include "records/stage/progress.h"

class cStageData;
class cWorldStageNode;

// Carry-over status kinds of the hero from stage to stage.
inline constexpr int kCarryKinds = 25;
// Progress flags and game variables of a fresh progress.
inline constexpr int kProgressFlags = 1000;
inline constexpr int kProgressVars = 1001;
// Story save slots.
inline constexpr int kSaveSlots = 99;
// Lives of this value are unlimited.
inline constexpr int kUnlimitedLives = 999999;

// The play progress: the hero's place on the world map, flags and
// variables, lives, scores, the stage being played, carried statuses, best
// scores, the challenge records, the slot and its time, the ranking name.
// It is also the file form of the story slots, the challenge record and the
// progress block of a replay file:
//
//   the generic block (31 fields of 35 int32 at 881; three strings: stage
//   name, base name, player name), the save time (8 uint16), the carry flags (int32 n
//   and n int32, files after 500), the carried statuses, the best scores and
//   the stage records (each a counted record list), the flags and the
//   variables (each int32 n and n int32).
class cSaveData : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cSaveData)

  // Registered and reset with no stages.
  cSaveData() { ResetProgress(0); }

  void SetupFields(int version) override;
  // The file form at the file's version, the migrations of older files,
  // then Validate. Members an older file does not hold take their defaults
  // (never what the progress held before); the lists come out at least as
  // long as their users index them (25 carry flags, one carried status,
  // 1000 flags, 1001 variables, also from files before 754 that kept 1000).
  // 0 for a short or corrupt file.
  int Load(std::FILE* file) override;
  // Validate, then the file form.
  void Save(std::FILE* file) override;

  // A fresh progress for a project of stageCount stages.
  void ResetProgress(int stageCount);
  // The hero's cell and the cell a step back returns to inside the world
  // map (else the map's start cell and the hero's cell), one stage record
  // per stage of the project, stages reached no more than there are stages,
  // and the slot (-1 or 0-98), ranking kind (0-4) and record view (0-1)
  // within their ranges (else -1, 0, 0).
  void Validate();

  // Takes the stage file: the stage name cut after its '.' (a part suffix
  // "-1" becomes '.', which sets m_bPartSet), the keys, and the base name
  // (the stage name with the key suffix when key0 is not 0).
  void SetStageFile(const char* path, int key0, int key1, int key2);

  // Story slot n (0-98), stamped with the local time: 1 when written and
  // g_SaveSlots[n] then shows it; 0 when the write failed or the file there
  // is one this program must not replace (the file and the summary stay).
  int SaveSlot(int n);
  // Story slot n: 1 when read, the lives rule of the story applied; 0 when
  // missing, newer or unreadable, and the progress stays as it was.
  int LoadSlot(int n);
  // The challenge record, as LoadSlot (lives rule of the challenge).
  int LoadChallenge();
  // Writes the challenge record, as SaveSlot.
  int SaveChallenge();
  // The lives rule after a load: unlimited lives in the mode make both
  // counters 999999; otherwise lives left stored as unlimited become the
  // mode's lives.
  void ApplyLifeRule(int mode);

  void AddBestScore(const std::string& stageName, const std::string& baseName, int key0, int key1, int key2, int score);
  int GetBestScore(const std::string& baseName) const;
  // The total of the best scores of stages that the world map names.
  void CalcTotalScore();

  void SnapshotVars();
  // Back to the stage-start snapshot: with bRetry the variables, lives left
  // and score; otherwise the score, and the variables when the project asks
  // for it in this situation (always in replay play). Returns the score.
  int RestoreVars(int bRetry, int playMode, int bStartedFromFile);

  // Carried statuses of chara n (the hero is 0), kind by kind where the
  // project carries the kind: Store keeps the definition's members (kinds
  // 4, 11, 12, 22-24 take the values given), Apply writes back the kinds
  // this progress also holds into the definition, the stage and the lives.
  void StoreCarriedStatus(int n, const cCharaDef& def, int hp, int sp, int16_t kind4a, int kind4b, uint8_t kind4c,
                          int kind22, int lives, int bgm);
  void ApplyCarriedStatus(int n, cCharaDef& def, cStageData& stage);
  void GetCarriedHpSp(int n, int* hp, int* sp);
  void ClearCarriedStatus();

  void NewRound();
  // Moves m_nRankingKind to a kind enabled for the mode: steps > 0 that many
  // steps up, < 0 down, 0 up until an enabled kind; wraps within 0-4.
  void NextRankingKind(int mode, int steps);

  int32_t m_bStatusStored = 0;
  cVector<int32_t> m_CarryFlags;
  cVector<cCharaStatus> m_CharaStatus;
  int32_t m_nMapX = 0, m_nMapY = 0;
  const cWorldStageNode* m_pStageNode = nullptr;
  int32_t m_nStageNodeSlot = 0;  // its place in the file: written 0, read and ignored
  cVector<int32_t> m_Flags;
  int32_t m_nRound = 0;
  cVector<int32_t> m_Vars;
  std::string m_strStageName;
  std::string m_strBaseName;
  int32_t m_StageKey[3] = {};
  int32_t m_nStage = 0, m_nPart = 0;
  int32_t m_nLives = 0, m_nLivesLeft = 0;
  int32_t m_nStageScore = 0;
  int32_t m_nScore = 0;
  int32_t m_nTotalScore = 0;
  int32_t m_nSumTimeLeft = 0, m_nSumPlayTime = 0, m_nSumHpLeft = 0, m_nSumSpLeft = 0;
  int32_t m_bPartSet = 0;
  int32_t m_nBgmNo = 0, m_nBgmParam = 0;
  int32_t m_nMapDir = 0;
  int32_t m_bStepBack = 0;
  int32_t m_PrevCell[2] = {};
  cVector<cBestScore> m_BestScores;
  int32_t m_nReached = 0;
  cVector<cIntPair> m_StageRecords;
  cVector<int32_t> m_VarsSnapshot;
  int32_t m_nLivesSnapshot = 0, m_nScoreSnapshot = 0;
  int32_t m_nSlot = -1;
  int32_t m_bAutoSave = 0;
  platform::LocalTime m_SaveTime;
  std::string m_strName;
  int32_t m_nRecordView = 0;
  int32_t m_nRankingKind = 0;
  int32_t m_bMapEvent = 0;
  int32_t m_MapEvent[3] = {};

 private:
  // Writes this progress to a player file, unless the file there is one
  // this program must not replace (newer or unreadable).
  int WritePlayerFile(const char* path);
  // Both the project and this progress carry the kind.
  bool CarriesKind(int kind) const;
};

// Summary of one story slot for the slot lists. An unreadable slot (a file
// that is there but damaged, or written by a newer program) counts as used:
// nothing may overwrite it, and it cannot be continued.
class cSaveSlotInfo : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cSaveSlotInfo)
  cSaveSlotInfo() { Clear(); }
  void SetupFields(int version) override;

  int32_t m_bUsed = 0;
  platform::LocalTime m_SaveTime;
  int32_t m_bUnreadable = 0;  // memory only
};

extern cSaveData g_SaveData;
extern cSaveData g_ReplaySaveData;
extern cSaveData g_PrevReplaySaveData;
extern cVector<cSaveSlotInfo> g_SaveSlots;  // 99 slots

// "user_data\story\StoryNN.dat" of slot index n (0 gives Story01.dat).
void StorySlotFileName(std::string& out, int n);
// Fills slots (made 99 long) from the slot files: a missing file is free;
// one that reads is used with its save time; any other is used and
// unreadable.
void ScanSaveSlots(cVector<cSaveSlotInfo>& slots);
// Inserts "_c" + key1 in three digits + "_" + key2 before a final '.' of
// base ("stage." with 5, 2 gives "stage_c005_2.").
void AppendStageSuffix(std::string& base, int key1, int key2);
