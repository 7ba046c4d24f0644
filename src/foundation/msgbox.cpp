#include "foundation/msgbox.h"

#include <cstdarg>
#include <mutex>

#include "foundation/globals.h"
#include "foundation/log.h"
#include "foundation/sjis_literal.h"
#include "foundation/text.h"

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

int MesBox(const std::string& text, const std::string& caption, unsigned type) {
  FullScreenBox fn;
  {
    std::lock_guard lk(g_fullScreenMutex);
    fn = FullScreen();
  }
  int result = 0;
  if (fn && fn(text, caption, type, result)) return result;
  return platform::ShowMessageBox(text, caption, type);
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
