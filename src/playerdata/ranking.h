#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/containers.h"
#include "app/menu_scene_parts.h"
#include "records/record.h"

// Rankings: per stage and play mode five tables (score, time left, clear
// time, HP left, SP left) of 20 entries, in the file
// "user_data\{story|challenge|free}\<stage>.rkg".
//
// In a file: the version; the ranking's generic block (nothing); int32 table
// count; per table its generic block (m_bHigherFirst), int32 entry count and
// per entry its generic block (m_bUsed, m_nScore; the name).

inline constexpr int kRankingKinds = 5;
inline constexpr int kRankingEntries = 20;

class cRankingEntry : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cRankingEntry)
  cRankingEntry() { Clear(); }
  void SetupFields(int version) override;

  int32_t m_bUsed = 0;
  std::string m_strName;
  int32_t m_nScore = 0;
};

class cRankingTable : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cRankingTable)
  // As Reset.
  cRankingTable() { Reset(); }
  void SetupFields(int version) override;
  int Load(std::FILE* file) override;
  void Save(std::FILE* file) override;

  // Cleared (order flag 0) with exactly 20 unused entries.
  void Reset();
  // The place value would take: the first entry without a result, or the
  // first whose value is worse (below it when higher values rank first,
  // above it otherwise); -1 when none. An equal value ranks after the
  // existing one.
  int FindRank(int value) const;
  // Inserts {name, value} at its place and drops the last entry, so the
  // table keeps its length; a value without a place changes nothing.
  void Insert(const std::string& name, int value);
  cVector<cRankingEntry> m_Entries;
  int32_t m_bHigherFirst = 0;
};

class cRanking : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cRanking)
  cRanking() { Reset(); }
  void SetupFields(int version) override;
  // The tables; files of version 180 or below then get the five tables of
  // today with tables 3 and 4 ranking higher values first. Any file is
  // brought to five tables of 20 entries.
  int Load(std::FILE* file) override;
  void Save(std::FILE* file) override;
  // Five default tables with the order flags 1, 1, 0, 1, 1.
  void Reset();
  // Table kind (0-4) as the ranking panel shows it, the hint when the
  // current play mode ranks more than one kind; kind -1 (nothing shown)
  // for another kind.
  RankingPanel Panel(int kind) const;

  cVector<cRankingTable> m_Tables;
};

// The ranking of the stage last looked at.
extern cRanking g_Ranking;

// The ranking file of a stage in a play mode: 1 with the name in out; 0 for
// a mode without rankings (replay play). The story mode adds the stage-key
// suffix when key0 is not 0; the stage's folder is left out.
int MakeRankingFileName(std::string& out, int mode, const char* stageName, int key0, int key1, int key2);
// 1 when the file was read into ranking; otherwise the ranking is reset to
// the defaults and 0.
int LoadRanking(cRanking& ranking, int mode, const char* stageName, int key0, int key1, int key2);
// 1 when the ranking was written. 0 for a mode without rankings, when the
// write failed, or when the file there was written by a newer program or
// cannot be read (the file is then kept as it is).
int SaveRanking(cRanking& ranking, int mode, const char* stageName, int key0, int key1, int key2);
// Ranking kinds enabled for the mode by the project; 0 when its ranking
// switch is off.
int CountRankingKinds(int mode);

// The lines of the stage-clear results panel for the progress: score,
// time left, clear time, HP left and SP left. A line shows when the stage
// ranks its kind and the stage was started from a file or the current play
// mode ranks that kind.
ResultsLayout LayoutResults();
