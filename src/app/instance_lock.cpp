#include "app/instance_lock.h"

#include <string>

#include "app/app.h"
#include "foundation/msgbox.h"
#include "foundation/sjis_literal.h"
#include "platform/instance.h"

namespace {

platform::InstanceLock g_instance;

}  // namespace

bool TakeInstance() {
  const std::string path = platform::InstanceLock::DefaultPath();
  if (g_instance.Acquire(path)) return true;
  const int answer = MesBox(
      "既に起動しています。\n実行中のプログラムを閉じて再起動しますか？\n\nWould you like to restart the game?"_sj,
      "二重起動"_sj, platform::MB_YESNO);
  if (answer != platform::IDYES) {
    // A question nobody could answer leaves the running player as it is
    // and ends this start as failed.
    if (const std::string why = WhyNobodyAnswered(); !why.empty())
      SetStartFailure("the running player left running: " + why);
    SetStartCancelled();
    return false;
  }
  const int other = g_instance.OtherPid();
  // An instance that has not written its id yet has no window either: the
  // start goes on beside it.
  if (other == 0) return true;
  // The running player closes in order (its files written whole) when asked;
  // a busy machine can take seconds for that. Only what has not ended by
  // then is ended for certain.
  if (!platform::TerminateProcessById(other, 5000)) {
    SetStartFailure("the running player (process " + std::to_string(other) + ") could not be ended; end it first");
    MesBox("プログラムの終了に失敗しました。"_sj, "二重起動"_sj, platform::MB_OK);
    return false;
  }
  g_instance.Acquire(path);
  return true;
}

void ReleaseInstance() { g_instance.Release(); }
