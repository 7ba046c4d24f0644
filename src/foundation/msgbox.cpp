#include "foundation/msgbox.h"

#include <cstdarg>
#include <mutex>

#include "foundation/globals.h"
#include "foundation/log.h"
#include "foundation/sjis_literal.h"
#include "foundation/text.h"
#include "platform/close_signal.h"
#include "platform/files.h"

namespace {
std::mutex g_fullScreenMutex;
FullScreenBox& FullScreen() {
  static FullScreenBox* fn = new FullScreenBox;
  return *fn;
}
}  // namespace

void SetFullScreenBox(FullScreenBox fn) {
  std::lock_guard lk(g_fullScreenMutex);
  FullScreen() = std::move(fn);
}

namespace {

int ShowBox(const std::string& text, const std::string& caption, unsigned type) {
  FullScreenBox fn;
  {
    std::lock_guard lk(g_fullScreenMutex);
    fn = FullScreen();
  }
  int result = 0;
  if (fn && fn(text, caption, type, result)) return result;
  return platform::ShowMessageBox(text, caption, type);
}

}  // namespace

int MesBox(const std::string& text, const std::string& caption, unsigned type) {
  const int unanswered = platform::UnansweredBySignal();
  const int result = ShowBox(text, caption, type);
  // A box a signal closed was answered by nobody: the report log, which
  // may hold its text, says so.
  if (platform::UnansweredBySignal() > unanswered)
    Log("%s : closed by signal %d, unanswered", caption.c_str(), platform::CloseSignalNumber());
  return result;
}

int ErrBox(const std::string& text) { return MesBox(text, "エラー"_sj, platform::MB_OK); }

int ErrBoxF(const char* format, ...) {
  std::string text;
  FORMAT_VARARGS(text, format);
  return ErrBox(text);
}

int DebugBoxF(const char* format, ...) {
  if (!IsDebugLogOn()) return 0;
  std::string text;
  FORMAT_VARARGS(text, format);
  return ErrBox(text);
}

void OutOfMemory() {
  LogAndDebug("%s", "メモリが不足しています！"_sj);
  SetStopFailure("", "out of memory");
  ErrBox("メモリが不足しています！"_sj);
  PostCloseToMainWindow();
}

int LogError(const char* format, ...) {
  std::string text;
  FORMAT_VARARGS(text, format);
  if (!LogAndDebug("%s", text.c_str())) return 0;
  // The box is shown after the log is closed and unlocked, so that other
  // threads can go on logging while it waits for the user.
  ErrBox(text);
  return 1;
}

std::string CauseLine(const std::string& cause) { return cause.empty() ? "" : "\n(" + cause + ")"; }

void ReportUnsavedFile(const std::string& gamePath) {
  std::string where = gamePath;
  ToAbsolutePath(where);
  // The system's reason, as the failed write left it: a full disk, a
  // read-only file system, a permission.
  const std::string& reason = platform::LastWriteFailure();
  LogError(
      "「%s」を保存できませんでした！\n前のファイルはそのまま残っています。\n\nThe file could not be saved; the old one is kept.\n(%s)"_sj,
      platform::ShownGamePath(where).c_str(), reason.empty() ? "reason unknown" : reason.c_str());
}
