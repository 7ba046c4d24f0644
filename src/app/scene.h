#pragma once
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "graphics/dd.h"

// Scenes and the scene manager: every screen of the game is a scene; the
// manager creates the current one on the first frame it is current, deletes
// the others on that frame, and drives one frame of the game thread.

enum SCENEID : int32_t {
  SCENEID_TITLE = 0,
  SCENEID_WORLDMAP = 1,
  SCENEID_WORLDMAPMENU = 2,
  SCENEID_STAGESELECT = 3,
  SCENEID_PLAY = 4,
  SCENEID_OPTION = 5,
  SCENEID_COUNT  // the number of scenes: a new id goes above this line
};
constexpr int kSceneCount = SCENEID_COUNT;

enum TITLECMD : int32_t {
  TITLECMD_NEWGAME = 0,
  TITLECMD_CONTINUE = 1,
  TITLECMD_CHALLENGE = 2,
  TITLECMD_FREE = 3,
  TITLECMD_REPLAY = 4,
  TITLECMD_OPTION = 5,
  TITLECMD_EXIT = 6,
};

enum PLAYMODE : int32_t { PLAYMODE_STORY = 0, PLAYMODE_CHALLENGE = 1, PLAYMODE_FREE = 2, PLAYMODE_REPLAY = 3 };

class cScene {
 public:
  using Phase = void (*)(cScene*);

  virtual ~cScene() = default;
  // The menu-scene frame: player 1's directions repeat and its decide and
  // cancel buttons count once a press; Init on the first call (a text it
  // throws goes to the debug log and closes the main window), then the
  // phase of m_nPhase once per frame.
  virtual void Run();
  virtual void Init() {}
  virtual void FadeIn() {}
  virtual void FadeOut() {}

  static void CallFadeIn(cScene* scene) { scene->FadeIn(); }
  static void CallFadeOut(cScene* scene) { scene->FadeOut(); }

  int32_t m_nPhase = -1;
  int32_t m_nStep = 0;
  std::vector<Phase> m_Phases;
};

// Makes the scene of one id; a text it throws stops the scene switch.
using SceneFactory = std::function<std::unique_ptr<cScene>()>;

class cSceneManager {
 public:
  cSceneManager() = default;
  ~cSceneManager() { DeleteScenes(); }
  cSceneManager(const cSceneManager&) = delete;
  cSceneManager& operator=(const cSceneManager&) = delete;

  // The parts that own the scenes register how each is made; an id without
  // a factory cannot be created.
  static void RegisterScene(int id, SceneFactory factory);

  // One frame; 0 ends the game loop.
  int Frame();
  // Makes scene id exist (when it is 0-5) and deletes every other scene.
  // Throws the text of a failed creation.
  void ChangeScene(int id);
  void DeleteScenes();
  void WaitFrame();
  // Falls back to the frame limiter when presents trusted to wait for the
  // display come faster than the frame rate.
  void WatchPresentPacing();
  int m_nPacingFrames = 0;
  uint64_t m_nPacingStartMs = 0;
  void Present();
  // Presents a frame drawn by a loop that runs inside a scene's frame (the
  // play scene's message and ranking waits): shown like the frames of Frame,
  // and reported to m_pFrameShown in the same sequence.
  void PresentNestedFrame();
  int RestoreSurfaces();
  void UpdateInput();
  int RestoreDigitSurfaces(DDSURFACEDATA* surfaces, int count);
  // Music: a repeated request with keep set for the number that was last
  // asked with keep set is left alone.
  void RequestBgm(int number, uint8_t keep, int kind);

  cScene* GetScene(int id) const { return (id >= 0 && id < kSceneCount) ? m_lpScenes[id].get() : nullptr; }
  int CountScenes() const;
  // Frames counted since the start (read by nothing in the game).
  int32_t FrameCount() const { return m_nFrameCount; }

  int32_t m_nCurScene = 0;
  int32_t m_nNextScene = 0;
  int32_t m_nPrevScene = 0;
  int32_t m_nTitleCmd = 0;
  int32_t m_nPlayMode = 0;
  int32_t m_nSelCursor = 0;
  int32_t m_nSelTop = 0;
  int32_t m_bRanking = 0;
  int32_t m_nFps = 0;
  int32_t m_nFadeSpeed = 0;
  int32_t m_nLastBgm = 0;
  int32_t m_bLastBgmKeep = 0;
  // Called on the game thread after each frame it shows (Frame's and the
  // nested loops'); the shell writes its frame pictures from here.
  void (*m_pFrameShown)() = nullptr;

 private:
  std::unique_ptr<cScene> m_lpScenes[kSceneCount];
  int32_t m_nFrameCount = 0;
};

extern cSceneManager g_SceneManager;

// Frame statistics.
extern int32_t g_nFps;
extern int32_t g_nLapTime;
extern int32_t g_nLapAverage;
extern int32_t g_LapRing[16];
extern int32_t g_nLapIndex;
// 1: the page renderer's screen is presented by a copy paced by the frame
// gate; 0: by a flip. The window thread may change it while the game runs.
extern std::atomic<int32_t> g_bSelfPace;

// Animated colours 1-9 of the scene renderer.
extern DDDRAWPARAM g_AnimColours[10];
// The palette the colour animation rotates (page renderer, 8 bits).
extern PALETTEENTRY g_BasePalette[256];
void ResetColourAnimation();

// Surface containers of the game's pictures.
extern std::vector<DDSURFACEDATA> g_CharaBmpSurfaces, g_SwordSurfaces, g_EffectSurfaces, g_SceneSurfaces;
extern std::vector<DDFILEDATA> g_CharaBmpFiles, g_SwordFiles, g_EffectFiles, g_SceneFiles;
extern std::list<DDSURFACEDATA> g_PictureSurfaces, Off_Msg;
extern std::list<DDFILEDATA> g_PictureFiles, g_MsgFiles;

bool RestoreSurface(DDSURFACEDATA& surface);
bool RestoreSurface(std::vector<DDSURFACEDATA>& surfaces);
bool RestoreSurface(std::list<DDSURFACEDATA>& surfaces);

void DrawLoadingScreen();
int LoadHbtPalette(int level);
void AnimatePalette();
int PingPongStep(int* value, int* direction, int step, int low, int high);
// Rotates entries first..last of source by n places into dest: entry
// first + i takes source entry first + (i + n) mod the range's length.
void RotatePaletteRange(const PALETTEENTRY* source, int first, int last, int n, PALETTEENTRY* dest);
