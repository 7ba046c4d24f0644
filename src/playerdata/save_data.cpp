/*
 * Carries the play progress through a game and in and out of files. Load reads the record block
 * and the lists in the order Save writes them, fills in what older files lack and ends in
 * Validate, which measures the progress against g_WorldMap and g_SystemData; both must therefore
 * be loaded before a progress is read or written. Slots and the challenge record share
 * WritePlayerFile for writing and ApplyLifeRule after reading. Around a stage, SnapshotVars comes
 * before RestoreVars, and StoreCarriedStatus before ApplyCarriedStatus and GetCarriedHpSp, which
 * give nothing until a status is stored.
 */
#include "playerdata/save_data.h"

#include <algorithm>
#include <cstring>

#include "app/scene.h"
#include "foundation/log.h"
#include "foundation/msgbox.h"
#include "foundation/text.h"
#include "app/format.h"
#include "playerdata/file_replace.h"
#include "platform/files.h"
#include "records/record_list.h"
#include "records/stage/stage.h"
#include "records/system_data.h"
#include "records/world_map.h"

cSaveData g_SaveData;
// These two hold the progress as it was at the start of the recorded attempt, for g_Replay and
// g_PrevReplay; a replay is saved with its own copy because g_SaveData moves on during play.
cSaveData g_ReplaySaveData;
cSaveData g_PrevReplaySaveData;
cVector<cSaveSlotInfo> g_SaveSlots(kSaveSlots);

namespace {

// Load and Save move the time as one raw block of sizeof m_SaveTime bytes, so a change of the
// struct's size would shift everything behind it in the file.
static_assert(sizeof(platform::LocalTime) == 16, "the save time is stored as eight uint16");

// An int list of the progress: int32 n, then n int32; the list becomes
// exactly n long.
int LoadIntList(cVector<int32_t>& values, std::FILE* file) {
  int32_t n = 0;
  // The count comes from the file, so it is used as a size only once ReadCount has accepted it.
  if (!ReadCount(file, n, 4)) return 0;
  values.assign(static_cast<size_t>(n), 0);
  return ReadBytes(file, values.data(), sizeof(int32_t) * static_cast<size_t>(n));
}

// Sum in the 32-bit wrapping arithmetic of the stored totals.
int32_t AddWrapped(int32_t a, int64_t b) {
  // The sum is formed unsigned because signed overflow is undefined in C++: 2147483647 plus 1
  // gives -2147483648. b is 64 bits wide so that a caller can pass the difference of two int32
  // scores without overflow.
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(static_cast<int64_t>(b)));
}

// A kind beyond the end of the project's list counts as not carried, so a short list needs no
// filling up.
bool ProjectCarries(int kind) {
  const cVector<char>& flags = g_SystemData.m_CarryOverFlags;
  return kind >= 0 && static_cast<size_t>(kind) < flags.size() && flags[kind] != 0;
}

// The fallback stands for a mode the project's list does not reach, a negative one included.
int ProjectValue(const cVector<int32_t>& values, int mode, int fallback) {
  return mode >= 0 && static_cast<size_t>(mode) < values.size() ? values[mode] : fallback;
}

}  // namespace

// ---- cSaveData ---------------------------------------------------------------

void cSaveData::SetupFields(int version) {
  // The order of the registrations is the layout of the block, so a new field needs its own
  // version test at its place. A negative version turns into a huge unsigned one and gets the
  // newest layout.
  const unsigned v = static_cast<unsigned>(version);
  ClearDescs();
  AddField4(&m_bStatusStored, 1);
  AddField4(&m_nMapX, 1);
  AddField4(&m_nMapY, 1);
  AddField4(&m_nStageNodeSlot, 1);
  AddField4(&m_nRound, 1);
  if (v >= 758) AddField4(m_StageKey, 3);
  AddField4(&m_nStage, 1);
  AddField4(&m_nPart, 1);
  AddField4(&m_nLives, 1);
  AddField4(&m_nLivesLeft, 1);
  AddField4(&m_nStageScore, 1);
  AddField4(&m_nScore, 1);
  AddField4(&m_nTotalScore, 1);
  AddField4(&m_nSumTimeLeft, 1);
  AddField4(&m_nSumPlayTime, 1);
  if (v >= 182) {
    AddField4(&m_nSumHpLeft, 1);
    AddField4(&m_nSumSpLeft, 1);
  }
  AddField4(&m_bPartSet, 1);
  AddField4(&m_nBgmNo, 1);
  if (v >= 166) AddField4(&m_nBgmParam, 1);
  if (v >= 190) {
    // Nested because the members came one after another: files of 190 hold only the step-back
    // flag, 191 adds the cell, and 194 puts the direction in front of both.
    if (v >= 194) AddField4(&m_nMapDir, 1);
    AddField4(&m_bStepBack, 1);
    if (v >= 191) AddField4(m_PrevCell, 2);
  }
  AddField4(&m_nReached, 1);
  AddField4(&m_nSlot, 1);
  if (v >= 169) AddField4(&m_bAutoSave, 1);
  AddField4(&m_nRecordView, 1);
  AddField4(&m_nRankingKind, 1);
  if (v >= 678) {
    AddField4(&m_bMapEvent, 1);
    AddField4(m_MapEvent, 2);
    // Registered apart from the first two elements, since files of 678 hold just those two.
    if (v >= 679) AddField4(&m_MapEvent[2], 1);
  }
  AddStrings(&m_strStageName, 1);
  if (v >= 724) AddStrings(&m_strBaseName, 1);
  AddStrings(&m_strName, 1);
}

int cSaveData::Load(std::FILE* file) {
  const unsigned v = static_cast<unsigned>(g_nFileVersion);
  if (!cRecord::Load(file)) return 0;
  if (!ReadBytes(file, &m_SaveTime, sizeof m_SaveTime)) return 0;
  // This list stands between the save time and the carried statuses; reading it from a file of
  // version 500 or older would take the count of the next list for its own.
  if (v > 500 && !LoadIntList(m_CarryFlags, file)) return 0;
  if (!LoadRecordList(m_CharaStatus, file) || !LoadRecordList(m_BestScores, file) ||
      !LoadRecordList(m_StageRecords, file) || !LoadIntList(m_Flags, file) || !LoadIntList(m_Vars, file))
    return 0;
  // The stored number is read to keep the fields behind it in place, then dropped.
  m_nStageNodeSlot = 0;

  // Members that older files do not hold.
  if (v < 166) m_nBgmParam = 1;
  if (v < 169) m_bAutoSave = 0;
  if (v < 182) m_nSumHpLeft = m_nSumSpLeft = 0;
  if (v < 190) m_bStepBack = 0;
  if (v < 191) m_PrevCell[0] = m_PrevCell[1] = 0;
  if (v < 194) m_nMapDir = 0;
  // With each flag at 1, CarriesKind depends on the project's flags alone for these files.
  if (v <= 500) m_CarryFlags.assign(kCarryKinds, 1);
  if (v < 678) m_bMapEvent = m_MapEvent[0] = m_MapEvent[1] = 0;
  if (v < 679) m_MapEvent[2] = 0;
  // These files know no stage keys, so the base name has no suffix and equals the stage name.
  if (v < 724) m_strBaseName = m_strStageName;
  if (v < 758) m_StageKey[0] = m_StageKey[1] = m_StageKey[2] = 0;
  if (v < 754) {
    // Files of that time kept 1000 variables; common variable 1000 exists
    // today, so the list is made full again with it at 0.
    m_Vars.resize(kProgressVars - 1);
    // The list is first cut to 1000 and then grown to 1001, so the last variable is 0 even if the
    // file held a longer list.
    m_Vars.resize(kProgressVars, 0);
    m_VarsSnapshot.assign(m_Vars.size(), 0);
  }

  // Every user of the lists indexes them up to these lengths.
  if (m_CarryFlags.size() < static_cast<size_t>(kCarryKinds)) m_CarryFlags.resize(kCarryKinds, 0);
  // Index 0 is the hero, who thus has an entry even when the file's list is empty.
  if (m_CharaStatus.empty()) m_CharaStatus.resize(1);
  if (m_Flags.size() < static_cast<size_t>(kProgressFlags)) m_Flags.resize(kProgressFlags, 0);
  if (m_Vars.size() < static_cast<size_t>(kProgressVars)) m_Vars.resize(kProgressVars, 0);
  // Has to follow the resize above, which makes sure that index 0 exists. ResetProgress and
  // NewRound set the same flag to 1.
  if (v < 804) m_Flags[0] = 1;

  Validate();
  return 1;
}

void cSaveData::Save(std::FILE* file) {
  // Saving can change the progress in memory as well: cells, slot number and stage records are
  // brought into range before the first byte goes out.
  Validate();
  m_nStageNodeSlot = 0;
  cRecord::Save(file);
  WriteBytes(file, &m_SaveTime, sizeof m_SaveTime);
  SaveValueList(m_CarryFlags, file);
  SaveRecordList(m_CharaStatus, file);
  SaveRecordList(m_BestScores, file);
  SaveRecordList(m_StageRecords, file);
  SaveValueList(m_Flags, file);
  SaveValueList(m_Vars, file);
}

void cSaveData::ResetProgress(int stageCount) {
  Clear();
  m_CarryFlags.assign(kCarryKinds, 0);
  m_CharaStatus.clear();
  m_CharaStatus.resize(1);
  m_Flags.assign(kProgressFlags, 0);
  // Flag 0 starts at 1, unlike the other 999; Load and NewRound keep to the same rule.
  m_Flags[0] = 1;
  m_Vars.assign(kProgressVars, 0);
  m_BestScores.clear();
  m_StageRecords.clear();
  // A negative count would become an enormous size_t, so it is raised to 0 first.
  m_StageRecords.resize(static_cast<size_t>(std::max(stageCount, 0)));
  m_nReached = 1;
  m_nSlot = -1;
  m_strName = "aaa";
}

void cSaveData::Validate() {
  const cWorldMap& map = g_WorldMap;
  if (m_nMapX < 0 || m_nMapX >= map.m_nWidth) m_nMapX = map.m_nStartX;
  if (m_nMapY < 0 || m_nMapY >= map.m_nHeight) m_nMapY = map.m_nStartY;
  // The cell a step back returns to must lie on the map as well.
  if (m_PrevCell[0] < 0 || m_PrevCell[0] >= map.m_nWidth || m_PrevCell[1] < 0 || m_PrevCell[1] >= map.m_nHeight) {
    // Uses the hero's cell after its own correction above, so the order of these checks matters.
    m_PrevCell[0] = m_nMapX;
    m_PrevCell[1] = m_nMapY;
  }
  const int stages = std::max(g_SystemData.m_nStageCount, 0);
  // Records past the project's stage count are dropped for good, and missing ones are added. With
  // a stage count of 0 the whole list goes, which is why the system data must be loaded first.
  m_StageRecords.resize(static_cast<size_t>(stages));
  m_nReached = std::min(m_nReached, stages);
  // Numbers that the scenes use as indices of the slots and the rankings.
  if (m_nSlot < -1 || m_nSlot >= kSaveSlots) m_nSlot = -1;
  if (m_nRankingKind < 0 || m_nRankingKind > 4) m_nRankingKind = 0;
  if (m_nRecordView < 0 || m_nRecordView > 1) m_nRecordView = 0;
}

// ---- Stage names -------------------------------------------------------------

void AppendStageSuffix(std::string& base, int key1, int key2) {
  // The dot is taken off and put back so that the suffix lands in front of it; a base without a
  // dot simply gets the suffix at its end.
  const bool dot = !base.empty() && base.back() == '.';
  if (dot) base.pop_back();
  std::string number, suffix;
  FormatNumber(number, key1, 3, 1, 0);
  FormatString(suffix, "_c%s_%d", number.c_str(), key2);
  base += suffix;
  if (dot) base += '.';
}

void cSaveData::SetStageFile(const char* path, int key0, int key1, int key2) {
  // '-', '1' and '.' are never the trail byte of a double-byte character,
  // so a byte scan finds only real ones.
  std::string name = path ? path : "";
  name.resize(std::strlen(name.c_str()));
  m_StageKey[0] = key0;
  m_StageKey[1] = key1;
  m_StageKey[2] = key2;
  m_bPartSet = 0;
  size_t part = std::string::npos;
  // Searches from the end for the last "-1"; i stops at 1, so name[i - 1] stays in range, and
  // names shorter than two characters skip the loop.
  for (size_t i = name.size(); i-- > 1;) {
    if (name[i - 1] == '-' && name[i] == '1') {
      part = i - 1;
      break;
    }
  }
  if (part != std::string::npos) {
    m_bPartSet = 1;
    // For "ab-1.xyz" part is 2: the '-' becomes '.', and the cut to 3 characters leaves "ab.". The
    // branch below turns "ab.xyz" into "ab." too, so a stage in parts and one in a single file get
    // names of the same form.
    name[part] = '.';
    name.resize(part + 1);
  } else {
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot + 1);
  }
  m_strStageName = name;
  m_strBaseName = name;
  // The suffix goes into the base name only. As best scores are looked up by base name, "ab."
  // played with keys 1, 5, 2 scores as "ab_c005_2.", apart from the plain stage.
  if (key0 != 0) AppendStageSuffix(m_strBaseName, key1, key2);
}

// ---- Slots and the challenge record ----------------------------------------

void StorySlotFileName(std::string& out, int n) {
  std::string number;
  FormatNumber(number, n + 1, 2, 1, 0);
  FormatString(out, "%s%s.dat", g_PathTable[PATH_STORY_SLOT].c_str(), number.c_str());
}

void cSaveSlotInfo::SetupFields(int) {
  ClearDescs();
  AddField4(&m_bUsed, 1);
  // The save time is registered as eight 16-bit fields. m_bUnreadable is not registered, which
  // keeps it out of the record's file form.
  AddField2(&m_SaveTime, 8);
}

void ScanSaveSlots(cVector<cSaveSlotInfo>& slots) {
  slots.assign(kSaveSlots, cSaveSlotInfo());
  cSaveData scratch;
  std::string name;
  for (int i = 0; i < kSaveSlots; ++i) {
    StorySlotFileName(name, i);
    if (!platform::FileExists(name)) continue;
    cSaveSlotInfo& slot = slots[i];
    slot.m_bUsed = 1;
    // One scratch progress serves all the files; the reset keeps data of the slot before from
    // lingering in it.
    scratch.ResetProgress(0);
    if (scratch.LoadFile(name.c_str())) {
      slot.m_SaveTime = scratch.m_SaveTime;
    } else {
      slot.m_bUnreadable = 1;
      Log("%s cannot be read; the slot is kept as it is", platform::ShownGamePath(name).c_str());
    }
  }
}

int cSaveData::WritePlayerFile(const char* path) {
  cSaveData scratch;
  // SaveFile runs only after the check has passed, and both kinds of failure end in the same
  // report. The check gets a scratch progress so that this one, which is about to be written, is
  // not disturbed.
  if (CanReplacePlayerFile(path, scratch) && SaveFile(path)) return 1;
  ReportUnsavedFile(path);
  return 0;
}

int cSaveData::SaveSlot(int n) {
  if (n < 0 || n >= kSaveSlots) return 0;
  std::string name;
  StorySlotFileName(name, n);
  const platform::LocalTime before = m_SaveTime;
  // The stamp must be set before writing because Save stores m_SaveTime; the earlier time is kept
  // to put back if the write fails.
  m_SaveTime = platform::GetLocalTime();
  if (!WritePlayerFile(name.c_str())) {
    m_SaveTime = before;
    return 0;
  }
  if (g_SaveSlots.size() < static_cast<size_t>(kSaveSlots)) g_SaveSlots.resize(kSaveSlots);
  cSaveSlotInfo& slot = g_SaveSlots[n];
  slot.m_bUsed = 1;
  slot.m_bUnreadable = 0;
  slot.m_SaveTime = m_SaveTime;
  return 1;
}

int cSaveData::LoadSlot(int n) {
  if (n < 0 || n >= kSaveSlots) return 0;
  std::string name;
  StorySlotFileName(name, n);
  // m_nSlot is afterwards what the file held, not n; a caller that needs the two to agree has to
  // set it.
  if (!LoadFile(name.c_str())) return 0;
  ApplyLifeRule(PLAYMODE_STORY);
  return 1;
}

int cSaveData::LoadChallenge() {
  if (!LoadFile(g_PathTable[PATH_CHALLENGE_DATA].c_str())) return 0;
  ApplyLifeRule(PLAYMODE_CHALLENGE);
  return 1;
}

int cSaveData::SaveChallenge() { return WritePlayerFile(g_PathTable[PATH_CHALLENGE_DATA].c_str()); }

void cSaveData::ApplyLifeRule(int mode) {
  if (ProjectValue(g_SystemData.m_UnlimitedLives, mode, 0)) {
    // A mode without an entry falls back to 0 here and counts as limited.
    m_nLives = m_nLivesLeft = kUnlimitedLives;
  } else if (m_nLivesLeft == kUnlimitedLives) {
    // With 3 start lives, a stored 999999 becomes 3, while a stored 7 stays 7. A mode without an
    // entry keeps the stored value, and m_nLives is not touched in this branch.
    m_nLivesLeft = ProjectValue(g_SystemData.m_StartLives, mode, m_nLivesLeft);
  }
}

// ---- Best scores ---------------------------------------------------------------

void cSaveData::AddBestScore(const std::string& stageName, const std::string& baseName, int key0, int key1, int key2,
                             int score) {
  for (cBestScore& entry : m_BestScores) {
    if (std::strcmp(entry.m_strBaseName.c_str(), baseName.c_str()) != 0) continue;
    if (entry.m_nScore < score) {
      // Only the gain is added, so a stage counts once in the total: with 300 on record, a score
      // of 450 adds 150 and a score of 200 changes nothing.
      m_nTotalScore = AddWrapped(m_nTotalScore, static_cast<int64_t>(score) - entry.m_nScore);
      entry.m_nScore = score;
    }
    return;
  }
  cBestScore entry;
  entry.m_strStage = stageName;
  entry.m_strBaseName = baseName;
  entry.m_bSuffix = key0;
  entry.m_nSuffix1 = key1;
  entry.m_nSuffix2 = key2;
  entry.m_nScore = score;
  m_BestScores.push_back(entry);
  m_nTotalScore = AddWrapped(m_nTotalScore, score);
}

// A result of 0 means either no entry or a best score of 0.
int cSaveData::GetBestScore(const std::string& baseName) const {
  for (const cBestScore& entry : m_BestScores)
    if (std::strcmp(entry.m_strBaseName.c_str(), baseName.c_str()) == 0) return entry.m_nScore;
  return 0;
}

// Replaces the running total that AddBestScore keeps. Entries the world map does not name stay in
// the list but are left out of the sum.
void cSaveData::CalcTotalScore() {
  int32_t total = 0;
  for (const cBestScore& entry : m_BestScores)
    if (g_WorldMap.FindStageNode(entry.m_strStage.c_str(), entry.m_bSuffix, entry.m_nSuffix1, entry.m_nSuffix2))
      total = AddWrapped(total, entry.m_nScore);
  m_nTotalScore = total;
}

// ---- Stage-start snapshot ------------------------------------------------------

void cSaveData::SnapshotVars() {
  // The snapshot lives in memory only, as neither SetupFields nor Save includes it. Progress flags
  // are not part of it, so RestoreVars leaves them as they are.
  m_VarsSnapshot = m_Vars;
  m_nLivesSnapshot = m_nLivesLeft;
  m_nScoreSnapshot = m_nScore;
}

int cSaveData::RestoreVars(int bRetry, int playMode, int bStartedFromFile) {
  bool vars = bRetry != 0;
  if (!bRetry) {
    // The order decides: replay play comes first, then a start from a file with its own project
    // setting, and only then the setting of the mode. A retry skips all of this and takes the
    // variables back.
    if (playMode == PLAYMODE_REPLAY)
      vars = true;
    else if (bStartedFromFile)
      vars = g_SystemData.m_bTestRestoreVars != 0;
    else if (playMode == PLAYMODE_STORY)
      vars = g_SystemData.m_bStoryRestoreVars != 0;
    else if (playMode == PLAYMODE_CHALLENGE)
      vars = g_SystemData.m_bChallengeRestoreVars != 0;
    else if (playMode == PLAYMODE_FREE)
      vars = g_SystemData.m_bFreeRestoreVars != 0;
  }
  // Without a snapshot of this stage there is nothing to go back to.
  if (vars && m_VarsSnapshot.size() >= static_cast<size_t>(kProgressVars)) m_Vars = m_VarsSnapshot;
  // Lives come back only on a retry; otherwise those lost since the snapshot stay lost, while the
  // score returns in both cases.
  if (bRetry) m_nLivesLeft = m_nLivesSnapshot;
  m_nScore = m_nScoreSnapshot;
  return m_nScore;
}

// ---- Carried statuses ----------------------------------------------------------

bool cSaveData::CarriesKind(int kind) const {
  // ProjectCarries comes first because it also turns away a negative kind, which the cast behind
  // it would make a huge index.
  return ProjectCarries(kind) && static_cast<size_t>(kind) < m_CarryFlags.size() && m_CarryFlags[kind] != 0;
}

namespace {

// Copies the definition members of a carry-over kind (the kinds that are
// groups of chara-definition members; 4 is the normal chara effect).
// Returns false for the kinds held outside the definition (11, 12, 22-24).
bool CopyCarriedMembers(int kind, const cCharaDef& from, cCharaDef& to) {
  switch (kind) {
    case 0:
      to.m_GraphicNumber = from.m_GraphicNumber;
      to.m_GraphicKind = from.m_GraphicKind;
      to.m_GraphicSub = from.m_GraphicSub;
      return true;
    case 1:
      if (to.m_AnimeSet != from.m_AnimeSet) to.m_AnimeSet = from.m_AnimeSet;
      return true;
    case 2: to.m_Z = from.m_Z; return true;
    case 3: to.m_Transparent = from.m_Transparent; return true;
    case 4:
      to.m_CharaEffect = from.m_CharaEffect;
      to.m_CharaEffectMode = from.m_CharaEffectMode;
      to.m_CharaEffectRepeat = from.m_CharaEffectRepeat;
      return true;
    case 5: to.m_FixedFacing = from.m_FixedFacing; return true;
    case 6: to.m_MoveMode = from.m_MoveMode; return true;
    case 7: to.m_Invincible = from.m_Invincible; return true;
    case 8: to.m_Giant = from.m_Giant; return true;
    case 9: to.m_ScrollSync = from.m_ScrollSync; return true;
    case 10:
      to.m_VisionKind = from.m_VisionKind;
      to.m_Sight = from.m_Sight;
      return true;
    case 13: to.m_MaxHP = from.m_MaxHP; return true;
    case 14: to.m_MaxSP = from.m_MaxSP; return true;
    case 15: to.m_BodyBox = from.m_BodyBox; return true;
    case 16: to.m_Power = from.m_Power; return true;
    case 17: to.m_Impact = from.m_Impact; return true;
    case 18: to.m_Defence = from.m_Defence; return true;
    case 19: to.m_ImpactResist = from.m_ImpactResist; return true;
    case 20: to.m_Stop = from.m_Stop; return true;
    case 21: AssignRecords(to.m_Flows, from.m_Flows); return true;
    default: return false;
  }
}

}  // namespace

void cSaveData::StoreCarriedStatus(int n, const cCharaDef& def, int hp, int sp, int16_t kind4a, int kind4b,
                                   uint8_t kind4c, int kind22, int lives, int bgm) {
  if (n < 0) return;
  // The list grows to reach n; entries added in between hold default statuses.
  if (m_CharaStatus.size() <= static_cast<size_t>(n)) m_CharaStatus.resize(static_cast<size_t>(n) + 1);
  if (m_CarryFlags.size() < static_cast<size_t>(kCarryKinds)) m_CarryFlags.resize(kCarryKinds, 0);
  m_bStatusStored = 1;
  cCharaStatus& status = m_CharaStatus[n];
  for (int kind = 0; kind < kCarryKinds; ++kind) {
    // A kind the project does not carry keeps its old value and flag.
    if (!ProjectCarries(kind)) continue;
    switch (kind) {
      case 4:  // the chara's running effect, which the caller knows
        status.m_Def.m_CharaEffect = kind4a;
        status.m_Def.m_CharaEffectMode = static_cast<int8_t>(kind4b);
        status.m_Def.m_CharaEffectRepeat = kind4c;
        break;
      case 11: status.m_nCarry11 = hp; break;
      case 12: status.m_nCarry12 = sp; break;
      case 22: status.m_nCarryTime = kind22; break;
      case 23: status.m_nCarryLives = lives; break;
      case 24: status.m_nCarryBgm = bgm; break;
      default: CopyCarriedMembers(kind, def, status.m_Def); break;
    }
    // The flags are kept per kind, not per chara, so storing one chara marks the kind as held for
    // the whole list.
    m_CarryFlags[kind] = 1;
  }
}

void cSaveData::ApplyCarriedStatus(int n, cCharaDef& def, cStageData& stage) {
  if (!m_bStatusStored || n < 0 || static_cast<size_t>(n) >= m_CharaStatus.size()) return;
  const cCharaStatus& status = m_CharaStatus[n];
  for (int kind = 0; kind < kCarryKinds; ++kind) {
    if (!CarriesKind(kind)) continue;
    switch (kind) {
      case 22: stage.m_nTimeLimit = status.m_nCarryTime; break;
      // Lives go to this progress, whereas time limit and music go to the stage and the remaining
      // kinds to the definition.
      case 23: m_nLivesLeft = status.m_nCarryLives; break;
      case 24: stage.m_nBgm = status.m_nCarryBgm; break;
      default:  // 11 and 12 are read by GetCarriedHpSp
        CopyCarriedMembers(kind, status.m_Def, def);
        // A carried graphic number of 0 is turned into 1 in the definition; the stored status
        // keeps its 0.
        if (kind == 0 && def.m_GraphicNumber == 0) def.m_GraphicNumber = 1;
        break;
    }
  }
}

// Either pointer may be null. A value that is not carried is left untouched, so the caller must
// set its defaults beforehand.
void cSaveData::GetCarriedHpSp(int n, int* hp, int* sp) {
  if (!m_bStatusStored || n < 0 || static_cast<size_t>(n) >= m_CharaStatus.size()) return;
  const cCharaStatus& status = m_CharaStatus[n];
  if (hp && CarriesKind(11)) *hp = status.m_nCarry11;
  if (sp && CarriesKind(12)) *sp = status.m_nCarry12;
}

// Only the flags are cleared. The stored values remain but are not applied until
// StoreCarriedStatus sets the flag again.
void cSaveData::ClearCarriedStatus() {
  const cVector<char>& clear = g_SystemData.m_MissClearFlags;
  for (size_t k = 0; k < clear.size() && k < m_CarryFlags.size(); ++k)
    if (clear[k]) m_CarryFlags[k] = 0;
}

// ---- Rounds and ranking kinds --------------------------------------------------

void cSaveData::NewRound() {
  m_nRound = AddWrapped(m_nRound, 1);
  // A flag list longer than 1000 keeps its length. Variables, scores and lives pass into the new
  // round unchanged.
  m_Flags.assign(std::max(m_Flags.size(), static_cast<size_t>(kProgressFlags)), 0);
  m_Flags[0] = 1;
  m_nMapX = g_WorldMap.m_nStartX;
  m_nMapY = g_WorldMap.m_nStartY;
}

void cSaveData::NextRankingKind(int mode, int steps) {
  if (mode < 0 || static_cast<size_t>(mode) >= g_SystemData.m_Rankings.size()) return;
  const cVector<char>& kinds = g_SystemData.m_Rankings[mode].m_Kinds;
  auto enabled = [&](int k) { return static_cast<size_t>(k) < kinds.size() && kinds[k] != 0; };
  int count = 0;
  for (int k = 0; k < 5; ++k)
    if (enabled(k)) ++count;
  // Without an enabled kind the loops below would never end, and the remainder would divide by 0.
  if (count == 0) return;
  auto step = [](int k, int d) {
    k += d;
    return k > 4 ? 0 : k < 0 ? 4 : k;
  };
  int k = m_nRankingKind < 0 || m_nRankingKind > 4 ? 0 : m_nRankingKind;
  // With 0 steps an enabled kind stays, and a disabled one moves up to the next enabled.
  if (steps == 0) {
    while (!enabled(k)) k = step(k, 1);
  } else {
    // Every count enabled kinds the steps come round again.
    const int dir = steps > 0 ? 1 : -1;
    // With kinds 0, 2 and 3 enabled, 7 steps from 0 leave a remainder of 1 and end on 2. The
    // negation is done in 64 bits because the lowest int has no positive counterpart.
    int n = static_cast<int>((steps > 0 ? static_cast<int64_t>(steps) : -static_cast<int64_t>(steps)) % count);
    // In the same example, 3 steps from the disabled 1 give a remainder of 0; n becomes 3 and the
    // walk over 2 and 3 ends on 0.
    if (n == 0 && !enabled(k)) n = count;  // from a disabled kind a full round lands on an enabled one
    for (int i = 0; i < n; ++i) {
      do k = step(k, dir);
      while (!enabled(k));
    }
  }
  m_nRankingKind = k;
}
