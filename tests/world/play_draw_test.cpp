// The play screen's parts: background layers and their scroll offsets, the
// order of the depth passes, the status bar's layout and the removal of a
// chara whose death effect is over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "foundation/sjis_literal.h"
#include "draw_fixture.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/msgbox.h"
#include "playerdata/save_data.h"
#include "records/database.h"
#include "records/sequences.h"
#include "records/system_data.h"
#include "world/item.h"
#include "world/world_options.h"

namespace {

class PlayDrawTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    scene = std::make_unique<cPlayScene>();
    g_Stage.m_nWidth = 40;
    g_Stage.m_nHeight = 30;
    g_Stage.m_Backgrounds.clear();
    scene->SetupScrollAxes();
    ASSERT_EQ(scene->BuildBlockMap(), 1);
  }
  void TearDown() override {
    scene.reset();
    g_Stage.m_Backgrounds.clear();
    g_SystemData.ResetToDefaults();
    DrawTest::TearDown();
  }

  // Background layer i: an image layer of the given depth and ratios, or a
  // colour layer.
  cBackground& AddLayer(int depth, double ratioX = 1.0, double ratioY = 1.0) {
    cBackground& b = g_Stage.m_Backgrounds.emplace_back();
    b.m_nLayer = depth;
    b.m_dRatioX = ratioX;
    b.m_dRatioY = ratioY;
    return b;
  }
  // Slot 56 + i: a 64 x 64 image of 8 x 8 squares, square (c, r) of
  // palette number 100 + c + 8 r.
  void MakeBackgroundImage(int i) {
    MakeSlot(BMP_BACK_FIRST + i, 64, 64, 0);
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c)
        DDFillRect(&g_BitmapSurfaces[BMP_BACK_FIRST + i], 8 * c, 8 * r, 8, 8, 100 + c + 8 * r);
  }
  static uint32_t ImageColour(int sx, int sy) { return Colour(100 + (sx / 8) + 8 * (sy / 8)); }

  std::unique_ptr<cPlayScene> scene;
};

INSTANTIATE_TEST_SUITE_P(Renderers, PlayDrawTest, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? std::string("Scene") : std::string("Page"); });

TEST_P(PlayDrawTest, WithoutAShownLayerTheScreenIsPaletteSixteen) {
  DDFill(&g_BackBuffer, 50);
  scene->DrawBackgrounds(&g_BackBuffer, 0);
  EXPECT_EQ(Pixel(0, 0), Colour(16));
  AddLayer(0).m_bVisible = 0;
  DDFill(&g_BackBuffer, 50);
  scene->DrawBackgrounds(&g_BackBuffer, 0);
  EXPECT_EQ(Pixel(639, 479), Colour(16));
  // A shown image layer whose picture did not load draws nothing: 16 again.
  AddLayer(0);
  DDFill(&g_BackBuffer, 50);
  scene->DrawBackgrounds(&g_BackBuffer, 0);
  EXPECT_EQ(Pixel(320, 240), Colour(16));
}

TEST_P(PlayDrawTest, ImageLayersTileFromTheScrollTimesTheirRatio) {
  MakeBackgroundImage(0);
  cBackground& layer = AddLayer(0);
  struct Case {
    double scrollX, scrollY, ratioX, ratioY, offsetX;
    int autoX;
    int sx, sy;  // the image point at the screen's top left
  } cases[] = {
      {320, 320, 1.0, 1.0, 0, 0, 0, 0},
      {420.6, 330.9, 0.5, 1.0, 0, 0, 50, 10},  // x rounds the scroll, y truncates it
      {400, 320, 1.0, 1.0, 0, 0, 16, 0},       // 80 modulo 64
      {300, 310, 1.0, 1.0, 0, 0, 44, 54},      // negative offsets wrap to the image
      {320, 320, 1.0, 1.0, 24.5, 1, 24, 0},    // an auto-scrolled layer adds its offset
      {320, 320, 1.0, 1.0, 24.5, 0, 0, 0},     // which a still layer does not
  };
  for (const Case& k : cases) {
    scene->m_ScrollX.m_dPos = k.scrollX;
    scene->m_ScrollY.m_dPos = k.scrollY;
    layer.m_dRatioX = k.ratioX;
    layer.m_dRatioY = k.ratioY;
    layer.m_dOffsetX = k.offsetX;
    layer.m_bAutoScrollX = k.autoX;
    DDFill(&g_BackBuffer, 50);
    scene->DrawBackgrounds(&g_BackBuffer, 0);
    EXPECT_EQ(Pixel(0, 0), ImageColour(k.sx, k.sy)) << k.scrollX << "," << k.scrollY;
    // One tile further on, the image starts again.
    EXPECT_EQ(Pixel(64 - k.sx, 64 - k.sy), ImageColour(0, 0)) << k.scrollX << "," << k.scrollY;
  }
}

TEST_P(PlayDrawTest, LayersDrawInListOrderAndOnlyTheFirstBehindCoversTheScreen) {
  MakeBackgroundImage(1);
  MakeBackgroundImage(2);
  // The middle row of squares of images 1 and 2 is transparent.
  DDFillRect(&g_BitmapSurfaces[BMP_BACK_FIRST + 1], 0, 24, 64, 8, 0);
  DDFillRect(&g_BitmapSurfaces[BMP_BACK_FIRST + 2], 0, 32, 64, 8, 0);
  cBackground& colour = AddLayer(0);
  colour.m_bFill = 1;
  colour.m_nFillColor = 60;
  AddLayer(0);  // image 1, drawn over the colour with its transparent colour
  AddLayer(1);  // image 2, in front
  scene->m_ScrollX.m_dPos = scene->m_ScrollY.m_dPos = 320;
  DDFill(&g_BackBuffer, 50);
  scene->DrawBackgrounds(&g_BackBuffer, 0);
  EXPECT_EQ(Pixel(4, 4), ImageColour(0, 0));
  EXPECT_EQ(Pixel(4, 28), Colour(60));  // the colour layer shows through image 1
  DDFill(&g_BackBuffer, 50);
  scene->DrawBackgrounds(&g_BackBuffer, 1);
  EXPECT_EQ(Pixel(4, 36), Colour(50));  // the front layer keeps what is under it
  EXPECT_EQ(Pixel(4, 4), ImageColour(0, 0));

  // An image layer that is the first behind the game covers the screen,
  // its transparent colour included.
  g_Stage.m_Backgrounds.erase(g_Stage.m_Backgrounds.begin());
  DDFill(&g_BackBuffer, 50);
  scene->DrawBackgrounds(&g_BackBuffer, 0);
  EXPECT_NE(Pixel(4, 28), Colour(50));
}

TEST_P(PlayDrawTest, StatusItemsAreSpreadWithEqualGaps) {
  MakeSlot(47, 640, 20, 240);
  MakeSlot(52, 512, 192, 0);
  for (int i = 0; i < 5; ++i) DDFillRect(&g_BitmapSurfaces[52], 16 * i, 160, 16, 16, 70 + i);
  MakeSlot(50, 256, 256, 0);
  DDFillRect(&g_BitmapSurfaces[50], 0, 128, 50, 16, 80);
  auto& items = g_SystemData.m_StatusItems;
  items.resize(5);
  const int digits[5] = {4, 3, 0, 0, 2};
  for (int i = 0; i < 5; ++i) {
    items[i].m_bShow = 1;
    items[i].m_bIcon = 1;
    items[i].m_nDigits = digits[i];
  }
  scene->m_bShowStatus = 1;
  DDFill(&g_BackBuffer, 50);
  scene->DrawStatus(&g_BackBuffer);
  // Widths 80, 64, 66, 66, 48: gap (638 - 324) / 6 = 52. The first item
  // stands at 52 and is followed by two gaps, the others by one.
  const int xs[5] = {52, 52 + 80 + 104, 236 + 64 + 52, 352 + 66 + 52, 470 + 66 + 52};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Pixel(xs[i], 3), Colour(70 + i)) << i;
    EXPECT_EQ(Pixel(xs[i] - 1, 3), Colour(240)) << i;
  }
  EXPECT_EQ(Pixel(352 + 16, 3), Colour(80));  // the HP gauge's frame after its icon

  // Nothing at all without the stage's status bar.
  scene->m_bShowStatus = 0;
  DDFill(&g_BackBuffer, 50);
  scene->DrawStatus(&g_BackBuffer);
  EXPECT_EQ(Pixel(52, 3), Colour(50));
}

// Digits past what 32 bits hold: the widths, the gap and the places are the
// game's wrapping sums. 16 x 2^28 digits wrap to no width at all; a first
// item of 16 + 16 x (2^27 - 1) = 2^31 wraps to the bottom of int, and the
// second item comes round onto the screen at 575.
TEST_P(PlayDrawTest, StatusItemsOfWidthsPast32BitsArePlacedByWrappingSums) {
  MakeSlot(47, 640, 20, 240);
  MakeSlot(52, 512, 192, 0);
  for (int i = 0; i < 2; ++i) DDFillRect(&g_BitmapSurfaces[52], 16 * i, 160, 16, 16, 70 + i);
  auto& items = g_SystemData.m_StatusItems;
  items.resize(5);
  for (auto& item : items) item.m_bShow = 0;
  for (int i = 0; i < 2; ++i) items[i].m_bShow = items[i].m_bIcon = 1;
  items[1].m_nDigits = 3;
  scene->m_bShowStatus = 1;
  const struct {
    int digits, first, second;  // the first item's digits; where the icons stand (-1: off the screen)
  } cases[] = {{1 << 28, 186, 574}, {(1 << 27) - 1, -1, 575}};
  for (const auto& k : cases) {
    items[0].m_nDigits = k.digits;
    DDFill(&g_BackBuffer, 50);
    scene->DrawStatus(&g_BackBuffer);
    int shown[2] = {-1, -1};
    for (int x = 639; x >= 0; --x)
      for (int i = 0; i < 2; ++i)
        if (Pixel(x, 3) == Colour(70 + i)) shown[i] = x;
    EXPECT_EQ(shown[0], k.first) << k.digits;
    EXPECT_EQ(shown[1], k.second) << k.digits;
  }
}

// The stage's status-bar flag, taken by the set-up of each attempt, decides
// whether the status bar is drawn.
TEST_P(PlayDrawTest, TheStagesStatusBarFlagDecidesTheStatusBar) {
  MakeSlot(47, 640, 20, 240);
  auto& items = g_SystemData.m_StatusItems;
  items.resize(5);
  for (auto& item : items) item.m_bShow = 0;
  items[0].m_bShow = 1;
  g_Stage.m_PlacedCharas.assign(1, cCharaDef());  // a stage of nothing but its hero
  g_Stage.m_PlacedCharas[0].m_GraphicNumber = 1;
  for (int shown : {1, 0}) {
    g_Stage.m_bFloorOption = shown;
    scene->SetStage(0, 0);
    DDFill(&g_BackBuffer, 50);
    scene->DrawStatus(&g_BackBuffer);
    EXPECT_EQ(Pixel(2, 1), Colour(shown ? 240 : 50)) << shown;
  }
  g_Stage.m_PlacedCharas.clear();
  g_Stage.m_bFloorOption = 1;
  g_Charas.clear();
  g_Heroes.clear();
}

// A stage whose sizes pass what positions in pixels can hold is refused
// as damaged and its world is not built; a stage at the limit is built.
TEST_P(PlayDrawTest, AStageOfSizesNoStageCanHaveIsRefusedAsDamaged) {
  g_Stage.m_PlacedCharas.assign(1, cCharaDef());
  g_Stage.m_PlacedCharas[0].m_GraphicNumber = 1;
  g_Stage.m_strPath = "big.stg4";
  platform::TakeShownBoxes();
  struct Case {
    const char* name;
    int32_t cStageData::*field;
    int32_t value;
  } cases[] = {
      {"negative width", &cStageData::m_nWidth, -1},
      {"width past the limit", &cStageData::m_nWidth, kMaxStageBlocks + 1},
      {"height near the int limit", &cStageData::m_nHeight, 0x7FFFFFF0},
      {"negative pixel limit", &cStageData::m_nPixelLimitX, -640},
      {"scroll limit far left", &cStageData::m_nScrollLimitLeft, -0x7FFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cStageData& stage = g_Stage;
    const int32_t kept = stage.*c.field;
    stage.*c.field = c.value;
    EXPECT_EQ(stage.SizesInRange(), 0);
    scene->SetStage(0, 0);
    EXPECT_TRUE(g_Heroes.empty());
    const auto boxes = platform::TakeShownBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "ステージファイル big.stg4 が破損しています！"_sj);
    stage.*c.field = kept;
  }
  g_Stage.m_nWidth = 40;
  EXPECT_EQ(g_Stage.SizesInRange(), 1);
  scene->SetStage(0, 0);
  EXPECT_EQ(g_Heroes.size(), 1u);
  EXPECT_TRUE(platform::TakeShownBoxes().empty());
  g_Stage.m_PlacedCharas.clear();
  g_Charas.clear();
  g_Heroes.clear();
}

TEST_P(PlayDrawTest, DepthPassesDrawByZOnlyWhenTheStageAsks) {
  MakeCharaSheet(0);
  DDFillRect(&g_BitmapSurfaces[4], 0, 32, 32, 32, 90);  // row 1: graphic 1
  DDFillRect(&g_BitmapSurfaces[4], 0, 64, 32, 32, 91);  // row 2: graphic 2
  if (!lpDTCon) {
    DDFillRect(&g_BitmapSurfaces[22], 0, 32, 32, 32, 90);
    DDFillRect(&g_BitmapSurfaces[22], 0, 64, 32, 32, 91);
  }
  // Two charas on the same place: the first in the list has z 4, the
  // second z 2.
  const double x = 320 + 100, y = 320 + 100;
  for (int k = 0; k < 2; ++k) {
    cComputerChara& c = g_Charas.emplace_back();
    c.cGameObject::Setup(1, 1, 0, 1, 1 + k, nullptr, 0, 0, 0, 32, 32, 32, 32, 0, MOVEMODE_FLY_PASS, 0);
    c.m_Def.m_Z = static_cast<int8_t>(k == 0 ? 4 : 2);
    c.m_bPresent = 1;
    c.m_Def.m_GraphicKind = 1;
    c.m_rcBody.left = x;
    c.m_rcBody.top = y;
    c.UpdateBodyExtents();
  }
  scene->m_ScrollX.m_dPos = scene->m_ScrollY.m_dPos = 320;
  for (int byZ = 0; byZ < 2; ++byZ) {
    g_Stage.m_bDrawByLayer = byZ;
    scene->DrawFrame(0, 1, 0, 0);
    // By z the z-4 chara (graphic 1) comes last; otherwise list order.
    EXPECT_EQ(Pixel(110, 110), Colour(byZ ? 90 : 91)) << byZ;
  }
  g_Charas.clear();
}

// A chara or an item whose appearance conditions fail is absent: the frame
// does not show it.
TEST_P(PlayDrawTest, AbsentCharasAndItemsAreNotDrawn) {
  MakeCharaSheet(0);
  DDFillRect(&g_BitmapSurfaces[4], 0, 32, 32, 32, 90);  // graphic 1
  if (!lpDTCon) DDFillRect(&g_BitmapSurfaces[22], 0, 32, 32, 32, 90);
  for (int slot : {40, 41}) {  // item 16 at (64, 32) of the item sheets
    MakeSlot(slot, 128, 480, 0);
    DDFillRect(&g_BitmapSurfaces[slot], 64, 32, 32, 32, 30);
  }
  g_Stage.m_nItemW = g_Stage.m_nItemH = 16;
  scene->m_ScrollX.m_dPos = scene->m_ScrollY.m_dPos = 320;
  cComputerChara& chara = g_Charas.emplace_back();
  chara.cGameObject::Setup(1, 1, 0, 1, 1, nullptr, 0, 0, 0, 32, 32, 32, 32, 0, MOVEMODE_FLY_PASS, 0);
  chara.m_Def.m_GraphicKind = 1;
  chara.m_rcBody.left = chara.m_rcBody.top = 320 + 100;
  chara.UpdateBodyExtents();
  cItemDef def;
  def.m_GraphicKind = 2;
  def.m_GraphicNumber = 16;
  cItem& item = g_Items.emplace_back();
  item.Setup(2, def, 0);
  item.m_rcBody.left = 320 + 200 + item.m_nFrameX;
  item.m_rcBody.top = 320 + 100 + item.m_nFrameY;
  item.UpdateBodyExtents();
  for (int present : {1, 0}) {
    chara.m_bPresent = item.m_bPresent = present;
    scene->DrawFrame(0, 1, 0, 0);
    EXPECT_EQ(Pixel(110, 110), Colour(present ? 90 : 16)) << present;
    EXPECT_EQ(Pixel(220, 120), Colour(present ? 30 : 16)) << present;
  }
  g_Charas.clear();
  g_Items.clear();
}

// A chara whose definition shows its mark has mark 16 (the cell at (32, 32)
// of the mark sheet) drawn over its graphic, stretched over a giant.
TEST_P(PlayDrawTest, ACharasMarkIsDrawnOverItAndStretchedOverAGiant) {
  MakeCharaSheet(0);
  DDFillRect(&g_BitmapSurfaces[4], 0, 32, 32, 32, 90);  // graphic 1
  if (!lpDTCon) DDFillRect(&g_BitmapSurfaces[22], 0, 32, 32, 32, 90);
  for (int slot : {43, 44}) {  // an 8 x 8 square in the corner of mark 16
    MakeSlot(slot, 64, 480, 0);
    DDFillRect(&g_BitmapSurfaces[slot], 32, 32, 8, 8, 45);
  }
  scene->m_ScrollX.m_dPos = scene->m_ScrollY.m_dPos = 320;
  for (int giant : {1, 2}) {
    g_Charas.clear();
    cComputerChara& c = g_Charas.emplace_back();
    c.cGameObject::Setup(1, 1, 0, 1, 1, nullptr, 0, 0, 0, 32, 32, 32, 32, 0, MOVEMODE_FLY_PASS, 0);
    c.m_Def.m_GraphicKind = 1;
    c.m_Def.m_MarkShow = 1;
    c.m_Def.m_MarkNumber = 16;
    c.m_bPresent = 1;
    if (giant > 1) c.SetScale(giant, 1, 1);
    c.m_rcBody.left = c.m_rcBody.top = 320 + 100;
    c.UpdateBodyExtents();
    scene->DrawFrame(0, 1, 0, 0);
    const int edge = 8 * giant;  // the square's side on the screen
    EXPECT_EQ(Pixel(100, 100), Colour(45)) << giant;
    EXPECT_EQ(Pixel(100 + edge - 1, 100 + edge - 1), Colour(45)) << giant;
    EXPECT_EQ(Pixel(100 + edge, 100 + edge), Colour(90)) << giant;
    EXPECT_EQ(Pixel(100 + 32 * giant - 1, 100 + 32 * giant - 1), Colour(90)) << giant;
  }
  g_Charas.clear();
}

TEST_P(PlayDrawTest, ADeadCharaWhoseDeathDisplayIsOverLeavesEvenInAFrozenFrame) {
  cComputerChara& dead = g_Charas.emplace_back();
  dead.cGameObject::Setup(1, 1, 0, 1, 1, nullptr, 0, 0, 0, 32, 32, 32, 32, 0, MOVEMODE_FLY_PASS, 0);
  dead.m_bDead = 1;
  cComputerChara& alive = g_Charas.emplace_back();
  alive.cGameObject::Setup(2, 1, 0, 1, 1, nullptr, 0, 0, 0, 32, 32, 32, 32, 0, MOVEMODE_FLY_PASS, 0);
  scene->DrawFrame(0, 1, 0, 0);
  EXPECT_EQ(dead.m_bRemoved, 1);
  EXPECT_EQ(alive.m_bRemoved, 0);
  g_Charas.clear();
}

// ---- screen effects and colour -------------------------------------------------------------

// Screen effect 1 of a kind and parameters, its forms prepared, started.
void StartScreenEffect(cPlayScene& scene, int kind, std::initializer_list<int> params) {
  g_Database.m_ScrEffects.resize(2);
  cScrEffectDef& def = g_Database.m_ScrEffects[1];
  def.m_nKind = kind;
  int k = 0;
  for (int p : params) def.m_Params[k++] = p;
  g_Database.CopyReversedLists();
  g_ScrEffectFormsFwd.resize(2);
  g_ScrEffectFormsRev.resize(2);
  PrepareScreenEffectDef(g_ScrEffectFormsFwd[1], g_Database.m_ScrEffects[1], 1, 0);
  PrepareScreenEffectDef(g_ScrEffectFormsRev[1], g_Database.m_ScrEffectsRev[1], 1, 1);
  scene.m_ScreenEffect.Start(1, 0, 0);
}

// Draws the test frame (palette 60, its top-left quarter 61) and runs the
// screen effect over it as the frame's drawing does.
void RunEffectFrame(cPlayScene& scene, int frozen) {
  DDSetVirBackBuffer(1);
  DDFill(&g_BackBuffer, 60);
  DDFillRect(&g_BackBuffer, 0, 0, 320, 240, 61);
  scene.RunScreenEffect(frozen);
  DDSetVirBackBuffer(0);
}

TEST_P(PlayDrawTest, ZoomOfTheScreenWidthLeavesTheFrameAndOfHalfShrinksIt) {
  StartScreenEffect(*scene, 11, {10, 640, 640});
  RunEffectFrame(*scene, 1);
  EXPECT_EQ(Pixel(10, 10), Colour(61));
  EXPECT_EQ(Pixel(319, 239), Colour(61));
  EXPECT_EQ(Pixel(320, 240), Colour(60));

  StartScreenEffect(*scene, 11, {10, 320, 320});
  RunEffectFrame(*scene, 1);
  EXPECT_EQ(Pixel(10, 10), Colour(16));  // the border
  EXPECT_EQ(Pixel(159, 240), Colour(16));
  EXPECT_EQ(Pixel(161, 121), Colour(61));  // the quarter, halved, from (160, 120)
  EXPECT_EQ(Pixel(330, 250), Colour(60));
  EXPECT_EQ(Pixel(480, 360), Colour(16));
  g_Database.ResetToDefaults();
}

TEST_P(PlayDrawTest, ShakeWithoutCountStandsStillUntilItsTimeIsOver) {
  StartScreenEffect(*scene, 2, {1, 4, 0});  // 1 tenth, width 4, count 0
  int frames = 0;
  while (scene->m_ScreenEffect.nNumber && frames < 20) {
    RunEffectFrame(*scene, 0);
    EXPECT_EQ(Pixel(319, 100), Colour(61)) << frames;
    EXPECT_EQ(Pixel(320, 100), Colour(60)) << frames;
    ++frames;
  }
  EXPECT_EQ(frames, 7);  // the counter passes 1 tenth on the 7th frame
  g_Database.ResetToDefaults();
}

TEST_P(PlayDrawTest, AScreenEffectOfAnUnknownKindLeavesTheFrameAndEndsAfterItsTime) {
  for (int kind : {-1, 14, 99}) {
    StartScreenEffect(*scene, kind, {1, 4, 0});  // 1 tenth
    RunEffectFrame(*scene, 1);                   // frozen: no time passes
    int frames = 0;
    while (scene->m_ScreenEffect.nNumber && frames < 20) {
      RunEffectFrame(*scene, 0);
      EXPECT_EQ(Pixel(319, 100), Colour(61)) << kind << " " << frames;
      EXPECT_EQ(Pixel(320, 100), Colour(60)) << kind << " " << frames;
      ++frames;
    }
    EXPECT_EQ(frames, 7) << kind;
  }
  // Kind 0 runs until something replaces it.
  StartScreenEffect(*scene, 0, {1, 4, 0});
  for (int i = 0; i < 20; ++i) RunEffectFrame(*scene, 0);
  EXPECT_EQ(scene->m_ScreenEffect.nNumber, 1);
  scene->m_ScreenEffect.Clear();
  g_Database.ResetToDefaults();
}

// Screen effects whose points, widths, parts and offsets lie at the ends of
// int, and a hero whose middle wrapped to the bottom of int: the places are
// the game's 32-bit sums and the frame lands where they say.
TEST_P(PlayDrawTest, ScreenEffectsAtTheEndsOfIntDrawWhereTheWrappingSumsSay) {
  constexpr int kMax = 0x7fffffff, kMin = -kMax - 1;
  struct Case {
    const char* what;
    int kind;
    int params[5];
    bool hero;       // a hero at the bottom of int, 100 from the top
    int frames;      // frames drawn
    uint32_t shown;  // palette number at (10, 10) after them
  } cases[] = {
      {"a move from the bottom to the top of int", 1, {10, kMin, 0, kMax, 0}, false, 1, 16},
      {"a shake as wide as int", 3, {1, kMax, 60}, false, 3, 16},
      {"a shake of the lowest width", 2, {10, kMin, 1}, false, 3, 16},
      {"a split into every part int holds", 4, {10, 0, 0, kMax}, false, 1, 61},
      {"a lens moved past the top of int", 12, {10, 100, 100, kMax, 0}, false, 1, 16},
      {"a lens whose reach passes int", 12, {10, 100, 100, kMax - 400, 0}, false, 1, 16},
      {"a zoom about a hero at the bottom of int", 11, {10, 1280, 1280}, true, 1, 60},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    if (k.hero) {
      cHero& hero = g_Heroes.emplace_back();
      hero.m_nFrameW = hero.m_nFrameH = 32;
      hero.m_rcScreen[0] = kMin + 3;
      hero.m_rcScreen[1] = 100;
    }
    const int* p = k.params;
    StartScreenEffect(*scene, k.kind, {p[0], p[1], p[2], p[3], p[4]});
    for (int f = 0; f < k.frames; ++f) RunEffectFrame(*scene, 0);
    EXPECT_EQ(Pixel(10, 10), Colour(k.shown));
    scene->m_ScreenEffect.Clear();
    g_Heroes.clear();
  }
  g_Database.ResetToDefaults();
}

TEST_P(PlayDrawTest, ScreenColourAtFullStrengthCoversTheSceneAtOnce) {
  DDFill(&g_BackBuffer, 60);
  // Back to normal with nothing changed is ignored (the scene renderer
  // tells by the running change, an 8-bit page screen by the changed flag).
  const int32_t back[8] = {0, 0, 0, 0, 1, 0, 0, 0};
  scene->m_ScreenColor.Start(back);
  if (lpDTCon) {
    EXPECT_EQ(scene->m_ScreenColor.bRunning, 0);
  }
  scene->m_ScreenColor.Reset();

  const int32_t red[8] = {255, 0, 0, 100, 0, 0, 0, 0};
  scene->m_ScreenColor.Start(red);
  EXPECT_EQ(scene->m_ScreenColor.bRunning, 1);
  scene->UpdateScreenColor(0);
  if (lpDTCon) {
    EXPECT_EQ(Pixel(100, 100), 0xFF0000u);
    EXPECT_EQ(scene->m_ScreenColor.bRunning, 1);  // a change of strength stays
  } else {
    // A page screen of more than 8 bits has no screen colour.
    EXPECT_EQ(Pixel(100, 100), Colour(60));
    EXPECT_EQ(scene->m_ScreenColor.bRunning, 0);
  }
}

}  // namespace

// Every way a text leaves the scene's list gives its surface back to the
// shared text-surface list: the erase of one text, the set-up of a stage and
// the end of the scene; a pop-up never took one.
TEST_P(PlayDrawTest, TextsLeavingTheListGiveTheirSurfacesBack) {
  const size_t before = Off_Msg.size();
  auto addText = [&](int kind, const char* text) -> cText& {
    cText& t = scene->m_Texts.emplace_back();
    t.Setup(kind, text, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 100, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0);
    return t;
  };
  addText(1, "one");
  cText& second = addText(1, "two");
  addText(3, "");
  ASSERT_EQ(Off_Msg.size(), before + 2);
  scene->EraseText(&second);
  EXPECT_EQ(Off_Msg.size(), before + 1);
  EXPECT_EQ(scene->m_Texts.size(), 2u);

  // A stage of nothing but its hero.
  g_Stage.m_PlacedCharas.assign(1, cCharaDef());
  g_Stage.m_PlacedCharas[0].m_GraphicNumber = 1;
  scene->SetStage(0, 0);
  g_Stage.m_PlacedCharas.clear();
  g_Charas.clear();
  g_Heroes.clear();
  EXPECT_TRUE(scene->m_Texts.empty());
  EXPECT_EQ(Off_Msg.size(), before);

  addText(1, "three");
  addText(1, "four");
  scene->ResetGame();
  EXPECT_EQ(Off_Msg.size(), before);

  addText(1, "five");
  scene.reset();
  EXPECT_EQ(Off_Msg.size(), before);
}

// The frames of the nested wait loop are shown like the main loop's: each
// is reported to the frame hook, and the shown frame holds the waiting
// screen with its pop-up.
namespace {
int g_nHookedFrames = 0;
uint32_t g_nHookedPixel = 0;
void RecordShownFrame() {
  ++g_nHookedFrames;
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  if (platform::GetLastPresentedFrame(pixels, w, h) && w == 640 && h == 480) g_nHookedPixel = pixels[20 * 640 + 624];
}
}  // namespace

TEST_P(PlayDrawTest, NestedWaitFramesReachTheFrameHookWithThePopUpShown) {
  MakeSlot(50, 256, 256, 0);
  DDFillRect(&g_BitmapSurfaces[50], 0, 48, 16, 16, 50);
  // The icon pop-up at screen cell offset (630, 10), clamped to (624, 20).
  scene->m_Texts.emplace_back().Setup(3, nullptr, 0, 0, 0, 7, 0, 0, 630, 10, 1, 1, 2, 30, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1);
  g_nHookedFrames = 0;
  g_nHookedPixel = 0;
  g_SceneManager.m_pFrameShown = &RecordShownFrame;
  platform::SetFixedClock(0);
  g_bActive = 1;
  scene->m_Wait.Set(0, 0, 5, 0);
  scene->RunMessageWait();
  g_bActive = 0;
  g_SceneManager.m_pFrameShown = nullptr;
  platform::UseRealClock();
  // A wait of 5 frames draws 5; the sixth ends it.
  EXPECT_EQ(g_nHookedFrames, 5);
  EXPECT_EQ(g_nHookedPixel, Colour(50));
  scene->ClearTexts();
}

// Overlapping charas from two chara sheets: the scene renderer's sorted chara
// batch (the switch off) draws the same picture as the charas drawn one by
// one (the switch on), each later chara over the one before it.
TEST_P(PlayDrawTest, SortedCharaBatchDrawsOverlappingCharasAsDrawnOneByOne) {
  MakeCharaSheet(40);
  MakeSlot(6, 256, 480, 60);
  if (lpDTCon) {
    ASSERT_TRUE(DDCreateSurface(&g_BitmapSurfaces[24], 256, 480, 1, 1, 0, &g_BitmapSurfaces[6], 0));
  }
  scene->m_ScrollX.m_dPos = 320;
  scene->m_ScrollY.m_dPos = 320;
  // Sheet 0, sheet 1, sheet 0 again, 16 pixels apart.
  const int graphics[] = {1, 16, 1};
  for (int i = 0; i < 3; ++i) {
    cComputerChara& c = g_Charas.emplace_back();
    c.cGameObject::Setup(i + 1, 1, 0, 1, graphics[i], nullptr, 0, 0, 0, 32, 32, 32, 32, 0, MOVEMODE_FLY_PASS, 0);
    c.m_bPresent = 1;
    const double x = 320 + 100 + 16 * i, y = 320 + 200;
    c.m_rcBody = {x, y, x + 31, y + 31};
  }
  auto frame = [&](int compat) {
    g_SystemData.m_bCompat855 = compat;
    TakeWorldOptions(g_SystemData);
    scene->DrawFrame(0, 1, 0, 0);
    std::vector<uint32_t> pixels;
    for (int y = 190; y < 250; ++y)
      for (int x = 90; x < 160; ++x) pixels.push_back(Pixel(x, y));
    return pixels;
  };
  const std::vector<uint32_t> oneByOne = frame(1);
  const std::vector<uint32_t> batched = frame(0);
  g_SystemData.m_bCompat855 = 0;
  g_WorldOptions = WorldOptions();
  EXPECT_EQ(Pixel(110, 210), Colour(40));
  EXPECT_EQ(Pixel(125, 210), Colour(60));  // the second over the first
  EXPECT_EQ(Pixel(140, 210), Colour(40));  // the third over the second
  EXPECT_TRUE(batched == oneByOne);
  g_Charas.clear();
}
