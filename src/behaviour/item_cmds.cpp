#include <algorithm>
#include <cstdint>
#include <iterator>

#include "behaviour/flow_cmds.h"
#include "world/flow_state.h"
#include "world/status_ops.h"
#include "world/hero.h"
#include "world/chara.h"
#include "world/play_world.h"

// The item commands: what an item does to the hero when collected. Item
// kind n >= 2 runs the implementation of flow kind n + 15 at once on the
// hero (no use time, no start sound), in the order of the item's list;
// kind 1 changes the hero's flows. Only the stage clear gives a result,
// which ends the item's list.

namespace {

template <void (*Do)(cChara*, cFlowItem*)>
int OnHero(cHero* hero, cFlowItem* command) {
  Do(hero, command);
  return 0;
}

template <void (*Do)(cFlowItem*)>
int Plain(cHero*, cFlowItem* command) {
  Do(command);
  return 0;
}

int Nothing(cHero*, cFlowItem*) { return 0; }

int ChangeFlows(cHero* hero, cFlowItem* command) {
  RunFlowChangeCommand(hero, command, 0);
  return 0;
}

int StageClear(cHero*, cFlowItem* command) { return DoStageClear(command); }

// The first message of an item's list shows as a first message, every
// later one as chained to the one before.
int Message(cHero* hero, cFlowItem* command) {
  cPlayWorld* world = g_lpPlayWorld;
  DoMessage(hero, command, world->m_bItemMessageChained);
  world->m_bItemMessageChained = 1;
  return 0;
}

int SetTarget(cHero* hero, cFlowItem* command) {
  DoSetTarget(hero, command);
  return 0;
}

int StatusOp(cHero* hero, cFlowItem* command) {
  RunStatusOperation(hero, *command);
  return 0;
}

int GetItem(cHero* hero, cFlowItem* command) {
  DoGetItem(hero, command);
  return 0;
}

}  // namespace

const ItemCmdExecFn kItemCommands[kItemCmdKinds] = {
    Nothing,                   // 0
    ChangeFlows,               // 1 フローの変更
    StageClear,                // 2 ステージクリア
    OnHero<DoGameWait>,        // 3 ゲームウエイト
    Message,                   // 4 メッセージ
    OnHero<DoWarp>,            // 5 ワープ
    SetTarget,                 // 6 ターゲットの設定
    StatusOp,                  // 7 ステータスの操作
    OnHero<DoStatusOp2>,       // 8 ステータスの操作2
    OnHero<DoVanish>,          // 9 消滅
    GetItem,                   // 10 アイテムの取得
    OnHero<DoChangeGraphic>,   // 11 グラフィックの変更
    OnHero<DoChangeAnimeSet>,  // 12 基本アニメセットの変更
    OnHero<DoAnime>,           // 13 アニメの実行
    OnHero<DoEffect>,          // 14 エフェクトの実行
    OnHero<DoCharaEffect>,     // 15 キャラエフェクトの実行
    Plain<DoScreenEffect>,     // 16 画面エフェクトの実行
    OnHero<DoPicture>,         // 17 ピクチャーの表示
    Plain<DoScreenColor>,      // 18 画面の色を変更
    Plain<DoBackground>,       // 19 背景の変更
    OnHero<DoSound>,           // 20 効果音の再生
    Plain<DoBgm>,              // 21 BGMの再生
    OnHero<DoCode>,            // 22 コードの実行
    OnHero<DoArrange>,         // 23 アレンジ
    Nothing,                   // 24 ループ: expanded when the item is set up
};

int RunItemCommand(cHero* hero, cFlowItem* command) {
  const int kind = command->m_cKind;
  if (kind < 0 || kind >= kItemCmdKinds || !g_ItemCmdExec[kind]) return 0;
  return g_ItemCmdExec[kind](hero, command);
}

void InstallItemCommands() { std::copy(std::begin(kItemCommands), std::end(kItemCommands), g_ItemCmdExec); }
