// Everything from a stage clear to the next scene: the deaths and defeats
// that clear it, the tally with its extra lives, the results and
// ranking places, the clear screen (phase 4), the ranking entry and display,
// and the choice of the next stage file or menu scene by title command.
#include <algorithm>
#include <string>

#include "app/app.h"
#include "app/main_window.h"
#include "app/paths.h"
#include "app/scene.h"
#include "app/slots.h"
#include "foundation/cursor.h"
#include "foundation/globals.h"
#include "foundation/input.h"
#include "foundation/text.h"
#include "foundation/thread.h"
#include "app/menu_scene_parts.h"
#include "playerdata/option_data.h"
#include "playerdata/ranking.h"
#include "playerdata/replay.h"
#include "playerdata/save_data.h"
#include "graphics/dd_composite.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/messages.h"
#include "records/stage/stage.h"
#include "records/stage/stage_load.h"
#include "records/system_data.h"
#include "records/world_map.h"
#include "world/chara.h"
#include "world/hero.h"
#include "scene/play_scene.h"

namespace {

constexpr int kSystemImage = 52;
constexpr int kVkF3 = 0x72;
// The clear screen takes the confirm button from this count on (50 frames
// of the banner, which counts in fours).
constexpr int kClearReady = 200;
// Maximum lives other than unlimited.
constexpr int kMaxLives = 99;

// The ranking registration of the options: 0 and 1 manual (F3), 2 and 3 at
// the confirm button; 1 and 3 take the fixed name.
bool AutomaticRanking() { return g_OptionData.m_nRankingMode >= 2; }
bool FixedRankingName() { return g_OptionData.m_nRankingMode == 1 || g_OptionData.m_nRankingMode == 3; }

// The ranking kind is enabled by the play mode's ranking settings and by the
// stage's result flags.
bool RankingKindOn(int mode, int kind) {
  const cVector<cRankingSetting>& rankings = g_SystemData.m_Rankings;
  if (mode < 0 || mode >= static_cast<int>(rankings.size())) return false;
  const cRankingSetting& setting = rankings[mode];
  if (kind >= static_cast<int>(setting.m_Kinds.size()) || !setting.m_Kinds[kind]) return false;
  return kind < static_cast<int>(g_Stage.m_ResultFlags.size()) && g_Stage.m_ResultFlags[kind] != 0;
}

}  // namespace

int ExtraLives(int oldScore, int newScore, int interval) {
  if (interval == 0) return 0;
  return newScore / interval - oldScore / interval;
}

int AddLife(int lives) { return std::min(lives + 1, kMaxLives); }

// ---- defeats that clear the stage --------------------------------------------------

int cPlayScene::CheckDeaths() {
  int clearStage = 0;
  const int result = ScanDeaths(clearStage);
  if (clearStage) {
    StageClear();
    m_nPhase = PLAYPHASE_CLEAR;
  }
  return result;
}

int cPlayScene::HandleDefeat(cChara* chara, cCharaList&) {
  const int result = Defeat(chara);
  int clear = result == PLAYRESULT_CLEAR;
  if (result == PLAYRESULT_MISS) {
    RequestSE(kSoundMiss);
    clear = chara->Die() == 1;
  }
  if (clear) {
    StageClear();
    m_nPhase = PLAYPHASE_CLEAR;
  }
  return result;
}

// ---- the clear -------------------------------------------------------------------

void cPlayScene::StageClear() {
  RequestSE(kSoundStageClear);
  TallyClear();
  m_bRankingEntered = 0;
  m_bNewRank = 0;
  m_NewRanks.assign(kRankingKinds, -1);
  const int mode = g_SceneManager.m_nPlayMode;
  // Results are ranked at the last stage of a mode, or for a stage started
  // from a file; other clears leave the ranking alone.
  if (!g_bStartedFromFile && !(RankingSwitchOf(mode) && IsLastStage(m_nNextStage))) return;
  const cSaveData& save = g_SaveData;
  m_Results.assign({save.m_nScore, save.m_nSumTimeLeft, save.m_nSumPlayTime, save.m_nSumHpLeft, save.m_nSumSpLeft});
  if (g_bTestPlay) return;
  for (int i = 0; i < kRankingKinds; ++i) {
    if (!RankingKindOn(mode, i) || i >= static_cast<int>(g_Ranking.m_Tables.size())) continue;
    m_NewRanks[i] = g_Ranking.m_Tables[i].FindRank(m_Results[i]);
    if (m_NewRanks[i] != -1) m_bNewRank = 1;
  }
}

void cPlayScene::TallyClear() {
  cSaveData& save = g_SaveData;
  const int oldScore = save.m_nScore;
  save.m_nScore += save.m_nStageScore;
  if (!m_bNoTimeLimit) save.m_nSumTimeLeft += m_nTimeRemaining;
  save.m_nSumPlayTime += m_nPlayTime;
  cHero* hero = TheHero();
  if (hero) {
    save.m_nSumHpLeft += hero->m_nHP;
    save.m_nSumSpLeft += hero->m_nSP;
  }
  if (save.m_nLivesLeft == kUnlimitedLives || !g_SystemData.m_bExtraLifeByScore) return;
  const int k = ExtraLives(oldScore, save.m_nScore, g_SystemData.m_nExtraLifeScore);
  for (int i = 0; i < k; ++i) {
    save.m_nLivesLeft = AddLife(save.m_nLivesLeft);
    RequestSE(kSoundExtraLife);
    // The pop-up of the life icon above the hero, 30 frames long, while
    // the world waits.
    constexpr int kIconPopup = 3, kAboveChara = 1, kTimed = 2, kFrames = 30;
    cText& text = m_Texts.emplace_back();
    text.Setup(kIconPopup, "", 0, 0, 0, kAboveChara, 0, 0, 0, 0, 0, 0, kTimed, kFrames, 0, hero ? hero->m_nSerial : 0,
               0, 0, 0, 0, 0, 0, 0, 1);
    cText* shown = &text;
    m_Wait.Set(4, 0, kFrames, 0);
    RunMessageWait();
    // The drawing removes a text whose time is up; the pop-up goes now
    // unless it already has.
    EraseText(shown);
    if (m_bQuit) {
      PostCloseToMainWindow();
      return;
    }
    while (!g_bActive) platform::SleepMs(1);
  }
}

// ---- the clear screen -------------------------------------------------------------

void cPlayScene::PhaseClear(cScene* scene) { static_cast<cPlayScene*>(scene)->ClearFrame(); }

void cPlayScene::ClearFrame() {
  const bool autoAdvance = g_Stage.m_bClearAutoAdvance != 0;
  if (!autoAdvance) {
    if (CheckPauseKey()) {
      m_nStep = 0;
      m_nPhase = PLAYPHASE_PAUSE;
      return;
    }
    if (CheckReplayKeys()) return;
    if (!AutomaticRanking() && platform::IsKeyDownThisFrame(kVkF3)) EnterRanking();
  }
  if (m_nStep == 0) {
    m_nPhaseCount = 0;
    m_nStep = 1;
  }
  cInputState& in = g_Input[0];
  in.ApplyRepeat();
  in.ButtonEdges(3);
  const bool goOn = m_nPhaseCount >= kClearReady && (autoAdvance || (in.m_wButton & BTN_DECIDE));
  if (goOn) {
    if (!autoAdvance) {
      if (m_bNewRank && AutomaticRanking())
        EnterRanking();
      else
        RequestSE(kSoundDecide);
    }
    g_SceneManager.m_nNextScene = AdvanceStage();
    m_nPhaseCount = 0;
    m_nStep = 0;
    m_nPhase = PLAYPHASE_FADEOUT;
    return;
  }

  if (autoAdvance || m_bRankingEntered || !m_bNewRank || AutomaticRanking()) {
    DrawFrame(0, 1, 0, 1);
  } else {
    // The hint that F3 enters the result into the rankings.
    DrawFrame(0, 1, 0, 0);
    const std::string& hint = TermText(28);
    g_Fonts[1].Draw(&g_BackBuffer, 320 - 4 * static_cast<int>(hint.size()), 456, hint.c_str());
  }
  DDSURFACEDATA* sheet = &g_BitmapSurfaces[kSystemImage];
  if (g_Stage.m_bClearBanner) {
    m_nPhaseCount += 4;
    if (m_nPhaseCount < 100)
      DDBltSplit(&g_BackBuffer, 256, 192, 128, 32, 8, 100 - m_nPhaseCount, sheet, 0, 64, 1, FALSE);
    else
      DDBlt(&g_BackBuffer, 256, 192, 128, 32, sheet, 0, 64, 1);
  } else {
    m_nPhaseCount = kClearReady;
  }
  if (m_nPhaseCount >= kClearReady && RankingSwitchOf(g_SceneManager.m_nPlayMode) && !autoAdvance)
    DrawResults(&g_BackBuffer, 336, 224, LayoutResults(), m_NewRanks.data());
}

void cPlayScene::EnterRanking() {
  const int mode = g_SceneManager.m_nPlayMode;
  if (!RankingSwitchOf(mode) || !m_bNewRank || m_bRankingEntered) return;
  cSaveData& save = g_SaveData;
  if (FixedRankingName()) {
    m_strRankingName = g_OptionData.m_strFixedName;
  } else {
    m_strRankingName = save.m_strName;
    g_bNameEntryDone = 0;
    platform::SendMessageTo(g_hWnd.load(), UM_NAMEENTRY);
    while (!g_bNameEntryDone) platform::SleepMs(1);
    save.m_strName = m_strRankingName;
  }
  RequestSE(kSoundRanked);
  for (int i = 0; i < kRankingKinds && i < static_cast<int>(g_Ranking.m_Tables.size()); ++i)
    if (m_NewRanks[i] != -1) g_Ranking.m_Tables[i].Insert(m_strRankingName, m_Results[i]);
  SaveRanking(g_Ranking, mode, save.m_strBaseName.c_str(), save.m_StageKey[0], save.m_StageKey[1], save.m_StageKey[2]);
  m_bRankingEntered = 1;
  RunNestedLoop(thRanking, &RankingDisplayProc);
}

// ---- the next stage ------------------------------------------------------------------

int cPlayScene::NextStageFileName(std::string& out, int n) {
  out.clear();
  if (!g_SaveData.m_bPartSet || m_nNextStage == 0) return 0;
  const bool named = !m_strNextStage.empty();
  std::string name = named ? m_strNextStage : g_SaveData.m_strStageName;
  // Both names end in the '.' that stood before the extension.
  if (!name.empty() && name.back() == '.') name.pop_back();
  const std::string& extension = g_FileKinds[FILEKIND_STAGE];
  std::string file;
  if (named)
    FormatString(file, "%s.%s", name.c_str(), extension.c_str());
  else
    FormatString(file, "%s-%d.%s", name.c_str(), n, extension.c_str());
  if (!FindLastNumberedFile(out, file, extension.c_str())) {
    out.clear();
    return 0;
  }
  return 1;
}

int cPlayScene::IsLastStage(int n) {
  std::string unused;
  return NextStageFileName(unused, n) ? 0 : 1;
}

int cPlayScene::LoadNextStage() {
  cSaveData& save = g_SaveData;
  if (!save.m_bPartSet || m_nNextStage == 0) return 0;
  save.m_nPart = m_nNextStage;
  std::string path;
  if (!NextStageFileName(path, m_nNextStage)) return 0;
  // A next stage that is there and cannot be played is taken in play: its
  // boxes and log lines say why, and the game goes on as after a last
  // stage (nothing asks the run to end).
  if (!LoadStageFile(path.c_str(), 1, &g_StageSnapshot, &g_HeroDef, StageRoad::kInPlay)) {
    ReportStageNotTaken(path);
    return 0;
  }
  ClearReplays();
  return 1;
}

int cPlayScene::AdvanceStage() {
  cSaveData& save = g_SaveData;
  if (g_Stage.m_bStoreCarriedStatus) {
    for (cHero& hero : g_Heroes)
      save.StoreCarriedStatus(0, hero.m_Def, hero.m_nHP, hero.m_nSP, hero.m_CharaEffect.nNumber,
                              hero.m_CharaEffect.nRunMode, static_cast<uint8_t>(hero.m_CharaEffect.bRepeat),
                              m_nTimeRemaining, save.m_nLivesLeft, save.m_nBgmNo);
  }
  const int part = save.m_nPart;
  switch (g_SceneManager.m_nTitleCmd) {
    case TITLECMD_NEWGAME:
    case TITLECMD_CONTINUE: {
      if (LoadNextStage()) return SCENEID_PLAY;
      if (save.m_nStage >= 0 && save.m_nStage < static_cast<int>(save.m_Flags.size())) save.m_Flags[save.m_nStage] = 1;
      save.AddBestScore(save.m_strStageName, save.m_strBaseName, save.m_StageKey[0], save.m_StageKey[1],
                        save.m_StageKey[2], save.m_nScore);
      // What the world map's node does after its clear: 1 a new round,
      // 2 the end of the game.
      const int action = save.m_pStageNode ? save.m_pStageNode->m_nSetting3 : 0;
      if (action == 1) {
        save.NewRound();
        return SCENEID_WORLDMAP;
      }
      if (action == 2) return SCENEID_TITLE;
      save.m_nPart = part;
      return SCENEID_WORLDMAP;
    }
    case TITLECMD_CHALLENGE: {
      if (LoadNextStage()) return SCENEID_PLAY;
      const int entry = save.m_nStage - 1;
      if (entry >= 0 && entry < static_cast<int>(save.m_StageRecords.size())) {
        cIntPair& record = save.m_StageRecords[entry];
        record.m_nFirst = 1;
        if (record.m_nSecond < save.m_nScore) {
          save.m_nTotalScore += save.m_nScore - record.m_nSecond;
          record.m_nSecond = save.m_nScore;
        }
      }
      save.m_nReached = std::max(save.m_nReached, std::min(save.m_nStage + 1, g_SystemData.m_nStageCount));
      save.SaveChallenge();
      save.m_nPart = part;
      return SCENEID_STAGESELECT;
    }
    case TITLECMD_FREE:
      if (!save.m_bPartSet || g_bStartedFromFile) {
        save.m_bMapEvent = 0;
        return SCENEID_PLAY;
      }
      return LoadNextStage() ? SCENEID_PLAY : SCENEID_TITLE;
    case TITLECMD_REPLAY: save.RestoreVars(1, g_SceneManager.m_nPlayMode, g_bStartedFromFile); return SCENEID_PLAY;
    default: return SCENEID_STAGESELECT;
  }
}
