#pragma once
#include <cstdint>

// One scroll axis of the play scene: where the 640 x 480 view stands on the
// block map along one axis, the limits it may move within, the geometry of
// the block map along that axis and the automatic scroll speed. The play
// scene holds a horizontal (m_ScrollX) and a vertical (m_ScrollY) axis.
class cScrollAxis {
 public:
  // Keeps the position within [minimum, maximum - view length]; at or past
  // a limit sets the at-bound flag, else clears it. The argument is unused
  // (callers pass the axis number).
  void Clamp(int unused = 0);
  // One sub-step of auto-scroll: position += speed, then Clamp.
  void Advance();
  // Auto-scroll on (speed = value x 0.1 / N, value in tenths of a pixel per
  // frame) or off (speed 0).
  void SetSpeed(int on, int value);
  // The view limits from stage blocks a (first shown) and b (last shown),
  // each only when its switch is on; otherwise the base limits.
  void SetBounds(int a, int b, int minOn, int maxOn);

  // Stage bounds of the stage proper along this axis: [320, (size - 10) x 32).
  int StageMin() const { return m_nMargin * 32; }
  int StageMax() const { return (m_nSize - m_nMargin) * 32; }
  // The axis scrolls by itself and is not standing at a limit.
  bool IsScrolling() const { return m_dSpeed != 0.0 && !m_bAtBound; }

  double m_dPos = 0;       // view position in block-map pixels
  int32_t m_bAtBound = 0;  // the last Clamp found the view at a limit
  int32_t m_nAxis = 0;     // 0 horizontal, 1 vertical
  int32_t m_nView = 640;   // view length: 640 or 480
  int32_t m_nMin = 0;      // current limits in pixels
  int32_t m_nMax = 0;
  int32_t m_nBaseMin = 0;  // limits without a stage limit: 320 and (size + 10) x 32
  int32_t m_nBaseMax = 0;
  int32_t m_nMargin = 10;      // margin in blocks
  int32_t m_nPixelExtent = 0;  // outer limit L: the stage's pixel extent + 640
  int32_t m_nSize = 0;         // cells along the axis, margins included: stage size + 20
  int32_t m_nPitch = 0;        // horizontal: row pitch of the block map; vertical: size
  int32_t m_nShift = 0;        // horizontal: log2 of the pitch; vertical: 0
  double m_dSpeed = 0;         // auto-scroll speed in pixels per sub-step
  int32_t m_bAutoScroll = 0;
};
