/*
 * Keeps the result tables of one stage and play mode, places new values in them, and works out
 * what the ranking and results panels show. Loading and saving both take their path from
 * MakeRankingFileName, so the same stage, mode and keys lead to the same file. Code that indexes
 * by kind and row relies on the shape of five tables with 20 entries, which Reset sets up and Load
 * restores. The project's settings and the current play mode decide which kinds count.
 */
#include "playerdata/ranking.h"

#include <algorithm>

#include "app/app.h"
#include "app/scene.h"
#include "foundation/msgbox.h"
#include "foundation/text.h"
#include "app/format.h"
#include "app/menu_scene_parts.h"
#include "playerdata/file_replace.h"
#include "playerdata/save_data.h"
#include "records/record_list.h"
#include "records/stage/stage.h"
#include "records/system_data.h"

cRanking g_Ranking;

static_assert(kRankingKinds == kResultKinds, "a ranking table for every kind of result");

namespace {

// Order flag of each kind: only the clear time ranks lower values first.
constexpr int32_t kDefaultHigherFirst[kRankingKinds] = {1, 1, 0, 1, 1};

}  // namespace

void cRankingEntry::SetupFields(int) {
  ClearDescs();
  AddField4(&m_bUsed, 1);
  AddField4(&m_nScore, 1);
  AddStrings(&m_strName, 1);
}

void cRankingTable::SetupFields(int) {
  ClearDescs();
  AddField4(&m_bHigherFirst, 1);
}

int cRankingTable::Load(std::FILE* file) { return cRecord::Load(file) && LoadRecordList(m_Entries, file); }

void cRankingTable::Save(std::FILE* file) {
  cRecord::Save(file);
  SaveRecordList(m_Entries, file);
}

void cRankingTable::Reset() {
  Clear();
  m_Entries.assign(kRankingEntries, cRankingEntry());
}

// Walks from the best entry down. With higher values first and 900, 700 stored, 800 gives 1, as
// 700 is the first value below it; a second 700 passes both and gives 2, the first unused entry.
// In a full table a value that beats nothing gives -1.
int cRankingTable::FindRank(int value) const {
  for (size_t i = 0; i < m_Entries.size(); ++i) {
    const cRankingEntry& e = m_Entries[i];
    if (!e.m_bUsed) return static_cast<int>(i);
    if (m_bHigherFirst ? e.m_nScore < value : e.m_nScore > value) return static_cast<int>(i);
  }
  return -1;
}

void cRankingTable::Insert(const std::string& name, int value) {
  const int place = FindRank(value);
  cRankingEntry entry;
  entry.m_bUsed = 1;
  entry.m_strName = name;
  entry.m_nScore = value;
  // Without a place the new entry goes to the end, where pop_back drops it again; with one, the
  // table grows to 21 for a moment and loses its former last entry.
  if (place >= 0)
    m_Entries.insert(m_Entries.begin() + place, entry);
  else
    m_Entries.push_back(entry);
  m_Entries.pop_back();
}

void cRanking::SetupFields(int) { ClearDescs(); }

int cRanking::Load(std::FILE* file) {
  if (!cRecord::Load(file) || !LoadRecordList(m_Tables, file)) return 0;
  // Five tables of 20 entries, whatever the file held: every later use
  // indexes them by kind and row.
  const size_t stored = m_Tables.size();
  m_Tables.resize(kRankingKinds);
  // Tables added by the resize start with order flag 0, so each gets its kind's default: with 3
  // stored, tables 3 and 4 become higher-first, while tables 0 to 2 keep the flags read.
  for (size_t k = stored; k < m_Tables.size(); ++k) m_Tables[k].m_bHigherFirst = kDefaultHigherFirst[k];
  for (cRankingTable& table : m_Tables) table.m_Entries.resize(kRankingEntries);
  // The unsigned comparison keeps a negative version from counting as an old one.
  if (static_cast<unsigned>(g_nFileVersion) <= 180) {
    m_Tables[3].m_bHigherFirst = 1;
    m_Tables[4].m_bHigherFirst = 1;
  }
  return 1;
}

void cRanking::Save(std::FILE* file) {
  cRecord::Save(file);
  SaveRecordList(m_Tables, file);
}

void cRanking::Reset() {
  Clear();
  m_Tables.assign(kRankingKinds, cRankingTable());
  for (int k = 0; k < kRankingKinds; ++k) m_Tables[k].m_bHigherFirst = kDefaultHigherFirst[k];
}

RankingPanel cRanking::Panel(int kind) const {
  RankingPanel panel;
  if (kind < 0 || static_cast<size_t>(kind) >= m_Tables.size()) return panel;
  panel.kind = kind;
  for (const cRankingEntry& e : m_Tables[kind].m_Entries)
    panel.entries.push_back({e.m_bUsed != 0, e.m_strName, e.m_nScore});
  panel.kindsSwitchable = CountRankingKinds(g_SceneManager.m_nPlayMode) > 1;
  return panel;
}

int MakeRankingFileName(std::string& out, int mode, const char* stageName, int key0, int key1, int key2) {
  int folder = 0;
  switch (mode) {
    case PLAYMODE_STORY: folder = PATH_STORY_FOLDER; break;
    case PLAYMODE_CHALLENGE: folder = PATH_CHALLENGE_FOLDER; break;
    case PLAYMODE_FREE: folder = PATH_FREE_FOLDER; break;
    default: return 0;
  }
  std::string name = stageName ? stageName : "";
  if (mode == PLAYMODE_STORY && key0 != 0) AppendStageSuffix(name, key1, key2);
  // Stripping comes after the suffix, and leaves a bare name to join to the mode's own folder.
  StripDirectory(name);
  FormatString(out, "%s%s%s", g_PathTable[folder].c_str(), name.c_str(), g_FileKinds[FILEKIND_RANKING].c_str());
  return 1;
}

int LoadRanking(cRanking& ranking, int mode, const char* stageName, int key0, int key1, int key2) {
  std::string name;
  if (MakeRankingFileName(name, mode, stageName, key0, key1, key2) && ranking.LoadFile(name.c_str())) return 1;
  // The failed read may have changed ranking already, so it is set back to whole default tables.
  ranking.Reset();
  return 0;
}

int SaveRanking(cRanking& ranking, int mode, const char* stageName, int key0, int key1, int key2) {
  std::string name;
  if (!MakeRankingFileName(name, mode, stageName, key0, key1, key2)) return 0;
  cRanking scratch;
  if (CanReplacePlayerFile(name.c_str(), scratch) && ranking.SaveFile(name.c_str())) return 1;
  ReportUnsavedFile(name);
  return 0;
}

int CountRankingKinds(int mode) {
  if (mode < 0 || static_cast<size_t>(mode) >= g_SystemData.m_Rankings.size()) return 0;
  const cRankingSetting& setting = g_SystemData.m_Rankings[mode];
  if (!setting.m_bOn) return 0;
  int n = 0;
  for (char kind : setting.m_Kinds)
    if (kind) ++n;
  return n;
}

ResultsLayout LayoutResults() {
  ResultsLayout layout;
  const cSaveData& save = g_SaveData;
  // Listed in the order of the kinds, since k picks both the value and its flags below.
  const int32_t values[kRankingKinds] = {save.m_nScore, save.m_nSumTimeLeft, save.m_nSumPlayTime, save.m_nSumHpLeft,
                                         save.m_nSumSpLeft};
  const cVector<int32_t>& stageKinds = g_Stage.m_ResultFlags;
  const int mode = g_SceneManager.m_nPlayMode;
  const bool modeRanks =
      mode >= 0 && static_cast<size_t>(mode) < g_SystemData.m_Rankings.size() && g_SystemData.m_Rankings[mode].m_bOn;
  for (int k = 0; k < kRankingKinds; ++k) {
    layout.values[k] = values[k];
    const bool stageRanks = static_cast<size_t>(k) < stageKinds.size() && stageKinds[k] != 0;
    bool modeKind = false;
    if (modeRanks) {
      const cVector<char>& enabled = g_SystemData.m_Rankings[mode].m_Kinds;
      modeKind = static_cast<size_t>(k) < enabled.size() && enabled[k] != 0;
    }
    // A stage started from a file passes without the mode's switch, but still needs its own flag
    // for the kind.
    if (!stageRanks || !(g_bStartedFromFile || modeKind)) continue;
    layout.shown[k] = true;
    ++layout.lines;
    layout.labelChars = std::max(layout.labelChars, CountChars(TermText(5 + k).c_str()));
    // The widest shown line sets the width for all; a shown clear time takes at least 8, so beside
    // a score of 5 digits the result is 8.
    layout.digits = std::max({layout.digits, CountDigits(values[k]), k == kClearTimeKind ? 8 : 0});
  }
  return layout;
}
