#include "records/flow_vocab.h"

const cVector<CmdKindEntry> g_FlowCmdKinds = {
    {"", 0},
    {"ウエイト", 0},
    {"直線移動", 0},
    {"地上折り返し移動", 0},
    {"円移動", 0},
    {"突撃移動", 0},
    {"誘導移動", 0},
    {"画面外回避移動", 0},
    {"移動の無効化", 0},
    {"向き変更", 1},
    {"ジャンプ", 5},
    {"ショット", 0},
    {"ソード", 0},
    {"ブロック召喚", 0},
    {"キャラ召喚", 0},
    {"アイテム召喚", 0},
    {"フローの操作", 4},
    {"ステージクリア", 9},
    {"ゲームウエイト", 1},
    {"メッセージ", 18},
    {"ワープ", 0},
    {"ターゲットの設定", 16},
    {"ステータスの操作", 18},
    {"ステータスの操作2", 5},
    {"消滅", 3},
    {"アイテムの取得", 2},
    {"グラフィックの変更", 3},
    {"基本アニメセットの変更", 1},
    {"アニメの実行", 2},
    {"エフェクトの実行", 8},
    {"キャラエフェクトの実行", 3},
    {"画面エフェクトの実行", 3},
    {"ピクチャーの表示", 15},
    {"画面の色を変更", 8},
    {"背景の変更", 2},
    {"効果音の再生", 1},
    {"BGMの再生", 2},
    {"コードの実行", 0},
    {"アレンジ", 5},
    {"ループ", 2},
};

const cVector<CmdKindEntry> g_ItemCmdKinds = {
    {"", 0},
    {"フローの変更", 2},
    {"ステージクリア", 9},
    {"ゲームウエイト", 1},
    {"メッセージ", 18},
    {"ワープ", 0},
    {"ターゲットの設定", 16},
    {"ステータスの操作", 18},
    {"ステータスの操作2", 5},
    {"消滅", 3},
    {"アイテムの取得", 2},
    {"グラフィックの変更", 3},
    {"基本アニメセットの変更", 1},
    {"アニメの実行", 2},
    {"エフェクトの実行", 8},
    {"キャラエフェクトの実行", 3},
    {"画面エフェクトの実行", 3},
    {"ピクチャーの表示", 15},
    {"画面の色を変更", 8},
    {"背景の変更", 2},
    {"効果音の再生", 1},
    {"BGMの再生", 2},
    {"コードの実行", 0},
    {"アレンジ", 5},
    {"ループ", 2},
};

const cVector<StatusDefEntry> g_StatusDefs = {
    {"キャラ変数", -999999, 999999, -999999, 999999},
    {"HP", 0, 999999, -999999, 999999},
    {"SP", 0, 999999, -999999, 999999},
    {"最大HP", 0, 999999, -999999, 999999},
    {"最大SP", 0, 999999, -999999, 999999},
    {"キャラID", 0, 99, -99, 99},
    {"Z座標", 0, 8, -8, 8},
    {"マーク番号", 0, 119, -121, 119},
    {"視界範囲(hbl)", 0, 40, -40, 40},
    {"体当たりの威力", -999999, 999999, -999999, 999999},
    {"体当たりの衝撃", -20, 20, -20, 20},
    {"防御力", 0, 999999, -999999, 999999},
    {"衝撃耐性", 0, 20, -20, 20},
    {"止まりやすさ", 0, 200, -200, 200},
    {"倒したら獲得するスコア", -999999, 999999, -999999, 999999},
};

const cVector<StatusDefEntry> g_SystemValueDefs = {
    {"時間", 0, 999, -999, 999},
    {"横スクロール速度", -480, 480, -480, 480},
    {"縦スクロール速度", -480, 480, -480, 480},
    {"スコア", 0, 999999, -999999, 999999},
    {"残り人数", 0, 99, -99, 99},
};

StateFlagEntry::StateFlagEntry(const char* label, int32_t minimum, int32_t maximum, int32_t defaultValue,
                               const char* const* optionLabels)
    : label(label), minimum(minimum), maximum(maximum), defaultValue(defaultValue) {
  if (optionLabels)
    for (int i = 0; optionLabels[i][0]; ++i) options.emplace_back(optionLabels[i]);
}

namespace {
const char* const kVanishOptions[] = {"ON", ""};
const char* const kFlyOptions[] = {"OFF", "ON (ブロックをすり抜ける)", "ON (ブロックに当たる)",
                                   "ON (ブロックに当たると即死)", ""};
const char* const kInvincibleOptions[] = {"OFF", "ON (ショットが当たる)", "ON (ショットがすり抜ける)", ""};
const char* const kGiantOptions[] = {"しない", "×4", "×9", "×16", "×25", "×36", "×49", "×64", "×81", "×100", ""};
}  // namespace

const cVector<StateFlagEntry> g_StateFlagDefs = {
    {"消滅", 0, 0, 0, kVanishOptions},
    {"透明", 0, 1, 0, nullptr},
    {"向き固定", 0, 1, 0, nullptr},
    {"飛行", 0, 3, 0, kFlyOptions},
    {"無敵", 0, 2, 0, kInvincibleOptions},
    {"巨大化", 1, 10, 1, kGiantOptions},
    {"オートスクロールとシンクロ", 0, 1, 0, nullptr},
};

namespace flow_labels {

#define LETTERS_UPPER                                                                                          \
  "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", \
      "W", "X", "Y", "Z"
#define LETTERS_LOWER                                                                                          \
  "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u", "v", \
      "w", "x", "y", "z"

const char* const kTriggers[] = {"常時",
                                 "ダメージを受けた時",
                                 "衝撃を受けた時",
                                 "死亡した時",
                                 "キャラに当たった時",
                                 "ブロックキャラに当たった時",
                                 "ブロックキャラに乗っている時",
                                 "ショットに当たった時",
                                 "アイテムに当たった時",
                                 "ブロックに当たった時",
                                 "自分の左右にブロックが当たった時",
                                 "自分の左にブロックが当たった時",
                                 "自分の右にブロックが当たった時",
                                 "自分の上下にブロックが当たった時",
                                 "自分の上にブロックが当たった時",
                                 "自分の下にブロックが当たった時",
                                 "主人公に乗られている時",
                                 "キャラに乗られている時",
                                 "アタックでダメージを与えた時",
                                 "アタックで衝撃を与えた時",
                                 "アタックを当てた時",
                                 "ステージ開始前",
                                 "なし（フローの操作コマンドで実行）",
                                 ""};
// Index 0 has no label of its own: the list starts at kind 1.
const char* const kCondKinds[] = {"コモン変数条件", "ステージ変数条件", "キャラ変数条件", "ステータス条件",
                                  "ステータス条件2", "ステータス条件3",  "距離条件",       ""};
const char* const kCompareOps[] = {"である", "でない", "以上", "以下", "より上", "より下", "の倍数である",
                                   "の倍数でない", ""};
const char* const kKeyCondModes[] = {"全てのキーが真なら成立", "1つ以上のキーが真なら成立",
                                     "1つだけキーが真なら成立", ""};
const char* const kKeyStates[] = {"--", "押", "離", ""};
const char* const kFlowOps[] = {"開始", "終了", "一時停止", "再開", "削除", "永久停止", ""};
const char* const kFlowOpScopes[] = {"このフロー", "このフロー以外全て", "指定IDのフロー", ""};
const char* const kFlowOpObjects[] = {"自分", "ターゲット1", "ターゲット2", "ターゲット3", "ターゲット4", ""};
const char* const kArrangeOps[] = {"＝", "＋", "－", "×", "÷", "÷ X の余り", "X ％", ""};
const char* const kStates[] = {"左向き", "右向き", "ブロックに乗っている(ブロックキャラも含む)", "画面内にいる",
                               "存在している", ""};
const char* const kFlowIds[] = {"-", LETTERS_UPPER, ""};
const char* const kFlowIdFilters[] = {"全て", LETTERS_UPPER, ""};
const char* const kFlowGroups[] = {"-", LETTERS_LOWER, ""};
const char* const kObjects[] = {"自分", "ターゲット1", "ターゲット2", "ターゲット3", "ターゲット4", ""};
const char* const kObjectsWithSystem[] = {"自分",        "ターゲット1", "ターゲット2", "ターゲット3",
                                          "ターゲット4", "システム",    ""};
const char* const kHeroObjects[] = {"主人公", "ターゲット1", "ターゲット2", "ターゲット3", "ターゲット4", ""};
const char* const kHeroObjectsWithSystem[] = {"主人公",      "ターゲット1", "ターゲット2", "ターゲット3",
                                              "ターゲット4", "システム",    ""};
const char* const kCondCombinations[] = {"全ての条件が真なら成立", "1つ以上の条件が真なら成立", ""};
const char* const kDistanceShapes[] = {"横", "前", "後", "縦", "前Y", "後Y", "円", ""};
const char* const kDistanceRanges[] = {"以内", "外", ""};
const char* const kCondDisplay[] = {"表示しない", "表示する", "テストプレイ時のみ表示", ""};
const char* const kStatusLeftSides[] = {"ステータス", "変数", ""};
const char* const kStatusRightSides[] = {"定数", "乱数", "ステータス", "変数", ""};
const char* const kVarKinds[] = {"コモン変数", "ステージ変数", ""};
const char* const kStatusChangeModes[] = {"通常の計算", "最大値に対する％で指定", "現在値に対する％で指定", ""};
const char* const kStageClearDestinations[] = {"次のステージへ", "番号で指定", "パスで指定", "ワールドクリア", ""};
const char* const kStageClearFacings[] = {"左向き", "右向き", "ステージクリア時の向きと同じ", ""};
const char* const kMessagePositions[] = {"画面中央に表示",     "自分の上に表示",     "自分の下に表示",
                                         "自分の中心に表示",   "主人公の上に表示",   "主人公の下に表示",
                                         "主人公の中心に表示", "画面座標で指定",     "ステージ座標で指定",
                                         ""};
const char* const kMessageDurations[] = {"進行キーが押されるまで表示", "ステージ終了まで表示", "時間で指定", ""};
const char* const kTargetKinds[] = {"主人公",
                                    "自分",
                                    "最も近いキャラ",
                                    "キャラ（キャラIDで指定）",
                                    "親キャラ（自分を召喚したキャラ）",
                                    "子キャラ（最後に召喚したキャラ）",
                                    "子キャラ（条件付き。後で召喚したキャラ優先)",
                                    "ターゲット1",
                                    "ターゲット2",
                                    "ターゲット3",
                                    "ターゲット4",
                                    ""};
const char* const kTargetSearchRanges[] = {"全範囲（画面内のキャラ優先）", "全範囲", "画面内", ""};
const char* const kTargetNotFound[] = {"ターゲット無し", "ターゲットを変更しない", ""};
const char* const kVanishWhat[] = {"キャラ",
                                   "ショット",
                                   "子以下のキャラ",
                                   "子のショット",
                                   "子以下のキャラと子以下のショット",
                                   "子以下のキャラと孫以下のショット",
                                   ""};
const char* const kRanges[] = {"画面内", "全範囲", ""};
const char* const kPalettes[] = {"コモンパレット", "ステージパレット", ""};
const char* const kCommonPaletteOnly[] = {"コモンパレット", ""};
const char* const kPicturePositions[] = {"画面中央に表示", "キャラの中心に表示", "主人公の中心に表示",
                                         "画面座標で指定", "ステージ座標で指定", ""};
const char* const kPictureDurations[] = {"進行キーが押されるまで表示", "ステージ終了まで表示", "時間で指定", ""};
const char* const kAnimeRunModes[] = {"通常実行", "反転実行", "往復実行", ""};
const char* const kShowHide[] = {"表示", "非表示", "反転(表示⇔非表示)", ""};
const char* const kVarKindsWithChara[] = {"コモン変数", "ステージ変数", "キャラ変数", ""};
const char* const kFacingChanges[] = {"左を向く",
                                      "右を向く",
                                      "ターゲット1がいる方を向く",
                                      "ターゲット1がいる方の逆を向く",
                                      "ターゲット2がいる方を向く",
                                      "ターゲット2がいる方の逆を向く",
                                      "ターゲット3がいる方を向く",
                                      "ターゲット3がいる方の逆を向く",
                                      "ターゲット4がいる方を向く",
                                      "ターゲット4がいる方の逆を向く",
                                      "最後にブロックが当たった方を向く",
                                      "最後にブロックが当たった方の逆を向く",
                                      ""};
const char* const kJumpHeights[] = {"高さがキーで調節できない", "高さがキーで調節できる(主人公のみ有効)",
                                    "慣性移動速度に応じて高さを決定(主人公のみ有効)", ""};
const char* const kCharaVarNames[] = {"1 キャラ変数-1", "2 キャラ変数-2", "3 キャラ変数-3", "4 キャラ変数-4",
                                      "5 キャラ変数-5", "6 キャラ変数-6", "7 キャラ変数-7", "8 キャラ変数-8",
                                      ""};
const char* const kCompareWords[] = {"である", "でない", "以上", "以下", "より上", "より下", "の倍数である",
                                     "の倍数でない", ""};
const char* const kCondWords[] = {"なら", "でないなら", ""};
const char* const kFlowChangeOps[] = {"追加", "変更", "削除", ""};
const char* const kFlowChangeIds[] = {"全て削除", LETTERS_UPPER, ""};

#undef LETTERS_UPPER
#undef LETTERS_LOWER

int CountLabels(const char* const* labels) {
  int n = 0;
  while (labels[n][0]) ++n;
  return n;
}

}  // namespace flow_labels
