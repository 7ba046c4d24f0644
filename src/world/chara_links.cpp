#include <algorithm>

#include "world/chara.h"
#include "world/shot.h"

// The links between charas and shots are plain pointers kept in both
// directions: a chara that points at another (a target, a parent) leaves a
// CHARALINK in the other's back links, a shot that points at a chara (its
// target, its owner) leaves a SHOTLINK in the chara. Unlinking follows
// these lists, so no object keeps a pointer to one that is gone.

void cChara::AddBackLink(cChara* referrer, int kind) {
  const CHARALINK link{referrer, kind};
  if (std::find(m_BackLinks.begin(), m_BackLinks.end(), link) == m_BackLinks.end()) m_BackLinks.push_back(link);
}

void cChara::RemoveBackLink(cChara* referrer, int kind) {
  const CHARALINK link{referrer, kind};
  m_BackLinks.erase(std::remove(m_BackLinks.begin(), m_BackLinks.end(), link), m_BackLinks.end());
}

void cChara::AddShotLink(cShot* shot, int kind) {
  const SHOTLINK link{shot, kind};
  if (std::find(m_ShotLinks.begin(), m_ShotLinks.end(), link) == m_ShotLinks.end()) m_ShotLinks.push_back(link);
}

void cChara::RemoveShotLink(cShot* shot, int kind) {
  const SHOTLINK link{shot, kind};
  m_ShotLinks.erase(std::remove(m_ShotLinks.begin(), m_ShotLinks.end(), link), m_ShotLinks.end());
}

void cChara::Unlink() {
  // Those who point at this chara forget it.
  for (const CHARALINK& link : m_BackLinks) {
    cChara* referrer = link.lpChara;
    if (link.nKind == kLinkParent) {
      if (referrer->m_lpParent == this) referrer->m_lpParent = nullptr;
    } else if (link.nKind >= 0 && link.nKind < static_cast<int>(referrer->m_Targets.size()) &&
               referrer->m_Targets[link.nKind] == this) {
      referrer->m_Targets[link.nKind] = nullptr;
    }
  }
  m_BackLinks.clear();
  // This chara forgets its targets and its parent, and they its back links.
  for (int k = 0; k < static_cast<int>(m_Targets.size()); ++k) {
    if (cChara* target = m_Targets[k]) {
      m_Targets[k] = nullptr;
      target->RemoveBackLink(this, k);
    }
  }
  if (cChara* parent = m_lpParent) {
    m_lpParent = nullptr;
    parent->RemoveBackLink(this, kLinkParent);
  }
  // The shots aiming at it or fired by it lose it.
  for (const SHOTLINK& link : m_ShotLinks) {
    if (link.nKind == 0) {
      if (link.lpShot->m_pTarget == this) link.lpShot->m_pTarget = nullptr;
    } else if (link.nKind == kLinkParent) {
      if (link.lpShot->m_pOwner == this) link.lpShot->m_pOwner = nullptr;
    }
  }
  m_ShotLinks.clear();
}

cShot::~cShot() { Unlink(); }

void cShot::Unlink() {
  if (m_pTarget) m_pTarget->RemoveShotLink(this, 0);
  if (m_pOwner) m_pOwner->RemoveShotLink(this, kLinkParent);
  m_pTarget = nullptr;
  m_pOwner = nullptr;
}

int SetTargetSlot(cChara* chara, int slot, cChara* target, int clearWhenNone) {
  cChara*& current = chara->m_Targets[slot];
  if (clearWhenNone && current) {
    current->RemoveBackLink(chara, slot);
    current = nullptr;
  }
  if (!target) return 0;
  if (current && current != target) current->RemoveBackLink(chara, slot);
  current = target;
  target->AddBackLink(chara, slot);
  return 1;
}
