// Drawing of the stage objects: source cells, chara effects and their run
// states, gauges, the dying display, texts with their escapes, pictures,
// effects and the vision overlay.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/slots.h"
#include "records/system_data.h"
#include "app/scene.h"
#include "foundation/random.h"
#include "foundation/sjis_literal.h"
#include "playerdata/save_data.h"
#include "graphics/dd.h"
#include "graphics/font.h"
#include "records/database.h"
#include "records/sequences.h"
#include "support/test_support.h"
#include "world/chara.h"
#include "world/computer_chara.h"
#include "world/hero.h"
#include "world/play_world.h"
#include "world/world_options.h"
#include "draw_fixture.h"
#include "world_fixture.h"

namespace {

INSTANTIATE_TEST_SUITE_P(Renderers, DrawTest, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? std::string("Scene") : std::string("Page"); });

// ---- source cells ----------------------------------------------------------------

TEST_P(DrawTest, ResolveFindsTheCellOfEverySheet) {
  constexpr int kMax = 0x7fffffff;
  MakeCharaSheet(20);
  struct Case {
    int type, kind, number, frame, extra;
    DDSURFACEDATA* draw;
    int sx, sy;
  } cases[] = {
      {0, 0, 17, 0, 0, &g_BitmapSurfaces[2], 32, 64},   // blocks: 15 to a 32-pixel column
      {0, 3, 31, 0, 0, &g_BitmapSurfaces[64], 64, 32},  // centred shots: 30 to a 64-pixel column
      {2, 2, 16, 0, 1, &g_BitmapSurfaces[40], 96, 32},  // items: 64-pixel columns, the item's column added
      {0, 1, 2, 3, 0, &g_BitmapSurfaces[4], 96, 64},    // chara sheet 0, row 2, frame 3
      {0, 1, 2, 21, 0, &g_BitmapSurfaces[5], 32, 64},   // a frame of 20 on is the other facing
      {0, 1, 2, 40, 0, &g_BitmapSurfaces[4], 0, 0},     // beyond the sheet: cell (0, 0) of the first
      {0, 1, 20, 0, 0, &g_BitmapSurfaces[4], 0, 0},     // sheet 1 is not loaded: the first sheet's cell (0, 0)
      // Numbers at the top of int: the columns wrap as the game's numbers do.
      {0, 0, kMax, 0, 0, &g_BitmapSurfaces[2], 286331136, 224},
      {0, 3, kMax, 0, 0, &g_BitmapSurfaces[64], 286331136, 224},
      {2, 2, kMax, 0, kMax, &g_BitmapSurfaces[40], 572662240, 224},
      {0, 1, 2, kMax, 0, &g_BitmapSurfaces[4], 0, 0},  // a frame wrapped below 0: the first sheet's cell (0, 0)
  };
  for (const Case& c : cases) {
    cGraphicSource src;
    src.Resolve(c.type, c.kind, c.number, c.frame, nullptr, c.extra);
    EXPECT_EQ(src.lpDraw, c.draw) << c.kind << "/" << c.number;
    EXPECT_EQ(src.sx, c.sx) << c.kind << "/" << c.number;
    EXPECT_EQ(src.sy, c.sy) << c.kind << "/" << c.number;
  }
}

TEST_P(DrawTest, ACharaTakesTheSheetOfItsFacingAndItsOwnCellScale) {
  MakeCharaSheet(20);
  TestChara& c = MakeChara(400, 400);
  c.m_nFacing = 1;
  cGraphicSource src;
  src.Resolve(1, 1, 1, 2, &c, 1);
  EXPECT_EQ(src.lpDraw, &g_BitmapSurfaces[5]);
  EXPECT_EQ(src.lpDrawOther, &g_BitmapSurfaces[4]);
  EXPECT_EQ(src.lpCopy, &g_BitmapSurfaces[23]);
  EXPECT_EQ(src.sx, 96);  // frame 2 + column 1

  // An own bitmap of cell scale 2: cells 64 pixels square, 8 to a row.
  g_Database.m_BmpCharaExcs.resize(3);
  g_Database.m_BmpCharaExcs[2].m_bWideCells = 1;
  g_Database.m_BmpCharaExcs[2].m_nCellUnits = 2;
  g_CharaBmpSurfaces.resize(8);
  src.Resolve(1, 4, 2, 9, &c, 1);
  EXPECT_EQ(src.lpDraw, &g_CharaBmpSurfaces[5]);
  EXPECT_EQ(src.lpCopy, &g_CharaBmpSurfaces[7]);
  EXPECT_EQ(src.bOwnScale, 1);
  EXPECT_EQ(src.nCellScale, 2);
  EXPECT_EQ(src.sx, 128);  // frame 10: column 2 of row 1
  EXPECT_EQ(src.sy, 64);
  g_CharaBmpSurfaces.clear();
  g_Database.ResetToDefaults();
}

// ---- chara effects -----------------------------------------------------------------

// Definition 1 of the chara effects with a kind and its parameters, its
// forms prepared as at start-up.
void MakeCharaEffect(int kind, int time, int start, int end, int p4 = 0, int p5 = 0) {
  g_Database.m_CharaEffects.resize(2);
  cCharaEffectDef& def = g_Database.m_CharaEffects[1];
  def.m_nKind = kind;
  const int params[5] = {time, start, end, p4, p5};
  std::memcpy(def.m_Params, params, sizeof params);
  g_Database.CopyReversedLists();
  g_CharaEffectFormsFwd.resize(2);
  g_CharaEffectFormsRev.resize(2);
  PrepareCharaEffectDef(g_CharaEffectFormsFwd[1], g_Database.m_CharaEffects[1], 1, 0);
  PrepareCharaEffectDef(g_CharaEffectFormsRev[1], g_Database.m_CharaEffectsRev[1], 1, 1);
}

// Draws chara c's effect by the handler of the kind, without a step, onto
// a back buffer filled with colour 16.
void DrawEffectOnFreshScreen(TestChara& c, int kind) {
  DDFill(&g_BackBuffer, 16);
  cGraphicSource src;
  src.Resolve(1, 1, 0, 0, &c, 0);
  g_CharaEffectHandlers[kind](&c, &g_BackBuffer, &src, 1, 1);
}

// Steps until the effect reports its end; the number of steps.
int StepsToEnd(cCharaEffect& e, int limit = 1000) {
  for (int n = 1; n <= limit; ++n)
    if (e.Step()) return n;
  return -1;
}

TEST(CharaEffectRunState, EndsWhenTheValuePassesItsEndAndRepeatsOrRunsBack) {
  MakeCharaEffect(1, 5, 0, 32);
  cCharaEffect e;
  e.Start(1, 0, 0);
  EXPECT_NEAR(e.dStep, 32.0 / 30, 1e-12);
  EXPECT_EQ(StepsToEnd(e), 31);

  // Repeat: back to 0 after the end, without a gap.
  e.Start(1, 0, 1);
  for (int n = 0; n < 31; ++n) EXPECT_EQ(e.Step(), 0);
  EXPECT_EQ(e.dValue, 0.0);

  // Forward then back: 31 steps up, then down from 32 until it falls below 0.
  e.Start(1, 2, 0);
  for (int n = 0; n < 31; ++n) EXPECT_EQ(e.Step(), 0);
  EXPECT_EQ(e.bReversed, 1);
  EXPECT_EQ(e.dValue, 32.0);
  EXPECT_EQ(StepsToEnd(e), 31);
  EXPECT_LT(e.dValue, 0.0);

  // A blink of time 5 counts 1/6 a frame and ends once past 5.
  MakeCharaEffect(6, 5, 2, 0);
  e.Start(1, 0, 0);
  EXPECT_EQ(StepsToEnd(e), 31);
  g_Database.ResetToDefaults();
  g_CharaEffectFormsFwd.clear();
  g_CharaEffectFormsRev.clear();
}

TEST_P(DrawTest, ZoomEffectGrowsTheCellAboutItsCentre) {
  MakeCharaSheet(40);
  DDFill(&g_BackBuffer, 16);
  MakeCharaEffect(11, 10, 64, 64);
  struct Case {
    int scale, x, y, w;
  } cases[] = {{1, 300 - 16, 200 - 16, 64}, {2, 300 - 16, 200 - 16, 96}};
  for (const Case& k : cases) {
    DDFill(&g_BackBuffer, 16);
    TestChara c;
    c.Setup(1, 1, 0, 1, 1, nullptr, 0, 0, 0, 32, 32, 32, 32, 0, MOVEMODE_FLY_PASS, 0);
    c.m_nScale = k.scale;
    c.m_nFrameW = c.m_nFrameH = 32 * k.scale;
    c.m_rcScreen[0] = 300;
    c.m_rcScreen[1] = 200;
    c.m_CharaEffect.Start(1, 0, 1);
    cGraphicSource src;
    src.Resolve(1, 1, 0, 0, &c, 0);
    EXPECT_EQ(g_CharaEffectHandlers[11](&c, &g_BackBuffer, &src, 1, 1), 0);
    EXPECT_EQ(Pixel(k.x, k.y), Colour(40)) << k.scale;
    EXPECT_EQ(Pixel(k.x + k.w - 1, k.y + k.w - 1), Colour(40)) << k.scale;
    EXPECT_EQ(Pixel(k.x - 1, k.y), Colour(16)) << k.scale;
    EXPECT_EQ(Pixel(k.x + k.w, k.y + k.w), Colour(16)) << k.scale;
  }
  g_Database.ResetToDefaults();
}

TEST_P(DrawTest, BlinkShowsTheCharaEveryOtherIntervalAndEndsTheEffect) {
  MakeCharaSheet(40);
  MakeCharaEffect(6, 1, 2, 0);  // 1 tenth, blink interval 2 frames
  TestChara c;
  c.Setup(1, 1, 0, 1, 1, nullptr, 0, 0, 0, 32, 32, 32, 32, 0, MOVEMODE_FLY_PASS, 0);
  c.m_rcScreen[0] = 100;
  c.m_rcScreen[1] = 100;
  c.m_CharaEffect.Start(1, 0, 0);
  std::vector<int> shown;
  int ended = 0;
  for (int frame = 0; frame < 7 && !ended; ++frame) {
    DDFill(&g_BackBuffer, 16);
    cGraphicSource src;
    src.Resolve(1, 1, 0, 0, &c, 0);
    ended = g_CharaEffectHandlers[6](&c, &g_BackBuffer, &src, 0, 1);
    shown.push_back(Pixel(110, 110) == Colour(40));
  }
  EXPECT_EQ(shown, (std::vector<int>{0, 0, 1, 1, 0, 0, 1}));
  EXPECT_EQ(ended, 1);  // 7 steps of 1/6 pass 1 tenth
  g_Database.ResetToDefaults();
}

// Blink (kind 6) and translucency (kind 14) keep the author's interval when
// run reversed and through both halves of there and back: shown (blink) or
// drawn translucent (translucency) two frames in four, not every other
// frame.
TEST_P(DrawTest, BlinkAndTranslucencyKeepTheirIntervalReversedAndThereAndBack) {
  MakeCharaSheet(40);
  for (int kind : {6, 14}) {
    MakeCharaEffect(kind, 1, 2, 0);  // 1 tenth, interval 2 frames
    for (int mode : {1, 2}) {
      TestChara c;
      c.Setup(1, 1, 0, 1, 1, nullptr, 0, 0, 0, 32, 32, 32, 32, 0, MOVEMODE_FLY_PASS, 0);
      c.m_rcScreen[0] = 100;
      c.m_rcScreen[1] = 100;
      c.m_CharaEffect.Start(1, mode, 0);
      std::vector<int> shown;
      int ended = 0;
      for (int frame = 0; frame < 14 && !ended; ++frame) {
        DDFill(&g_BackBuffer, 16);
        cGraphicSource src;
        src.Resolve(1, 1, 0, 0, &c, 0);
        ended = g_CharaEffectHandlers[kind](&c, &g_BackBuffer, &src, 0, 1);
        shown.push_back(Pixel(110, 110) != Colour(16));
      }
      // Translucency draws while the blink flag is clear, blink while it is
      // set; each half of there and back starts the pattern afresh.
      const std::vector<int> half =
          kind == 6 ? std::vector<int>{0, 0, 1, 1, 0, 0, 1} : std::vector<int>{1, 1, 0, 0, 1, 1, 0};
      std::vector<int> want = half;
      if (mode == 2) want.insert(want.end(), half.begin(), half.end());
      EXPECT_EQ(shown, want) << "kind " << kind << " mode " << mode;
      EXPECT_EQ(ended, 1) << "kind " << kind << " mode " << mode;
    }
  }
  g_Database.ResetToDefaults();
}

// Under the scene renderer a pixel effect copies the cell into the effect
// work surface first; with the option that sends burst and kinds 12-16 the
// page renderer's way it reads the copy sheet and leaves the work surface
// alone. The page renderer reads the copy sheet either way.
TEST_P(DrawTest, TheWorkSurfaceOptionSendsTheSceneRenderersEffectsThePageWay) {
  MakeCharaSheet(40);
  MakeCharaEffect(15, 10, 1, 1);  // mosaic of block size 1: the cell as it is
  for (int option : {0, 1}) {
    g_WorldOptions.bEffectsViaWorkSurface = option;
    for (int slot : {68, 69}) DDFill(&g_BitmapSurfaces[slot], 77);  // the effect work surfaces
    TestChara c;
    c.Setup(1, 1, 0, 1, 1, nullptr, 0, 0, 0, 32, 32, 32, 32, 0, MOVEMODE_FLY_PASS, 0);
    c.m_rcScreen[0] = 100;
    c.m_rcScreen[1] = 100;
    c.m_CharaEffect.Start(1, 0, 0);
    DrawEffectOnFreshScreen(c, 15);
    EXPECT_EQ(Pixel(110, 110), Colour(40)) << option;
    // The work surface's corner, shown on the screen.
    DDBlt(&g_BackBuffer, 0, 0, 8, 8, &g_BitmapSurfaces[69], 0, 0, 0);
    const bool copied = lpDTCon && !option;
    EXPECT_EQ(Pixel(2, 2), Colour(copied ? 40 : 77)) << option;
  }
  g_WorldOptions = WorldOptions();
  g_Database.ResetToDefaults();
}

TEST_P(DrawTest, BurstMovesTheQuartersApartAndAnUndrawnEffectStillRunsOut) {
  MakeCharaSheet(40);
  MakeCharaEffect(1, 1, 8, 8);  // start = end: the value stays 8 for a tenth
  TestChara c;
  c.Setup(1, 1, 0, 1, 1, nullptr, 0, 0, 0, 32, 32, 32, 32, 0, MOVEMODE_FLY_PASS, 0);
  c.m_rcScreen[0] = 100;
  c.m_rcScreen[1] = 100;
  c.m_CharaEffect.Start(1, 0, 0);
  DDFill(&g_BackBuffer, 16);
  cGraphicSource src;
  src.Resolve(1, 1, 0, 0, &c, 0);
  g_CharaEffectHandlers[1](&c, &g_BackBuffer, &src, 1, 1);
  EXPECT_EQ(Pixel(92, 92), Colour(40));    // the top-left quarter, 8 up and left
  EXPECT_EQ(Pixel(116, 116), Colour(16));  // the centre is open
  EXPECT_EQ(Pixel(139, 139), Colour(40));  // the bottom-right quarter, 8 down and right

  // Without drawing the effect counts on and ends, and the chara draws
  // plainly again.
  int steps = 1;
  while (!c.StepCharaEffect(0) && steps < 100) ++steps;
  EXPECT_EQ(steps, 7);
  EXPECT_EQ(c.m_CharaEffect.nNumber, 0);
  g_Database.ResetToDefaults();
}

TEST_P(DrawTest, RotationKeepsAGiantCharaOnItsPlace) {
  MakeCharaSheet(40);
  for (int kind : {7, 8}) {
    MakeCharaEffect(kind, 10, 0, 0);  // a still angle of 0 degrees
    for (int scale : {1, 2}) {
      TestChara c;
      c.Setup(1, 1, 0, 1, 1, nullptr, 0, 0, 0, 32, 32, 32, 32, 0, MOVEMODE_FLY_PASS, 0);
      c.m_nScale = scale;
      c.m_nFrameW = c.m_nFrameH = 32 * scale;
      c.m_rcScreen[0] = c.m_rcScreen[1] = 200;
      c.m_CharaEffect.Start(1, 0, 1);
      DDFill(&g_BackBuffer, 16);
      cGraphicSource src;
      src.Resolve(1, 1, 0, 0, &c, 0);
      g_CharaEffectHandlers[kind](&c, &g_BackBuffer, &src, 1, 1);
      const int w = 32 * scale;
      EXPECT_EQ(Pixel(200 + 2, 200 + 2), Colour(40)) << kind << "/" << scale;
      EXPECT_EQ(Pixel(200 + w - 3, 200 + w - 3), Colour(40)) << kind << "/" << scale;
      EXPECT_EQ(Pixel(200 - 3, 200 - 3), Colour(16)) << kind << "/" << scale;
      EXPECT_EQ(Pixel(200 + w + 2, 200 + w / 2), Colour(16)) << kind << "/" << scale;
    }
  }
  g_Database.ResetToDefaults();
}

// A chara at either end of int: the middles, grown rectangles and gauge
// places of its effects are the game's 32-bit sums, which wrap far off the
// screen; nothing is drawn on it.
TEST_P(DrawTest, EffectsAndGaugesOfACharaAtTheEndsOfIntStayOffTheScreen) {
  constexpr int kMax = 0x7fffffff;
  constexpr int kMin = -kMax - 1;
  MakeCharaSheet(40);
  MakeSlot(50, 256, 256, 30);
  struct Case {
    const char* what;
    int kind;  // the chara effect (-1: the HP gauge over a plain chara)
    int value, p4;
    int x, scale;
  } cases[] = {
      {"turned about a middle past the top", 8, 0, 0, kMax - 5, 1},
      {"a giant turned at its own size", 7, 0, 0, kMax - 5, 2},
      {"a circle about a middle past the top", 10, 16, 2, kMax - 5, 1},
      {"grown up and left from the low end", 11, 64, 0, kMin + 3, 1},
      {"a lens about a middle past the top", 12, 50, 0, kMax - 5, 1},
      {"a gauge over a middle past the top", -1, 0, 0, kMax - 5, 1},
  };
  for (const Case& k : cases) {
    TestChara c;
    c.Setup(1, 1, 0, 1, 1, nullptr, 0, 0, 0, 32, 32, 32, 32, 0, MOVEMODE_FLY_PASS, 0);
    c.m_nScale = k.scale;
    c.m_nFrameW = c.m_nFrameH = 32 * k.scale;
    c.m_rcScreen[0] = k.x;
    c.m_rcScreen[1] = 200;
    DDFill(&g_BackBuffer, 50);
    if (k.kind < 0) {
      c.m_Def.m_MaxHP = 100;
      c.m_nHP = 100;
      c.ChangeHP(-20, 1, 1);
      c.DrawHPGauge(&g_BackBuffer);
    } else {
      MakeCharaEffect(k.kind, 10, k.value, k.value, k.p4);
      c.m_CharaEffect.Start(1, 0, 1);
      cGraphicSource src;
      src.Resolve(1, 1, 0, 0, &c, 0);
      g_CharaEffectHandlers[k.kind](&c, &g_BackBuffer, &src, 1, 1);
    }
    for (int y = 0; y < 480; y += 7)
      for (int x = 0; x < 640; x += 7) ASSERT_EQ(Pixel(x, y), Colour(50)) << k.what << " at " << x << "," << y;
  }
  g_Database.ResetToDefaults();
}

// The lens reads the whole square about its centre, rim included, and a
// shallow lens reads past it near the rim: what an earlier effect left in
// the work surface never shows through.
TEST_P(DrawTest, GiantLensShowsNothingLeftInTheWorkSurface) {
  MakeCharaSheet(40);
  TestChara c;
  c.Setup(1, 1, 0, 1, 1, nullptr, 0, 0, 0, 32, 32, 32, 32, 0, MOVEMODE_FLY_PASS, 0);
  c.m_nScale = 2;
  c.m_nFrameW = c.m_nFrameH = 64;
  c.m_rcScreen[0] = c.m_rcScreen[1] = 200;
  // Radius (64 / 2) x sqrt 2 = 45 about (232, 232). The deep lens is almost
  // a plain copy, its rim mapping onto itself; at depth 10 the rim reads two
  // pixels past the square.
  for (int depth : {1000, 10}) {
    MakeCharaEffect(12, 10, depth, depth);
    for (int slot : {68, 69}) DDFill(&g_BitmapSurfaces[slot], 41);
    c.m_CharaEffect.Start(1, 0, 1);
    DrawEffectOnFreshScreen(c, 12);
    EXPECT_EQ(Pixel(232, 232), Colour(40)) << depth;
    for (int y = 187; y <= 277; ++y)
      for (int x = 187; x <= 277; ++x) ASSERT_NE(Pixel(x, y), Colour(41)) << depth << ": " << x << "," << y;
    if (depth == 1000) {
      for (const auto& [x, y] : {std::pair{277, 232}, std::pair{232, 277}})
        EXPECT_EQ(Pixel(x, y), Pixel(x - (x > 232), y - (y > 232))) << x << "," << y;
    }
  }
  g_Database.ResetToDefaults();
}

// ---- gauges and the dying display ----------------------------------------------------

TEST_P(DrawTest, HpGaugeShowsTheLossBesideTheBarWhileItShrinks) {
  MakeSlot(50, 256, 256, 0);
  // Rows of a tall gauge image: 208 empty, 210 filled, 212 low, 214 loss, 216 gain.
  const int rows[5] = {30, 31, 32, 33, 34};
  for (int k = 0; k < 5; ++k) DDFillRect(&g_BitmapSurfaces[50], 0, 208 + 2 * k, 64, 2, rows[k]);
  TestChara& c = MakeChara(400, 400);
  c.m_Def.m_MaxHP = 100;
  c.m_nHP = 100;
  c.m_rcScreen[0] = 200;
  c.m_rcScreen[1] = 100;
  c.m_nFrameW = 32;
  c.ChangeHP(-20, 1, 1);
  ASSERT_EQ(c.m_HPGauge.nCountdown, 120);
  DDFill(&g_BackBuffer, 16);
  c.DrawHPGauge(&g_BackBuffer);
  // Bar at x 191 .. 240, y 97: 40 filled, then the 10-pixel loss.
  EXPECT_EQ(Pixel(191, 97), Colour(31));
  EXPECT_EQ(Pixel(230, 97), Colour(31));
  EXPECT_EQ(Pixel(231, 97), Colour(33));
  EXPECT_EQ(Pixel(240, 97), Colour(33));
  EXPECT_NEAR(c.m_HPGauge.dChange, -10 + 10.0 / 60, 1e-9);
  for (int n = 1; n < 60; ++n) c.DrawHPGauge(&g_BackBuffer);
  EXPECT_EQ(c.m_HPGauge.nCountdown, 60);
  c.DrawHPGauge(&g_BackBuffer);
  EXPECT_EQ(c.m_HPGauge.dChange, 0.0);
  for (int n = 0; n < 59; ++n) c.DrawHPGauge(&g_BackBuffer);
  EXPECT_EQ(c.m_HPGauge.nCountdown, 0);
  DDFill(&g_BackBuffer, 16);
  c.DrawHPGauge(&g_BackBuffer);
  EXPECT_EQ(Pixel(191, 97), Colour(16));
}

TEST(DyingDisplay, HeroWithoutDeathEffectEndsAfterOneSecondAndAComputerCharaAtOnce) {
  g_Stage.m_nFrameRate = 60;
  TestChara hero;
  hero.m_nOperator = 0;
  hero.m_bDead = 1;
  int calls = 0;
  while (!hero.DrawDying(nullptr, 0) && calls < 100) ++calls;
  EXPECT_EQ(calls + 1, 61);
  EXPECT_EQ(hero.DrawDying(nullptr, 1), 1);

  TestChara computer;
  computer.m_nOperator = 1;
  computer.m_bDead = 1;
  EXPECT_EQ(computer.DrawDying(nullptr, 0), 1);
}

// The SP gauge: its own column of the gauge image, 7 pixels over the chara;
// a gain shows as the bar's last pixels in the gain row, and a value at its
// status item's threshold fills the bar in the low row. A gauge image of
// 208 rows or less has its rows 16 apart from row 128.
TEST_P(DrawTest, SpGaugeShowsAGainAndTheLowRowInItsOwnColumn) {
  MakeSlot(50, 256, 208, 0);
  const int rows[5] = {30, 31, 32, 33, 34};  // empty, filled, low, loss, gain
  for (int k = 0; k < 5; ++k) DDFillRect(&g_BitmapSurfaces[50], 64, 128 + 16 * k, 64, 16, rows[k]);
  g_SystemData.m_StatusItems.resize(5);
  for (int threshold : {0, 60}) {
    g_SystemData.m_StatusItems[3].m_nThreshold = threshold;
    g_SystemData.m_StatusItems[3].m_bPercent = 0;
    TestChara& c = MakeChara(400, 400);
    c.m_Def.m_MaxSP = 100;
    c.m_nSP = 30;
    c.m_rcScreen[0] = 200;
    c.m_rcScreen[1] = 100;
    c.m_nFrameW = 32;
    c.ChangeSP(20, 1);
    DDFill(&g_BackBuffer, 16);
    c.DrawSPGauge(&g_BackBuffer);
    // Bar at x 191 .. 240, y 93: 25 long, its last 10 pixels the gain.
    const int filled = threshold ? 32 : 31;
    EXPECT_EQ(Pixel(191, 93), Colour(filled)) << threshold;
    EXPECT_EQ(Pixel(205, 94), Colour(filled)) << threshold;
    EXPECT_EQ(Pixel(206, 93), Colour(34)) << threshold;
    EXPECT_EQ(Pixel(215, 93), Colour(34)) << threshold;
    EXPECT_EQ(Pixel(216, 93), Colour(30)) << threshold;
    EXPECT_EQ(Pixel(240, 94), Colour(30)) << threshold;
    EXPECT_EQ(Pixel(241, 93), Colour(16)) << threshold;
    EXPECT_EQ(Pixel(200, 95), Colour(16)) << threshold;
    charas.clear();
  }
  g_SystemData.ResetToDefaults();
}

// A death effect of a kind this program does not know runs its time and
// ends: the hero's dying then takes its second, and a computer chara leaves.
TEST(DyingDisplay, ADeathEffectOfAnUnknownKindEnds) {
  g_Stage.m_nFrameRate = 60;
  for (int kind : {0, 17, 99}) {
    MakeCharaEffect(kind, 1, 0, 0);
    TestChara hero;
    hero.m_nOperator = 0;
    hero.m_bDead = 1;
    hero.m_CharaEffect.Start(1, 0, 0);
    int calls = 1;
    while (!hero.DrawDying(nullptr, 0) && calls < 1000) ++calls;
    EXPECT_EQ(calls, 7 + 61) << kind;  // 7 steps of 1/6 pass a tenth, then a second

    TestChara computer;
    computer.m_nOperator = 1;
    computer.m_bDead = 1;
    computer.m_CharaEffect.Start(1, 0, 0);
    calls = 1;
    while (!computer.DrawDying(nullptr, 0) && calls < 1000) ++calls;
    EXPECT_EQ(calls, 7) << kind;
  }
  g_Database.ResetToDefaults();
  g_CharaEffectFormsFwd.clear();
  g_CharaEffectFormsRev.clear();
}

// ---- texts ---------------------------------------------------------------------------

TEST(TextEscapes, ExpandVariablesByTheirFormat) {
  g_SaveData.m_Vars.assign(1001, 0);
  g_SaveData.m_Vars[5] = 42;
  g_SaveData.m_Vars[1] = 1234;
  cPlayWorld world;
  world.m_StageVars.assign(1000, 0);
  world.m_StageVars[3] = -7;
  g_lpPlayWorld = &world;
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"#C5", "42"},
      {"#C5_4", "  42"},
      {"#C5_4Z", "0042"},
      {"#C5_P.", "+42"},
      {"#C5P", "42P"},
      {"#S3_3", "-  7"},
      {"#C1_6Z", "001234"},
      {"#C1_6", "  1234"},
      {"#c5_38", "      42"},  // the last width digit counts
      {"#S", "#S"},
      {"#C0", "#C0"},
      {"#X1", "#X1"},
      {"#C1001", "#C1001"},
      {"#S1000", "0"},  // past the stage's list: 0, not a closed game
      {"score #C5.", "score 42"},
      // Shift-JIS: a character after the escape ends it; characters before
      // it are skipped whole, also one whose trail byte is a digit.
      {"\x83\x5c#C5\x89\x7e",
       "\x83\x5c"
       "42\x89\x7e"},
      {"\x82\x35#C5",
       "\x82\x35"
       "42"},
      {"#\x82\x60"
       "C5",
       "#\x82\x60"
       "C5"},
  };
  for (const Case& c : cases) {
    std::string text = c.in;
    cText::ExpandEscapes(text);
    EXPECT_EQ(text, c.out) << c.in;
  }
  g_lpPlayWorld = nullptr;
}

TEST_P(DrawTest, TimedPopUpFinishesOnCallDurationPlusOneAndStaysOnScreen) {
  MakeSlot(50, 256, 256, 0);
  DDFillRect(&g_BitmapSurfaces[50], 0, 48, 16, 16, 50);
  cText t;
  t.Setup(3, nullptr, 0, 0, 0, 7, 0, 0, 630, 10, 1, 1, 2, 30, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1);
  int draws = 0;
  while (!t.Draw(&g_BackBuffer, 0)) {
    if (draws == 0) {
      // Clamped: x 630 + 16 > 638 gives 624; y 10 gives 20; the first frame
      // has not risen yet.
      EXPECT_EQ(Pixel(624, 20), Colour(50));
      EXPECT_EQ(Pixel(639, 35), Colour(50));
    }
    ++draws;
    ASSERT_LT(draws, 100);
  }
  // Durations 29 .. 0 draw; the 31st call finds -1 and finishes.
  EXPECT_EQ(draws + 1, 31);
}

// ---- effects and pictures ---------------------------------------------------------------

TEST(DisplayObjects, PictureRoundsItsScaledSizeHalfAwayFromZero) {
  cPicture p;
  p.Setup(0, 1, 0, 0, 0, 0, 33, 33, 0, 0, 150, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(p.nWidth, 50);
  EXPECT_EQ(p.nHeight, 50);
  EXPECT_EQ(p.bScaled, 1);
  p.Setup(0, 1, 0, 0, 0, 0, 33, 33, 0, 0, 100, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(p.bScaled, 0);
}

TEST(DisplayObjects, HitEffectIsCentredOnTheOverlapWithJitter) {
  g_Database.ResetToDefaults();
  g_Database.m_Effects[1].m_nCellWidth = 32;
  g_Database.m_Effects[1].m_nCellHeight = 32;
  cHitRect a{100, 100, 131, 131}, b{116, 100, 147, 131};
  // Overlap 116..131 by 100..131: centre x 116 + 8 - 16 = 108, y 100 + 16 - 16 = 100.
  SeedRandom(1);
  std::vector<double> xs, ys;
  for (int n = 0; n < 200; ++n) {
    cEffect e;
    e.PlaceAtOverlap(1, a, b, 1);
    xs.push_back(e.dX);
    ys.push_back(e.dY);
  }
  EXPECT_EQ(*std::min_element(xs.begin(), xs.end()), 108 - 4);
  EXPECT_EQ(*std::max_element(xs.begin(), xs.end()), 108 + 4);
  EXPECT_EQ(*std::min_element(ys.begin(), ys.end()), 100 - 4);
  EXPECT_EQ(*std::max_element(ys.begin(), ys.end()), 100 + 4);
  // The draws: x first, then y.
  SeedRandom(7);
  const int jx = RandRange(-4, 4), jy = RandRange(-4, 4);
  SeedRandom(7);
  cEffect e;
  e.PlaceAtOverlap(1, a, b, 1);
  EXPECT_EQ(e.dX, 108 + jx);
  EXPECT_EQ(e.dY, 100 + jy);
}

// A scalable effect's cell from the database, unbounded, scaled by a giant:
// its size is the game's 32-bit number, wrapped.
TEST(DisplayObjects, AScaledHitEffectPastThirtyTwoBitsWrapsAsTheGamesNumbers) {
  g_Database.ResetToDefaults();
  g_Database.m_Effects[1].m_bScalable = 1;
  g_Database.m_Effects[1].m_nCellWidth = 0x40000001;
  g_Database.m_Effects[1].m_nCellHeight = 0x7FFFFFFF;
  cEffect e;
  e.PlaceAtOverlap(1, cHitRect{0, 0, 31, 31}, cHitRect{0, 0, 31, 31}, 4);
  EXPECT_EQ(e.bScaled, 1);
  EXPECT_EQ(e.nWidth, 4);
  EXPECT_EQ(e.nHeight, -4);
  g_Database.ResetToDefaults();
}

// An effect number outside the Effect list is reported and entry 0 runs in
// its place.
TEST(DisplayObjects, ABadEffectNumberRunsEntryZero) {
  g_Database.ResetToDefaults();
  g_Database.m_Effects[0].m_Frames.resize(3);
  for (cEffectFrame& f : g_Database.m_Effects[0].m_Frames) f.m_nDuration = 1;
  BuildEffectSequences(g_EffectSequences);
  cEffect created;
  created.Create(9, 0, 0, 32, 32, 0);
  cEffect hit;
  hit.PlaceAtOverlap(-3, cHitRect{0, 0, 31, 31}, cHitRect{0, 0, 31, 31}, 1);
  for (cEffect* e : {&created, &hit}) {
    EXPECT_EQ(e->nNumber, 0);
    ASSERT_EQ(e->anime.m_Anims.size(), 1u);  // entry 0's frames run
    EXPECT_EQ(e->Draw(nullptr, 0), 0);
  }
  g_Database.ResetToDefaults();
  BuildEffectSequences(g_EffectSequences);
}

// A computer chara of serial 5 in g_Charas whose 32 x 32 graphic stands at
// stage (420, 400).
cComputerChara& FollowedChara() {
  cComputerChara& c = g_Charas.emplace_back();
  c.cGameObject::Setup(5, 1, 0, 1, 1, nullptr, 0, 0, 0, 32, 32, 32, 32, 0, MOVEMODE_FLY_PASS, 0);
  c.m_rcBody.left = 420;
  c.m_rcBody.top = 400;
  c.UpdateBodyExtents();
  return c;
}

// The places of a 16 x 16 pop-up by position kind, offsets (3, -2), the
// view at (300, 310): centred on the screen, above, below and on the
// followed chara (graphic at screen (120, 90)), at a screen cell and at a
// stage cell (2, 3).
TEST_P(DrawTest, TextsArePlacedByTheirPositionKind) {
  MakeSlot(50, 256, 256, 0);
  DDFillRect(&g_BitmapSurfaces[50], 0, 48, 16, 16, 50);
  world.m_ScrollX.m_dPos = 300;
  world.m_ScrollY.m_dPos = 310;
  FollowedChara();
  struct Case {
    int posKind, x, y;
  } cases[] = {
      {0, 315, 230}, {1, 131, 72}, {2, 131, 121}, {3, 131, 96}, {7, 67, 94}, {8, 87, 104},
  };
  for (const Case& k : cases) {
    cText t;
    t.Setup(3, nullptr, 0, 0, 0, k.posKind, 2, 3, 3, -2, 0, 0, 0, 30, 0, 5, 1, 0, 0, 0, 0, 0, 0, 1);
    DDFill(&g_BackBuffer, 16);
    EXPECT_EQ(t.Draw(&g_BackBuffer, 0), 0);
    EXPECT_EQ(Pixel(k.x, k.y), Colour(50)) << k.posKind;
    EXPECT_EQ(Pixel(k.x + 15, k.y + 15), Colour(50)) << k.posKind;
    EXPECT_EQ(Pixel(k.x - 1, k.y), Colour(16)) << k.posKind;
    EXPECT_EQ(Pixel(k.x, k.y - 1), Colour(16)) << k.posKind;
  }
  // An offset at the top of int: the place wraps below 0 as the game's
  // numbers do, and the clamp keeps the pop-up at the left edge.
  for (const Case& k : cases) {
    cText t;
    t.Setup(3, nullptr, 0, 0, 0, k.posKind, 2, 3, 0x7fffffff - 5, -2, 1, 0, 0, 30, 0, 5, 1, 0, 0, 0, 0, 0, 0, 1);
    DDFill(&g_BackBuffer, 16);
    EXPECT_EQ(t.Draw(&g_BackBuffer, 0), 0);
    EXPECT_EQ(Pixel(0, k.y), Colour(50)) << k.posKind;
    EXPECT_EQ(Pixel(15, k.y + 15), Colour(50)) << k.posKind;
    EXPECT_EQ(Pixel(16, k.y), Colour(16)) << k.posKind;
  }
  // A screen place just under the top of int that is kept on the stage:
  // plus the view it passes int and is cut as a world place is, to the
  // bottom of int; the clamp keeps the pop-up at the left edge.
  for (const Case& k : {cases[0], cases[4]}) {
    cText t;
    t.Setup(3, nullptr, 0, 0, 0, k.posKind, 2, 3, 0x7fffffff - 320, -2, 1, 0, 0, 30, 0, 5, 1, 0, 0, 0, 0, 0, 0, 1);
    DDFill(&g_BackBuffer, 16);
    EXPECT_EQ(t.Draw(&g_BackBuffer, 0), 0);
    EXPECT_EQ(Pixel(0, k.y), Colour(50)) << k.posKind;
    EXPECT_EQ(Pixel(16, k.y), Colour(16)) << k.posKind;
  }
  g_Charas.clear();
}

// A message on the grid font of the messages (16 pixels a character,
// single- or double-byte) gets a surface that holds every character it
// draws, with or without the glyph caches: the third half-width character
// of "AB1" shows in the third cell.
TEST_P(DrawTest, MessageOfHalfWidthCharactersIsShownToItsLastCharacter) {
  for (int caches : {0, 1}) {
    SCOPED_TRACE(caches);
    g_Fonts[1].Create("ＭＳ ゴシック"_sj, 0, 16, 16, 16, 241, nullptr, 1, 240, nullptr, caches);
    cText t;
    t.Setup(1, "AB1", 0, 0, 0, 7, 0, 0, 100, 100, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(t.nWidth, 3 * 16 + 2);
    EXPECT_EQ(t.nHeight, 16 + 2);
    DDFill(&g_BackBuffer, 16);
    EXPECT_EQ(t.Draw(&g_BackBuffer, 0), 0);
    int inked = 0;
    for (int y = 101; y < 117; ++y)
      for (int x = 101 + 32; x < 101 + 48; ++x) inked += Pixel(x, y) != Colour(16);
    EXPECT_GT(inked, 8);
    t.Release();
    g_Fonts[1].Release();
  }
}

// The places of a 20 x 10 picture by position kind, offsets (3, -2), the
// view at (300, 310); a picture that follows a chara keeps the place it
// took unless the project follows every frame; a scaled one is stretched.
TEST_P(DrawTest, PicturesArePlacedByTheirPositionKindAndScale) {
  DDSURFACEDATA surface{};
  ASSERT_TRUE(DDCreateSurface(&surface, 20, 10, 1, 0, 0, nullptr, 0));
  DDFill(&surface, 60);
  world.m_ScrollX.m_dPos = 300;
  world.m_ScrollY.m_dPos = 310;
  cComputerChara& followed = FollowedChara();
  struct Case {
    int posKind, percent, x, y, w, h;
  } cases[] = {
      {0, 100, 313, 233, 20, 10}, {3, 100, 67, 94, 20, 10},   {4, 100, 87, 104, 20, 10},
      {1, 100, 129, 99, 20, 10},  {0, 200, 303, 228, 40, 20},
  };
  for (const Case& k : cases) {
    cPicture p;
    p.Setup(k.posKind, 1, 2, 3, 3, -2, 20, 10, 0, 0, k.percent, 0, 0, 0, 5, 0, 0);
    DDFill(&g_BackBuffer, 16);
    EXPECT_EQ(p.Draw(&g_BackBuffer, &surface, 0), 0);
    EXPECT_EQ(Pixel(k.x, k.y), Colour(60)) << k.posKind << " " << k.percent;
    EXPECT_EQ(Pixel(k.x + k.w - 1, k.y + k.h - 1), Colour(60)) << k.posKind << " " << k.percent;
    EXPECT_EQ(Pixel(k.x + k.w, k.y + k.h - 1), Colour(16)) << k.posKind << " " << k.percent;
    EXPECT_EQ(Pixel(k.x - 1, k.y), Colour(16)) << k.posKind << " " << k.percent;
  }
  for (int eachFrame : {0, 1}) {
    g_WorldOptions.bPictureFollowEachFrame = eachFrame;
    followed.m_rcBody.left = 420;
    followed.UpdateBodyExtents();
    cPicture p;
    p.Setup(1, 1, 0, 0, 3, -2, 20, 10, 0, 0, 100, 0, 0, 0, 5, 0, 0);
    followed.m_rcBody.left = 460;
    followed.UpdateBodyExtents();
    DDFill(&g_BackBuffer, 16);
    p.Draw(&g_BackBuffer, &surface, 0);
    EXPECT_EQ(Pixel(eachFrame ? 169 : 129, 99), Colour(60)) << eachFrame;
  }
  g_WorldOptions = WorldOptions();
  DDReleaseSurface(&surface);
  g_Charas.clear();
}

// An effect is drawn at its stage place less the view, cell after cell of
// its image; one of another size than its cells is stretched to it.
TEST_P(DrawTest, EffectsDrawTheirCellsAtTheirPlaceAndStretchToTheirSize) {
  g_Database.ResetToDefaults();
  cEffectDef& def = g_Database.m_Effects[1];
  def.m_nCellWidth = def.m_nCellHeight = 32;
  def.m_Frames.resize(3);
  for (int f = 0; f < 3; ++f) {
    def.m_Frames[f].m_nCell = f;
    def.m_Frames[f].m_nDuration = 1;
  }
  BuildEffectSequences(g_EffectSequences);
  g_EffectSurfaces.resize(2);
  for (DDSURFACEDATA& sheet : g_EffectSurfaces) {
    ASSERT_TRUE(DDCreateSurface(&sheet, 96, 32, 1, 0, 0, nullptr, 0));
    for (int f = 0; f < 3; ++f) DDFillRect(&sheet, 32 * f, 0, 32, 32, 61 + f);
  }
  world.m_ScrollX.m_dPos = 300;
  world.m_ScrollY.m_dPos = 310;
  cEffect e;
  e.Create(1, 400, 380, 32, 32, 0);
  DDFill(&g_BackBuffer, 16);
  ASSERT_EQ(e.Draw(&g_BackBuffer, 0), 0);
  EXPECT_EQ(Pixel(100, 70), Colour(61));
  EXPECT_EQ(Pixel(131, 101), Colour(61));
  EXPECT_EQ(Pixel(132, 101), Colour(16));
  EXPECT_EQ(Pixel(99, 70), Colour(16));
  // The next cell follows once the first has had its tenth of a second.
  int draws = 1;
  while (Pixel(100, 70) == Colour(61) && draws < 20) {
    DDFill(&g_BackBuffer, 16);
    ASSERT_EQ(e.Draw(&g_BackBuffer, 0), 0);
    ++draws;
  }
  EXPECT_EQ(Pixel(100, 70), Colour(62));

  cEffect big;
  big.Create(1, 400, 380, 64, 64, 0);
  DDFill(&g_BackBuffer, 16);
  big.Draw(&g_BackBuffer, 0);
  EXPECT_EQ(Pixel(163, 133), Colour(61));
  EXPECT_EQ(Pixel(164, 133), Colour(16));
  for (DDSURFACEDATA& sheet : g_EffectSurfaces) DDReleaseSurface(&sheet);
  g_EffectSurfaces.clear();
  g_Database.ResetToDefaults();
  BuildEffectSequences(g_EffectSequences);
}

// ---- vision ------------------------------------------------------------------------------

TEST_P(DrawTest, VisionOverlayOpensACircleOrASquareOrNothing) {
  struct Case {
    int r, kind;
    bool corner, centre;
  } cases[] = {{0, 1, false, false}, {40, 1, false, true}, {40, 3, true, true}};
  for (const Case& k : cases) {
    g_Heroes.clear();
    cHero& hero = g_Heroes.emplace_back();
    hero.m_nSightDots = k.r;
    hero.m_Def.m_VisionKind = static_cast<int8_t>(k.kind);
    DDSURFACEDATA first{}, second{};
    CreateVisionSurfaces(&first, &second);
    ASSERT_EQ(first.nWidth, 1280 + 2 * k.r);
    DDFill(&g_BackBuffer, 50);
    DDBlt(&g_BackBuffer, 0, 0, 640, 480, &first, 640 + k.r - 320, 480 + k.r - 240, 1);
    // Just inside the corner of the window's square, and its centre.
    EXPECT_EQ(Pixel(320 - k.r + 1, 240 - k.r + 1) == Colour(50), k.corner) << k.r << "/" << k.kind;
    EXPECT_EQ(Pixel(320, 240) == Colour(50), k.centre) << k.r << "/" << k.kind;
    EXPECT_EQ(Pixel(10, 10), Colour(16));
    EXPECT_EQ(second.lpDT != nullptr || second.lpDD != nullptr, k.r > 0 && k.kind == 1);
    DDReleaseSurface(&first);
    DDReleaseSurface(&second);
  }
  g_Heroes.clear();
}

// ---- hit boxes ---------------------------------------------------------------------------

// A hero's hit boxes are outlined or filled at the hero's place on the
// screen. Their places, sizes and colours are the author's numbers: summed
// at the edges of 32 bits they wrap as the game's numbers do, and a box
// that wraps off the screen draws nothing.
TEST_P(DrawTest, HitBoxesAreDrawnAtTheHerosPlaceAndWrapAtThe32BitEdge) {
  constexpr int kMax = 0x7fffffff;
  constexpr int kMin = -kMax - 1;
  struct Case {
    const char* what;
    int screenX, screenY;
    HITBOX box;
    int px, py;  // a pixel the box colours (-1: nothing on the screen is drawn over)
    int colour;  // the palette number it is drawn in (-1: not looked at)
  } cases[] = {
      {"outline", 100, 50, {0, 1, 5, 10, 20, 30, 40, 8}, 100 + 10, 50 + 20 + 39, 6},
      {"outline's far edge", 100, 50, {0, 1, 5, 10, 20, 30, 40, 0}, 100 + 39, 50 + 30, 5},
      {"filled", 100, 50, {0, 2, 7, 0, 0, 4, 4, 0}, 102, 52, 7},
      {"place wraps", kMax - 5, 50, {0, 2, 5, 100, 0, 10, 10, 0}, -1, -1, 0},
      {"height wraps", 100, kMax - 2, {0, 1, 5, 0, 0, 10, 10, 0}, -1, -1, 0},
      {"width wraps", 100, 50, {0, 1, 5, 0, 0, kMax, 10, 0}, 101, 50, 5},
      {"upward wrap", kMin + 3, 50, {0, 1, 5, -10, 0, kMax, 10, 0}, -1, -1, 0},
      // Past the palette's end each renderer reads the number its own way.
      {"colour wraps", 100, 50, {0, 2, kMax, 0, 0, 4, 4, 31}, 101, 51, -1},
  };
  for (const Case& c : cases) {
    g_Heroes.clear();
    cHero& hero = g_Heroes.emplace_back();
    // Hidden, the hero keeps the place on the screen it is given and draws
    // no cell of its own; its boxes are still shown.
    hero.m_bHidden = 1;
    hero.m_rcScreen[0] = c.screenX;
    hero.m_rcScreen[1] = c.screenY;
    hero.m_HitBoxes.assign(1, c.box);
    DDFill(&g_BackBuffer, 50);
    hero.DrawHitBoxes(&g_BackBuffer, 0);
    EXPECT_EQ(hero.m_HitBoxes[0].nCycle, (c.box.nCycle + 1) & 31) << c.what;
    if (c.px < 0) {
      for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 640; x += 7) ASSERT_EQ(Pixel(x, y), Colour(50)) << c.what << " at " << x << "," << y;
    } else if (c.colour >= 0) {
      EXPECT_EQ(Pixel(c.px, c.py), Colour(c.colour)) << c.what;
    }
  }
  g_Heroes.clear();
}

}  // namespace
