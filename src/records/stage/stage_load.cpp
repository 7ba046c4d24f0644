#include "records/stage/stage_load.h"

#include <atomic>

#include "foundation/globals.h"
#include "foundation/log.h"
#include "foundation/msgbox.h"
#include "foundation/sjis_literal.h"
#include "foundation/text.h"
#include "foundation/thread.h"
#include "platform/display_lost.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "records/record_list.h"

cCharaDef g_HeroDef;

namespace {

// Set by the starter when it gives up on a load; read by the worker between
// records.
std::atomic<bool> s_CancelLoad{false};
// True on the worker thread while it loads.
thread_local bool t_OnLoaderThread = false;
thread_local unsigned t_CancelPolls = 0;
// Why the last stage asked for was refused after it was read whole ("" when
// it was not): the loader's own reason, which no file read leaves.
std::string s_Refusal;

}  // namespace

bool StageLoadCancelled() {
  if (!t_OnLoaderThread) return false;
  if (s_CancelLoad.load(std::memory_order_acquire)) return true;
  // The shell ends the worker with WM_QUIT (cThread::Exit): answer it at the
  // next record. The queue is looked at only now and then; the flag above is
  // the starter's fast way.
  if (++t_CancelPolls % 64 != 0) return false;
  platform::Message msg;
  while (platform::PeekMessage(msg, true))
    if (msg.message == platform::WM_QUIT) {
      s_CancelLoad.store(true, std::memory_order_release);
      return true;
    }
  return false;
}

unsigned LoadStageThreadProc(void*) {
  t_OnLoaderThread = true;
  t_CancelPolls = 0;
  const int ok = g_Stage.LoadFile(g_Stage.m_strPath.c_str());
  if (ok) g_Stage.m_bLoaded = 1;
  t_OnLoaderThread = false;
  return static_cast<unsigned>(ok);
}

int LoadStageRecord(cStageData& stage, std::FILE* file) {
  if (!stage.Load(file)) return 0;
  if (static_cast<unsigned>(g_nFileVersion) <= 172) return 1;
  // The stage's Load has read the trailer: look at it again.
  int32_t trailer = 0;
  if (std::fseek(file, -4, SEEK_CUR) != 0 || !ReadValue(file, trailer)) return 0;
  if (trailer == STAGE_FILE_TRAILER) return 1;
  ReportFileError(file, "the stage record does not end with its trailer");
  return 0;
}

namespace {

// The stage size a file declares: the first and fourth of its settings,
// which every version holds. 0 when the file is too short to say.
int ReadDeclaredStageSize(std::FILE* file, int32_t& width, int32_t& height) {
  int32_t head[5] = {};  // the field count, width, two reserved values, height
  if (std::fseek(file, 4, SEEK_SET) != 0 || std::fread(head, sizeof head, 1, file) != 1 || head[0] < 4) return 0;
  width = head[1];
  height = head[4];
  return 1;
}

}  // namespace

int CheckStageFileTrailer(const char* path, bool closeOnDamage) {
  g_bFileTooNew = 0;
  std::FILE* file = OpenLoadFile(path);
  if (!file) {
    // A file that is there and yet was refused without being newer holds no
    // data version: damaged. One that is missing, unreadable or newer is
    // left to the load, which reports it.
    if (g_bFileTooNew || !platform::FileExists(path ? path : "")) return 1;
    std::FILE* probe = platform::OpenFile(path, "rb");
    if (!probe) return 1;
    std::fclose(probe);
    ReportDamagedStage(path, false);
    return 0;
  }
  // A stage too large to play is refused here, before anything is read
  // into the stage or made for it.
  if (int32_t width = 0, height = 0; ReadDeclaredStageSize(file, width, height) && !StageCellsInRange(width, height)) {
    ReportFileError(file, "declares %d x %d blocks, more than the %lld a stage may hold", width, height,
                    static_cast<long long>(kMaxStageCells));
    CloseFile(file);
    ReportDamagedStage(path, false);
    return 0;
  }
  if (g_nFileVersion < 174) {
    CloseFile(file);
    return 1;
  }
  int32_t trailer = 0;
  bool whole =
      std::fseek(file, -4, SEEK_END) == 0 && std::fread(&trailer, 4, 1, file) == 1 && trailer == STAGE_FILE_TRAILER;
  if (!whole) {
    // A replay file begins with the stage as it was played and goes on with
    // the recording: there the trailer ends the stage record, not the file.
    cStageData scratch;
    whole = std::fseek(file, 4, SEEK_SET) == 0 && LoadStageRecord(scratch, file);
  }
  CloseFile(file);
  if (whole) return 1;
  ReportDamagedStage(path, closeOnDamage);
  return 0;
}

namespace {
// The load has shown its own box for the stage it refused.
bool s_bToldWhy = false;
}  // namespace

void ReportDamagedStage(const char* path, bool close) {
  s_bToldWhy = true;
  const std::string shown = platform::ShownGamePath(path ? path : "");
  const std::string cause = LoadFailureOf(path);
  if (close) SetStopFailure(path ? path : "", "the stage file is damaged: " + (cause.empty() ? "unreadable" : cause));
  std::string text;
  FormatString(text, "ステージファイル %s が破損しています！%s"_sj, shown.c_str(), CauseLine(cause).c_str());
  LogAndDebug("%s", text.c_str());
  ErrBox(text);
  if (close) PostCloseToMainWindow();
}

namespace {

// Why the stage file could not be loaded: what its read met, else why it
// cannot be opened.
std::string StageLoadCause(const std::string& path, const std::string& unreadable) {
  if (!s_Refusal.empty()) return s_Refusal;
  const std::string cause = LoadFailureOf(path.c_str());
  if (!cause.empty()) return cause;
  return unreadable.empty() ? "unreadable" : unreadable;
}

}  // namespace

std::string StageLoadCauseLine() {
  const std::string& path = g_Stage.m_strPath;
  return CauseLine(StageLoadCause(path, platform::WhyUnreadable(path)));
}

void StopOnUnplayableStage(const std::string& path) {
  // A load given up because the program closes is no failure of the file.
  if (s_CancelLoad.load(std::memory_order_acquire)) return;
  const std::string unreadable = platform::WhyUnreadable(path);
  const std::string cause = StageLoadCause(path, unreadable);
  SetStopFailure(
      path, unreadable.empty() ? "the stage file is damaged: " + cause : "the stage file cannot be read: " + cause);
}

void CopyStageSettings(cStageData& to, const cStageData& from) {
  to.CopyFields(from);
  AssignRecords(to.m_Backgrounds, from.m_Backgrounds);
  AssignRecords(to.m_Strings, from.m_Strings);
  for (int i = 0; i < 5; ++i) to.m_OffScreenRules[i] = from.m_OffScreenRules[i];
  to.m_ResultFlags = from.m_ResultFlags;
}

void TakeStageSnapshot(cStageData& snapshot, const cStageData& stage) {
  CopyStageSettings(snapshot, stage);
  snapshot.m_PaletteBlocks.clear();
  snapshot.m_PaletteCharas.clear();
  snapshot.m_PaletteItems.clear();
  snapshot.m_PlacedBlocks.clear();
  snapshot.m_PlacedCharas.clear();
  snapshot.m_PlacedItems.clear();
}

void ReportStageNotTaken(const std::string& name) {
  // One box for one cause: a load that said why has said it. A load given
  // up because the program closes is no failure of the file.
  if (s_bToldWhy || s_CancelLoad.load(std::memory_order_acquire)) return;
  std::string text;
  FormatString(text, "ステージファイル %s が読み込めません！%s"_sj, platform::ShownGamePath(name).c_str(),
               StageLoadCauseLine().c_str());
  LogAndDebug("%s", text.c_str());
  ErrBox(text);
}

int LoadStageFile(const char* name, int bNumbered, cStageData* pSnapshot, cCharaDef* pHeroDef, StageRoad road) {
  const bool endsRun = road == StageRoad::kEndsRun;
  s_Refusal.clear();
  s_bToldWhy = false;
  g_Stage.m_bNumbered = bNumbered;
  // A name without numbered variants is the file itself when it is there
  // (a stage file named on the command line).
  if (bNumbered && !FindLastNumberedFile(g_Stage.m_strPath, name ? name : "", "stg4")) {
    FormatString(g_Stage.m_strPath, "%s", name ? name : "");
    if (!platform::IsThere(g_Stage.m_strPath) || platform::IsFolder(g_Stage.m_strPath)) return 0;
  } else if (!bNumbered) {
    FormatString(g_Stage.m_strPath, "%s", name ? name : "");
  }
  ToRelativePath(g_Stage.m_strPath);
  if (!CheckStageFileTrailer(g_Stage.m_strPath.c_str(), endsRun)) return 0;

  g_Stage.m_bLoaded = 0;
  s_CancelLoad.store(false, std::memory_order_release);
  if (thLoadStage.Start(LoadStageThreadProc, nullptr)) {
    platform::Message msg;
    while (!thLoadStage.m_hThread->HasEnded()) {
      // The display going away gives the load up as the close does: at the
      // start nobody else would, and the start would close only after it.
      const bool gone = platform::DisplayLost();
      if (!gone && !platform::PeekMessage(msg, true)) {
        platform::WaitForMessage(1);
        continue;
      }
      if (gone || msg.message == platform::WM_QUIT) {
        DebugLogF(gone ? "the display went away" : "msg.message == WM_QUIT");
        s_CancelLoad.store(true, std::memory_order_release);
        thLoadStage.Exit();
        return 0;
      }
      platform::DispatchMessage(msg);
    }
    thLoadStage.Exit();
  } else {
    LogError("thLoadStage could not be started");
  }

  if (!g_Stage.m_bLoaded) {
    std::string text;
    FormatString(text, "ステージファイル %s の読み込みに失敗しました！%s"_sj,
                 platform::ShownGamePath(g_Stage.m_strPath).c_str(), StageLoadCauseLine().c_str());
    LogAndDebug("%s", text.c_str());
    ErrBox(text);
    s_bToldWhy = true;
    return 0;
  }
  if (!g_Stage.HasHero()) {
    s_Refusal = "the stage places no hero and cannot be played";
    if (endsRun) SetStopFailure(g_Stage.m_strPath, s_Refusal);
    Log("%s : 主人公が配置されていません"_sj, platform::ShownGamePath(g_Stage.m_strPath).c_str());
    ErrBox("主人公が配置されていないのでプレイできません！"_sj);
    s_bToldWhy = true;
    if (endsRun) PostCloseToMainWindow();
    return 0;
  }
  if (pSnapshot) TakeStageSnapshot(*pSnapshot, g_Stage);
  if (pHeroDef) *pHeroDef = g_Stage.m_PlacedCharas[g_Stage.FindHeroIndex()];
  return 1;
}
