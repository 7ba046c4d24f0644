/*
 * Copies null-terminated source tables into owned step lists and steps through them by animation,
 * step and tick counters, resolving terminators inside Update.
 */
#include "graphics/anim_seq.h"

void cAnimSeq::Create(const ANIMSRCSTEP* const* tables) {
  if (!tables) return;
  m_Anims.clear();
  m_nAnim = m_nStep = m_nTick = 0;
  int count = 0;
  while (tables[count]) ++count;
  m_Anims.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const ANIMSRCSTEP* source = tables[i];
    int steps = 0;
    while (source[steps].value >= 0) ++steps;
    AnimSteps& anim = m_Anims[i];
    anim.resize(static_cast<size_t>(steps) + 1);
    // k runs up to and including steps, so the terminator is copied too; Update needs its value
    // and, for -3, its duration.
    for (int k = 0; k <= steps; ++k) anim[k] = ANIMSTEP{source[k].value, source[k].duration, source[k].lock};
  }
}

const ANIMSTEP* cAnimSeq::Current() const {
  if (m_Anims.empty()) return nullptr;
  const AnimSteps& anim = m_Anims[m_nAnim];
  if (anim.empty()) return nullptr;
  return &anim[m_nStep];
}

int cAnimSeq::Set(int anim, int force) {
  if (!force) {
    const ANIMSTEP* step = Current();
    if (step && step->lock) return 0;
  }
  m_nAnim = anim;
  m_nStep = 0;
  m_nTick = 0;
  return 1;
}

int cAnimSeq::Change(int anim, int force) {
  if (anim == m_nAnim) return 1;
  return Set(anim, force);
}

int cAnimSeq::Update() {
  if (m_Anims.empty()) return 0;
  const ANIMSTEP* step = Current();
  if (!step) return 0;
  ++m_nTick;
  // With duration 3, the first two calls after Set return this step and the third already returns
  // the next one.
  if (m_nTick >= step->duration) {
    m_nTick = 0;
    ++m_nStep;
    const ANIMSTEP* next = Current();
    switch (next->value) {
      // Forced, because the terminator is the current step here and its own lock could refuse the
      // change.
      case -3: Set(next->duration, 1); break;
      case -2: m_nStep = 0; break;
      case -1: --m_nStep; break;
      default: break;
    }
  }
  return GetValue();
}

int cAnimSeq::GetValue() const {
  const ANIMSTEP* step = Current();
  return step ? step->value : 0;
}
