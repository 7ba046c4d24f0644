/*
 * Drives the game thread one frame at a time: Frame waits for the frame gate, reads the input,
 * makes the current scene exist, runs it and puts the back buffer on the screen. A set lpDTCon
 * selects the scene renderer and lpDDCon without it the page renderer; pacing, presenting, surface
 * recovery and colour animation each branch on that pair. A scene moves the game on by changing
 * m_nCurScene, which takes effect at the start of the next frame, so a scene is not deleted by the
 * switch while its own Run is still going. The factories have to be registered before their ids
 * become current.
 */
#include "app/scene.h"

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <exception>
#include <iterator>
#include <string>

#include "app/hooks.h"
#include "app/settings.h"
#include "app/slots.h"
#include "app/user_messages.h"
#include "foundation/globals.h"
#include "foundation/input.h"
#include "foundation/log.h"
#include "foundation/msgbox.h"
#include "foundation/sjis_literal.h"
#include "foundation/timer.h"
#include "graphics/dd_composite.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/files.h"
#include "records/system_data.h"

cSceneManager g_SceneManager;
ShellHooks g_ShellHooks;

int32_t g_nFps = 0;
int32_t g_nLapTime = 0;
int32_t g_nLapAverage = 0;
int32_t g_LapRing[16] = {};
int32_t g_nLapIndex = 0;
std::atomic<int32_t> g_bSelfPace{0};

DDDRAWPARAM g_AnimColours[10] = {};
PALETTEENTRY g_BasePalette[256] = {};

std::vector<DDSURFACEDATA> g_CharaBmpSurfaces, g_SwordSurfaces, g_EffectSurfaces, g_SceneSurfaces;
std::vector<DDFILEDATA> g_CharaBmpFiles, g_SwordFiles, g_EffectFiles, g_SceneFiles;
std::list<DDSURFACEDATA> g_PictureSurfaces, Off_Msg;
std::list<DDFILEDATA> g_PictureFiles, g_MsgFiles;

namespace {

// Indexed by scene id; an empty entry makes ChangeScene throw for that id.
SceneFactory g_factories[kSceneCount];

// The colour animation's state.
int g_animValues[9] = {};
// 0 while the value of the same index rises, 1 while it falls, as PingPongStep reads it.
int g_animDirs[9] = {};
int g_animCycle = 0;
int g_paletteCount = 0;

bool PageRendererAt8() { return !lpDTCon && lpDDCon && g_nBpp == 8; }

// A scene that cannot be made or started: the report log (once for the same
// text in a row), the debug log and the close of the main window.
void ReportSceneFailure(const char* text) {
  static std::string last;
  if (last != text) {
    last = text;
    Log("%s", text);
  }
  FatalLogF(g_hWnd.load(), "%s", text);
}

}  // namespace

// ---- cScene -----------------------------------------------------------------

void cScene::Run() {
  // Menus see a held direction once, then at the repeat rate, and the
  // decide and cancel buttons only on the frame they go down.
  if (!g_Input.empty()) {
    cInputState& player = g_Input[0];
    player.ApplyRepeat();
    player.ButtonEdges(3);
  }
  // Phase -1 means Init has not yet succeeded. When Init throws, the phase stays -1 and the next
  // frame calls Init again. When it succeeds, phase and step are both set to 0 afterwards, so
  // values Init itself gives them do not last.
  if (m_nPhase == -1) {
    try {
      Init();
    } catch (const char* text) {
      ReportSceneFailure(text);
      return;
    } catch (const std::string& text) {
      ReportSceneFailure(text.c_str());
      return;
    } catch (const std::exception& e) {
      ReportSceneFailure(e.what());
      return;
    }
    m_nPhase = 0;
    m_nStep = 0;
  }
  // One phase function is called per frame, so a phase that changes m_nPhase hands over on the
  // next frame. A number outside the list or a null entry runs nothing.
  if (m_nPhase >= 0 && m_nPhase < static_cast<int>(m_Phases.size()) && m_Phases[m_nPhase]) m_Phases[m_nPhase](this);
}

// ---- cSceneManager ----------------------------------------------------------

void cSceneManager::RegisterScene(int id, SceneFactory factory) {
  // An id out of range is ignored without a report; registering an id again replaces its factory.
  if (id >= 0 && id < kSceneCount) g_factories[id] = std::move(factory);
}

int cSceneManager::CountScenes() const {
  int n = 0;
  for (const auto& scene : m_lpScenes) n += scene ? 1 : 0;
  return n;
}

// Lost surfaces are brought back before the scene runs, because the scene draws to them. Only a
// failed restore returns 0; a scene that fails to be made is reported and the frame is still
// presented.
int cSceneManager::Frame() {
  WaitFrame();
  ++m_nFrameCount;
  StartTimer();
  if (!lpDTCon && lpDDCon && !RestoreSurfaces()) return 0;
  UpdateInput();
  try {
    // Called on every frame, not just on a switch: once the scene exists this changes nothing, and
    // after a failed creation it tries again.
    ChangeScene(m_nCurScene);
  } catch (const char* text) {
    ReportSceneFailure(text);
  } catch (const std::string& text) {
    ReportSceneFailure(text.c_str());
  } catch (const std::exception& e) {
    ReportSceneFailure(e.what());
  }
  // A scene whose creation failed does not exist and is not run.
  if (cScene* scene = GetScene(m_nCurScene)) scene->Run();
  g_nFps = CountFramesPerSecond(1);
  g_nLapTime = GetLapTime(1);
  if (g_Settings.m_nShowFps != 0) {
    // The ring is filled only while the display is on, and the average changes once every 16
    // frames: sixteen laps of 5 add up to 80, and 80 >> 4 shows 5.
    g_LapRing[g_nLapIndex] = g_nLapTime;
    if (++g_nLapIndex >= 16) {
      g_nLapIndex = 0;
      uint32_t sum = 0;
      for (int32_t lap : g_LapRing) sum += static_cast<uint32_t>(lap);
      g_nLapAverage = static_cast<int32_t>(sum >> 4);
    }
    if (g_Settings.m_nShowFps == 2)
      g_Fonts[0].DrawF(&g_BackBuffer, 549, 469, "FPS%2d(%2d)", g_nFps, g_nLapAverage);
    else
      g_Fonts[1].DrawInBoxF(&g_BackBuffer, 495, 463, 0, 0, "FPS%2d(%2d)", g_nFps, g_nLapAverage);
  }
  Present();
  WatchPresentPacing();
  // Called after the present, so that the hook sees a frame that has already been handed to the
  // screen.
  if (m_pFrameShown) m_pFrameShown();
  return 1;
}

void cSceneManager::WatchPresentPacing() {
  // Trusted presents that wait for the display were measured once; a display
  // that stops waiting (a compositor, a virtual or variable-rate display, a
  // measurement fooled by a busy machine) would let the game run too fast.
  // Over a stretch of frames that came clearly faster than the frame rate,
  // the frame limiter takes over.
  const bool trusted = lpDTCon ? g_bVSync != 0 : (lpDDCon && !g_bWindow && !g_bSelfPace);
  // A stretch counts only if it was trusted throughout, so any untrusted frame starts it afresh. A
  // fixed clock does not follow real time and says nothing about the display.
  if (!trusted || platform::IsClockFixed()) {
    m_nPacingFrames = 0;
    return;
  }
  constexpr int kStretch = 120;
  const uint64_t now = platform::NowMs();
  if (m_nPacingFrames == 0) m_nPacingStartMs = now;
  // The first call sets the start time and the 121st goes past this test, so exactly 120 frame
  // intervals lie between the two clock readings.
  if (++m_nPacingFrames <= kStretch) return;
  // A rate of 0 or less counts as 60, which also keeps the division below from dividing by zero.
  const int fps = m_nFps > 0 ? m_nFps : 60;
  // At 60 frames a second 120 frames should take 2000 ms. A stretch of 1960 ms or more passes the
  // 98 % test below; one of 1950 ms hands over to the limiter.
  const uint64_t expected = static_cast<uint64_t>(kStretch) * 1000 / static_cast<uint64_t>(fps);
  const uint64_t took = now - m_nPacingStartMs;
  m_nPacingFrames = 0;
  // 2 % faster than the frame rate is more than a display's own drift (a
  // 59.94 Hz display is slower, not faster) and than the clock's
  // millisecond steps over two seconds.
  if (took * 100 >= expected * 98) return;
  // Either change makes "trusted" false on the next call, so the switch and its log line are not
  // repeated for every stretch. On the page renderer g_bSelfPace also moves Present from the flip
  // to the copy.
  if (lpDTCon)
    g_bVSync = 0;
  else
    g_bSelfPace = 1;
  platform::SetPresentVSync(false);
  if (!platform::IsHeadless())
    Log("Present : v-sync let %d frames through in %d ms; paced by the frame limiter", kStretch,
        static_cast<int>(took));
}

// Does not call WatchPresentPacing: nested frames are not counted in a stretch, while the time
// they take is, so they can only make a stretch look slower.
void cSceneManager::PresentNestedFrame() {
  Present();
  if (m_pFrameShown) m_pFrameShown();
}

// The order in which a switch deletes the scenes that are not current: every
// scene once, so that a scene added is deleted too (the build fails until
// it has its place here).
constexpr int kDeleteOrder[] = {SCENEID_TITLE,       SCENEID_WORLDMAPMENU, SCENEID_WORLDMAP,
                                SCENEID_STAGESELECT, SCENEID_PLAY,         SCENEID_OPTION};

// Equal length, ids in range and no id twice together prove that every id is named, so no separate
// search for a missing one is needed.
constexpr bool NamesEverySceneOnce(const int (&order)[std::size(kDeleteOrder)]) {
  if (std::size(kDeleteOrder) != kSceneCount) return false;
  bool named[kSceneCount] = {};
  for (int id : order) {
    if (id < 0 || id >= kSceneCount || named[id]) return false;
    named[id] = true;
  }
  return true;
}
static_assert(NamesEverySceneOnce(kDeleteOrder), "kDeleteOrder names every scene id once");

void cSceneManager::ChangeScene(int id) {
  // The other scenes go before the new one is made, so the old scene's destructor has finished
  // when the factory runs. An id out of range deletes all scenes, and Frame then finds none to
  // run.
  for (int other : kDeleteOrder)
    if (other != id) m_lpScenes[other].reset();
  if (id < 0 || id >= kSceneCount || m_lpScenes[id]) return;
  if (!g_factories[id]) {
    char text[64];
    std::snprintf(text, sizeof text, "シーン %d を作成できません"_sj, id);
    // Thrown as a string, which owns its copy; a pointer to the local buffer would dangle once the
    // function is left.
    throw std::string(text);
  }
  std::unique_ptr<cScene> scene = g_factories[id]();
  if (!scene) {
    OutOfMemory();
    return;
  }
  m_lpScenes[id] = std::move(scene);
}

void cSceneManager::DeleteScenes() {
  for (auto& scene : m_lpScenes) scene.reset();
}

void cSceneManager::WaitFrame() {
  // Only the page renderer waits here; the scene renderer hands m_nFps to DDPresent instead.
  if (lpDTCon || !lpDDCon) return;
  while (!IsFrameTime(m_nFps)) {
    // A fixed clock has to be stepped by this loop itself, or the test would see the same time on
    // each turn and the wait would not end.
    if (platform::IsClockFixed()) {
      platform::AdvanceClock(1);
      platform::SleepMs(0);
    } else {
      platform::SleepMs(1);
    }
  }
}

void cSceneManager::Present() {
  if (lpDTCon) {
    // lpDTCon is tested again after the call, so no restore is asked for if the renderer has gone
    // in the meantime.
    if (!DDPresent(m_nFps, 0, 0) && lpDTCon && g_bWindow) platform::SendMessageTo(g_hWnd.load(), UM_D3DRESTORE);
    return;
  }
  if (!lpDDCon || !g_PrimarySD.lpDD || !g_BackBuffer.lpDD) return;
  softdev::PageSurface* primary = g_PrimarySD.lpDD->lpDDS;
  softdev::PageSurface* back = g_BackBuffer.lpDD->lpDDS;
  if (!primary || !back) return;
  // The display's present waits for the frame to be shown, which stands for
  // the wait for the vertical blank of a windowed page screen.
  const bool fastStage = GetScene(SCENEID_PLAY) && m_nFps > 60;
  // The flip is kept for a full screen paced by the display. A play scene running above 60 frames
  // a second takes the copy, because waiting for the display could hold it to the refresh rate.
  if (!g_bWindow && !g_bSelfPace && !fastStage) {
    primary->Flip();
    return;
  }
  primary->Pixels().CopyFrom(back->Pixels());
  primary->Show();
}

bool RestoreSurface(DDSURFACEDATA& surface) {
  // A surface that is missing or not lost counts as restored; false comes only from a failed
  // reload.
  if (!surface.lpDD || !surface.lpDD->lpDDS || !surface.lpDD->lpDDS->lost) return true;
  surface.lpDD->lpDDS->lost = false;
  // Surfaces of another memory type only have their lost mark cleared: they are neither reloaded
  // nor flagged with bLost.
  if (surface.nMemoryType != 0) return true;
  surface.bLost = 1;
  return DDReloadSurface(&surface, g_nBpp) != 0;
}

bool RestoreSurface(std::vector<DDSURFACEDATA>& surfaces) {
  for (DDSURFACEDATA& surface : surfaces)
    if (!RestoreSurface(surface)) return false;
  return true;
}

bool RestoreSurface(std::list<DDSURFACEDATA>& surfaces) {
  for (DDSURFACEDATA& surface : surfaces)
    if (!RestoreSurface(surface)) return false;
  return true;
}

int cSceneManager::RestoreSurfaces() {
  if (lpDTCon) return 1;
  // The primary surface stands for all the others: while it is not lost, none of them is looked
  // at.
  if (!g_PrimarySD.lpDD || !g_PrimarySD.lpDD->lpDDS || !g_PrimarySD.lpDD->lpDDS->lost) return 1;
  // The screen, the slot table, the palette and the fonts come back first.
  if (!DDRestore()) return 0;
  if (!RestoreSurface(g_CharaBmpSurfaces) || !RestoreSurface(g_EffectSurfaces) || !RestoreSurface(g_SwordSurfaces) ||
      !RestoreSurface(g_PictureSurfaces) || !RestoreSurface(g_SceneSurfaces) || !RestoreSurface(Off_Msg))
    return 0;
  RestoreDigitSurfaces(g_DigitSurfaces, kFontCount);
  if (!Off_Msg.empty())
    DebugLogF("if ( !RestoreSurface(Off_Msg) ) Off_Msg[0].bLost = %d", static_cast<int>(Off_Msg.front().bLost));
  return 1;
}

int cSceneManager::RestoreDigitSurfaces(DDSURFACEDATA* surfaces, int count) {
  for (int i = 0; i < count; ++i) {
    DDSURFACEDATA& s = surfaces[i];
    if (!s.lpDD || !s.lpDD->lpDDS || !s.lpDD->lpDDS->lost) continue;
    s.lpDD->lpDDS->lost = false;
    // The font part draws the strip again when it sees the flag.
    if (s.nMemoryType == 0) s.bLost = 1;
  }
  return 1;
}

void cSceneManager::UpdateInput() {
  if (g_Input.empty()) return;
  cInputState& player = g_Input[0];
  if (g_KeyConfig.bUseConfig)
    player.ReadConfiguredInput(1, 60);
  else
    player.ReadInput(0, 3, 60);
}

void cSceneManager::RequestBgm(int number, uint8_t keep, int kind) {
  // Both requests must have keep set, and number 0 always goes through. Number 5 with keep, then
  // without, then with keep again is sent all three times, because the second request clears the
  // remembered keep.
  if (number != 0 && keep && number == m_nLastBgm && m_bLastBgmKeep) return;
  // Stored before the message is sent, since the message carries only the kind and not the number.
  m_nLastBgm = number;
  m_bLastBgmKeep = keep;
  platform::SendMessageTo(g_hWnd.load(), UM_BGM, static_cast<uintptr_t>(kind), 0);
}

// ---- palettes and the loading picture ---------------------------------------

void RotatePaletteRange(const PALETTEENTRY* source, int first, int last, int n, PALETTEENTRY* dest) {
  const int length = last - first + 1;
  if (length <= 0) return;
  // The copy lets source and dest be the same array, as the callers here pass them. The range must
  // lie within the 256 entries.
  PALETTEENTRY copy[256];
  for (int i = 0; i < length; ++i) copy[i] = source[first + i];
  // Brings negative n into range too: with length 4 and n = -1 the shift is 3, so the first entry
  // takes the last one.
  const int shift = ((n % length) + length) % length;
  for (int i = 0; i < length; ++i) dest[first + i] = copy[(i + shift) % length];
}

void DrawLoadingScreen() {
  DDSURFACEDATA& loading = g_BitmapSurfaces[BMP_LOADING];
  if (lpDTCon ? !loading.lpDT : !loading.lpDD) return;
  DDBlt(&g_BackBuffer, 0, 0, 640, 480, &loading, 0, 0, 1);
  // Shown outside Frame and without m_pFrameShown, so the loading picture is not reported as a
  // frame of the run.
  g_SceneManager.Present();
}

// Outside the 8-bit page renderer there is nothing to load and that counts as success. The palette
// is read afresh from its file each time, so the change for one level does not build on the last
// one.
int LoadHbtPalette(int level) {
  if (!PageRendererAt8()) return 1;
  char name[64];
  std::snprintf(name, sizeof name, "bmp\\hbt\\hbt%02d.dat", level);
  if (!DDLoadBlendTable(g_BlendTable, name)) {
    ErrBoxF("%s の読み込みに失敗！"_sj, platform::ShownGamePath(name).c_str());
    return 0;
  }
  if (!DDLoadPaletteFromFile(g_Palette, g_BitmapSlots[BMP_PALETTE].szFileName)) {
    DebugLog("DDLoadPaletteFromFile失敗"_sj);
    return 0;
  }
  if (level < 12) {
    // Entries 16 to 207 are twelve rows of 16, turned by one row per level: at level 3 the shift
    // is 48 and entry 16 takes entry 64.
    RotatePaletteRange(g_Palette, 16, 207, level * 16, g_Palette);
  } else {
    PALETTEENTRY row[16];
    // From level 12 on one row fills all twelve: level 12 uses entries 16 to 31, level 13 entries
    // 32 to 47. The row is copied out first because the fill overwrites its source.
    const int source = (level - 11) * 16;
    for (int j = 0; j < 16; ++j) row[j] = g_Palette[(source + j) & 255];
    for (int k = 0; k < 12; ++k)
      for (int j = 0; j < 16; ++j) g_Palette[16 + k * 16 + j] = row[j];
  }
  // AnimatePalette rotates this copy and sends it to the screen, so it has to follow each new
  // palette.
  std::memcpy(g_BasePalette, g_Palette, sizeof g_BasePalette);
  if (g_lpDDPalette) g_lpDDPalette->SetEntries(0, 255, g_Palette);
  return 1;
}

// Returns 1 only on the turn at the low end, once per full swing. The call that turns takes its
// step back, so the value stays put for that call: with step 8 between 0 and 255 it climbs to 248,
// turns there, falls to 8 and turns again.
int PingPongStep(int* value, int* direction, int step, int low, int high) {
  if (*direction == 0) {
    *value += step;
    if (*value >= high) {
      *value -= step;
      *direction = 1;
    }
    return 0;
  }
  if (*direction == 1) {
    *value -= step;
    if (*value <= low) {
      *value += step;
      *direction = 0;
      return 1;
    }
  }
  return 0;
}

void ResetColourAnimation() {
  for (int i = 0; i < 9; ++i) g_animValues[i] = g_animDirs[i] = 0;
  g_animCycle = 0;
  g_paletteCount = 0;
  for (DDDRAWPARAM& p : g_AnimColours) p = DDDRAWPARAM{0, 0};
}

void AnimatePalette() {
  if (PageRendererAt8()) {
    if (!g_SystemData.m_bPaletteAnim) return;
    // The palette moves on every sixth call.
    if (++g_paletteCount < 6) return;
    g_paletteCount = 0;
    for (int group = 0; group < 8; ++group) {
      // Eight groups of four entries, 208 to 239, each turning within itself: 208 takes 209 and
      // 211 takes 208, so four turns bring a group back.
      const int first = 208 + group * 4;
      RotatePaletteRange(g_BasePalette, first, first + 3, 1, g_BasePalette);
    }
    if (g_lpDDPalette) g_lpDDPalette->SetEntries(208, 32, &g_BasePalette[208]);
    return;
  }
  if (!lpDTCon) return;
  auto argb = [](int r, int g, int b) {
    return 0xFF000000u | (static_cast<DWORD>(r & 255) << 16) | (static_cast<DWORD>(g & 255) << 8) |
           static_cast<DWORD>(b & 255);
  };
  const int* n = g_animValues;
  g_AnimColours[1] = {argb(n[0], n[0], n[0]), 7};
  g_AnimColours[2] = {argb(n[1], n[1], n[1]), 10};
  g_AnimColours[3] = {argb(n[2], 0, 0), 7};
  g_AnimColours[4] = {argb(0, n[3], 0), 7};
  g_AnimColours[5] = {argb(0, 0, n[4]), 7};
  g_AnimColours[6] = {argb(n[5], n[5], 0), 7};
  g_AnimColours[7] = {argb(n[6], 0, n[6] >> 2), 7};
  g_AnimColours[8] = {argb(n[7] >> 2, 0, n[7]), 7};
  // Colour 9 swells in red, green, blue and yellow in turn; g_animCycle picks the row.
  static const int kCycle[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}};
  const int* c = kCycle[g_animCycle & 3];
  g_AnimColours[9] = {argb(n[8] * c[0], n[8] * c[1], n[8] * c[2]), 7};
  const int step = g_SystemData.m_nPaletteAnimStep;
  for (int i = 0; i < 9; ++i) {
    // PingPongStep stands first in the condition because it must run for every value; only the low
    // turn of the last one moves colour 9 to its next hue.
    if (PingPongStep(&g_animValues[i], &g_animDirs[i], step, 0, 255) && i == 8) g_animCycle = (g_animCycle + 1) % 4;
  }
}
