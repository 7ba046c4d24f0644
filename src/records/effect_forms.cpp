/*
 * Describes the kinds of chara and screen effects in tables and turns an effect definition of
 * g_Database into the form an effect starts from. The kind number ties the two together: it is the
 * index into the tables and picks the branch in the Prepare functions, so entries must keep their
 * positions. Both functions reset the form, pick the forward or the reversed record by variant,
 * and then set up either a value that travels from start to end or a counter of tenths of a
 * second. Preparing a reversed effect also changes the database record, not just the form.
 */
#include "records/effect_forms.h"

#include <cstdlib>
#include <utility>

#include "foundation/sjis_literal.h"
#include "records/database.h"

namespace {

// Fills the parameter places a kind does not use. The tables below copy it while they are
// initialised, so it has to stay defined above them.
const ParamDescriptor kNone{};
// Takes 1 to 9999 tenths with def as the preset: Time(5) presets half a second, which StepPerFrame
// turns into 5 * 6 = 30 frames.
ParamDescriptor Time(int16_t def) { return {"実行時間(1/10s)"_sj, 1, 9999, def}; }

}  // namespace

// Indexed by m_nKind. PrepareCharaEffectDef names kinds 4 and 5 (waves), 6 (blink) and 14
// (translucency) by number, so moving an entry means changing the tests there too. Apart from
// those two blinking kinds, parameters 2 and 3 are a start and an end, which is what lets one swap
// reverse them.
const std::array<EffectKindInfo, 17> CharaEffectKinds = {{
    {"", {}},
    {"破裂"_sj, {Time(5), {"開始位置(dot)"_sj, 0, 999, 0}, {"終了位置(dot)"_sj, 0, 999, 32}, kNone, kNone}},
    {"分割（横）"_sj,
     {Time(5), {"開始位置(dot)"_sj, 0, 999, 0}, {"終了位置(dot)"_sj, 0, 999, 32}, {"分割数"_sj, 2, 16, 4}, kNone}},
    {"分割（縦）"_sj,
     {Time(5), {"開始位置(dot)"_sj, 0, 999, 0}, {"終了位置(dot)"_sj, 0, 999, 32}, {"分割数"_sj, 2, 16, 4}, kNone}},
    {"波（横）"_sj,
     {Time(5),
      {"開始幅(dot)"_sj, 0, 999, 0},
      {"終了幅(dot)"_sj, 0, 999, 32},
      {"波の数"_sj, 2, 16, 2},
      {"波の粗さ(dot)"_sj, 1, 4, 2}}},
    {"波（縦）"_sj,
     {Time(5),
      {"開始幅(dot)"_sj, 0, 999, 0},
      {"終了幅(dot)"_sj, 0, 999, 32},
      {"波の数"_sj, 2, 16, 2},
      {"波の粗さ(dot)"_sj, 1, 4, 2}}},
    {"点滅"_sj, {Time(10), {"点滅間隔(1/60s)"_sj, 1, 9999, 2}, kNone, kNone, kNone}},
    {"回転A"_sj, {Time(10), {"開始角度"_sj, 0, 9999, 0}, {"終了角度"_sj, 0, 9999, 1440}, kNone, kNone}},
    {"回転B"_sj, {Time(10), {"開始角度"_sj, 0, 9999, 0}, {"終了角度"_sj, 0, 9999, 1440}, kNone, kNone}},
    {"回転（奥）"_sj, {Time(10), {"開始位置(dot)"_sj, 0, 9999, 0}, {"終了位置(dot)"_sj, 0, 9999, 256}, kNone, kNone}},
    {"円"_sj,
     {Time(5), {"開始半径(dot)"_sj, 0, 32, 32}, {"終了半径(dot)"_sj, 0, 32, 0}, {"円の粗さ(dot)"_sj, 1, 4, 2}, kNone}},
    {"拡大"_sj, {Time(10), {"開始幅(dot)"_sj, 0, 320, 32}, {"終了幅(dot)"_sj, 0, 320, 64}, kNone, kNone}},
    {"レンズ"_sj,
     {Time(10),
      {"開始距離"_sj, 0, 100, 100},
      {"終了距離"_sj, 0, 100, 5},
      {"ズレX(dot)"_sj, -16, 16, 0},
      {"ズレY(dot)"_sj, -16, 16, 0}}},
    {"色変化"_sj, {Time(10), {"開始合成度"_sj, 1, 4, 1}, {"終了合成度"_sj, 1, 4, 1}, {"色"_sj, 16, 207, 16}, kNone}},
    {"半透明"_sj, {Time(10), {"点滅間隔(1/60s)"_sj, 1, 9999, 9999}, kNone, kNone, kNone}},
    {"モザイク"_sj, {Time(10), {"開始強度"_sj, 1, 16, 1}, {"終了強度"_sj, 1, 16, 8}, kNone, kNone}},
    {"ぼかし"_sj, {Time(10), {"開始強度"_sj, 1, 4, 1}, {"終了強度"_sj, 1, 4, 4}, kNone, kNone}},
}};

// The kinds are numbered separately from the chara ones: blink is 8 here, the waves 6 and 7. The
// move is the one kind with two start values followed by two end values, so PrepareScreenEffectDef
// reverses it with a pair of swaps.
const std::array<EffectKindInfo, 14> ScreenEffectKinds = {{
    {"", {}},
    {"移動"_sj,
     {Time(10),
      {"開始座標X(dot)"_sj, -640, 640, 0},
      {"開始座標Y(dot)"_sj, -480, 480, 0},
      {"終了座標X(dot)"_sj, -640, 640, 640},
      {"終了座標Y(dot)"_sj, -480, 480, 0}}},
    {"振動（横）"_sj, {Time(10), {"振動幅(dot)"_sj, 1, 640, 4}, {"振動回数"_sj, 1, 9999, 4}, kNone, kNone}},
    {"振動（縦）"_sj, {Time(10), {"振動幅(dot)"_sj, 1, 480, 4}, {"振動回数"_sj, 1, 9999, 4}, kNone, kNone}},
    {"分割（横）"_sj,
     {Time(10), {"開始位置(dot)"_sj, 0, 640, 0}, {"終了位置(dot)"_sj, 0, 640, 640}, {"分割数"_sj, 2, 240, 15}, kNone}},
    {"分割（縦）"_sj,
     {Time(10), {"開始位置(dot)"_sj, 0, 480, 0}, {"終了位置(dot)"_sj, 0, 480, 480}, {"分割数"_sj, 2, 320, 20}, kNone}},
    {"波（横）"_sj,
     {Time(10),
      {"開始幅(dot)"_sj, 0, 640, 0},
      {"終了幅(dot)"_sj, 0, 640, 640},
      {"波の数"_sj, 2, 240, 4},
      {"波の粗さ(dot)"_sj, 1, 48, 8}}},
    {"波（縦）"_sj,
     {Time(10),
      {"開始幅(dot)"_sj, 0, 480, 0},
      {"終了幅(dot)"_sj, 0, 480, 480},
      {"波の数"_sj, 2, 320, 4},
      {"波の粗さ(dot)"_sj, 1, 64, 10}}},
    {"点滅"_sj, {Time(10), {"点滅間隔(1/60s)"_sj, 1, 9999, 10}, kNone, kNone, kNone}},
    {"回転"_sj, {Time(10), {"開始角度"_sj, 0, 9999, 0}, {"終了角度"_sj, 0, 9999, 1440}, kNone, kNone}},
    {"円"_sj,
     {Time(10),
      {"開始半径(dot)"_sj, 0, 640, 640},
      {"終了半径(dot)"_sj, 0, 640, 0},
      {"円の粗さ(dot)"_sj, 1, 48, 8},
      kNone}},
    {"拡大"_sj, {Time(10), {"開始幅(dot)"_sj, 0, 6400, 640}, {"終了幅(dot)"_sj, 0, 6400, 1280}, kNone, kNone}},
    {"レンズ"_sj,
     {Time(10),
      {"開始距離"_sj, 0, 1500, 1500},
      {"終了距離"_sj, 0, 1500, 5},
      {"ズレX(dot)"_sj, -320, 320, 0},
      {"ズレY(dot)"_sj, -240, 240, 0}}},
    {"モザイク"_sj, {Time(10), {"開始強度"_sj, 1, 240, 1}, {"終了強度"_sj, 1, 240, 60}, kNone, kNone}},
}};

// The speed note of each kind, as the kit's editor shows it beside the kind:
// the first line for the scene renderer (Direct3D), the second for the page
// renderer (DirectDraw). Kind 0 has none.
const std::array<const char*, 17> CharaEffectSpeedNotes = {{
    "",
    "Direct3D有効時：\nDirect3D無効時："_sj,
    "Direct3D有効時：\nDirect3D無効時："_sj,
    "Direct3D有効時：\nDirect3D無効時："_sj,
    "Direct3D有効時：\nDirect3D無効時：やや遅い"_sj,
    "Direct3D有効時：\nDirect3D無効時：やや遅い"_sj,
    "Direct3D有効時：速い\nDirect3D無効時：速い"_sj,
    "Direct3D有効時：回転Aと回転Bは同じ\nDirect3D無効時：巨大キャラには実行速度重視"_sj,
    "Direct3D有効時：回転Aと回転Bは同じ\nDirect3D無効時：やや遅い。巨大キャラには描画精度重視"_sj,
    "Direct3D有効時：\nDirect3D無効時："_sj,
    "Direct3D有効時：\nDirect3D無効時：やや遅い"_sj,
    "Direct3D有効時：\nDirect3D無効時："_sj,
    "Direct3D有効時：遅過ぎ\nDirect3D無効時：遅い"_sj,
    "Direct3D有効時：\nDirect3D無効時：画面が8bit色→精度悪い、16bit色以上→やや遅い"_sj,
    "Direct3D有効時：\nDirect3D無効時：画面が8bit色→精度悪い、16bit色以上→遅過ぎ"_sj,
    "Direct3D有効時：\nDirect3D無効時：画面が16bit色以上だと遅い"_sj,
    "Direct3D有効時：やや遅い\nDirect3D無効時：画面が16bit色以上でのみ有効。遅い"_sj,
}};

// Runs parallel to ScreenEffectKinds. The array size is fixed, so leaving out a note still
// compiles: the later notes slide to the wrong kinds and the last place becomes a null pointer.
const std::array<const char*, 14> ScreenEffectSpeedNotes = {{
    "",
    "Direct3D有効時：\nDirect3D無効時："_sj,
    "Direct3D有効時：\nDirect3D無効時："_sj,
    "Direct3D有効時：\nDirect3D無効時："_sj,
    "Direct3D有効時：\nDirect3D無効時："_sj,
    "Direct3D有効時：\nDirect3D無効時："_sj,
    "Direct3D有効時：やや遅い\nDirect3D無効時：やや遅い"_sj,
    "Direct3D有効時：やや遅い\nDirect3D無効時：やや遅い"_sj,
    "Direct3D有効時：速い\nDirect3D無効時：速い"_sj,
    "Direct3D有効時：\nDirect3D無効時：遅い"_sj,
    "Direct3D有効時：やや遅い\nDirect3D無効時：やや遅い"_sj,
    "Direct3D有効時：\nDirect3D無効時：やや遅い"_sj,
    "Direct3D有効時：遅過ぎ\nDirect3D無効時：遅過ぎ"_sj,
    "Direct3D有効時：遅過ぎ\nDirect3D無効時：画面が16bit色以上だと遅過ぎ"_sj,
}};

namespace {

// Six frames make a tenth of a second at 60 frames per second, so a counter growing by this
// reaches 10 after 60 frames.
constexpr double kTenthPerFrame = 1.0 / 6.0;

// The change per display frame that takes a value from start to end in
// time tenths of a second. A time of 0 or below covers the whole distance
// in one frame.
double StepPerFrame(int32_t start, int32_t end, int32_t time) {
  // The distance has no sign, so the step does not tell the direction; that has to come from
  // comparing start and end. 0 to 32 and 32 to 0 in 5 tenths both give 32 / 30, about 1.07 per
  // frame. Widening to double before subtracting keeps extreme values from overflowing.
  const double distance = std::abs(static_cast<double>(end) - static_cast<double>(start));
  const double frames = static_cast<double>(time) * 6.0;
  return frames > 0 ? distance / frames : distance;
}

}  // namespace

void PrepareCharaEffectDef(CharaEffectForm& form, int16_t index, int variant) {
  cCharaEffectDef& def = variant == 1 ? g_Database.m_CharaEffectsRev[index] : g_Database.m_CharaEffects[index];
  // Clears what an earlier preparation left, since the branches below set only the fields they
  // need.
  form = CharaEffectForm{};
  form.nNumber = index;
  form.lpDef = &def;
  const int kind = def.m_nKind;
  int32_t* p = def.m_Params;
  form.nDuration = p[0];
  if (kind < 1 || kind > 16) {
    // A kind this program does not know draws the chara plainly for the
    // effect's time, then ends like any other.
    form.dStep = kTenthPerFrame;
    return;
  }
  // Blink and translucency have no start and end to exchange: their second
  // parameter is the blink interval in either direction.
  const bool blinks = kind == 6 || kind == 14;
  // The swap is made in the database's reversed record itself, which lpDef points to, so readers
  // of the definition see the exchanged values too. Preparing the same reversed record a second
  // time would swap them back, so this must run once per loaded record.
  if (variant == 1 && !blinks) std::swap(p[1], p[2]);
  if (blinks) {
    // Blink and translucency count the time.
    form.nStart = 0;
    // The value itself is the clock here: with a time of 10 it climbs from 0 to 10 in steps of
    // 1/6, taking 60 frames.
    form.nEnd = p[0];
    form.dValue = 0;
    form.dStep = kTenthPerFrame;
  } else {
    form.nStart = p[1];
    form.nEnd = p[2];
    form.dValue = form.nStart;
    form.dStep = StepPerFrame(form.nStart, form.nEnd, p[0]);
    if (kind == 4 || kind == 5) form.nPhase = 0;
  }
  // Equal ends give a distance and a step of 0, so the value could never mark the end of the
  // effect. The counter takes over: a colour change from 1 to 1 with time 10 still lasts about 60
  // frames.
  if (form.nStart == form.nEnd) {
    form.dStep = kTenthPerFrame;
    form.dCounter = 0;
  }
}

void PrepareScreenEffectDef(ScrEffectForm& form, int16_t index, int variant) {
  cScrEffectDef& def = variant == 1 ? g_Database.m_ScrEffectsRev[index] : g_Database.m_ScrEffects[index];
  form = ScrEffectForm{};
  form.nNumber = index;
  form.lpDef = &def;
  const int kind = def.m_nKind;
  // Returns before nDuration and dStep are set, so both stay 0 from the reset above.
  if (kind == 0) return;  // none: runs until another effect replaces it
  int32_t* p = def.m_Params;
  form.nDuration = p[0];
  if (kind < 1 || kind > 13) {
    // A kind this program does not know leaves the frame as drawn for the
    // effect's time, then ends like any other.
    form.bCounterMode = 1;
    form.dStep = kTenthPerFrame;
    return;
  }
  switch (kind) {
    case 1:  // move from one point to another
      if (variant == 1) {
        std::swap(p[1], p[3]);
        std::swap(p[2], p[4]);
      }
      // Only the start point goes into the form; the end point stays in parameters 4 and 5 of the
      // definition.
      form.nParam1 = p[1];
      form.nParam2 = p[2];
      form.bCounterMode = 1;
      break;
    // Width and count have no direction, so a reversed shake swaps nothing and is prepared like a
    // forward one.
    case 2:  // shakes: width and count
    case 3:
      form.nParam1 = p[1];
      form.nParam2 = p[2];
      form.bCounterMode = 1;
      break;
    case 8:  // blink: interval
      form.nParam1 = p[1];
      form.bCounterMode = 1;
      break;
    default:  // 4-7, 9-13: from start to end
      // As with the chara effects, this changes the reversed database record, so it holds for a
      // single preparation per load.
      if (variant == 1) std::swap(p[1], p[2]);
      form.nStart = p[1];
      form.nEnd = p[2];
      form.nParam1 = p[3];
      form.nParam2 = p[4];
      form.dValue = form.nStart;
      form.dStep = StepPerFrame(form.nStart, form.nEnd, p[0]);
      if (form.nStart == form.nEnd) form.bCounterMode = 1;
      break;
  }
  // Has to follow the switch: for equal ends it replaces the step of 0 computed there, and for the
  // move, shakes and blink it supplies the only step they get.
  if (form.bCounterMode) {
    form.dStep = kTenthPerFrame;
    form.dCounter = 0;
  }
}
