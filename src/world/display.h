#pragma once
#include <cstdint>
#include <string>

#include "graphics/anim_seq.h"
#include "graphics/dd.h"
#include "records/effect_forms.h"
#include "world/geometry.h"

// The short-lived things the play screen shows besides the stage objects:
// texts and pop-ups, animated effects, pictures, and the run states of a
// chara effect (one per chara) and of the screen effect (one per play
// scene), with the screen colour. The play scene keeps texts, effects and
// pictures in its lists and draws them every frame; a draw that returns 1
// reports the end, and the drawing removes the object.

// --- effect run states (display_objects.cpp) --------------------------------

// The run state of a chara effect: a prepared form (records/effect_forms.h)
// copied in when the effect starts, then advanced once per drawn frame.
class cCharaEffect : public CharaEffectForm {
 public:
  // No effect (number 0).
  void Clear() { *static_cast<CharaEffectForm*>(this) = CharaEffectForm(); }
  // Starts definition n: the reversed form for mode 1, else the forward
  // one; mode 2 runs forward, then back.
  void Start(int n, int mode, int repeat);
  // Binds the form of the current direction again (mode 2 flips direction).
  void Restart();
  // One frame: 1 when the effect has finished.
  int Step();
  // The kind of the running definition (0 when none runs).
  int Kind() const;
};

// The run state of the screen effect of the play scene.
class cScreenEffect : public ScrEffectForm {
 public:
  void Clear() { *static_cast<ScrEffectForm*>(this) = ScrEffectForm(); }
  void Start(int n, int mode, int repeat);
  void Restart();
  // One frame of the value from start toward end by step (compared after
  // truncation); 1 when finished.
  int Step(int start, int end, double step);
  int Kind() const;

  int32_t nState1 = 0, nState2 = 0;  // a direction flag or an x/y offset of the handler
};

// The screen-colour change of the play scene: tint or darken the picture,
// fade back to normal, or flash.
struct cScreenColor {
  // Starts a change from a command's 8 parameters: R, G, B, strength
  // (percent), back to normal, duration (tenths of a second), flash, flash
  // count.
  void Start(const int32_t* params);
  // All zero with brightness 255 (no change).
  void Reset() { *this = cScreenColor(); }

  int32_t bChanged = 0;  // a colour change has been applied
  uint8_t rgb[3] = {};
  int32_t nStrength = 0;  // percent
  int32_t bBackToNormal = 0;
  int32_t nDuration = 0;  // frames
  int32_t bFlash = 0;
  int32_t nFlashCount = 0;
  int32_t bRunning = 0;
  int32_t nCounter = 0;  // frames of the change
  int32_t nFlashCounter = 0;
  int32_t nBrightness = 255;  // 0-255; 255 = no change
  uint8_t prevRgb[3] = {};
  int32_t nPrevStrength = 0;
  int32_t nPrevBrightness = 255;
};

// --- texts -------------------------------------------------------------------

// One displayed text (kind 1, rendered into its own surface of the shared
// text-surface list) or pop-up (kind 2 a graphic cell, kind 3 the fixed
// 16 x 16 icon).
class cText {
 public:
  cText() = default;

  // Stores the set-up, expands '#' escapes when asked, measures the text
  // and (kind 1, unless noSurface) creates and renders its surface.
  void Setup(int kind, const char* text, int value1, int value2, int value3, int posKind, int cellX, int cellY,
             int offsetX, int offsetY, int clamp, int fixed, int displayMode, int duration, int countWhilePaused,
             int followSerial, int noZoom, int expand, int refresh, int refreshInterval, int panel, int extra1,
             int extra2, int noSurface);
  // Replaces every '#' variable escape of text by the variable's value.
  static void ExpandEscapes(std::string& text);
  // The size of the text in the message font, each plus 2.
  void Measure(const std::string& text, int& width, int& height) const;
  // Creates the text's surface at index of the shared list (index = size
  // appends).
  void CreateSurface(int index);
  // Draws the text into the surface.
  void Render(DDSURFACEDATA* surface);
  // One frame; 1 when the text has finished (its surface returned).
  int Draw(DDSURFACEDATA* dst, int paused);
  // Gives a kind 1 text's surface back to the shared list; every way a text
  // leaves the scene's list goes through here, so no surface is left behind.
  void Release();

  DDSURFACEDATA* lpSurface = nullptr;
  DDFILEDATA* lpSurfaceFile = nullptr;
  int32_t nKind = 0;                              // 1 text, 2 graphic-cell pop-up, 3 icon pop-up
  std::string strText;                            // as shown
  std::string strSource;                          // as given (for refreshing)
  int32_t nValue1 = 0, nValue2 = 0, nValue3 = 0;  // kind 2: graphic kind, number, frame
  int32_t bExpand = 0;
  int32_t bRefresh = 0;
  int32_t nRefreshInterval = 0;
  int32_t bPanel = 0;
  int32_t nPosKind = 0;  // 0-8
  int32_t nCellX = 0, nCellY = 0;
  int32_t nOffsetX = 0, nOffsetY = 0;
  int32_t nWidth = 0, nHeight = 0;
  int32_t bClamp = 0;
  int32_t nDisplayMode = 0;  // 2 timed
  int32_t bFixed = 0;
  int32_t bAnchored = 0, nAnchorX = 0, nAnchorY = 0;
  int32_t nExtra1 = 0, nExtra2 = 0;  // stored, not read here
  int32_t nFollowSerial = 0;
  int32_t nDuration = 0;  // frames left (timed)
  int32_t bCountWhilePaused = 0;
  int32_t bZoomIn = 0;
  double dZoom = 0;
};

// --- effects -------------------------------------------------------------------

// One running animated effect of the Effect list.
class cEffect {
 public:
  // Stores number, position, size and run-while-paused; starts the animation.
  void Create(int number, double x, double y, int width, int height, int runWhilePaused);
  // A hit effect centred on the overlap of two rectangles, with random
  // jitter of 4 x scale pixels (x drawn first, then y).
  void PlaceAtOverlap(int number, const cHitRect& a, const cHitRect& b, int scale);
  // The effect's frame sequence from its first entry.
  void StartAnime(int number);
  // One frame; 1 when the sequence has ended.
  int Draw(DDSURFACEDATA* dst, int paused);

  int32_t nNumber = 0;
  double dX = 0, dY = 0;  // stage pixels, top-left
  int32_t nWidth = 0, nHeight = 0;
  int32_t bScaled = 0;
  cAnimSeq anime;
  int32_t bRunWhilePaused = 0;
};

// --- pictures ------------------------------------------------------------------

// One picture of the picture command; its surface is the entry of
// g_PictureSurfaces at the same place as the picture in the scene's list.
class cPicture {
 public:
  void Setup(int posKind, int number, int cellX, int cellY, int offsetX, int offsetY, int width, int height, int fixed,
             int layer, int percent, int displayMode, int duration, int countWhilePaused, int followSerial, int extra1,
             int extra2);
  // One frame; 1 when the picture has finished.
  int Draw(DDSURFACEDATA* dst, DDSURFACEDATA* surface, int paused);
  // The stage position that follows the followed chara's centre.
  void FollowPosition(double& x, double& y);

  int32_t nPosKind = 0;  // 0-4
  int32_t nNumber = 0;
  int32_t nCellX = 0, nCellY = 0;
  int32_t nOffsetX = 0, nOffsetY = 0;
  int32_t nWidth = 0, nHeight = 0;  // drawn size
  int32_t bScaled = 0;
  int32_t nLayer = 0;
  int32_t nDisplayMode = 0;  // 2 timed
  int32_t nFollowSerial = 0;
  int32_t nDuration = 0;
  int32_t bCountWhilePaused = 0;
  int32_t bFixed = 0;
  int32_t bAnchored = 0, nAnchorX = 0, nAnchorY = 0;
  int32_t nExtra1 = 0, nExtra2 = 0;
  double dFollowX = 0, dFollowY = 0;  // last known centre of the followed chara
};
