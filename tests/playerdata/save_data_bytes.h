#pragma once
#include <cstring>
#include <string>

#include "playerdata/save_data.h"
#include "records/record_bytes.h"

// Progress fixtures: a populated progress, and files of older versions made
// field by field from the layout of the progress.

// A progress with something in every part: two carried statuses (one with a
// flow), two best scores, stage records, odd flag and variable values.
inline cSaveData PopulatedProgress() {
  cSaveData p;
  p.ResetProgress(3);
  p.SetStageFile("data\\stg4\\c01-1.stg4", 1, 7, 3);
  p.m_bStatusStored = 1;
  p.m_CarryFlags[3] = 1;
  p.m_CharaStatus.resize(2);
  p.m_CharaStatus[0].m_Def.m_MaxHP = 99;
  p.m_CharaStatus[0].m_Def.m_Flows.resize(1);
  p.m_CharaStatus[0].m_Def.m_Flows[0].m_cID = 1;
  p.m_CharaStatus[1].m_nCarryLives = 4;
  p.m_nMapX = 5;
  p.m_nMapY = 6;
  p.m_nRound = 0x11223344;
  p.m_nStage = 2;
  p.m_nLives = 3;
  p.m_nLivesLeft = 2;
  p.m_nScore = 1234;
  p.m_nSumPlayTime = 12345;
  p.m_nSumHpLeft = 8;
  p.m_nBgmParam = 1;
  p.m_nMapDir = 2;
  p.m_bStepBack = 1;
  p.m_PrevCell[0] = 4;
  p.m_PrevCell[1] = 6;
  p.AddBestScore("a.", "a.", 0, 0, 0, 50);
  p.AddBestScore("b.", "b_c001_2.", 1, 1, 2, 70);
  p.m_nReached = 2;
  p.m_StageRecords[1].m_nFirst = 1;
  p.m_StageRecords[1].m_nSecond = 500;
  p.m_Flags[999] = 7;
  p.m_Vars[3] = 0x7FFFFFFF;
  p.m_Vars[1000] = -5;
  p.m_nSlot = 4;
  p.m_bAutoSave = 1;
  p.m_strName = "\x82\x60\x82\x61";  // two double-byte letters
  p.m_nRankingKind = 2;
  p.m_bMapEvent = 1;
  p.m_MapEvent[0] = 1;
  p.m_MapEvent[1] = 2;
  p.m_MapEvent[2] = 3;
  p.m_SaveTime.year = 2016;
  p.m_SaveTime.minute = 59;
  return p;
}

// The fields of the generic block with the version each came in at, in file
// order; an array is one descriptor of count values.
struct OldField {
  const char* name;
  unsigned from;
  int count;
};
inline constexpr OldField kOldFields[] = {
    {"statusStored", 0, 1}, {"mapX", 0, 1},       {"mapY", 0, 1},        {"node", 0, 1},       {"round", 0, 1},
    {"stageKey", 758, 3},   {"stage", 0, 1},      {"part", 0, 1},        {"lives", 0, 1},      {"livesLeft", 0, 1},
    {"stageScore", 0, 1},   {"score", 0, 1},      {"totalScore", 0, 1},  {"sumTime", 0, 1},    {"sumPlay", 0, 1},
    {"sumHp", 182, 1},      {"sumSp", 182, 1},    {"partSet", 0, 1},     {"bgmNo", 0, 1},      {"bgmParam", 166, 1},
    {"mapDir", 194, 1},     {"stepBack", 190, 1}, {"prevCell", 191, 2},  {"reached", 0, 1},    {"slot", 0, 1},
    {"autoSave", 169, 1},   {"recordView", 0, 1}, {"rankingKind", 0, 1}, {"mapEvent", 678, 1}, {"mapEvent01", 678, 2},
    {"mapEvent2", 679, 1},
};

// Every field holds a value of its own: its row in the table plus 1.
inline int32_t OldFieldValue(const char* name) {
  for (size_t i = 0; i < sizeof kOldFields / sizeof kOldFields[0]; ++i)
    if (std::strcmp(kOldFields[i].name, name) == 0) return static_cast<int32_t>(i + 1);
  return -1;
}

// The bytes a record writes in the layout of an older version.
inline std::string RecordBytesAt(cRecord& record, int version) {
  g_nDataVersion = version;
  record.SaveFile("old.dat");
  g_nDataVersion = kDataVersion;
  return ReadNativeFile("old.dat").substr(4);
}

// A progress file of version v: the block of the fields v has, the stage
// "st1.", base "base." (from 724) and name "nm", a save time, carry flags
// 0,1,0,1... (after 500), one carried status, one best score (stage "best.",
// base "bestbase." from 759, score 321), two stage records ({0,0}, {1,9}),
// 1000 flags of 0 and 1001 variables numbered 0-1000.
inline std::string OldProgressBytes(unsigned v) {
  Bytes b;
  b.i32(static_cast<int32_t>(v));
  int present = 0;
  for (const OldField& f : kOldFields)
    if (v >= f.from) ++present;
  b.i32(present);
  for (const OldField& f : kOldFields)
    if (v >= f.from)
      for (int i = 0; i < f.count; ++i) b.i32(OldFieldValue(f.name));
  b.i32(v >= 724 ? 3 : 2).str("st1.");
  if (v >= 724) b.str("base.");
  b.str("nm");
  for (int i = 0; i < 8; ++i) b.i16(static_cast<int16_t>(2000 + i));
  if (v > 500) {
    b.i32(25);
    for (int k = 0; k < 25; ++k) b.i32(k % 2);
  }
  cCharaStatus status;
  b.i32(1).raw(RecordBytesAt(status, static_cast<int>(v)));
  cBestScore best;
  best.m_strStage = "best.";
  best.m_strBaseName = "bestbase.";
  best.m_nScore = 321;
  b.i32(1).raw(RecordBytesAt(best, static_cast<int>(v)));
  b.i32(2).i32(2).i32(0).i32(0).i32(0).i32(2).i32(1).i32(9).i32(0);
  b.i32(1000);
  for (int i = 0; i < 1000; ++i) b.i32(0);
  b.i32(1001);
  for (int i = 0; i <= 1000; ++i) b.i32(i);
  return b.s;
}
