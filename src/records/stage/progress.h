#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "records/record.h"
#include "records/stage/chara_def.h"

// Elements of the lists of play progress that the save data keeps.

// The carried-over state of one chara. Record form: the generic block (five
// int32, no strings), then the embedded definition in its own form (which
// inherits and validates against the current palettes and database: its
// template is checked against the common palette and the current stage's as
// it saves).
class cCharaStatus : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cCharaStatus)

  cCharaStatus() { Clear(); }
  void SetupFields(int version) override;
  int Load(std::FILE* file) override;
  void Save(std::FILE* file) override;

  cCharaDef m_Def;
  int32_t m_nCarry11 = 0;
  int32_t m_nCarry12 = 0;
  int32_t m_nCarryTime = 0;   // carry-over kind 22: the stage's time limit
  int32_t m_nCarryLives = 0;  // 23
  int32_t m_nCarryBgm = 0;    // 24: the stage music
};

// The best score reached on one stage. Fields: from 759 the suffix flag and
// the two suffix numbers, then the score; strings: the stage, from 759 the
// base name. Records before 759 take the stage as base name and no suffix.
class cBestScore : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cBestScore)

  cBestScore() { Clear(); }
  void SetupFields(int version) override;
  int Load(std::FILE* file) override;

  std::string m_strStage;
  std::string m_strBaseName;
  int32_t m_bSuffix = 0;
  int32_t m_nSuffix1 = 0;
  int32_t m_nSuffix2 = 0;
  int32_t m_nScore = 0;
};

// Two int32 at every version; the registration of every record made of two
// ints.
class cIntPair : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cIntPair)

  cIntPair() { Clear(); }
  void SetupFields(int version) override;

  int32_t m_nFirst = 0;
  int32_t m_nSecond = 0;
};
