#pragma once
// The play scene's own members, listed once for the world hash and for the
// test that holds the list to the scene's layout (the visitor protocol of
// world/world_members.h). The hash takes each part where the world's list
// marks it (v.Scene(part)); a member added to the scene goes into a part.
#include "scene/play_scene.h"
#include "world/world_members.h"  // IWYU pragma: keep (the members of the world's types, found when a list is visited)

constexpr int kPlaySceneParts = 6;

template <class V>
void VisitPlaySceneMembers(V& v, const cPlayScene& o, int part) {
  switch (part) {
    case 0:
      v(o.m_nPhase), v(o.m_nStep), v(o.m_bMissFollowUp);
      v(o.m_nSavedPhase), v(o.m_nSavedStep);
      break;
    case 1: v(o.m_nHeroCount); break;
    case 2: v(o.m_nSubStepTotal); break;
    case 3:
      v(o.m_nPlayFrames), v(o.m_nPlayTime), v(o.m_nPhaseCount), v(o.m_nBannerCount), v(o.m_nSeed), v(o.m_bKeyLatch);
      break;
    case 4: v(o.m_bEraseCharas), v(o.m_bEraseBlockCharas), v(o.m_bEraseItems); break;
    case 5:
      v(o.m_bNewRank), v(o.m_NewRanks), v(o.m_Results), v(o.m_strRankingName), v(o.m_bRankingEntered);
      v(o.m_bShowStatus);
      v.Skip(o.m_PauseMenu);  // rebuilt from the settings every paused frame
      break;
    default: break;
  }
}

// The whole scene: its parts, the scene's phase functions and the world it
// stands on.
template <class V>
void VisitMembers(V& v, const cPlayScene& o) {
  for (int part = 0; part < kPlaySceneParts; ++part) VisitPlaySceneMembers(v, o, part);
  v.Skip(o.m_Phases);  // the phase functions, fixed by the scene's class
  v.Base(static_cast<const cPlayWorld&>(o));
}
