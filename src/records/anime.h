#pragma once
#include <cstdint>
#include <string>

#include "records/record.h"

// Frame animations of charas: a frame (a cell of the chara's bitmap and how
// long it shows), a named animation (a list of frames) and an animation set
// (a chara's four basic animations with three cell offsets).

// One frame. In a file it is the generic block alone: three int32 fields
// (cell, duration, lock) at every version.
class cAnimeFrame : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cAnimeFrame)

  // {cell 0, duration 1, lock 0}.
  cAnimeFrame();
  void SetupFields(int version) override;

  int32_t m_nCell = 0;      // cell of the frame's picture in the chara's bitmap
  int32_t m_nDuration = 1;  // tenths of a second (6 display frames each)
  // In an animation of the Anime list: non-zero locks this frame and every
  // later one against changes of animation that are not forced.
  int32_t m_bLock = 0;
};

// A named animation. In a file: the generic block (three settings from
// version 55 on: int16, int8, int16; then the name), then the int32 frame
// count and the frames.
class cAnime : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cAnime)

  // The default animation of Reset.
  cAnime();
  void SetupFields(int version) override;
  // Clear (name "", settings 0), one default frame, m_bSetting2 1.
  void Reset();
  // Generic block, then the frame list (emptied first; a count of 0 leaves
  // no frame).
  int Load(std::FILE* file) override;
  void Save(std::FILE* file) override;

  std::string m_strName;
  cVector<cAnimeFrame> m_Frames;
  // Stored and copied with the animation; nothing in the player reads them.
  int16_t m_nSetting1 = 0;
  int8_t m_bSetting2 = 1;
  int16_t m_nSetting3 = 0;
};

// A chara's animation set. In a file: the generic block (offsets 1 and 2,
// offset 3 from version 119 on, then the name), then the int32 animation
// count and the animations.
class cAnimeSet : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cAnimeSet)

  // The default set of ResetToDefaults.
  cAnimeSet();
  void SetupFields(int version) override;
  // Clear, offsets 4, 8, 0, the list brought to four animations (existing
  // ones kept) named "立ち", "立ち移動", "飛行", "飛行移動".
  void ResetToDefaults();
  // Generic block, the animation list, then the migrations: a set older
  // than 119 and again one older than 128 is brought to exactly four
  // animations; below 128 entries 2 and 3 are named "飛行" and "飛行移動".
  int Load(std::FILE* file) override;
  void Save(std::FILE* file) override;

  std::string m_strName;
  int32_t m_nCellOffset1 = 4;  // added to the cell while the chara is invincible
  int32_t m_nCellOffset2 = 8;  // added while the chara acts as a block
  int32_t m_nCellOffset3 = 0;  // added while the chara flies
  // 0 standing, 1 walking, 2 flying, 3 flying while moving.
  cVector<cAnime> m_Animes;
};
