/*
 * Builds the table that tells, for each flow-command kind, which numbers an arrange may change and
 * within what limits. BuildArrangeParams first makes one empty list per kind, then calls Fill for
 * the kinds that have parameters, and Fill copies the rows into g_ArrangeParams. Rows carry no id,
 * so the order written here decides which index a parameter has; inserting, removing or reordering
 * rows changes what an index means.
 */
#include "records/arrange_params.h"

#include <initializer_list>

#include "foundation/sjis_literal.h"
#include "records/flow_vocab.h"

cVector<ArrangeParamList> g_ArrangeParams;

// The null test is needed because building a std::string from a null pointer is undefined
// behaviour. The bounds are stored unchecked, so a row must give the minimum first.
void ArrangeParam::Set(const char* newName, int32_t newMinimum, int32_t newMaximum) {
  name = newName ? newName : "";
  minimum = newMinimum;
  maximum = newMaximum;
}

namespace {

struct Entry {
  const char* name;
  int32_t minimum;
  int32_t maximum;
};

// Largest int32_t value, 2^31 - 1, used where a parameter has a lower bound but no practical upper
// one.
constexpr int32_t kIntMax = 2147483647;

// Replaces the whole list of one kind, so a second call for the same kind would not append. The
// kind must be a valid index, which holds once BuildArrangeParams has sized the table.
void Fill(int kind, std::initializer_list<Entry> entries) {
  ArrangeParamList& list = g_ArrangeParams[kind];
  // Sized in advance so that list[i++] below hits an existing element: six rows give indices 0 to
  // 5, in the order written.
  list.resize(entries.size());
  int i = 0;
  for (const Entry& e : entries) list[i++].Set(e.name, e.minimum, e.maximum);
}

}  // namespace

void BuildArrangeParams() {
  g_ArrangeParams.clear();
  // Has to precede the Fill calls, which index the table; kinds without a Fill keep the empty list
  // made here.
  g_ArrangeParams.resize(FLOWCMD_COUNT);

  // Named so that two kinds can share one set of rows; the array behind the list lives as long as
  // this variable, so both calls can read it. Each kind still gets its own copies.
  const std::initializer_list<Entry> straight = {
      {"目標X(bl)"_sj, -640, 640},  {"目標X(dot)"_sj, -640, 640}, {"目標Y(bl)"_sj, -640, 640},
      {"目標Y(dot)"_sj, -640, 640}, {"角度"_sj, -7200, 7200},     {"分身値による増加角度"_sj, -7200, 7200},
  };
  Fill(FLOWCMD_MOVE_STRAIGHT, straight);
  Fill(FLOWCMD_MOVE_CHARGE, straight);
  // Homing puts two rows of its own first, so 目標X(bl) sits at index 2 here but at index 0 for a
  // straight move.
  Fill(FLOWCMD_MOVE_HOMING, {
                                {"誘導性能の悪さ"_sj, 0, 10},
                                {"分身値による増加誘導性能の悪さ"_sj, 0, 10},
                                {"目標X(bl)"_sj, -640, 640},
                                {"目標X(dot)"_sj, -640, 640},
                                {"目標Y(bl)"_sj, -640, 640},
                                {"目標Y(dot)"_sj, -640, 640},
                            });
  // The longest list, 29 rows with indices 0 to 28. The shot count 発射数 is index 5 and starts at 1,
  // so a value held to these bounds cannot drop to zero shots. Lifetime is in tenths of a second:
  // 1 to 999 means 0.1 to 99.9 seconds.
  Fill(FLOWCMD_SHOT, {
                         {"グラフィック"_sj, 1, 120},
                         {"Z座標"_sj, 0, 7},
                         {"フォーメーション固有1"_sj, 0, kIntMax},
                         {"フォーメーション固有2"_sj, 0, kIntMax},
                         {"フォーメーション固有3"_sj, 0, kIntMax},
                         {"発射数"_sj, 1, 127},
                         {"発射数に対する分身数"_sj, 0, 20},
                         {"角度のズレ"_sj, -7200, 7200},
                         {"分身値による角度のズレ"_sj, -7200, 7200},
                         {"分散角度"_sj, 0, 180},
                         {"発射位置のズレX(dot)"_sj, -640, 640},
                         {"分身値による発射位置のズレX(dot)"_sj, -640, 640},
                         {"発射位置のズレY(dot)"_sj, -640, 640},
                         {"分身値による発射位置のズレY(dot)"_sj, -640, 640},
                         {"勢力"_sj, 0, 7},
                         {"移動タイプ固有1"_sj, 0, kIntMax},
                         {"移動タイプ固有2"_sj, 0, kIntMax},
                         {"移動タイプ固有3"_sj, 0, kIntMax},
                         {"速度"_sj, -200, 200},
                         {"分身値による増加速度"_sj, -200, 200},
                         {"加速度"_sj, -200, 200},
                         {"分身値による増加加速度"_sj, -200, 200},
                         {"飛距離(hbl)"_sj, 0, 64},
                         {"分身値による増加飛距離"_sj, -40, 40},
                         {"存在時間(1/10s)"_sj, 1, 999},
                         {"分身値よる増加存在時間"_sj, -99, 99},
                         {"消滅値"_sj, 1, 9},
                         {"威力"_sj, -999999, 999999},
                         {"衝撃"_sj, -20, 20},
                     });
  // Power 威力 is index 2 here and index 27 for a shot, so an index has meaning only together with
  // its kind.
  Fill(FLOWCMD_SWORD, {
                          {"勢力"_sj, 0, 7},
                          {"Z座標"_sj, 0, 7},
                          {"威力"_sj, -999999, 999999},
                          {"衝撃"_sj, -20, 20},
                      });
  Fill(FLOWCMD_SUMMON_BLOCK, {
                                 {"フォーメーション固有1"_sj, 0, kIntMax},
                                 {"フォーメーション固有2"_sj, 0, kIntMax},
                                 {"フォーメーション固有3"_sj, 0, kIntMax},
                                 {"数"_sj, 1, 127},
                                 {"召喚位置のズレX(dot)"_sj, -640, 640},
                                 {"召喚位置のズレY(dot)"_sj, -640, 640},
                             });
  // 存在時間 may reach 9999 here, which is 999.9 seconds, about ten times the limit of a shot.
  Fill(FLOWCMD_SUMMON_CHARA, {
                                 {"存在時間(1/10s)"_sj, 1, 9999},
                                 {"勢力"_sj, 0, 7},
                                 {"フォーメーション固有1"_sj, 0, kIntMax},
                                 {"フォーメーション固有2"_sj, 0, kIntMax},
                                 {"フォーメーション固有3"_sj, 0, kIntMax},
                                 {"数"_sj, 1, 127},
                                 {"召喚位置のズレX(dot)"_sj, -640, 640},
                                 {"召喚位置のズレY(dot)"_sj, -640, 640},
                             });
  Fill(FLOWCMD_SUMMON_ITEM, {
                                {"存在時間(1/10s)"_sj, 1, 9999},
                                {"フォーメーション固有1"_sj, 0, kIntMax},
                                {"フォーメーション固有2"_sj, 0, kIntMax},
                                {"フォーメーション固有3"_sj, 0, kIntMax},
                                {"数"_sj, 1, 127},
                                {"召喚位置のズレX(dot)"_sj, -640, 640},
                                {"召喚位置のズレY(dot)"_sj, -640, 640},
                            });
  Fill(FLOWCMD_STAGE_CLEAR, {
                                {"次のステージの番号"_sj, 1, 99},
                                {"次のステージの初期位置X(bl)"_sj, 0, 999},
                                {"次のステージの初期位置Y(bl)"_sj, 0, 999},
                                {"クリア後のワールドマップの位置X"_sj, 0, 999},
                                {"クリア後のワールドマップの位置Y"_sj, 0, 999},
                            });
  Fill(FLOWCMD_MESSAGE, {
                            {"メッセージID"_sj, 0, 999},
                            {"座標X(bl)"_sj, 0, 20},
                            {"座標Y(bl)"_sj, 0, 15},
                            {"表示位置のズレX(dot)"_sj, -999, 999},
                            {"表示位置のズレY(dot)"_sj, -999, 999},
                        });
  Fill(FLOWCMD_WARP, {
                         {"距離(hbl)"_sj, 0, 64},
                         {"分身値による増加距離(hbl)"_sj, -40, 40},
                         {"目標X(bl)"_sj, -640, 640},
                         {"目標Y(bl)"_sj, -640, 640},
                         {"目標Xのズレ(dot)"_sj, -640, 640},
                         {"目標Yのズレ(dot)"_sj, -640, 640},
                     });
  Fill(FLOWCMD_SET_TARGET, {
                               {"対象勢力"_sj, 0, 7},
                               {"対象キャラID"_sj, 0, 99},
                               {"キャラ変数と比較する数値"_sj, -999999, 999999},
                           });
  Fill(FLOWCMD_STATUS_OPERATION, {
                                     {"乱数の最小値"_sj, -999999, 999999},
                                     {"乱数の最大値"_sj, -999999, 999999},
                                 });
  Fill(FLOWCMD_VANISH, {{"対象勢力"_sj, 0, 7}});
  Fill(FLOWCMD_CHANGE_GRAPHIC, {
                                   {"グラフィック"_sj, 1, 119},
                                   {"ズレ"_sj, -999, 999},
                               });
  Fill(FLOWCMD_EFFECT, {
                           {"座標X(bl)"_sj, 0, 511},
                           {"座標Y(bl)"_sj, 0, 511},
                           {"表示位置のズレX(dot)"_sj, -999, 999},
                           {"表示位置のズレY(dot)"_sj, -999, 999},
                           {"表示倍率(%)"_sj, 1, 1000},
                       });
  Fill(FLOWCMD_PICTURE, {
                            {"ピクチャーID"_sj, 0, 999},
                            {"座標X(bl)"_sj, 0, 511},
                            {"座標Y(bl)"_sj, 0, 511},
                            {"表示位置のズレX(dot)"_sj, -999, 999},
                            {"表示位置のズレY(dot)"_sj, -999, 999},
                            {"表示倍率(%)"_sj, 1, 1000},
                        });
  // These names are pure ASCII, which Shift-JIS encodes with the same bytes, so they need no _sj.
  Fill(FLOWCMD_SCREEN_COLOUR, {
                                  {"R", 0, 255},
                                  {"G", 0, 255},
                                  {"B", 0, 255},
                                  {"%", 0, 100},
                              });
  Fill(FLOWCMD_BACKGROUND, {{"背景番号"_sj, 1, 8}});
}
