#pragma once
// The members of the front end's scenes, listed once for the world hash
// and for the test that holds each list to its scene's layout (the visitor
// protocol of world/world_members.h).
#include "frontend/option_scene.h"
#include "frontend/stage_select_scene.h"
#include "frontend/title_scene.h"
#include "frontend/world_map_menu_scene.h"
#include "frontend/world_map_scene.h"
#include "world/world_members.h"  // IWYU pragma: keep (the members of the world's types, found when a list is visited)

template <class V>
void VisitMembers(V& v, const cScene& o) {
  v(o.m_nPhase), v(o.m_nStep);
  v.Skip(o.m_Phases);  // the phase functions, fixed by the scene's class
}

template <class V>
void VisitMembers(V& v, const cTitleScene& o) {
  v.Base(static_cast<const cScene&>(o));
  v(o.m_nCmdCount), v(o.m_CmdIds), v(o.m_nSlotTop), v(o.m_nSlotRows);
}

template <class V>
void VisitMembers(V& v, const cOptionScene& o) {
  v.Base(static_cast<const cScene&>(o));
  v(o.m_nCmdCount), v(o.m_CmdIds), v(o.m_nItem), v(o.m_nSavedValue);
  v.Skip(o.m_pValue);  // the option of m_nItem
  v(o.m_nMin), v(o.m_nMax);
}

template <class V>
void VisitMembers(V& v, const cWorldMapScene& o) {
  v.Base(static_cast<const cScene&>(o));
  v(o.m_nViewX), v(o.m_nViewY);
  // The map's object and stage node at the progress's map position.
  v.Skip(o.m_pObject), v.Skip(o.m_pNode);
  v(o.m_nDir), v(o.m_LastPos), v(o.m_RefreshPos), v(o.m_nBest), v(o.m_nHeroFrame), v(o.m_HeldButtons);
}

template <class V>
void VisitMembers(V& v, const cWorldMapMenuScene& o) {
  v.Base(static_cast<const cScene&>(o));
  v(o.m_nCmdCount), v(o.m_CmdIds), v(o.m_nSlotTop), v(o.m_nSlotRows);
}

template <class V>
void VisitMembers(V& v, const cStageSelectScene& o) {
  v.Base(static_cast<const cScene&>(o));
  v(o.m_nTop), v(o.m_nCount), v(o.m_nRows), v(o.m_HeldButtons);
}

// The current scene's own members, when it is one of the front end's.
template <class V>
void VisitCurrentScene(V& v, const cScene* scene) {
  if (auto* s = dynamic_cast<const cTitleScene*>(scene)) VisitMembers(v, *s);
  if (auto* s = dynamic_cast<const cOptionScene*>(scene)) VisitMembers(v, *s);
  if (auto* s = dynamic_cast<const cWorldMapScene*>(scene)) VisitMembers(v, *s);
  if (auto* s = dynamic_cast<const cWorldMapMenuScene*>(scene)) VisitMembers(v, *s);
  if (auto* s = dynamic_cast<const cStageSelectScene*>(scene)) VisitMembers(v, *s);
}
