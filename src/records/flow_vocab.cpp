/*
 * Builds the tables that give meaning to the numbers stored in flow, command and condition
 * records. An entry's position links it to its stored value, so inserting or reordering entries
 * changes what existing data mean. The StateFlagEntry constructor copies its option texts out of
 * small label lists defined above the flag table. The lists in flow_labels stay plain arrays
 * closed by an empty text, which CountLabels measures.
 */
#include "records/flow_vocab.h"

#include "foundation/sjis_literal.h"

// The empty first entry keeps index 0 for no command, so the flow operation lands on 16 with its 4
// parameters. The order must follow FlowCmdKind, and changing a count changes how many parameters
// validation leaves in a command of that kind.
const cVector<CmdKindEntry> g_FlowCmdKinds = {
    {"", 0},
    {"ウエイト"_sj, 0},
    {"直線移動"_sj, 0},
    {"地上折り返し移動"_sj, 0},
    {"円移動"_sj, 0},
    {"突撃移動"_sj, 0},
    {"誘導移動"_sj, 0},
    {"画面外回避移動"_sj, 0},
    {"移動の無効化"_sj, 0},
    {"向き変更"_sj, 1},
    {"ジャンプ"_sj, 5},
    {"ショット"_sj, 0},
    {"ソード"_sj, 0},
    {"ブロック召喚"_sj, 0},
    {"キャラ召喚"_sj, 0},
    {"アイテム召喚"_sj, 0},
    {"フローの操作"_sj, 4},
    {"ステージクリア"_sj, 9},
    {"ゲームウエイト"_sj, 1},
    {"メッセージ"_sj, 18},
    {"ワープ"_sj, 0},
    {"ターゲットの設定"_sj, 16},
    {"ステータスの操作"_sj, 18},
    {"ステータスの操作2"_sj, 5},
    {"消滅"_sj, 3},
    {"アイテムの取得"_sj, 2},
    {"グラフィックの変更"_sj, 3},
    {"基本アニメセットの変更"_sj, 1},
    {"アニメの実行"_sj, 2},
    {"エフェクトの実行"_sj, 8},
    {"キャラエフェクトの実行"_sj, 3},
    {"画面エフェクトの実行"_sj, 3},
    {"ピクチャーの表示"_sj, 15},
    {"画面の色を変更"_sj, 8},
    {"背景の変更"_sj, 2},
    {"効果音の再生"_sj, 1},
    {"BGMの再生"_sj, 2},
    {"コードの実行"_sj, 0},
    {"アレンジ"_sj, 5},
    {"ループ"_sj, 2},
};

// From index 2 on, the entries repeat the tail of g_FlowCmdKinds with the same counts, shifted by
// ITEMCMD_FLOW_OFFSET: stage clear is 2 here and 17 there, loop 24 and 39. A kind added or resized
// in one table has to be matched in the other.
const cVector<CmdKindEntry> g_ItemCmdKinds = {
    {"", 0},
    {"フローの変更"_sj, 2},
    {"ステージクリア"_sj, 9},
    {"ゲームウエイト"_sj, 1},
    {"メッセージ"_sj, 18},
    {"ワープ"_sj, 0},
    {"ターゲットの設定"_sj, 16},
    {"ステータスの操作"_sj, 18},
    {"ステータスの操作2"_sj, 5},
    {"消滅"_sj, 3},
    {"アイテムの取得"_sj, 2},
    {"グラフィックの変更"_sj, 3},
    {"基本アニメセットの変更"_sj, 1},
    {"アニメの実行"_sj, 2},
    {"エフェクトの実行"_sj, 8},
    {"キャラエフェクトの実行"_sj, 3},
    {"画面エフェクトの実行"_sj, 3},
    {"ピクチャーの表示"_sj, 15},
    {"画面の色を変更"_sj, 8},
    {"背景の変更"_sj, 2},
    {"効果音の再生"_sj, 1},
    {"BGMの再生"_sj, 2},
    {"コードの実行"_sj, 0},
    {"アレンジ"_sj, 5},
    {"ループ"_sj, 2},
};

// A status that cannot be negative still has a change range reaching below zero, so that it can be
// lowered: the Z coordinate lies in 0 to 8, and one change may be -8 to 8.
const cVector<StatusDefEntry> g_StatusDefs = {
    {"キャラ変数"_sj, -999999, 999999, -999999, 999999},
    {"HP", 0, 999999, -999999, 999999},
    {"SP", 0, 999999, -999999, 999999},
    {"最大HP"_sj, 0, 999999, -999999, 999999},
    {"最大SP"_sj, 0, 999999, -999999, 999999},
    {"キャラID"_sj, 0, 99, -99, 99},
    {"Z座標"_sj, 0, 8, -8, 8},
    {"マーク番号"_sj, 0, 119, -121, 119},
    {"視界範囲(hbl)"_sj, 0, 40, -40, 40},
    {"体当たりの威力"_sj, -999999, 999999, -999999, 999999},
    {"体当たりの衝撃"_sj, -20, 20, -20, 20},
    {"防御力"_sj, 0, 999999, -999999, 999999},
    {"衝撃耐性"_sj, 0, 20, -20, 20},
    {"止まりやすさ"_sj, 0, 200, -200, 200},
    {"倒したら獲得するスコア"_sj, -999999, 999999, -999999, 999999},
};

// The scroll speeds are signed and their change range equals their value range, so one change of
// 480 takes -480 only to 0. Time, from 0 to 999, can be crossed in one change.
const cVector<StatusDefEntry> g_SystemValueDefs = {
    {"時間"_sj, 0, 999, -999, 999},
    {"横スクロール速度"_sj, -480, 480, -480, 480},
    {"縦スクロール速度"_sj, -480, 480, -480, 480},
    {"スコア"_sj, 0, 999999, -999999, 999999},
    {"残り人数"_sj, 0, 99, -99, 99},
};

StateFlagEntry::StateFlagEntry(const char* label, int32_t minimum, int32_t maximum, int32_t defaultValue,
                               const char* const* optionLabels)
    : label(label), minimum(minimum), maximum(maximum), defaultValue(defaultValue) {
  // A null list leaves options empty. Otherwise texts are copied up to the first empty one, so a
  // list without that ending would be read past its end.
  if (optionLabels)
    for (int i = 0; optionLabels[i][0]; ++i) options.emplace_back(optionLabels[i]);
}

namespace {
// One text for the range 0 to 0: this flag has no off value to choose.
const char* const kVanishOptions[] = {"ON", ""};
const char* const kFlyOptions[] = {"OFF", "ON (ブロックをすり抜ける)"_sj, "ON (ブロックに当たる)"_sj,
                                   "ON (ブロックに当たると即死)"_sj, ""};
const char* const kInvincibleOptions[] = {"OFF", "ON (ショットが当たる)"_sj, "ON (ショットがすり抜ける)"_sj, ""};
// Values start at 1 here, so value v has its text at index v - 1. From 2 up the factor is the
// value squared: 3 gives ×9 and 10 gives ×100.
const char* const kGiantOptions[] = {"しない"_sj, "×4"_sj,  "×9"_sj,  "×16"_sj,  "×25"_sj, "×36"_sj,
                                     "×49"_sj,    "×64"_sj, "×81"_sj, "×100"_sj, ""};
}  // namespace

// Where a list is given, its length matches the range: flying, 0 to 3, has four texts and giant, 1
// to 10, has ten. The flags with a null list are plain 0 or 1.
const cVector<StateFlagEntry> g_StateFlagDefs = {
    {"消滅"_sj, 0, 0, 0, kVanishOptions},
    {"透明"_sj, 0, 1, 0, nullptr},
    {"向き固定"_sj, 0, 1, 0, nullptr},
    {"飛行"_sj, 0, 3, 0, kFlyOptions},
    {"無敵"_sj, 0, 2, 0, kInvincibleOptions},
    {"巨大化"_sj, 1, 10, 1, kGiantOptions},
    {"オートスクロールとシンクロ"_sj, 0, 1, 0, nullptr},
};

namespace flow_labels {

// Expands to 26 separate texts without a trailing comma, so it can stand between other entries of
// a list.
#define LETTERS_UPPER                                                                                                \
  "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", \
      "X", "Y", "Z"
#define LETTERS_LOWER                                                                                                \
  "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", \
      "x", "y", "z"

// Follows TriggerKind entry by entry, 23 texts for 0 to 22.
const char* const kTriggers[] = {"常時"_sj,
                                 "ダメージを受けた時"_sj,
                                 "衝撃を受けた時"_sj,
                                 "死亡した時"_sj,
                                 "キャラに当たった時"_sj,
                                 "ブロックキャラに当たった時"_sj,
                                 "ブロックキャラに乗っている時"_sj,
                                 "ショットに当たった時"_sj,
                                 "アイテムに当たった時"_sj,
                                 "ブロックに当たった時"_sj,
                                 "自分の左右にブロックが当たった時"_sj,
                                 "自分の左にブロックが当たった時"_sj,
                                 "自分の右にブロックが当たった時"_sj,
                                 "自分の上下にブロックが当たった時"_sj,
                                 "自分の上にブロックが当たった時"_sj,
                                 "自分の下にブロックが当たった時"_sj,
                                 "主人公に乗られている時"_sj,
                                 "キャラに乗られている時"_sj,
                                 "アタックでダメージを与えた時"_sj,
                                 "アタックで衝撃を与えた時"_sj,
                                 "アタックを当てた時"_sj,
                                 "ステージ開始前"_sj,
                                 "なし（フローの操作コマンドで実行）"_sj,
                                 ""};
// Index 0 has no label of its own: the list starts at kind 1.
const char* const kCondKinds[] = {"コモン変数条件"_sj,  "ステージ変数条件"_sj, "キャラ変数条件"_sj, "ステータス条件"_sj,
                                  "ステータス条件2"_sj, "ステータス条件3"_sj,  "距離条件"_sj,       ""};
// Follows CompareOp. kCompareWords holds the same eight texts, so a change to the operators
// concerns both lists.
const char* const kCompareOps[] = {"である"_sj, "でない"_sj,       "以上"_sj,         "以下"_sj, "より上"_sj,
                                   "より下"_sj, "の倍数である"_sj, "の倍数でない"_sj, ""};
const char* const kKeyCondModes[] = {"全てのキーが真なら成立"_sj, "1つ以上のキーが真なら成立"_sj,
                                     "1つだけキーが真なら成立"_sj, ""};
const char* const kKeyStates[] = {"--", "押"_sj, "離"_sj, ""};
const char* const kFlowOps[] = {"開始"_sj, "終了"_sj, "一時停止"_sj, "再開"_sj, "削除"_sj, "永久停止"_sj, ""};
const char* const kFlowOpScopes[] = {"このフロー"_sj, "このフロー以外全て"_sj, "指定IDのフロー"_sj, ""};
const char* const kFlowOpObjects[] = {"自分"_sj,        "ターゲット1"_sj, "ターゲット2"_sj,
                                      "ターゲット3"_sj, "ターゲット4"_sj, ""};
const char* const kArrangeOps[] = {"＝"_sj, "＋"_sj, "－"_sj, "×"_sj, "÷"_sj, "÷ X の余り"_sj, "X ％"_sj, ""};
const char* const kStates[] = {"左向き"_sj,       "右向き"_sj,       "ブロックに乗っている(ブロックキャラも含む)"_sj,
                               "画面内にいる"_sj, "存在している"_sj, ""};
// A is 1 and Z is 26. kFlowIdFilters and kFlowChangeIds keep the letters at the same indices and
// give only index 0 another meaning.
const char* const kFlowIds[] = {"-", LETTERS_UPPER, ""};
const char* const kFlowIdFilters[] = {"全て"_sj, LETTERS_UPPER, ""};
const char* const kFlowGroups[] = {"-", LETTERS_LOWER, ""};
const char* const kObjects[] = {"自分"_sj, "ターゲット1"_sj, "ターゲット2"_sj, "ターゲット3"_sj, "ターゲット4"_sj, ""};
// The system is appended at index 5, so 0 to 4 mean the same as in kObjects.
const char* const kObjectsWithSystem[] = {
    "自分"_sj, "ターゲット1"_sj, "ターゲット2"_sj, "ターゲット3"_sj, "ターゲット4"_sj, "システム"_sj, ""};
const char* const kHeroObjects[] = {"主人公"_sj,      "ターゲット1"_sj, "ターゲット2"_sj,
                                    "ターゲット3"_sj, "ターゲット4"_sj, ""};
const char* const kHeroObjectsWithSystem[] = {
    "主人公"_sj, "ターゲット1"_sj, "ターゲット2"_sj, "ターゲット3"_sj, "ターゲット4"_sj, "システム"_sj, ""};
const char* const kCondCombinations[] = {"全ての条件が真なら成立"_sj, "1つ以上の条件が真なら成立"_sj, ""};
const char* const kDistanceShapes[] = {"横"_sj, "前"_sj, "後"_sj, "縦"_sj, "前Y"_sj, "後Y"_sj, "円"_sj, ""};
const char* const kDistanceRanges[] = {"以内"_sj, "外"_sj, ""};
const char* const kCondDisplay[] = {"表示しない"_sj, "表示する"_sj, "テストプレイ時のみ表示"_sj, ""};
const char* const kStatusLeftSides[] = {"ステータス"_sj, "変数"_sj, ""};
// The numbering differs from the left side: a status is 2 here and 0 there, a variable 3 here and
// 1 there.
const char* const kStatusRightSides[] = {"定数"_sj, "乱数"_sj, "ステータス"_sj, "変数"_sj, ""};
const char* const kVarKinds[] = {"コモン変数"_sj, "ステージ変数"_sj, ""};
const char* const kStatusChangeModes[] = {"通常の計算"_sj, "最大値に対する％で指定"_sj, "現在値に対する％で指定"_sj,
                                          ""};
const char* const kStageClearDestinations[] = {"次のステージへ"_sj, "番号で指定"_sj, "パスで指定"_sj,
                                               "ワールドクリア"_sj, ""};
const char* const kStageClearFacings[] = {"左向き"_sj, "右向き"_sj, "ステージクリア時の向きと同じ"_sj, ""};
// Not interchangeable with kPicturePositions: screen coordinates are 7 here and 3 there.
const char* const kMessagePositions[] = {
    "画面中央に表示"_sj,   "自分の上に表示"_sj,     "自分の下に表示"_sj, "自分の中心に表示"_sj,   "主人公の上に表示"_sj,
    "主人公の下に表示"_sj, "主人公の中心に表示"_sj, "画面座標で指定"_sj, "ステージ座標で指定"_sj, ""};
const char* const kMessageDurations[] = {"進行キーが押されるまで表示"_sj, "ステージ終了まで表示"_sj, "時間で指定"_sj,
                                         ""};
// Not the numbering of kObjects: the chara itself is 1 here, and target n is at 6 + n, so target 1
// is 7 and target 4 is 10.
const char* const kTargetKinds[] = {"主人公"_sj,
                                    "自分"_sj,
                                    "最も近いキャラ"_sj,
                                    "キャラ（キャラIDで指定）"_sj,
                                    "親キャラ（自分を召喚したキャラ）"_sj,
                                    "子キャラ（最後に召喚したキャラ）"_sj,
                                    "子キャラ（条件付き。後で召喚したキャラ優先)"_sj,
                                    "ターゲット1"_sj,
                                    "ターゲット2"_sj,
                                    "ターゲット3"_sj,
                                    "ターゲット4"_sj,
                                    ""};
const char* const kTargetSearchRanges[] = {"全範囲（画面内のキャラ優先）"_sj, "全範囲"_sj, "画面内"_sj, ""};
const char* const kTargetNotFound[] = {"ターゲット無し"_sj, "ターゲットを変更しない"_sj, ""};
const char* const kVanishWhat[] = {"キャラ"_sj,
                                   "ショット"_sj,
                                   "子以下のキャラ"_sj,
                                   "子のショット"_sj,
                                   "子以下のキャラと子以下のショット"_sj,
                                   "子以下のキャラと孫以下のショット"_sj,
                                   ""};
const char* const kRanges[] = {"画面内"_sj, "全範囲"_sj, ""};
// The common palette is index 0 and the stage palette 1, one less than the kinds NamesPaletteEntry
// takes.
const char* const kPalettes[] = {"コモンパレット"_sj, "ステージパレット"_sj, ""};
const char* const kCommonPaletteOnly[] = {"コモンパレット"_sj, ""};
const char* const kPicturePositions[] = {"画面中央に表示"_sj, "キャラの中心に表示"_sj, "主人公の中心に表示"_sj,
                                         "画面座標で指定"_sj, "ステージ座標で指定"_sj, ""};
const char* const kPictureDurations[] = {"進行キーが押されるまで表示"_sj, "ステージ終了まで表示"_sj, "時間で指定"_sj,
                                         ""};
const char* const kAnimeRunModes[] = {"通常実行"_sj, "反転実行"_sj, "往復実行"_sj, ""};
const char* const kShowHide[] = {"表示"_sj, "非表示"_sj, "反転(表示⇔非表示)"_sj, ""};
const char* const kVarKindsWithChara[] = {"コモン変数"_sj, "ステージ変数"_sj, "キャラ変数"_sj, ""};
// After left and right the entries come in pairs: facing target n is 2n and facing away from it 2n
// + 1, so target 3 has 6 and 7. Indices 10 and 11 do the same for the last block hit.
const char* const kFacingChanges[] = {"左を向く"_sj,
                                      "右を向く"_sj,
                                      "ターゲット1がいる方を向く"_sj,
                                      "ターゲット1がいる方の逆を向く"_sj,
                                      "ターゲット2がいる方を向く"_sj,
                                      "ターゲット2がいる方の逆を向く"_sj,
                                      "ターゲット3がいる方を向く"_sj,
                                      "ターゲット3がいる方の逆を向く"_sj,
                                      "ターゲット4がいる方を向く"_sj,
                                      "ターゲット4がいる方の逆を向く"_sj,
                                      "最後にブロックが当たった方を向く"_sj,
                                      "最後にブロックが当たった方の逆を向く"_sj,
                                      ""};
const char* const kJumpHeights[] = {"高さがキーで調節できない"_sj, "高さがキーで調節できる(主人公のみ有効)"_sj,
                                    "慣性移動速度に応じて高さを決定(主人公のみ有効)"_sj, ""};
const char* const kCharaVarNames[] = {"1 キャラ変数-1"_sj, "2 キャラ変数-2"_sj, "3 キャラ変数-3"_sj,
                                      "4 キャラ変数-4"_sj, "5 キャラ変数-5"_sj, "6 キャラ変数-6"_sj,
                                      "7 キャラ変数-7"_sj, "8 キャラ変数-8"_sj, ""};
const char* const kCompareWords[] = {"である"_sj, "でない"_sj,       "以上"_sj,         "以下"_sj, "より上"_sj,
                                     "より下"_sj, "の倍数である"_sj, "の倍数でない"_sj, ""};
const char* const kCondWords[] = {"なら"_sj, "でないなら"_sj, ""};
const char* const kFlowChangeOps[] = {"追加"_sj, "変更"_sj, "削除"_sj, ""};
const char* const kFlowChangeIds[] = {"全て削除"_sj, LETTERS_UPPER, ""};

#undef LETTERS_UPPER
#undef LETTERS_LOWER

int CountLabels(const char* const* labels) {
  // The closing empty text is not counted: kVarKinds gives 2, and kTriggers gives 23, equal to
  // TRIGGER_COUNT. The list must not be null.
  int n = 0;
  while (labels[n][0]) ++n;
  return n;
}

}  // namespace flow_labels
