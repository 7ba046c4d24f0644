#pragma once
#include <cstdint>

#include "foundation/containers.h"

// The menu cursor: a stack of positions (one per open menu level) moved on
// a wrapping grid or in a scrolled list by the filtered direction bits of
// the input (1 left, 2 right, 4 up, 8 down). And the sound requests of the
// game thread.

struct CursorPos {
  int32_t nColumn;
  int32_t nRow;
  int32_t nX;  // screen position of the cursor
  int32_t nY;
};

class cCursor {
 public:
  cCursor();
  cCursor(const cCursor& other);
  cCursor& operator=(const cCursor& other);

  // One zeroed position, current; no previous one.
  void Reset();
  // A new zeroed position on top (mode 1: a copy of the parent's).
  void Push(int mode);
  // Back to the parent's position, which is cleared (mode 0), kept (1) or
  // given the removed position's values (2). Nothing with one position.
  void Pop(int mode);
  void MoveGrid(int bits, int originX, int originY, int stepX, int stepY, int columns, int rows);
  // scroll: the caller's first visible index, read and written.
  void MoveList(int bits, int vertical, int32_t* scroll, int origin, int step, int fixed, int visible, int count,
                int paging);

  CursorPos* m_pCurrent = nullptr;   // the top of the stack
  CursorPos* m_pPrevious = nullptr;  // the one below it, or null
  cVector<CursorPos> m_Stack;

 private:
  void Refresh();
};

// The cursor all menus share.
extern cCursor g_MenuCursor;

// Sound numbers: 0-16 the system sounds of the project, 16 + n entry n of
// the sound database.
constexpr uint32_t UM_SE = 0x0400 + 5;

// The system sounds, by what the game plays them for.
enum SystemSound : int {
  kSoundCursor = 0,
  kSoundDecide = 1,
  kSoundCancel = 2,
  kSoundRefuse = 3,
  kSoundMenuOpened = 4,
  kSoundSaved = 5,
  kSoundViewSwitched = 6,
  kSoundHit = 7,
  kSoundMiss = 8,
  kSoundDefeat = 9,
  kSoundJumpFloor = 10,
  kSoundMessage = 11,
  kSoundMessageKey = 12,
  kSoundTimeWarning = 13,
  kSoundStageClear = 14,
  kSoundExtraLife = 15,
  kSoundRanked = 16,
};

// Plays the sound at once on the calling thread, once when axes bit 0 is
// set and the bits move left or right, and once more when axes bit 1 is set
// and they move up or down.
void PlayCursorSE(int bits, int axes, int number);
// Asks the main window to play the sound and waits until it has started it.
void RequestSE(int number);
// Entry n of the sound database (the low 16 bits, signed); 0 plays nothing.
void RequestUserSE(int n);
