/*
 * Moves the view along one axis: Advance adds the step stored by SetSpeed, then Clamp applies the
 * limits, which SetBounds changes without moving the position.
 */
#include "world/scroll_axis.h"

#include "records/stage/stage.h"

void cScrollAxis::Clamp(int) {
  if (m_dPos <= m_nMin) {
    m_dPos = m_nMin;
    m_bAtBound = 1;
  } else if (m_dPos + m_nView >= m_nMax) {
    // A stage narrower than the view keeps the view at its minimum.
    m_dPos = m_nMax - m_nView;
    if (m_dPos < m_nMin) m_dPos = m_nMin;
    m_bAtBound = 1;
  } else {
    m_bAtBound = 0;
  }
}

void cScrollAxis::Advance() {
  m_dPos += m_dSpeed;
  Clamp(m_nAxis);
}

void cScrollAxis::SetSpeed(int on, int value) {
  if (on) {
    m_dSpeed = value * 0.1 / g_Stage.m_dUpdatesPerFrame;
    m_bAutoScroll = 1;
  } else {
    m_dSpeed = 0;
    m_bAutoScroll = 0;
  }
}

void cScrollAxis::SetBounds(int a, int b, int minOn, int maxOn) {
  m_nMin = minOn ? m_nBaseMin + a * 32 : m_nBaseMin;
  if (maxOn) {
    // Block b stays visible: base 320 and b = 19 give 320 + 640 = 960.
    m_nMax = m_nBaseMin + (b + 1) * 32;
    // Crossed limits collapse onto the minimum, where Clamp then holds the view.
    if (m_nMax < m_nMin) m_nMax = m_nMin;
  } else {
    m_nMax = m_nBaseMax;
  }
}
