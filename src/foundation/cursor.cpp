/*
 * Keeps the menu cursor's stack of positions, turns direction bits into a new index and screen
 * position, and sends sound requests. The move methods write through m_pCurrent into the top entry
 * of the stack. Since that pointer aims into the vector's own storage, each change of the stack's
 * size or a copy of it ends with Refresh.
 */
#include "foundation/cursor.h"

#include <algorithm>

#include "foundation/globals.h"
#include "foundation/input.h"
#include "foundation/sound.h"

cCursor g_MenuCursor;

cCursor::cCursor() { Reset(); }

// Copying the pointers as well would leave them aimed at the other cursor's stack.
cCursor::cCursor(const cCursor& other) : m_Stack(other.m_Stack) { Refresh(); }

cCursor& cCursor::operator=(const cCursor& other) {
  m_Stack = other.m_Stack;
  Refresh();
  return *this;
}

void cCursor::Refresh() {
  const int n = static_cast<int>(m_Stack.size());
  m_pCurrent = n > 0 ? &m_Stack[n - 1] : nullptr;
  m_pPrevious = n > 1 ? &m_Stack[n - 2] : nullptr;
}

void cCursor::Reset() {
  m_Stack.resize(1);
  m_Stack[0] = CursorPos{0, 0, 0, 0};
  Refresh();
}

void cCursor::Push(int mode) {
  m_Stack.push_back(CursorPos{0, 0, 0, 0});
  const int n = static_cast<int>(m_Stack.size());
  if (mode == 1 && n >= 2) m_Stack[n - 1] = m_Stack[n - 2];
  Refresh();
}

void cCursor::Pop(int mode) {
  const int n = static_cast<int>(m_Stack.size());
  if (n < 2) return;
  const CursorPos removed = m_Stack[n - 1];
  m_Stack.pop_back();
  // n is still the size before the pop: with 3 positions, the new top is index 1.
  CursorPos& top = m_Stack[n - 2];
  if (mode == 0)
    top = CursorPos{0, 0, 0, 0};
  else if (mode == 2)
    top = removed;
  Refresh();
}

void cCursor::MoveGrid(int bits, int originX, int originY, int stepX, int stepY, int columns, int rows) {
  if (columns < 0 || rows < 0 || !m_pCurrent) return;
  CursorPos& p = *m_pCurrent;
  if (bits & DIR_LEFT)
    --p.nColumn;
  else if (bits & DIR_RIGHT)
    ++p.nColumn;
  if (bits & DIR_UP)
    --p.nRow;
  else if (bits & DIR_DOWN)
    ++p.nRow;
  // Wraps at both ends: with 3 rows, down from row 2 gives 0 and up from row 0 gives 2.
  if (p.nRow < 0)
    p.nRow = rows - 1;
  else if (p.nRow >= rows)
    p.nRow = 0;
  if (p.nColumn < 0)
    p.nColumn = columns - 1;
  else if (p.nColumn >= columns)
    p.nColumn = 0;
  p.nX = originX + stepX * p.nColumn;
  p.nY = originY + stepY * p.nRow;
}

void cCursor::MoveList(int bits, int vertical, int32_t* scroll, int origin, int step, int fixed, int visible, int count,
                       int paging) {
  if (!m_pCurrent || !scroll) return;
  CursorPos& p = *m_pCurrent;
  int32_t& index = vertical ? p.nRow : p.nColumn;
  int32_t& s = *scroll;
  if (bits & DIR_UP) {
    // Tested before the index moves. With 5 visible and scroll 0, down from index 4 makes scroll 1
    // and index 5, still the last visible place.
    if (index - s <= 0) --s;
    --index;
  } else if (bits & DIR_DOWN) {
    if (index - s >= visible - 1) ++s;
    ++index;
  }
  if (paging) {
    if (bits & DIR_RIGHT) {
      if (s == count - visible) {
        index = count - 1;
      } else {
        // A page is one less than the visible count, so one entry stays in view; index and scroll
        // move together, which keeps the cursor's place.
        s += visible - 1;
        index += visible - 1;
      }
    } else if (bits & DIR_LEFT) {
      if (s == 0) {
        index = 0;
      } else {
        s -= visible - 1;
        index -= visible - 1;
      }
    }
  }
  // The upper bound comes first, so that an empty list ends at 0 and not at -1.
  if (index > count - 1) index = count - 1;
  if (index < 0) index = 0;
  s = std::clamp(s, 0, std::max(count - visible, 0));
  const int moving = origin + step * (index - s);
  if (vertical) {
    p.nY = moving;
    p.nX = fixed;
  } else {
    p.nX = moving;
    p.nY = fixed;
  }
}

void PlayCursorSE(int bits, int axes, int number) {
  // With sound off the table is empty: there is nothing to play (the tested
  // access would have no element to fall back on).
  if (g_SoundTable.empty()) return;
  if ((axes & 1) && (bits & (DIR_LEFT | DIR_RIGHT))) DSPlay(g_SoundTable[number], 0);
  if ((axes & 2) && (bits & (DIR_UP | DIR_DOWN))) DSPlay(g_SoundTable[number], 0);
}

void RequestSE(int number) { platform::SendMessageTo(g_hWnd.load(), UM_SE, static_cast<uintptr_t>(number), 0); }

void RequestUserSE(int n) {
  // The low 16 bits decide: 0x10003 gives entry 3, sound 19.
  const int16_t entry = static_cast<int16_t>(n & 0xFFFF);
  if (entry == 0) return;
  RequestSE(entry + 16);
}
