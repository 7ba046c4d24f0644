#include "records/sequences.h"

#include "records/database.h"

AnimTable g_AnimeSequences;
AnimTable g_EffectSequences;
cVector<CharaEffectForm> g_CharaEffectFormsFwd;
cVector<CharaEffectForm> g_CharaEffectFormsRev;
cVector<ScrEffectForm> g_ScrEffectFormsFwd;
cVector<ScrEffectForm> g_ScrEffectFormsRev;

namespace {

// The step table of one entry: frames are {cell, duration, lock} records;
// entry i of a list with per-frame locks when lockable.
template <class Frame>
void BuildSteps(AnimSteps& steps, const cVector<Frame>& frames, int i, bool lockable) {
  const int f = static_cast<int>(frames.size());
  steps.assign(static_cast<size_t>(f) + 1, ANIMSTEP{});
  bool locked = false;
  for (int k = 0; k < f; ++k) {
    const Frame& frame = frames[k];
    ANIMSTEP& step = steps[k];
    step.value = frame.m_nCell;
    // 32-bit arithmetic as stored: an absurd duration wraps instead of
    // overflowing.
    step.duration = static_cast<int32_t>(static_cast<uint32_t>(frame.m_nDuration) * 6u);
    if (i == 0) {
      step.duration = 0;
      step.lock = 1;
    } else {
      if constexpr (requires { frame.m_bLock; })
        if (lockable && frame.m_bLock) locked = true;
      step.lock = locked ? 1 : 0;
    }
  }
  steps[f] = i == 0 ? ANIMSTEP{-2, 0, 1} : ANIMSTEP{-4, 0, 0};
}

}  // namespace

void BuildAnimeSequences(AnimTable& out) {
  const cVector<cAnime>& animes = g_Database.m_Animes;
  const int n = static_cast<int>(animes.size());
  out.clear();
  out.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) BuildSteps(out[i], animes[i].m_Frames, i, true);
}

void BuildEffectSequences(AnimTable& out) {
  const cVector<cEffectDef>& effects = g_Database.m_Effects;
  const int n = static_cast<int>(effects.size());
  out.clear();
  out.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) BuildSteps(out[i], effects[i].m_Frames, i, false);
}

void BuildCharaEffectForms(cVector<CharaEffectForm>& forward, cVector<CharaEffectForm>& reversed) {
  const int m = static_cast<int>(g_Database.m_CharaEffects.size());
  forward.resize(static_cast<size_t>(m));
  reversed.resize(static_cast<size_t>(m));
  for (int i = 0; i < m; ++i) {
    PrepareCharaEffectDef(forward[i], static_cast<int16_t>(i), 0);
    PrepareCharaEffectDef(reversed[i], static_cast<int16_t>(i), 1);
  }
}

void BuildScrEffectForms(cVector<ScrEffectForm>& forward, cVector<ScrEffectForm>& reversed) {
  const int m = static_cast<int>(g_Database.m_ScrEffects.size());
  forward.resize(static_cast<size_t>(m));
  reversed.resize(static_cast<size_t>(m));
  for (int i = 0; i < m; ++i) {
    PrepareScreenEffectDef(forward[i], static_cast<int16_t>(i), 0);
    PrepareScreenEffectDef(reversed[i], static_cast<int16_t>(i), 1);
  }
}

void BuildRunTimeForms() {
  g_Database.CopyReversedLists();
  BuildAnimeSequences(g_AnimeSequences);
  BuildEffectSequences(g_EffectSequences);
  BuildCharaEffectForms(g_CharaEffectFormsFwd, g_CharaEffectFormsRev);
  BuildScrEffectForms(g_ScrEffectFormsFwd, g_ScrEffectFormsRev);
}
