#pragma once
#include <gtest/gtest.h>

#include "records/database.h"
#include "records/stage_records.h"
#include "world/aiming.h"
#include "world/shot.h"
#include "world_fixture.h"

// A world for shots: the view at the stage's top-left corner (320, 320),
// charas that the world's searches find (the hero in g_Heroes, computer
// charas in g_Charas and their group lists), and shot parameters of a plain
// straight shot.
class ShotTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    View(320, 320);
  }
  void TearDown() override {
    world.m_Shots.clear();
    for (auto& group : world.m_GroupShots) group.clear();
    for (auto& group : world.m_GroupCharas) group.clear();
    g_Charas.clear();
    g_Heroes.clear();
    g_Database.m_SwordTypes.clear();
    WorldTest::TearDown();
  }

  void View(double x, double y) {
    world.m_ScrollX.m_dPos = x;
    world.m_ScrollY.m_dPos = y;
  }

  // A chara of a 32 x 32 graphic with a body of 16 x 24 at the bottom
  // centre, its graphic's top-left at stage (x, y), its screen rectangle up
  // to date, present and on screen, entered in its group's list.
  template <class T>
  static void Place(cPlayWorld& w, T& c, int serial, double x, double y, int group, int op, int facing) {
    c.cGameObject::Setup(serial, op, 0, group, 1, nullptr, 0, 8, 8, 16, 24, 32, 32, facing, MOVEMODE_FLY_PASS, 0);
    c.m_rcBody.left = x + 8;
    c.m_rcBody.top = y + 8;
    c.UpdateBodyExtents();
    c.UpdateScreenRect();
    c.m_bPresent = c.m_bOnScreen = 1;
    w.m_GroupCharas[group].push_back(&c);
  }
  cChara& Computer(double x, double y, int group = 1, int facing = 0) {
    cComputerChara& c = g_Charas.emplace_back();
    Place(world, c, 100 + static_cast<int>(g_Charas.size()), x, y, group, 1, facing);
    return c;
  }
  cChara& Hero(double x, double y, int facing = 1) {
    cHero& h = g_Heroes.emplace_back();
    Place(world, h, 1, x, y, 0, 0, facing);
    return h;
  }
  static void Target(cChara& shooter, int slot, cChara& target) {
    shooter.m_Targets[slot] = &target;
    target.AddBackLink(&shooter, slot);
  }

  // A straight shot of speed (tenths of a pixel per frame), one object.
  static cEdShot Params(int speed = 40) {
    cEdShot e;
    e.m_nCount = 1;
    e.m_nSpeed = static_cast<int16_t>(speed);
    e.m_bOwnerGroup = 0;
    e.m_nGroup = 2;
    e.m_bMirrorAngle = 0;
    e.m_bMirrorOffsetX = 0;
    return e;
  }
  // A request at stage (x, y) flying at (vx, vy) pixels per frame.
  static SPAWNREQUEST Request(int x, int y, double vx, double vy, int range = 0, int life = 0) {
    SPAWNREQUEST r;
    r.x = x;
    r.y = y;
    r.dVX = vx;
    r.dVY = vy;
    r.dSpeed = std::sqrt(vx * vx + vy * vy);
    r.nRange = range;
    r.nLife = life;
    return r;
  }
  cShot& Fire(cChara& shooter, const cEdShot& e, const SPAWNREQUEST& r, int kind = 11) {
    return *world.AddShot(&shooter, kind, e, r);
  }
};
