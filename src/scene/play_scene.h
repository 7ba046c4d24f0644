#pragma once
#include <cstdint>
#include <string>

#include "app/scene.h"
#include "foundation/containers.h"
#include "records/cmd.h"
#include "world/play_world.h"

// The play scene (scene 4): a cScene running the world of play_world.h
// through its phases, frames and sub-steps, with its drawing, screen
// effects and nested loops. The scene is a library of its own above the
// world's: the world's files include play_world.h and never this header.
//
// FILE MAP (src/world unless noted)
//   game_object.cpp    cGameObject: set-up, clamps, steps, screen rect, scale
//   block_collision.cpp  block map cell searches and block tests (HitBlock*,
//                      RecheckBlocks*, StickToFloor, KeepInView*, IsBlocked)
//   scroll_axis.cpp    cScrollAxis
//   chara_motion.cpp   cChara data, Reset, jumps, landing, HP/SP, knock-back
//   chara_combat.cpp   invincibility, damage, Die, attached animations
//   chara_links.cpp    cChara::Unlink, the back-link bookkeeping, SetTargetSlot
//   world_globals.cpp  g_lpPlayWorld, the world lists, g_WorldOptions,
//                      SubSteps
//   chara_draw.cpp     cChara drawing, cGraphicSource, chara-effect handlers,
//                      gauges, FindCharaBySerial
//   hero.cpp           cHero
//   computer_chara.cpp cComputerChara
//   aiming.cpp         aiming.h and cGameObject::MoveToward*, JudgeRange
//   contact.cpp        Defeat, the death scan, group contacts, block charas,
//                      items, ApplyItemTouch
//   item.cpp           cItem
//   shot.cpp           cShot, trajectories, AddShot, RemoveShot
//   formations.cpp     the volley engine and g_ShotFormations
//   display_objects.cpp  cText, cEffect, cPicture, effect run states, cScreenColor::Start
//   play_world.cpp     cPlayWorld: construction, removal and the sweep
//   spawning.cpp       creation of charas and items, summons, PutBlock
//   vision.cpp         the overlay of the hero's limited vision
//   appearance.cpp     appearance conditions, floor effects, block items
//   flow_runtime.cpp   flow install, triggers, keys, stepping, the executor
//                      tables (g_FlowCmdExec, g_FlowCmdPrepare, g_ItemCmdExec)
//   flow_conditions.cpp  CheckFlowConditions and the condition kinds
//   status_ops.cpp     status operations and conditions
//   arrange.cpp        arrangements of commands
//   src/scene: the play scene's library
//   play_scene.cpp     cPlayScene class, phases, the frame and the sub-step,
//                      the replay keys, nested wait loops, g_lpPlayScene
//   stage_setup.cpp    SetStage and its steps
//   stage_clear.cpp    CheckDeaths, HandleDefeat, stage clear, rankings,
//                      next stage
//   stage_graphics.cpp per-stage images, pictures
//   play_draw.cpp      DrawFrame and the drawing of the screen's parts
//   screen_effects.cpp g_ScrEffectHandlers, UpdateScreenColor
//   src/behaviour: the commands the executor tables run, filled by
//   InstallFlowCommands (flow_tables.cpp): cmd_move.cpp (kinds 1-12, 20), cmd_flow.cpp
//   (13-19, 21), cmd_status.cpp (22-25), cmd_graphic.cpp (26-39),
//   item_cmds.cpp (item commands), code_lang.cpp.

enum PLAYPHASE : int32_t {
  PLAYPHASE_FADEIN = 0,
  PLAYPHASE_START = 1,
  PLAYPHASE_PLAY = 2,
  PLAYPHASE_PAUSE = 3,
  PLAYPHASE_CLEAR = 4,
  PLAYPHASE_RETRY = 5,
  PLAYPHASE_GAMEOVER = 6,
  PLAYPHASE_FADEOUT = 7,
};

class cPlayScene;
class cSaveData;
class cStateHash;
class cThread;

// A screen-effect handler (screen_effects.cpp); 1 when the effect has finished.
using ScrEffectHandler = int (*)(cPlayScene* scene, int frozen);
constexpr int kScrEffectKinds = 14;
extern ScrEffectHandler g_ScrEffectHandlers[kScrEffectKinds];

class cPlayScene : public cScene, public cPlayWorld {
 public:
  // Members empty, brightness 255, the phase table, phase -1; points
  // g_lpPlayScene and g_lpPlayWorld at itself.
  cPlayScene();
  // Releases the scene's surfaces and pictures; clears g_lpPlayScene.
  ~cPlayScene() override;

  // --- scene slots and phases (play_scene.cpp) --------------------------------
  void Run() override;
  void Init() override;
  void FadeIn() override;
  void FadeOut() override;
  static void PhaseStart(cScene* scene);
  static void PhasePlay(cScene* scene);
  static void PhasePause(cScene* scene);
  static void PhaseClear(cScene* scene);  // stage_clear.cpp
  static void PhaseRetry(cScene* scene);
  static void PhaseGameOver(cScene* scene);
  // One frame of play (the play phase's body).
  void PlayFrame();
  // The world's part of a frame: the frame's flow flags cleared, then every
  // sub-step with its sweep. A PLAYRESULT: non-zero when a sub-step ended
  // the frame early (it is then not drawn).
  int UpdateWorld();
  // One world sub-step; a PLAYRESULT, non-zero ends the frame.
  int SubStep();
  void RequestBgm(int song, int loop);
  // Space pauses (when the project enables it): 1 and the phase saved.
  int CheckPauseKey();
  // Every 60th call adds delta to the time left; 1 when time is up.
  int TickTimeLimit(int delta);
  void TickPlayTime();
  // Takes a life from a progress record; 0 when none was left.
  int UseLife(cSaveData& progress);
  void ResetGame();
  // The miss's follow-up once the dying hero's animation has ended.
  void FollowUpMiss();

  // Runs a nested loop (MessageWaitProc or RankingDisplayProc) on thread
  // and waits for its end: the world stands still meanwhile, and only the
  // loop draws and presents.
  void RunNestedLoop(cThread& thread, int (*proc)(cPlayScene*));
  // The message or game wait described by m_Wait, on thPause.
  void RunMessageWait();

  // --- the scene's state (play_scene_members.h lists it for the world hash) --------------
  // Set by FollowUpMiss (called while the frame is drawn); the follow-up
  // runs once the frame has been drawn.
  int32_t m_bMissFollowUp = 0;
  int32_t m_nSavedPhase = 0, m_nSavedStep = 0;  // where the pause goes back to
  int32_t m_nHeroCount = 1;
  int32_t m_nSubStepTotal = 0;
  int32_t m_nPlayFrames = 0;
  int32_t m_nPlayTime = 0;  // 1/100 s, at most 599999
  int32_t m_nPhaseCount = 0;
  int32_t m_nBannerCount = 0;
  int32_t m_nSeed = 0;
  int32_t m_bKeyLatch = 0;
  int32_t m_bEraseCharas = 0, m_bEraseBlockCharas = 0, m_bEraseItems = 0;
  int32_t m_bNewRank = 0;
  cVector<int32_t> m_NewRanks = cVector<int32_t>(5, -1);
  cVector<int32_t> m_Results = cVector<int32_t>(5, 0);
  std::string m_strRankingName;
  int32_t m_bRankingEntered = 0;
  int32_t m_bShowStatus = 0;
  cVector<cCmd> m_PauseMenu = cVector<cCmd>(4);

  // --- the steps of the phases (play_scene.cpp, stage_clear.cpp) ---------------------
  void StartFrame();
  void PauseFrame();
  void BuildPauseMenu();
  void BackToSavedPhase();
  // Player 1's input of a frame of play (or the replay's); 0 when the
  // replay ran out and the attempt was started again.
  int ReadPlayInput();
  // RestoreVars, SetStage, phase 1.
  void RestartAttempt(int restoreRetry, int newStage);
  // A miss of the hero (the cause to the debug log): sound 8 and its death;
  // a death that clears the stage clears it. The PLAYRESULT.
  int Miss(const char* cause);
  // StageClear and phase 4; PLAYRESULT_CLEAR.
  int Clear();
  int TakeResult(int result);
  int DefeatByFlows(cChara& chara);
  int DefeatCrushed(cChara& chara);
  bool HeroDying() const;
  int StepBlockChara(cComputerChara& chara);
  int StepHero(cHero& hero);
  int StepChara(cComputerChara& chara);
  // The moves and block tests of a computer chara's sub-step, then its
  // crushed defeat, removal or knock-back decay; a block chara does not
  // meet the block charas.
  int MoveComputerChara(cComputerChara& chara, bool meetsBlockCharas);
  void EraseOffScreen();
  // What follows a miss once the dying hero's animation has ended; the
  // life, the carried statuses and the variables are settled here.
  enum { kFollowReplay, kFollowGameOver, kFollowRetryMenu, kFollowRestart };
  int DecideMissFollowUp();
  void RunMissFollowUp();
  void ClearFrame();
  // The next part or named stage chosen by a clear command, loaded (its
  // part number taken); 1 when it was loaded. One that cannot be played is
  // told in its boxes and the report log, and never ends the run.
  int LoadNextStage();

  // --- stage set-up (stage_setup.cpp) -----------------------------------------------------
  // Builds the world of g_Stage for one attempt (bLoadStage: the stage's
  // settings back as loaded; bNewStage: entering the stage, not a retry).
  void SetStage(int bLoadStage, int bNewStage);
  // The steps of SetStage, in their order.
  void EmptyWorldLists();
  void RestoreLoadedStage(bool replayPlay);
  // Serials, the world's time, the scroll axes and the block map; 0 when
  // the stage is refused as damaged or its map cannot be made.
  int BuildStageMap();
  cHero& CreateHero(cCharaDef& heroDef);
  void CentreViewOnHero(cHero& hero);
  void PlaceStageObjects();
  void FillGroupLists(cHero& hero);
  void ClearDisplayObjects();
  void StartResultsAndClocks();
  // The start trigger on the hero and the charas, with the removal of those
  // it makes vanish or defeats.
  void FireStartTriggers();

  // --- stage clear (stage_clear.cpp) ----------------------------------------------------
  void StageClear();
  void TallyClear();
  int NextStageFileName(std::string& out, int n);
  int IsLastStage(int n);
  int AdvanceStage();
  void EnterRanking();

  // --- defeats that clear the stage (stage_clear.cpp) ---------------------------------------
  // ScanDeaths, then the stage clear and phase 4 when a death cleared the
  // stage; 1 when play must stop in this sub-step.
  int CheckDeaths();
  // Defeat and its outcome: a clear runs the stage clear (phase 4); the
  // hero's defeat plays the miss sound and lets the hero die. The result
  // of Defeat.
  int HandleDefeat(cChara* chara, cCharaList& list);

  // --- per-stage graphics (stage_graphics.cpp) ---------------------------------------------
  int LoadBackgroundSlots();
  void BuildShotSheet();
  void LoadCharaBitmaps();
  void LoadSwordImages();
  void LoadEffectImages();
  void ClearPictures();

  // --- drawing (play_draw.cpp) ---------------------------------------------------------------
  void DrawFrame(int play, int frozen, int timeWarning, int hint);
  void DrawHero(int frozen);
  int DrawChara(cChara* chara, int frozen);
  // The charas of z pass z (-1: all) with DrawChara, removing those whose
  // death display is over; batched and sorted under the scene renderer.
  void DrawCharaPass(int frozen, int z);
  void ScrollBackgrounds();
  void DrawBackgrounds(DDSURFACEDATA* dst, int depth);
  void DrawBlocks(DDSURFACEDATA* dst, int layer);
  void DrawPictures(DDSURFACEDATA* dst, int depth, int frozen);
  void DrawStatus(DDSURFACEDATA* dst);
  void DrawTime(DDSURFACEDATA* dst, int warning);

  // --- screen effects (screen_effects.cpp) -------------------------------------------------
  void RunScreenEffect(int frozen);
  void UpdateScreenColor(int frozen);
  static int ScrEffectNone(cPlayScene* scene, int frozen);
  static int ScrEffectMove(cPlayScene* scene, int frozen);
  static int ScrEffectShakeX(cPlayScene* scene, int frozen);
  static int ScrEffectShakeY(cPlayScene* scene, int frozen);
  static int ScrEffectSplitX(cPlayScene* scene, int frozen);
  static int ScrEffectSplitY(cPlayScene* scene, int frozen);
  static int ScrEffectWaveX(cPlayScene* scene, int frozen);
  static int ScrEffectWaveY(cPlayScene* scene, int frozen);
  static int ScrEffectBlink(cPlayScene* scene, int frozen);
  static int ScrEffectRotate(cPlayScene* scene, int frozen);
  static int ScrEffectCircle(cPlayScene* scene, int frozen);
  static int ScrEffectZoom(cPlayScene* scene, int frozen);
  static int ScrEffectLens(cPlayScene* scene, int frozen);
  static int ScrEffectMosaic(cPlayScene* scene, int frozen);
};

// The live play scene (null while scene 4 does not exist); world code
// reads the world through g_lpPlayWorld (play_world.h), the same object
// while the scene exists.
extern cPlayScene* g_lpPlayScene;
// The play scene's ranking-entry name while the scene is there (the name
// entry dialog edits it), else null.
extern std::string* g_pRankingEntryName;

// The nested loops of a message or game wait and of the ranking display.
int MessageWaitProc(cPlayScene* scene);
int RankingDisplayProc(cPlayScene* scene);
// The blank work surfaces of bitmap slots 64-71, made when missing
// (stage_graphics.cpp).
void EnsureWorkSurfaces();
// Releases the chara-specific, sword and effect images of the database
// (stage_graphics.cpp); the play scene loads them again when it starts.
void ReleaseStageImages();
// Makes the play scene known to the scene manager.
void InstallPlayScene();
// The scene's members of the given part for the world hash while the play
// scene exists (play_scene_members.cpp); the scene's constructor makes it
// g_HashPlayScene.
void HashPlayScene(cStateHash& hash, int part);
// The lives a clear adds: one for every multiple of interval the score
// passes from oldScore to newScore (none for interval 0).
int ExtraLives(int oldScore, int newScore, int interval);
// One life more, at most 99.
int AddLife(int lives);
// The replay keys, once per frame of play (also once per frame in the
// pause, game-over and stage-clear phases and in the nested wait loops on
// thPause: it may run on any one thread at a time, and the key state it
// reads is safe to read from any thread): outside replay play-back and with
// the project's replay switch on, F1 saves the current attempt and F2 the
// previous one through the window thread's save dialog. 1 when a save was
// asked for this frame (the frame ends there); 0 otherwise, also when the
// chosen recording is empty (refusal sound).
int CheckReplayKeys();
