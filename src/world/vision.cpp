// The dark overlay of the hero's limited vision: two surfaces kept for the
// run, made again for a stage or when the hero's sight changes.
#include "foundation/globals.h"
#include "foundation/msgbox.h"
#include "graphics/dd_effects.h"
#include "world/hero.h"
#include "world/play_world.h"
#include "world/world_options.h"

// Both structures are cleared once, on the first call, so even a release that precedes any
// creation works on initialised data.
DDSURFACEDATA* VisionSurfaces() {
  static DDSURFACEDATA surfaces[2];
  static bool cleared = false;
  if (!cleared) {
    DDClearSurfaceData(&surfaces[0]);
    DDClearSurfaceData(&surfaces[1]);
    cleared = true;
  }
  return surfaces;
}

void ReleaseVisionSurfaces() {
  DDSURFACEDATA* vision = VisionSurfaces();
  DDReleaseSurface(&vision[0]);
  DDReleaseSurface(&vision[1]);
}

void CreateVisionSurfaces(DDSURFACEDATA* first, DDSURFACEDATA* second) {
  const cHero* hero = TheHero();
  const int r = hero ? hero->m_nSightDots : 0;
  const int kind = hero ? hero->m_Def.m_VisionKind : 0;
  // Releasing first lets this run again for a new sight without leaking the old pair.
  DDReleaseSurface(first);
  DDReleaseSurface(second);
  // The margin r on each side moves the centre: r = 100 gives 1480 x 1160, centred on (740, 580).
  if (!DDCreateSurface(first, 1280 + 2 * r, 960 + 2 * r, 1, 1, 0, nullptr, 0)) {
    OutOfMemory();
    PostCloseToMainWindow();
    return;
  }
  DDFill(first, 16);
  // Without a hero or sight the overlay stays uniformly filled and second stays released.
  if (r == 0) return;
  const int cx = 640 + r, cy = 480 + r;
  if (kind != 1 && kind != 2) {
    DDFillRect(first, cx - r, cy - r, 2 * r, 2 * r, 0);
    return;
  }
  // Kinds 1 and 2 need a 2r-sided source surface for the circle copied into the centre of first.
  if (!DDCreateSurface(second, 2 * r, 2 * r, 1, 1, 0, nullptr, 0)) {
    OutOfMemory();
    PostCloseToMainWindow();
    return;
  }
  if (g_WorldOptions.bVisionDeviceColour && lpDTCon)
    DDFillColor(second, ddinternal::TransparentValueOf(second));
  else
    DDFill(second, 0);
  DDBltCircle(first, cx, cy, r, r, r, 1, second, r, r, 0);
}
