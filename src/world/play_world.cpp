/*
 * Sets up and tears down the state of a running stage and removes its objects in two steps. The
 * Remove calls only mark an object and count it, so pointers to it stay valid until SweepRemoved
 * erases what was marked. Texts skip this and are released and erased at once.
 */
#include "world/play_world.h"

#include "world/chara.h"
#include "world/computer_chara.h"  // IWYU pragma: keep (the charas the world's lists destroy)
#include "world/item.h"
#include "world/shot.h"

cPlayWorld::cPlayWorld() {
  m_ScrollX.m_nAxis = 0;
  m_ScrollX.m_nView = kScreenWidth;
  m_ScrollY.m_nAxis = 1;
  m_ScrollY.m_nView = kScreenHeight;
  m_GroupCharas.resize(kGroupCount);
  m_GroupShots.resize(kGroupCount);
  m_StageVars.assign(1000, 0);
  m_LinkFlags.assign(60, 0);
  m_ActiveCharasLast = g_Charas.end();
  m_CharaOrderLast = g_Charas.end();
}

cPlayWorld::~cPlayWorld() {
  // Shots first: their links to the charas go with them.
  m_Shots.clear();
  ClearTexts();
  // A different world that has become current keeps its place.
  if (g_lpPlayWorld == this) g_lpPlayWorld = nullptr;
}

void cPlayWorld::EraseText(cText* text) {
  for (auto it = m_Texts.begin(); it != m_Texts.end(); ++it) {
    // Matched by address, so a copy of a text or a null pointer erases nothing.
    if (&*it != text) continue;
    it->Release();
    m_Texts.erase(it);
    return;
  }
}

void cPlayWorld::ClearTexts() {
  for (cText& text : m_Texts) text.Release();
  m_Texts.clear();
}

void cPlayWorld::RemoveChara(cChara* chara) {
  // A second call must neither unlink again nor raise the count.
  if (!chara || chara->m_bRemoved) return;
  chara->Unlink();
  chara->m_bRemoved = 1;
  ++m_nRemovalsPending;
}

void cPlayWorld::RemoveShot(cShot* shot) {
  if (!shot || shot->m_bRemoved) return;
  shot->Unlink();
  shot->m_bRemoved = 1;
  ++m_nRemovalsPending;
}

void cPlayWorld::RemoveItem(cItem* item) {
  if (!item) return;
  item->m_bRemoved = 1;
  // Marking an item twice counts it twice, which does no harm: SweepRemoved only compares the
  // count with 0.
  ++m_nRemovalsPending;
}

namespace {
template <class T, class A>
void EraseRemoved(cList<T, A>& list) {
  list.remove_if([](const T& object) { return object.m_bRemoved != 0; });
}

template <class T>
void ErasePointersToRemoved(cVector<cList<T*>>& groups) {
  for (auto& group : groups) group.remove_if([](const T* object) { return object->m_bRemoved != 0; });
}
}  // namespace

cPlayWorld::CharaListKey cPlayWorld::CurrentCharaListKey() const {
  // Size and end addresses can repeat when a new chara reuses freed memory; the change count still
  // differs after a sweep.
  return {g_Charas.size(), g_Charas.empty() ? nullptr : &g_Charas.front(),
          g_Charas.empty() ? nullptr : &g_Charas.back(), m_nCharaListChanges};
}

void cPlayWorld::SweepRemoved() {
  if (m_nRemovalsPending == 0) return;
  m_nRemovalsPending = 0;
  ++m_nCharaListChanges;
  // Pointer lists go first, because their test reads m_bRemoved through pointers that erasing the
  // objects would leave dangling.
  ErasePointersToRemoved(m_GroupCharas);
  ErasePointersToRemoved(m_GroupShots);
  EraseRemoved(g_Charas);
  EraseRemoved(m_Shots);
  EraseRemoved(g_Items);
}
