/*
 * Fires shot volleys and summons from a chara in a small test world and compares the outcome with
 * known positions, velocities, angles and counts. The shot tests fill a cEdShot, pass it to
 * RunShotCommand and read world.m_Shots, often through Volley and AngleOf. The summon tests pass a
 * cFlowItemState as well and look at the global lists and the block map. Shots pile up between
 * commands, so the tables of cases call ClearShots after a row. Palettes, the compatibility flag
 * and the random sequence are global, so tests set them before use and empty the palettes or reset
 * the flag afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "records/flow.h"
#include "world/flow_state.h"
#include "foundation/random.h"
#include "records/stage/palette.h"
#include "records/system_data.h"
#include "shot_fixture.h"

using FormationTest = ShotTest;

namespace {

// Places are whole pixels and are compared exactly; velocities stay doubles and are compared
// within a tolerance.
struct Obj {
  int x, y;
  double vx, vy;
};

// Start position and velocity of every object of the volley, in creation order.
std::vector<Obj> Volley(cPlayWorld& world) {
  std::vector<Obj> out;
  for (const cShot& s : world.m_Shots) out.push_back({TruncToInt(s.X()), TruncToInt(s.Y()), s.m_dBaseVX, s.m_dBaseVY});
  return out;
}

// The group lists are emptied together with the shot list, so that neither carries entries of one
// volley into the next case.
void ClearShots(cPlayWorld& world) {
  world.m_Shots.clear();
  for (auto& g : world.m_GroupShots) g.clear();
}

// The angle (degrees, 0-360) a velocity flies at: 0 left, 90 up.
int AngleOf(double vx, double vy) {
  // Both parts are negated because angle 0 points left and y grows downward: (-4, 0) gives 0, (0,
  // -4) gives 90 and (0, 4) gives -90. The next line folds negative results, so -90 becomes 270
  // and the result stays within 0 to 359.
  int a = static_cast<int>(std::lround(std::atan2(-vy, -vx) * 180 / M_PI));
  return (a + 360) % 360;
}

constexpr double kD = 2.8284271247461903;  // 4 pixels a frame on a diagonal

}  // namespace

// Every formation in every direction from a shooter whose graphic stands
// at stage (400, 400), 32 x 32, with the view at (320, 320): three (line A,
// line B, spread of 30 degrees), two lines of two columns (lightning, gaps
// of 1 hbl), four (burst; surround at 3 hbl) objects of 16 x 16 at 4
// pixels a frame.
TEST_F(FormationTest, StartPositionsAndVelocitiesOfEveryFormationAndDirection) {
  // p1 to p3 go into m_nFormParam[0] to [2], and their meaning depends on the formation: 30 is the
  // angle between shots of a spread, 3 the radius of a surround. For lightning the count is
  // multiplied by p2, so 2 x 2 gives four objects.
  struct Form {
    int formation, count, p1, p2, p3;
  } forms[] = {{0, 3, 1, 0, 0}, {1, 3, 1, 0, 0}, {2, 3, 30, 0, 0}, {3, 2, 1, 2, 1}, {4, 4, 0, 0, 0}, {5, 4, 3, 0, 0}};
  // Objects are listed in creation order, which is part of what is tested. The spread in direction
  // 2 runs through 330, 0 and 30 degrees, so its first velocity is (-4 cos 30, 4 sin 30) =
  // (-3.464102, 2). Lightning flying left starts at x 944, its right edge at 960, and flying right
  // at 320, the left edge of the view. A surround of 3 hbl puts its first object at 408 + 48 =
  // 456, flying back toward the shooter.
  struct Golden {
    int formation, direction;
    std::vector<Obj> objects;
  } golden[] = {
      {0, 2, {{385, 376, -4, 0}, {385, 408, -4, 0}, {385, 440, -4, 0}}},
      {0, 3, {{432, 376, 4, 0}, {432, 408, 4, 0}, {432, 440, 4, 0}}},
      {0, 6, {{376, 384, 0, -4}, {408, 384, 0, -4}, {440, 384, 0, -4}}},
      {0, 7, {{376, 432, 0, 4}, {408, 432, 0, 4}, {440, 432, 0, 4}}},
      {0, 8, {{369, 413, -kD, -kD}, {391, 391, -kD, -kD}, {413, 369, -kD, -kD}}},
      {0, 9, {{369, 402, -kD, kD}, {391, 424, -kD, kD}, {413, 446, -kD, kD}}},
      {0, 10, {{402, 413, kD, -kD}, {424, 435, kD, -kD}, {446, 457, kD, -kD}}},
      {0, 11, {{402, 402, kD, kD}, {424, 380, kD, kD}, {446, 358, kD, kD}}},
      {1, 2, {{385, 416, -4, 0}, {385, 384, -4, 0}, {385, 352, -4, 0}}},
      {1, 3, {{432, 416, 4, 0}, {432, 384, 4, 0}, {432, 352, 4, 0}}},
      {1, 6, {{432, 416, 0, -4}, {432, 384, 0, -4}, {432, 352, 0, -4}}},
      {1, 7, {{432, 416, 0, 4}, {432, 384, 0, 4}, {432, 352, 0, 4}}},
      {1, 8, {{385, 416, -kD, -kD}, {385, 384, -kD, -kD}, {385, 352, -kD, -kD}}},
      {1, 9, {{385, 416, -kD, kD}, {385, 384, -kD, kD}, {385, 352, -kD, kD}}},
      {1, 10, {{432, 416, kD, -kD}, {432, 384, kD, -kD}, {432, 352, kD, -kD}}},
      {1, 11, {{432, 416, kD, kD}, {432, 384, kD, kD}, {432, 352, kD, kD}}},
      {2, 2, {{385, 408, -3.464102, 2}, {385, 408, -4, 0}, {385, 408, -3.464102, -2}}},
      {2, 3, {{432, 408, 3.464102, -2}, {432, 408, 4, 0}, {432, 408, 3.464102, 2}}},
      {2, 6, {{408, 384, -2, -3.464102}, {408, 384, 0, -4}, {408, 384, 2, -3.464102}}},
      {2, 7, {{408, 432, 2, 3.464102}, {408, 432, 0, 4}, {408, 432, -2, 3.464102}}},
      {2, 8, {{391, 391, -3.863703, -1.035276}, {391, 391, -kD, -kD}, {391, 391, -1.035276, -3.863703}}},
      {2, 9, {{391, 424, -1.035276, 3.863703}, {391, 424, -kD, kD}, {391, 424, -3.863703, 1.035276}}},
      {2, 10, {{424, 391, 1.035276, -3.863703}, {424, 391, kD, -kD}, {424, 391, 3.863703, -1.035276}}},
      {2, 11, {{424, 424, 3.863703, 1.035276}, {424, 424, kD, kD}, {424, 424, 1.035276, 3.863703}}},
      {3, 2, {{944, 400, -4, 0}, {944, 416, -4, 0}, {912, 400, -4, 0}, {912, 416, -4, 0}}},
      {3, 3, {{320, 400, 4, 0}, {320, 416, 4, 0}, {352, 400, 4, 0}, {352, 416, 4, 0}}},
      {3, 6, {{400, 784, 0, -4}, {416, 784, 0, -4}, {400, 752, 0, -4}, {416, 752, 0, -4}}},
      {3, 7, {{400, 320, 0, 4}, {416, 320, 0, 4}, {400, 352, 0, 4}, {416, 352, 0, 4}}},
      {3, 8, {{779, 789, -kD, -kD}, {790, 778, -kD, -kD}, {757, 767, -kD, -kD}, {768, 756, -kD, -kD}}},
      {3, 9, {{491, 315, -kD, kD}, {502, 326, -kD, kD}, {469, 337, -kD, kD}, {480, 348, -kD, kD}}},
      {3, 10, {{315, 491, kD, -kD}, {326, 502, kD, -kD}, {337, 469, kD, -kD}, {348, 480, kD, -kD}}},
      {3, 11, {{315, 325, kD, kD}, {326, 314, kD, kD}, {337, 347, kD, kD}, {348, 336, kD, kD}}},
      {4, 2, {{408, 408, -4, 0}, {408, 408, 0, -4}, {408, 408, 4, 0}, {408, 408, 0, 4}}},
      {4, 3, {{408, 408, 4, 0}, {408, 408, 0, 4}, {408, 408, -4, 0}, {408, 408, 0, -4}}},
      {4, 6, {{408, 408, 0, -4}, {408, 408, 4, 0}, {408, 408, 0, 4}, {408, 408, -4, 0}}},
      {4, 7, {{408, 408, 0, 4}, {408, 408, -4, 0}, {408, 408, 0, -4}, {408, 408, 4, 0}}},
      {4, 8, {{408, 408, -kD, -kD}, {408, 408, kD, -kD}, {408, 408, kD, kD}, {408, 408, -kD, kD}}},
      {4, 9, {{408, 408, -kD, kD}, {408, 408, -kD, -kD}, {408, 408, kD, -kD}, {408, 408, kD, kD}}},
      {4, 10, {{408, 408, kD, -kD}, {408, 408, kD, kD}, {408, 408, -kD, kD}, {408, 408, -kD, -kD}}},
      {4, 11, {{408, 408, kD, kD}, {408, 408, -kD, kD}, {408, 408, -kD, -kD}, {408, 408, kD, -kD}}},
      {5, 2, {{456, 408, -4, 0}, {408, 456, 0, -4}, {361, 408, 4, 0}, {408, 361, 0, 4}}},
      {5, 3, {{361, 408, 4, 0}, {408, 361, 0, 4}, {456, 408, -4, 0}, {408, 456, 0, -4}}},
      {5, 6, {{408, 456, 0, -4}, {361, 408, 4, 0}, {408, 361, 0, 4}, {456, 408, -4, 0}}},
      {5, 7, {{408, 361, 0, 4}, {456, 408, -4, 0}, {408, 456, 0, -4}, {361, 408, 4, 0}}},
      {5, 8, {{442, 442, -kD, -kD}, {375, 442, kD, -kD}, {375, 375, kD, kD}, {442, 375, -kD, kD}}},
      {5, 9, {{442, 375, -kD, kD}, {442, 442, -kD, -kD}, {375, 442, kD, -kD}, {375, 375, kD, kD}}},
      {5, 10, {{375, 442, kD, -kD}, {375, 375, kD, kD}, {442, 375, -kD, kD}, {442, 442, -kD, -kD}}},
      {5, 11, {{375, 375, kD, kD}, {442, 375, -kD, kD}, {442, 442, -kD, -kD}, {375, 442, kD, -kD}}},
  };
  // Runs on through both loops, so golden must hold its rows in the same order: eight directions
  // for a form, then the next form, 48 rows in all. A form or direction added to the loops needs
  // its rows at the same place in the table.
  size_t row = 0;
  for (const Form& f : forms) {
    // As angles these directions are 0, 180, 90, 270, 45, 315, 135 and 225.
    for (int dir : {2, 3, 6, 7, 8, 9, 10, 11}) {
      cChara& shooter = Computer(400, 400, 1, 1);
      // Speeds are in tenths of a pixel: 40 gives the 4 pixels a frame of the table.
      cEdShot e = Params(40);
      e.m_nFormation = static_cast<int8_t>(f.formation);
      e.m_nCount = static_cast<int8_t>(f.count);
      e.m_nFormParam[0] = static_cast<int16_t>(f.p1);
      e.m_nFormParam[1] = static_cast<int16_t>(f.p2);
      e.m_nFormParam[2] = static_cast<int16_t>(f.p3);
      e.m_nFormBase = 2;  // lightning and surround around the shooter
      e.m_nDirMode = static_cast<int8_t>(dir);
      RunShotCommand(world.m_Shots, &shooter, nullptr, e);
      const Golden& g = golden[row++];
      // These two checks stop the test when table and loops get out of step, before positions of
      // the wrong row are compared.
      ASSERT_EQ(g.formation, f.formation);
      ASSERT_EQ(g.direction, dir);
      const std::vector<Obj> got = Volley(world);
      // Must stop the test on a mismatch, since the loop below indexes both lists by the size of
      // one.
      ASSERT_EQ(got.size(), g.objects.size()) << f.formation << " " << dir;
      for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].x, g.objects[i].x) << f.formation << " " << dir << " #" << i;
        EXPECT_EQ(got[i].y, g.objects[i].y) << f.formation << " " << dir << " #" << i;
        // The table gives six decimals, so 3.464102 stands for 4 cos 30 = 3.4641016 and an exact
        // comparison would fail.
        EXPECT_NEAR(got[i].vx, g.objects[i].vx, 1e-6) << f.formation << " " << dir << " #" << i;
        EXPECT_NEAR(got[i].vy, g.objects[i].vy, 1e-6) << f.formation << " " << dir << " #" << i;
      }
      // Without this the next row would find the objects of this one in front of its own.
      ClearShots(world);
    }
  }
}

// A spread lies evenly about its centre angle: two shots 30 apart go 15 to either side, 0 - 15 =
// 345 and 15. A burst divides the full circle by its count, so six shots fly 60 degrees apart,
// starting at the volley's angle.
TEST_F(FormationTest, AnglesOfSpreadAndBurstAndTheMirroredAngle) {
  cChara& shooter = Computer(400, 400, 1, 1);
  struct Case {
    // The angle is added to that of the direction mode, and mirror turns its sign for this
    // shooter: mode 2 is 0, so 30 gives 30, or 360 - 30 = 330 when mirrored.
    int formation, count, p1, dirMode, angle, mirror;
    std::vector<int> angles;
  } cases[] = {
      {2, 2, 30, 2, 0, 0, {345, 15}},  // even: none on the centre angle
      {2, 3, 20, 3, 0, 0, {160, 180, 200}},
      {4, 6, 0, 2, 0, 0, {0, 60, 120, 180, 240, 300}},
      {4, 1, 0, 2, 30, 1, {330}},  // mirrored for a shooter facing right
      {4, 1, 0, 2, 30, 0, {30}},
      {4, 1, 0, 0, 0, 0, {180}},   // "front" of a shooter facing right
      {4, 1, 0, 5, 0, 0, {90}},    // "back Y": up when facing right
      {4, 1, 0, 13, 0, 0, {180}},  // a mode beyond the list: the front
  };
  for (const Case& c : cases) {
    cEdShot e = Params(40);
    e.m_nFormation = static_cast<int8_t>(c.formation);
    e.m_nCount = static_cast<int8_t>(c.count);
    e.m_nFormParam[0] = static_cast<int16_t>(c.p1);
    e.m_nDirMode = static_cast<int8_t>(c.dirMode);
    e.m_nAngle = static_cast<int16_t>(c.angle);
    e.m_bMirrorAngle = static_cast<int8_t>(c.mirror);
    RunShotCommand(world.m_Shots, &shooter, nullptr, e);
    std::vector<int> angles;
    for (const Obj& o : Volley(world)) angles.push_back(AngleOf(o.vx, o.vy));
    // Comparing whole vectors checks the number of shots and their order along with the angles.
    EXPECT_EQ(angles, c.angles) << c.formation << " " << c.count << " " << c.dirMode;
    ClearShots(world);
  }
}

TEST_F(FormationTest, SurroundClosesOnItsReferenceAndLightningNeedsOne) {
  cChara& shooter = Computer(400, 400, 1, 1);
  cChara& target = Computer(600, 450, 3);
  cEdShot e = Params(40);
  e.m_nFormation = 5;
  e.m_nCount = 8;
  e.m_nFormParam[0] = 4;
  // With base 0 the surround needs a linked target; the shooter does not stand in for it.
  e.m_nFormBase = 0;  // the aim target
  RunShotCommand(world.m_Shots, &shooter, nullptr, e);
  EXPECT_TRUE(world.m_Shots.empty());  // no target: nothing

  Target(shooter, 0, target);
  // Half of the 32 x 32 graphic is added to reach the target's centre, just as 8 is added below to
  // reach the centre of a 16 x 16 shot.
  const double cx = 600 + 16, cy = 450 + 16;
  for (int speed : {40, -40}) {
    e.m_nSpeed = static_cast<int16_t>(speed);
    RunShotCommand(world.m_Shots, &shooter, nullptr, e);
    ASSERT_EQ(world.m_Shots.size(), 8u);
    for (const cShot& s : world.m_Shots) {
      const double dx = s.X() + 8 - cx, dy = s.Y() + 8 - cy;
      // The radius is 4 hbl of 16 pixels, 64. Cutting loses less than a pixel on either axis,
      // about 1.4 along a diagonal, which the tolerance of 2 covers.
      EXPECT_NEAR(std::hypot(dx, dy), 64, 2.0);  // each offset cut toward 0
      // Toward the reference for a positive speed, away for a negative one.
      EXPECT_EQ(dx * s.m_dBaseVX + dy * s.m_dBaseVY<0, speed> 0);
    }
    ClearShots(world);
  }

  e.m_nFormation = 3;
  e.m_nFormBase = 0;
  // The link is undone at both ends: the shooter's slot and the list the target keeps of those
  // pointing at it.
  shooter.m_Targets[0] = nullptr;
  target.m_BackLinks.clear();
  RunShotCommand(world.m_Shots, &shooter, nullptr, e);
  EXPECT_TRUE(world.m_Shots.empty());
}

TEST_F(FormationTest, AimedVolleysTurnTowardTheAimTarget) {
  cChara& shooter = Computer(400, 400, 1, 0);
  cEdShot e = Params(40);
  SPAWNREQUEST r;
  // No aim target: straight ahead.
  EXPECT_EQ(TargetAngle(400, 400, &shooter, e, r), 0);
  // Without a target the facing decides: 0 gives angle 0, left, and 1 gives 180, right.
  shooter.m_nFacing = 1;
  EXPECT_EQ(TargetAngle(400, 400, &shooter, e, r), 180);
  // A target right below the point: 270, with the half added before the cut.
  cChara& target = Computer(384, 600, 3);
  // The target's centre is 384 + 16 = 400 across and 616 down, exactly below the point (400, 400).
  Target(shooter, 0, target);
  EXPECT_EQ(TargetAngle(400, 400, &shooter, e, r), 270);
  cChara& left = Computer(100, 384, 3);
  Target(shooter, 1, left);
  e.m_nAimTarget = 1;
  // The centre of this target is (116, 400), straight left of the point. The expected result is
  // 360, not 0, so code that compares these angles must treat the two as the same direction.
  EXPECT_EQ(TargetAngle(400, 400, &shooter, e, r), 360);

  // A spread of one aimed shot flies at the target.
  e.m_nAimTarget = 0;
  e.m_nFormation = 2;
  e.m_bAim = 1;
  // The mode alone would fire straight down at 270; with m_bAim set the shot has to take the
  // target's angle instead.
  e.m_nDirMode = 7;
  RunShotCommand(world.m_Shots, &shooter, nullptr, e);
  ASSERT_EQ(world.m_Shots.size(), 1u);
  const cShot& s = world.m_Shots.front();
  // The angle is measured from the centre of the shot, not of the shooter. The target lies below,
  // so the result stays far from the 360 that AngleOf would report as 0.
  EXPECT_EQ(AngleOf(s.m_dBaseVX, s.m_dBaseVY), TargetAngle(s.X() + 8, s.Y() + 8, &shooter, e, r));
  EXPECT_GT(s.m_dBaseVY, 0);
}

TEST_F(FormationTest, RepetitionsStepTheirValuesAndDrawTheSpreadAfterEachOne) {
  cChara& shooter = Computer(400, 400, 1, 0);
  cEdShot e = Params(40);
  e.m_nFormation = 4;  // burst of one: flies at the volley's angle
  // Two clones mean the first volley and two repetitions, three shots in all.
  e.m_nClones = 2;
  e.m_nSpread = 10;
  e.m_nAngleStep = 20;
  e.m_nSpeedStep = 10;
  e.m_nOffsetY = 4;
  e.m_nOffsetYStep = 8;
  SeedRandom(77);
  RunShotCommand(world.m_Shots, &shooter, nullptr, e);
  // The same draws by hand: one before the first volley and one after each.
  SeedRandom(77);
  std::vector<int> want;
  // The draw for a volley is made before it is fired, so volley i flies at i steps of 20 degrees
  // plus draw i.
  for (int i = 0; i < 3; ++i) want.push_back(20 * i + RandRange(-10, 10));
  // The draw that follows the last volley is thrown away, but it still moves the sequence on.
  // Dropping it from the command would shift the random values that come after and so change
  // replays.
  RandRange(-10, 10);
  const int afterFour = NextRandom();
  // Four draws in all for three volleys: the sequence goes on from there.
  SeedRandom(77);
  // The shots of the first run are kept, so this one brings the list to six; the loop below looks
  // at the first three.
  RunShotCommand(world.m_Shots, &shooter, nullptr, e);
  EXPECT_EQ(NextRandom(), afterFour);

  ASSERT_EQ(world.m_Shots.size(), 6u);
  int i = 0;
  for (const cShot& s : world.m_Shots) {
    if (i == 3) break;
    EXPECT_EQ(s.m_nSpawnNo, i);
    // A wanted angle can be negative, as a draw of -7 for volley 0 gives -7, while AngleOf would
    // report 353.
    EXPECT_EQ(AngleOf(s.m_dBaseVX, s.m_dBaseVY), (want[i] + 360) % 360) << i;
    // The speed step of 10 is one pixel a frame, so the volleys fly at 4, 5 and 6.
    EXPECT_NEAR(std::hypot(s.m_dBaseVX, s.m_dBaseVY), 4 + i, 1e-9);
    // 408 centres a 16 pixel shot on the shooter, 400 + 16 - 8. Offset and step then give 412, 420
    // and 428.
    EXPECT_EQ(s.Y(), 408 + 4 + 8 * i);
    ++i;
  }

  // No repetitions: one volley.
  ClearShots(world);
  e.m_nClones = 0;
  RunShotCommand(world.m_Shots, &shooter, nullptr, e);
  EXPECT_EQ(world.m_Shots.size(), 1u);
}

TEST_F(FormationTest, SummonsPlaceBlocksAndItemsAndRefuseWhatIsNotThere) {
  cChara& shooter = Computer(400, 400, 1, 1);
  cFlowItem command;
  cFlowItemState state;
  // The state points at command, so setting command.m_cKind below changes what the later calls
  // see. The kinds used are 13 for blocks, 14 for charas and 15 for items.
  state.m_lpItem = &command;
  cEdShot e = Params(0);
  e.m_nFormation = 4;  // at the shooter's centre
  e.m_nPalette = 1;    // the stage palette

  // Block summon: stage palette block 1 where the shooter stands.
  ResetBlockDefList(g_Stage.m_PaletteBlocks, 2);
  g_Stage.m_PaletteBlocks[1].m_GraphicNumber = 5;
  g_Stage.m_PaletteBlocks[1].m_HitKind = BLOCKHIT_SOLID;
  command.m_cKind = 13;
  e.m_nPaletteNo = 1;
  RunBlockSummonCommand(&shooter, &state, e);
  // The corner 408 goes to the nearest cell: half a block is added and 424 >> 5 gives column and
  // row 13, which covers pixels 416 to 447.
  const cBlockCell& cell = g_BlockMap[world.CellIndex((408 + 16) >> 5, (408 + 16) >> 5)];
  EXPECT_EQ(cell.m_GraphicNumber, 5);
  e.m_nPaletteNo = 2;  // beyond the palette: nothing, and no fallback
  RunBlockSummonCommand(&shooter, &state, e);

  // Item summon: one item at the shooter's centre.
  ResetItemDefList(g_Stage.m_PaletteItems, 2);
  command.m_cKind = 15;
  e.m_nPaletteNo = 1;
  RunItemSummonCommand(&shooter, &state, e);
  EXPECT_EQ(g_Items.size(), 1u);
  e.m_nPaletteNo = 5;
  RunItemSummonCommand(&shooter, &state, e);
  EXPECT_EQ(g_Items.size(), 1u);
  g_Items.clear();

  // Chara summon: a definition a player operates is not summoned.
  ResetCharaDefList(g_Stage.m_PaletteCharas, 2);
  g_Stage.m_PaletteCharas[1].m_Operator = 0;
  command.m_cKind = 14;
  const size_t before = g_Charas.size();
  // m_nPaletteNo is still 5 from the item summon, so this call tests a number beyond the list; the
  // next one tests an existing definition that is refused for its operator.
  RunCharaSummonCommand(&shooter, &state, e);
  e.m_nPaletteNo = 1;
  RunCharaSummonCommand(&shooter, &state, e);
  EXPECT_EQ(g_Charas.size(), before);
  // The palettes are global and would otherwise keep these definitions for later tests.
  g_Stage.m_PaletteBlocks.clear();
  g_Stage.m_PaletteItems.clear();
  g_Stage.m_PaletteCharas.clear();
}

// A chara or item summon takes its definition from the common palette
// (palette 0) or the stage's (1).
TEST_F(FormationTest, CharaAndItemSummonsTakeTheirDefinitionFromTheNamedPalette) {
  cChara& shooter = Computer(400, 400, 1, 1);
  cFlowItem command;
  cFlowItemState state;
  state.m_lpItem = &command;
  cEdShot e = Params(0);
  e.m_nFormation = 4;  // at the shooter's centre
  e.m_nPaletteNo = 1;
  ResetCharaDefList(g_CommonPalette.m_Charas, 2);
  ResetCharaDefList(g_Stage.m_PaletteCharas, 2);
  ResetItemDefList(g_CommonPalette.m_Items, 2);
  ResetItemDefList(g_Stage.m_PaletteItems, 2);
  // With operator 0 the summon would be refused, as the test above shows, and nothing would tell
  // the palettes apart.
  for (cCharaDef* def : {&g_CommonPalette.m_Charas[1], &g_Stage.m_PaletteCharas[1]}) def->m_Operator = 1;
  // The same entry gets a different graphic in the two palettes, so the graphic of the new object
  // shows which palette it came from.
  g_CommonPalette.m_Charas[1].m_GraphicNumber = 7;
  g_Stage.m_PaletteCharas[1].m_GraphicNumber = 9;
  g_CommonPalette.m_Items[1].m_GraphicNumber = 3;
  g_Stage.m_PaletteItems[1].m_GraphicNumber = 4;
  for (int palette : {0, 1}) {
    e.m_nPalette = static_cast<int8_t>(palette);
    command.m_cKind = 14;
    // Charas are counted relative to those already there, since the shooter is one of them.
    const size_t charas = g_Charas.size();
    RunCharaSummonCommand(&shooter, &state, e);
    ASSERT_EQ(g_Charas.size(), charas + 1) << palette;
    EXPECT_EQ(g_Charas.back().m_Def.m_GraphicNumber, palette ? 9 : 7);
    command.m_cKind = 15;
    RunItemSummonCommand(&shooter, &state, e);
    // Items are not cleared between the passes: one after palette 0, two after palette 1.
    ASSERT_EQ(g_Items.size(), static_cast<size_t>(palette + 1));
    EXPECT_EQ(g_Items.back().m_Def.m_GraphicNumber, palette ? 4 : 3);
  }
  g_Items.clear();
  g_CommonPalette.m_Charas.clear();
  g_CommonPalette.m_Items.clear();
  g_Stage.m_PaletteCharas.clear();
  g_Stage.m_PaletteItems.clear();
}

// Replays run the world again from the seed: the same seed gives the same
// shots, sub-step for sub-step, over a few hundred sub-steps of volleys
// with random spreads, homing, waves, acceleration and falls.
TEST_F(FormationTest, TheSameSeedGivesTheSameShots) {
  MakeStage(40, 20, 3, 0.6);
  View(320, 320);
  cChara& shooter = Computer(500, 500, 1, 1);
  cChara& target = Computer(800, 450, 3);
  Computer(700, 700, 3);
  Hero(600, 650);
  Target(shooter, 0, target);

  // Five shots 15 degrees apart, fired three times with 10 more degrees each time: 15 shots for
  // one command.
  cEdShot homing = Params(30);
  homing.m_nFormation = 2;
  homing.m_nCount = 5;
  homing.m_nFormParam[0] = 15;
  homing.m_nSpread = 15;
  homing.m_nClones = 2;
  homing.m_nAngleStep = 10;
  homing.m_nMoveType = 5;
  homing.m_nMoveParam[1] = 10;
  homing.m_nMoveParam[2] = 3;
  cEdShot wave = Params(25);
  wave.m_nFormation = 4;
  wave.m_nCount = 6;
  wave.m_nSpread = 45;
  wave.m_nMoveType = 8;
  wave.m_nMoveParam[0] = 1;
  wave.m_nMoveParam[1] = 20;
  wave.m_bAccel = 1;
  wave.m_nAccel = 30;
  // Three lines of three columns flying down, nine shots for one command, turned by 5 degrees and
  // up to 30 more either way.
  cEdShot rain = Params(35);
  rain.m_nFormation = 3;
  rain.m_nCount = 3;
  rain.m_nFormParam[1] = 3;
  rain.m_nFormParam[2] = 2;
  rain.m_nDirMode = 7;
  rain.m_nMoveType = 9;
  rain.m_nMoveParam[0] = 3;
  rain.m_nSpread = 30;
  rain.m_nAngle = 5;
  cEdShot* commands[] = {&homing, &wave, &rain};

  auto run = [&](uint32_t seed) {
    ClearShots(world);
    // Serials are part of the trace, so the count must start again from 0 or two equal runs would
    // differ in their numbers.
    world.m_nShotSerial = 0;
    SeedRandom(seed);
    std::vector<double> trace;
    for (int step = 0; step < 600; ++step) {
      // A command is fired at sub-steps 0, 20, 40 and so on, in the order homing, wave, rain: 30
      // commands in 600 sub-steps, ten of each kind.
      if (step % 20 == 0) RunShotCommand(world.m_Shots, &shooter, nullptr, *commands[(step / 20) % 3]);
      // Every third call gets true, in keeping with the 3 passed to MakeStage above.
      world.StepShots(step % 3 == 0);
      world.SweepRemoved();
      for (const cShot& s : world.m_Shots) {
        // With the serial in front of the place, a shot created or removed at another time shows
        // up even if the positions happen to agree.
        trace.push_back(s.m_nSerial);
        trace.push_back(s.X());
        trace.push_back(s.Y());
      }
    }
    return trace;
  };
  const std::vector<double> first = run(4242);
  const std::vector<double> again = run(4242);
  const std::vector<double> other = run(4243);
  // A shot adds three values per sub-step, so this asks for more than 1000 entries; two empty
  // traces would also be equal and prove nothing.
  EXPECT_GT(first.size(), 3000u);
  // No tolerance here: a replay has to match to the last bit, as small differences would grow with
  // further sub-steps.
  EXPECT_TRUE(first == again);
  // Shows that the seed reaches the trace at all; otherwise the equality above could hold without
  // any random value in use.
  EXPECT_FALSE(first == other);
}

TEST_F(FormationTest, RotatedPlacesAndOldProjectsLightning) {
  cChara& shooter = Computer(400, 400, 1, 1);  // graphic 400-431 on both axes
  SPAWNREQUEST r;
  // The size is set first, because the place beside the graphic depends on it.
  r.w = r.h = 16;
  // Angle 0: against the left side, centred; 90: on top; 180: against the right side.
  RotateAroundChara(r, &shooter, 0);
  // The object's right side meets the graphic's left side at 400, so x0 is about 384. Down, 400 +
  // (32 - 16) / 2 = 408 centres it. The tolerance allows a pixel of rounding.
  EXPECT_NEAR(r.x0 + 16, 400, 1);
  EXPECT_NEAR(r.y0, 408, 1);
  RotateAroundChara(r, &shooter, 90);
  EXPECT_NEAR(r.x0, 408, 1);
  EXPECT_NEAR(r.y0 + 16, 400, 1);
  RotateAroundChara(r, &shooter, 180);
  EXPECT_NEAR(r.x0, 432, 1);

  // In projects of the oldest versions the lines of a lightning adjoin.
  cEdShot e = Params(40);
  e.m_nFormation = 3;
  e.m_nCount = 2;
  e.m_nFormParam[0] = 1;
  e.m_nFormParam[1] = 1;
  e.m_nFormBase = 2;
  e.m_nDirMode = 2;
  for (int compat : {0, 1}) {
    g_SystemData.m_bCompat555 = compat;
    RunShotCommand(world.m_Shots, &shooter, nullptr, e);
    const std::vector<Obj> got = Volley(world);
    ASSERT_EQ(got.size(), 2u);
    // Flying left, the first line stands behind the second. Normally they are 32 apart, 16 of
    // object and 16 for the gap of 1; with the flag set only the object's 16 remain.
    EXPECT_EQ(got[0].x - got[1].x, compat ? 16 : 32);
    ClearShots(world);
  }
  // The flag is global, so it is put back for the tests that follow.
  g_SystemData.m_bCompat555 = 0;
}
