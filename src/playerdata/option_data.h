#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "records/record.h"

// The player's options ("user_data\Option.dat"): palette level, music on or
// off, sound-effect volume, ranking registration mode and the fixed ranking
// name. In a file: the generic block of the four int32 in this order and the
// one string.
class cOptionData : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cOptionData)

  static constexpr int kMaxPaletteLevel = 23;
  static constexpr int kMaxSeVolume = 10;
  static constexpr int kMaxRankingMode = 3;

  // Registered and set to the defaults.
  cOptionData() { Reset(); }
  void Reset();
  void SetupFields(int version) override;
  // The generic block, then Clamp: a damaged or edited file never puts a
  // value outside its range (the volume and the palette level index tables).
  int Load(std::FILE* file) override;
  // Brings every value into its range (a stored value outside it is clamped
  // to the nearest end).
  void Clamp();

  int32_t m_nPaletteLevel = 0;
  int32_t m_bBgm = 1;
  int32_t m_nSeVolume = 7;
  int32_t m_nRankingMode = 0;
  std::string m_strFixedName = "aaa";
};

extern cOptionData g_OptionData;

// Reads the option file into g_OptionData: 1 when read (the values then
// clamped); 0 when it is missing or unreadable, and g_OptionData keeps what
// it held.
int LoadOptionData();
// Writes g_OptionData to the option file: 1 when written. 0 when the write
// failed or the file there is one this program must not replace (newer or
// unreadable); the old file is then kept.
int SaveOptionData();
