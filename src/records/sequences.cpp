#include "records/sequences.h"

#include <cstdlib>
#include <utility>

#include "records/database.h"
#include "records/effect_def.h"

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
    const int16_t index = static_cast<int16_t>(i);
    PrepareCharaEffectDef(forward[i], g_Database.m_CharaEffects[index], index, 0);
    PrepareCharaEffectDef(reversed[i], g_Database.m_CharaEffectsRev[index], index, 1);
  }
}

void BuildScrEffectForms(cVector<ScrEffectForm>& forward, cVector<ScrEffectForm>& reversed) {
  const int m = static_cast<int>(g_Database.m_ScrEffects.size());
  forward.resize(static_cast<size_t>(m));
  reversed.resize(static_cast<size_t>(m));
  for (int i = 0; i < m; ++i) {
    const int16_t index = static_cast<int16_t>(i);
    PrepareScreenEffectDef(forward[i], g_Database.m_ScrEffects[index], index, 0);
    PrepareScreenEffectDef(reversed[i], g_Database.m_ScrEffectsRev[index], index, 1);
  }
}

void BuildRunTimeForms() {
  g_Database.CopyReversedLists();
  BuildAnimeSequences(g_AnimeSequences);
  BuildEffectSequences(g_EffectSequences);
  BuildCharaEffectForms(g_CharaEffectFormsFwd, g_CharaEffectFormsRev);
  BuildScrEffectForms(g_ScrEffectFormsFwd, g_ScrEffectFormsRev);
}

namespace {

constexpr double kTenthPerFrame = 1.0 / 6.0;

// The change per display frame that takes a value from start to end in
// time tenths of a second. A time of 0 or below covers the whole distance
// in one frame.
double StepPerFrame(int32_t start, int32_t end, int32_t time) {
  const double distance = std::abs(static_cast<double>(end) - static_cast<double>(start));
  const double frames = static_cast<double>(time) * 6.0;
  return frames > 0 ? distance / frames : distance;
}

}  // namespace

void PrepareCharaEffectDef(CharaEffectForm& form, cCharaEffectDef& def, int16_t index, int variant) {
  form = CharaEffectForm{};
  form.nNumber = index;
  form.lpDef = &def;
  const int kind = def.m_nKind;
  int32_t* p = def.m_Params;
  form.nDuration = p[0];
  if (kind < 1 || kind > 16) {
    // A kind this program does not know draws the chara plainly for the
    // effect's time, then ends like any other.
    form.dStep = kTenthPerFrame;
    return;
  }
  // Blink and translucency have no start and end to exchange: their second
  // parameter is the blink interval in either direction.
  const bool blinks = kind == 6 || kind == 14;
  if (variant == 1 && !blinks) std::swap(p[1], p[2]);
  if (blinks) {
    // Blink and translucency count the time.
    form.nStart = 0;
    form.nEnd = p[0];
    form.dValue = 0;
    form.dStep = kTenthPerFrame;
  } else {
    form.nStart = p[1];
    form.nEnd = p[2];
    form.dValue = form.nStart;
    form.dStep = StepPerFrame(form.nStart, form.nEnd, p[0]);
    if (kind == 4 || kind == 5) form.nPhase = 0;
  }
  if (form.nStart == form.nEnd) {
    form.dStep = kTenthPerFrame;
    form.dCounter = 0;
  }
}

void PrepareScreenEffectDef(ScrEffectForm& form, cScrEffectDef& def, int16_t index, int variant) {
  form = ScrEffectForm{};
  form.nNumber = index;
  form.lpDef = &def;
  const int kind = def.m_nKind;
  if (kind == 0) return;  // none: runs until another effect replaces it
  int32_t* p = def.m_Params;
  form.nDuration = p[0];
  if (kind < 1 || kind > 13) {
    // A kind this program does not know leaves the frame as drawn for the
    // effect's time, then ends like any other.
    form.bCounterMode = 1;
    form.dStep = kTenthPerFrame;
    return;
  }
  switch (kind) {
    case 1:  // move from one point to another
      if (variant == 1) {
        std::swap(p[1], p[3]);
        std::swap(p[2], p[4]);
      }
      form.nParam1 = p[1];
      form.nParam2 = p[2];
      form.bCounterMode = 1;
      break;
    case 2:  // shakes: width and count
    case 3:
      form.nParam1 = p[1];
      form.nParam2 = p[2];
      form.bCounterMode = 1;
      break;
    case 8:  // blink: interval
      form.nParam1 = p[1];
      form.bCounterMode = 1;
      break;
    default:  // 4-7, 9-13: from start to end
      if (variant == 1) std::swap(p[1], p[2]);
      form.nStart = p[1];
      form.nEnd = p[2];
      form.nParam1 = p[3];
      form.nParam2 = p[4];
      form.dValue = form.nStart;
      form.dStep = StepPerFrame(form.nStart, form.nEnd, p[0]);
      if (form.nStart == form.nEnd) form.bCounterMode = 1;
      break;
  }
  if (form.bCounterMode) {
    form.dStep = kTenthPerFrame;
    form.dCounter = 0;
  }
}
