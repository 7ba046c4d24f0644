#include "playerdata/replay.h"

#include <cstdint>
#include <memory>

#include "app/hooks.h"
#include "app/settings.h"
#include "foundation/globals.h"
#include "foundation/input.h"
#include "foundation/log.h"
#include "foundation/msgbox.h"
#include "foundation/random.h"
#include "foundation/sjis_literal.h"
#include "foundation/text.h"
#include "playerdata/save_data.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/local_time.h"
#include "records/stage/stage.h"
#include "records/stage/stage_load.h"
#include "records/system_data.h"

cReplay g_Replay;
cReplay g_PrevReplay;

namespace {

// Replay files before this version hold no progress, and their stage record
// no trailer.
constexpr int32_t kLastVersionWithoutProgress = 172;
// Highest number tried for a name that is taken: "name (999).rpl4_881".
constexpr int kMaxReplayNameNumber = 999;

// Extends the last run when the word is the same, else starts a run of 1.
// A run that has reached the largest count a file can hold is followed by a
// new run of the same word.
void AppendRun(cVector<int16_t>& values, cVector<int32_t>& runs, int16_t word) {
  if (!values.empty() && !runs.empty() && values.back() == word && runs.back() < INT32_MAX) {
    ++runs.back();
    return;
  }
  values.push_back(word);
  runs.push_back(1);
}

// The word of the current run, then one frame further on in that run.
int16_t StepRun(const cVector<int16_t>& values, const cVector<int32_t>& runs, int32_t& pos, int32_t& frame) {
  const int16_t word = values[pos];
  if (++frame >= runs[pos]) {
    frame = 0;
    ++pos;
  }
  return word;
}

// A stream plays back only when every word has a run of at least a frame.
bool StreamFits(std::FILE* file, const char* name, const cVector<int16_t>& values, const cVector<int32_t>& runs) {
  if (values.size() != runs.size()) {
    ReportFileError(file, "the %s stream holds %zu words and %zu runs", name, values.size(), runs.size());
    return false;
  }
  for (int32_t run : runs)
    if (run < 1) {
      ReportFileError(file, "the %s stream holds a run of %d frames", name, static_cast<int>(run));
      return false;
    }
  return true;
}

// The three parts of a replay file after the version: the stage as played,
// the recording, the progress. It has no generic block of its own; the file
// framework gives it the atomic save and the checked load.
class cReplayFileForm : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cReplayFileForm)

  int Load(std::FILE* file) override {
    const bool hasProgress = static_cast<unsigned>(g_nFileVersion) > kLastVersionWithoutProgress;
    if (!LoadStageRecord(*m_pStage, file)) return 0;
    if (!m_pStage->HasHero()) {
      ReportFileError(file, "the stage places no hero");
      return 0;
    }
    if (!m_pReplay->Load(file)) return 0;
    m_bProgressRead = 0;
    if (hasProgress) {
      if (!m_pProgress->Load(file)) return 0;
      m_bProgressRead = 1;
    }
    return 1;
  }

  void Save(std::FILE* file) override {
    m_pStage->SaveForReplay(file, *m_pSnapshot);
    m_pReplay->Save(file);
    m_pProgress->Save(file);
  }

  cReplay* m_pReplay = nullptr;
  cStageData* m_pStage = nullptr;
  cStageData* m_pSnapshot = nullptr;
  cSaveData* m_pProgress = nullptr;
  int32_t m_bProgressRead = 0;
};

}  // namespace

bool ReplaySwitchOn() { return g_SystemData.m_bReplayKeys != 0; }

// ---- cReplay -------------------------------------------------------------------

void cReplay::SetupFields(int) {
  ClearDescs();
  AddField4(&m_nSeed, 1);
}

int cReplay::Load(std::FILE* file) {
  m_DirValues.clear();
  m_BtnValues.clear();
  m_DirRuns.clear();
  m_BtnRuns.clear();
  ResetPlayback();
  if (!cRecord::Load(file) || !LoadValueList(m_DirValues, file) || !LoadValueList(m_BtnValues, file) ||
      !LoadValueList(m_DirRuns, file) || !LoadValueList(m_BtnRuns, file))
    return 0;
  return StreamFits(file, "direction", m_DirValues, m_DirRuns) && StreamFits(file, "button", m_BtnValues, m_BtnRuns)
             ? 1
             : 0;
}

void cReplay::Save(std::FILE* file) {
  cRecord::Save(file);
  SaveValueList(m_DirValues, file);
  SaveValueList(m_BtnValues, file);
  SaveValueList(m_DirRuns, file);
  SaveValueList(m_BtnRuns, file);
}

void cReplay::Clear() {
  cRecord::Clear();
  m_DirValues.clear();
  m_BtnValues.clear();
  m_DirRuns.clear();
  m_BtnRuns.clear();
  ResetPlayback();
}

void cReplay::CopyFrom(const cReplay& other) {
  if (&other == this) return;
  m_DirValues = other.m_DirValues;
  m_BtnValues = other.m_BtnValues;
  m_DirRuns = other.m_DirRuns;
  m_BtnRuns = other.m_BtnRuns;
  m_nSeed = other.m_nSeed;
  ResetPlayback();
}

void cReplay::Record(const cInputState& input) { Record(input.m_wDir, input.m_wButton); }

void cReplay::Record(int16_t wDir, int16_t wButton) {
  AppendRun(m_DirValues, m_DirRuns, wDir);
  AppendRun(m_BtnValues, m_BtnRuns, wButton);
}

int cReplay::Play(int16_t out[2]) {
  if (m_nDirPos < 0 || m_nBtnPos < 0 || static_cast<size_t>(m_nDirPos) >= m_DirValues.size() ||
      static_cast<size_t>(m_nBtnPos) >= m_BtnValues.size())
    return 1;
  out[0] = StepRun(m_DirValues, m_DirRuns, m_nDirPos, m_nDirFrame);
  out[1] = StepRun(m_BtnValues, m_BtnRuns, m_nBtnPos, m_nBtnFrame);
  return 0;
}

void cReplay::ResetPlayback() { m_nDirPos = m_nBtnPos = m_nDirFrame = m_nBtnFrame = 0; }

// ---- Files -----------------------------------------------------------------------

std::string ReplayFileExtension() {
  std::string extension;
  FormatString(extension, "rpl4_%d", static_cast<int>(g_nDataVersion));
  return extension;
}

int SaveReplayFile(cReplay& replay, const char* path, cStageData& stage, cStageData& snapshot, cSaveData& progress) {
  cReplayFileForm form;
  form.m_pReplay = &replay;
  form.m_pStage = &stage;
  form.m_pSnapshot = &snapshot;
  form.m_pProgress = &progress;
  return form.SaveFile(path);
}

int LoadReplayFile(cReplay& replay, const char* path, cStageData& stage, cStageData& snapshot, cSaveData& progress) {
  // Everything is read into copies and taken over only when the whole file
  // has been read. The stage and the progress are read over copies of the
  // targets, so that what a file of an older version does not hold is what
  // a read straight into them would have left.
  auto readStage = std::make_unique<cStageData>(stage);
  auto readProgress = std::make_unique<cSaveData>(progress);
  cReplay readReplay;
  cReplayFileForm form;
  form.m_pReplay = &readReplay;
  form.m_pStage = readStage.get();
  form.m_pProgress = readProgress.get();
  if (!form.LoadFile(path)) return 0;
  stage = *readStage;
  TakeStageSnapshot(snapshot, stage);
  replay = readReplay;
  if (form.m_bProgressRead) progress = *readProgress;
  return 1;
}

int MakeReplayFileName(std::string& out, const char* stageName) {
  out.clear();
  std::string name = stageName ? stageName : "";
  RecalcLength(name);
  if (name.empty()) return 1;
  StripDirectory(name);
  if (g_SaveData.m_StageKey[0] != 0) AppendStageSuffix(name, g_SaveData.m_StageKey[1], g_SaveData.m_StageKey[2]);
  std::string stem;
  FormatString(stem, "user_data\\rpl4\\%s", name.c_str());
  StripExtension(stem);
  const platform::LocalTime t = platform::GetLocalTime();
  std::string stamped;
  FormatString(stamped, "%s__%04d__%02d_%02d__%02d_%02d.", stem.c_str(), t.year, t.month, t.day, t.hour, t.minute);
  std::string first;
  ReplaceExtension(first, stamped, ReplayFileExtension().c_str());
  // A name already taken gets a number, up to the last one; when every one
  // is taken there is no name to offer (an existing replay is never offered
  // for overwriting).
  std::string candidate = first;
  for (int n = 2; platform::FileExists(candidate); ++n) {
    if (n > kMaxReplayNameNumber) {
      Log("No free replay name is left beside %s", platform::ShownGamePath(first).c_str());
      return 0;
    }
    MakeNumberedName(candidate, first, n);
  }
  ToAbsolutePath(candidate);
  out = candidate;
  return 1;
}

// ---- The play scene's side -----------------------------------------------------

int ReloadReplayForAttempt() {
  cStageData readSnapshot;
  if (LoadReplayFile(g_Replay, g_Stage.m_strPath.c_str(), g_Stage, readSnapshot, g_SaveData)) return 1;
  PostCloseToMainWindow();
  return 0;
}

int32_t StartReplayAttempt(int bReplayPlay) {
  int32_t seed = 0;
  if (bReplayPlay) {
    seed = g_Replay.m_nSeed;
    g_Replay.ResetPlayback();
  } else {
    seed = static_cast<int32_t>(static_cast<uint32_t>(platform::NowMs()));
    if (ReplaySwitchOn()) {
      g_PrevReplaySaveData = g_ReplaySaveData;
      g_ReplaySaveData = g_SaveData;
      g_PrevReplay.CopyFrom(g_Replay);
      g_Replay.Clear();
      g_Replay.m_nSeed = seed;
    }
  }
  SeedRandom(static_cast<uint32_t>(seed));
  return seed;
}

int PlayReplayFrame(cInputState& input) {
  input.ClearDirection();
  input.ClearButtons();
  int16_t words[2] = {};
  if (g_Replay.Play(words)) return 1;
  input.m_wDir = words[0];
  input.m_wButton = words[1];
  return 0;
}

void RecordReplayFrame(const cInputState& input) {
  if (ReplaySwitchOn()) g_Replay.Record(input);
}

void ClearReplays() {
  g_Replay.Clear();
  g_PrevReplay.Clear();
}

// ---- The window thread's side ----------------------------------------------------

void InstallReplayHooks() {
  g_ShellHooks.loadReplay = [](const std::string& path) {
    return LoadReplayFile(g_Replay, path.c_str(), g_Stage, g_StageSnapshot, g_SaveData);
  };
  g_ShellHooks.makeReplayName = [](std::string& name) {
    return MakeReplayFileName(name, g_SaveData.m_strStageName.c_str());
  };
  g_ShellHooks.saveReplay = [](int previous, const std::string& path) {
    const int ok = previous ? SaveReplayFile(g_PrevReplay, path.c_str(), g_Stage, g_StageSnapshot, g_PrevReplaySaveData)
                            : SaveReplayFile(g_Replay, path.c_str(), g_Stage, g_StageSnapshot, g_ReplaySaveData);
    // The game goes on after a replay that could not be written: the
    // player is told, and the play and its progress stay.
    // The box says why, as the system told it.
    if (!ok) {
      const std::string& reason = platform::LastWriteFailure();
      const char* why = reason.empty() ? "reason unknown" : reason.c_str();
      if (g_Settings.m_bEnglish)
        ErrBoxF("The replay file %s could not be saved.\n(%s)", platform::ShownGamePath(path).c_str(), why);
      else
        ErrBoxF("リプレイファイル %s を保存できませんでした！\n(%s)"_sj, platform::ShownGamePath(path).c_str(), why);
    }
    return ok;
  };
}
