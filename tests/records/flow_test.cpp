/*
 * Checks that flows and their commands load correctly from files of many versions, and that
 * current ones save back unchanged. A test fills a FlowForm or ItemForm, turns it into the bytes
 * of a chosen version with FlowBytes or ItemBytes, and has LoadAt read them under the same version
 * number. The loaded record then shows the combined result of reading, migration and validation.
 * Some tests set shared globals first, such as the database sizes, the test play flag and the
 * system data, because loading depends on them. Others skip the file and call Validate,
 * ValidatePaletteRefs, PurgeDeletedFlows or the copy operations on records built in memory.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "records/flow_bytes.h"
#include "foundation/sjis_literal.h"
#include "records/system_data.h"

namespace {

// Lists of flows and commands move their elements when they grow.
static_assert(std::is_nothrow_move_constructible_v<cFlow>);
static_assert(std::is_nothrow_move_constructible_v<cFlowItem>);
static_assert(std::is_nothrow_move_constructible_v<cKeyCond>);

using FlowRecords = BehaviourTest;

// A command of the given kind and parameters in a file of version v.
std::string Command(int v, int8_t kind, std::vector<int32_t> params, int8_t list = 0) {
  // Fields not set here keep the defaults of ItemForm, so a test that needs a shot, a move,
  // conditions or carried flows fills its own form instead.
  ItemForm f;
  f.list = list;
  f.kind = kind;
  f.params = std::move(params);
  return ItemBytes(v, f).s;
}

TEST_F(FlowRecords, TriggersOfOldFlowsAreRenumberedAndLoseTheirGroup) {
  struct Case {
    int version, trigger, group;
    int expectedTrigger, expectedGroup;
  };
  // The rows sit on both sides of each version boundary. Trigger 11 gains 1 and 2 at version 131
  // and becomes 14, but only 2 at 132 and becomes 13. The shift by 2 leaves trigger 4 alone and
  // moves 5 to 7. Before 762 trigger 18 moves up by 3 to 21 while 17 stays. A nonzero trigger
  // loses its group up to version 162 and keeps it from 163.
  const Case cases[] = {
      {130, 12, 3, 15, 0},  // +1 at 131 and below, +2 below 164
      {130, 0, 3, 0, 3},    // "always" keeps its group
      {131, 11, 0, 14, 0}, {132, 11, 2, 13, 0}, {162, 4, 2, 4, 0},   {163, 5, 2, 7, 2},     {164, 5, 2, 5, 2},
      {700, 18, 1, 21, 1}, {761, 17, 1, 17, 1}, {762, 18, 1, 18, 1}, {881, 22, 26, 22, 26},
  };
  for (const Case& c : cases) {
    FlowForm form;
    form.trigger = static_cast<int8_t>(c.trigger);
    form.group = static_cast<int8_t>(c.group);
    form.name = "walk";
    cFlow flow;
    ASSERT_EQ(LoadAt(c.version, flow, FlowBytes(c.version, form).s), 1) << c.version;
    EXPECT_EQ(flow.m_cTrigger, c.expectedTrigger) << c.version << " trigger " << c.trigger;
    EXPECT_EQ(flow.m_cGroup, c.expectedGroup) << c.version << " trigger " << c.trigger;
    EXPECT_EQ(flow.m_strName, "") << "the player keeps no flow names";
  }
}

// The list number picks the table that gives the count: 0 for flow kinds, 1 for item kinds. The
// loaded parameters are cut or zero-filled to that count, so {2, 7, 7} for kind 9 ends as {2} and
// {3} for item kind 1 ends as {3, 0}.
TEST_F(FlowRecords, EveryCommandEndsWithItsKindsParameterCount) {
  struct Case {
    int8_t list, kind;
    std::vector<int32_t> stored, expected;
  };
  const Case cases[] = {
      {0, 11, {4, 5, 6}, {}},            // a shot keeps no parameters
      {0, 10, {4, 5}, {4, 5, 0, 0, 0}},  // the jump keeps 5, zero-filled
      {0, 19, {}, std::vector<int32_t>(18)},
      {0, 37, {1}, {}},
      {0, 9, {2, 7, 7}, {2}},
      {1, 2, std::vector<int32_t>(3, 1), {1, 1, 1, 0, 0, 0, 0, 0, 0}},  // item stage clear: flow kind 17's 9
      {1, 1, {3}, {3, 0}},
  };
  for (const Case& c : cases) {
    cFlowItem item;
    ASSERT_EQ(LoadAt(881, item, Command(881, c.kind, c.stored, c.list)), 1);
    EXPECT_EQ(std::vector<int32_t>(item.m_vParam), c.expected) << "list " << int(c.list) << " kind " << int(c.kind);
  }
  // A count of 0 or less keeps what the command held; validation sizes it.
  cFlowItem held;
  // Six values go in, one more than the jump keeps. The result shows both that the load left them
  // in place and that validation then cut the sixth.
  held.m_vParam = {5, 6, 7, 8, 9, 10};
  ItemForm f;
  f.kind = 10;
  f.paramCount = -4;
  ASSERT_EQ(LoadAt(881, held, ItemBytes(881, f).s), 1);
  EXPECT_EQ(std::vector<int32_t>(held.m_vParam), (std::vector<int32_t>{5, 6, 7, 8, 9}));
}

// The parameter migrations, by the stored kind number: before the kind shift
// of version 734 a kind above 23 is the old kind of that number.
TEST_F(FlowRecords, ParameterMigrationsActOnTheStoredKind) {
  struct Case {
    const char* what;
    int version;
    int8_t list, kind;
    std::vector<int32_t> stored;
    // Before 734, flow kinds above 23 move up by one, and item kinds above 8 do the same, since
    // item kind 8 corresponds to flow kind 23. That is why item kind 9 loads as 10 while 8 stays.
    int8_t expectedKind;
    std::vector<int32_t> expected;
  };
  // The values are all different, so a parameter that is moved, dropped or overwritten shows up at
  // its exact position.
  const std::vector<int32_t> p14 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  // The first value must not be 3. In the old messages below, the eleventh parameter becomes 1
  // when the first is 7, but 0 when the first is 3.
  const std::vector<int32_t> msg = {7, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  // A record passes through each later step as well, so an expected row combines several of them.
  // A target of version 188 with {1, 2, 3, 4} has its values moved to positions 1, 2, 4 and 5
  // counted from 0; the step for 747 then puts 1 at position 12. Zero-filling to the kind's count
  // comes on top, so a short stored list can still expect 15 or 16 values.
  const Case cases[] = {
      {"old screen effect", 500, 0, 31, p14, 32, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 0, 0, 0}},
      {"message", 500, 0, 19, msg, 19, {7, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 0, 0, 0, 1, 0, 1, 0}},
      {"message p0 3",
       545,
       0,
       19,
       {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 5, 5, 5, 5, 5, 5, 5},
       19,
       {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0}},
      {"message 556", 556, 0, 19, msg, 19, {7, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 0}},
      {"message 723", 723, 0, 19, msg, 19, msg},
      // Old kind 35 is today's music: the sound step of 166 still hits it.
      {"old 35 below 166", 165, 0, 35, {4}, 36, {4, 1}},
      {"old 35 at 166", 166, 0, 35, {4, 0}, 36, {4, 0}},
      {"item old 20", 165, 1, 20, {4}, 21, {4, 1}},
      {"stage clear <145", 144, 0, 17, {0, 1}, 17, {0, 1, 0, 0, 0, 0, 0, 0, 0}},
      {"stage clear <722", 721, 0, 17, {2, 1, 0, 0, 0, 0, 0, 0, 0}, 17, {3, 1, 0, 0, 0, 0, 0, 0, 0}},
      {"stage clear 722", 722, 0, 17, {2, 1, 0, 0, 0, 0, 0, 0, 0}, 17, {2, 1, 0, 0, 0, 0, 0, 0, 0}},
      {"item stage clear <722", 721, 1, 2, {2, 1, 0, 0, 0, 0, 0, 0, 0}, 2, {3, 1, 0, 0, 0, 0, 0, 0, 0}},
      {"target <189", 188, 0, 21, {1, 2, 3, 4}, 21, {0, 1, 2, 0, 3, 4, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
      {"target <747", 746, 0, 21, std::vector<int32_t>(16, 9), 21, {0, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 0, 1, 9, 9, 0}},
      {"target <767", 766, 0, 21, std::vector<int32_t>(16, 9), 21, {0, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}},
      {"old 31 <194", 193, 0, 31, {1, 2, 3, 4, 5, 6, 7}, 32, {1, 2, 3, 4, 5, 6, 1, 7, 0, 0, 0, 0, 0, 0, 0}},
      {"old 29 <195", 194, 0, 29, {5, 6}, 30, {5, 0, 6}},
      {"old 30 <195", 194, 0, 30, {5, 6}, 31, {5, 0, 6}},
      {"29 at 195", 195, 0, 29, {5, 6, 7}, 30, {5, 6, 7}},
      {"summons <203", 202, 0, 14, {1, 2}, 14, {}},
      {"flow op <203", 202, 0, 16, {1, 2, 3, 4, 5}, 16, {1, 2, 3, 0}},
      {"flow op <760", 759, 0, 16, {1, 2, 3, 4}, 16, {1, 2, 3, 0}},
      {"flow op 760", 760, 0, 16, {1, 2, 3, 4}, 16, {1, 2, 3, 4}},
      {"status op <168",
       167,
       0,
       22,
       {0, 0, 0, 1, 10, 0, 2, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0},
       22,
       {0, 0, 0, 1, 12, 0, 2, 0, 0, 0, 0, 0, 0, 12, 0, 0, 0, 0}},
      {"status op <203",
       202,
       0,
       22,
       {0, 0, 0, 2, 5, 0, 2, 0, 0, 0, 0, 0, 2, 5, 0, 0, 0, 0},
       22,
       {0, 0, 0, 5, 5, 0, 2, 0, 0, 0, 0, 0, 5, 5, 0, 0, 0, 0}},
      {"status op <767",
       766,
       0,
       22,
       {0, 0, 0, 2, 5, 0, 2, 0, 0, 0, 0, 0, 1, 5, 0, 0, 0, 0},
       22,
       {0, 0, 0, 5, 5, 0, 2, 0, 0, 0, 0, 0, 1, 5, 0, 0, 0, 0}},
      {"status op 2 <210", 209, 0, 23, {0, 6, 0, 0, 0}, 23, {0, 7, 0, 0, 0}},
      {"status op 2 <767", 766, 0, 23, {2, 6, 0, 0, 0}, 23, {5, 6, 0, 0, 0}},
      {"status op 2 <820", 819, 0, 23, {1, 6, 0}, 23, {1, 6, 0, 0, 0}},
      // Stored 25 before 734 is the old kind 25, which became 26.
      {"old 25 <219", 218, 0, 25, {3, 119}, 26, {3, 119, 0}},
      {"old 25 <219", 218, 0, 25, {3, 4}, 26, {3, 5, 0}},
      {"old 25 <219", 218, 0, 25, {2, 4}, 26, {2, 4, 0}},
      {"old 25 at 219", 219, 0, 25, {3, 4}, 26, {3, 4, 0}},
      {"item old 10 <219", 218, 1, 10, {3, 4}, 11, {3, 5, 0}},
      {"turn <767", 766, 0, 9, {4}, 9, {10}},
      {"turn <767", 766, 0, 9, {3}, 9, {3}},
      {"anime <879", 878, 0, 28, {5, 9}, 28, {5, 0}},
      {"anime 879", 879, 0, 28, {5, 9}, 28, {5, 9}},
      // The kind shift and the arrangements that name shifted kinds.
      {"shift", 733, 0, 23, {1, 2, 3, 4, 5}, 23, {1, 2, 3, 4, 5}},
      {"shift", 733, 0, 24, {1, 2}, 25, {1, 2}},
      {"shift", 734, 0, 24, {1, 2, 3}, 24, {1, 2, 3}},
      {"item shift", 733, 1, 9, {1, 2}, 10, {1, 2}},
      {"item shift", 733, 1, 8, {1, 2, 3, 4, 5}, 8, {1, 2, 3, 4, 5}},
      {"arrange", 733, 0, 37, {30, 1, 2, 0, 1}, 38, {31, 1, 2, 0, 1}},
      {"arrange", 733, 0, 37, {23, 1, 2, 0, 1}, 38, {23, 1, 2, 0, 1}},
      {"item arrange", 733, 1, 22, {24, 1, 2, 0, 1}, 23, {25, 1, 2, 0, 1}},
  };
  // The kind is checked along with the parameters because a step may act on the stored number
  // while the count comes from the new one. Old kind 25 with {3, 4} becomes kind 26, whose three
  // parameters end as {3, 5, 0}.
  for (const Case& c : cases) {
    cFlowItem item;
    ASSERT_EQ(LoadAt(c.version, item, Command(c.version, c.kind, c.stored, c.list)), 1) << c.what;
    EXPECT_EQ(item.m_cKind, c.expectedKind) << c.what << " at " << c.version;
    EXPECT_EQ(std::vector<int32_t>(item.m_vParam), c.expected) << c.what << " at " << c.version;
  }
}

TEST_F(FlowRecords, CommandMigrationsReachTheSubRecords) {
  // A shot's graphic below 220, at most 119.
  for (auto [graphic, expected] : {std::pair{5, 6}, {119, 119}, {200, 119}}) {
    // The graphic goes up by one and is then limited: 5 gives 6, 119 would give 120 and stays at
    // 119, and 200 comes down to 119.
    cEdShot shot;
    shot.m_nGraphic = static_cast<int16_t>(graphic);
    ItemForm f;
    f.kind = 11;
    f.shot = ShotBytes(219, shot).s;
    cFlowItem item;
    ASSERT_EQ(LoadAt(219, item, ItemBytes(219, f).s), 1);
    ASSERT_TRUE(item.m_spShot);
    EXPECT_EQ(item.m_spShot->m_nGraphic, expected);
  }
  // A charge move below 514 faces its angle.
  cEdMove move;
  // Both angles start nonzero, so the zeros expected after loading can only come from the
  // migration, which sets the mirror flag in their place.
  move.m_sAngle = 90;
  move.m_sAngleClone = 4;
  ItemForm charge;
  charge.kind = 5;
  charge.move = MoveBytes(513, move).s;
  cFlowItem item;
  ASSERT_EQ(LoadAt(513, item, ItemBytes(513, charge).s), 1);
  EXPECT_EQ(item.m_spMove->m_sAngle, 0);
  EXPECT_EQ(item.m_spMove->m_sAngleClone, 0);
  EXPECT_EQ(item.m_spMove->m_bMirrorAngle, 1);
  // The same bytes are read again as version 514, now without the migration. The command is
  // reused, so this load must also replace the angle of 0 left by the one before.
  ASSERT_EQ(LoadAt(514, item, ItemBytes(514, charge).s), 1);
  EXPECT_EQ(item.m_spMove->m_sAngle, 90);
  // A warp below 767: target coordinates (2) became 5.
  for (auto [mode, expected] : {std::pair{0, 0}, {1, 1}, {2, 5}}) {
    cEdMove warpMove;
    warpMove.m_cPosMode = static_cast<int8_t>(mode);
    ItemForm warp;
    warp.kind = 20;
    warp.move = MoveBytes(766, warpMove).s;
    cFlowItem w;
    ASSERT_EQ(LoadAt(766, w, ItemBytes(766, warp).s), 1);
    EXPECT_EQ(w.m_spMove->m_cPosMode, expected);
  }
  // A flow operation from before the command conditions gets a disabled list.
  cFlowItem op;
  // Version 760 is past the step that clears the fourth parameter of a flow operation, but still
  // without stored conditions. Kind 16 gets an empty, disabled list, while kind 17 below stays
  // without one.
  ASSERT_EQ(LoadAt(760, op, Command(760, 16, {1, 2, 3, 4})), 1);
  ASSERT_TRUE(op.m_spCondList);
  EXPECT_EQ(op.m_spCondList->m_bEnabled, 0);
  EXPECT_TRUE(op.m_spCondList->m_vCondItem.empty());
  cFlowItem other;
  ASSERT_EQ(LoadAt(760, other, Command(760, 17, {})), 1);
  EXPECT_FALSE(other.m_spCondList);
}

TEST_F(FlowRecords, ConditionListsOfVersion765HoldOnlyTheirFlags) {
  // 764 and 765 store the list's two flags without conditions; what follows
  // stays aligned.
  for (int v : {764, 765}) {
    ItemForm f;
    f.kind = 10;
    f.condList = Bytes().i32(2).i8(1).i8(1).i32(0).s;
    // The parameters show whether the reader stayed aligned. If it looked for a condition count
    // after the flags, it would consume bytes that belong to the rest of the command and these
    // five values would come out wrong.
    f.params = {1, 2, 3, 4, 5};
    cFlowItem item;
    ASSERT_EQ(LoadAt(v, item, ItemBytes(v, f).s), 1) << v;
    ASSERT_TRUE(item.m_spCondList);
    EXPECT_EQ(item.m_spCondList->m_bEnabled, 1);
    EXPECT_EQ(item.m_spCondList->m_cCondListMode, 1);
    EXPECT_TRUE(item.m_spCondList->m_vCondItem.empty());
    EXPECT_EQ(std::vector<int32_t>(item.m_vParam), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  }
  // From 766 the conditions follow the flags.
  cCondItem c;
  c.m_cCondKind = 1;
  c.m_nValue = 42;
  ItemForm f;
  f.kind = 10;
  // The i32(1) is the number of conditions and stands directly before the first of them. It is the
  // only addition to the list's layout compared with version 765.
  f.condList = Bytes().i32(2).i8(1).i8(0).i32(0).i32(1).raw(CondBytes(766, c).s).s;
  f.params = {1, 2, 3, 4, 5};
  cFlowItem item;
  ASSERT_EQ(LoadAt(766, item, ItemBytes(766, f).s), 1);
  ASSERT_EQ(item.m_spCondList->m_vCondItem.size(), 1u);
  EXPECT_EQ(item.m_spCondList->m_vCondItem[0].m_nValue, 42);
  EXPECT_EQ(item.m_vParam[4], 5);
}

TEST_F(FlowRecords, ValidationResetsDatabaseReferences) {
  // With five entries in each list, 4 is the last valid index and 5 the first invalid one, which
  // is why the rows below pair these two numbers.
  SetDatabaseSizes(5);
  struct Case {
    int8_t list, kind;
    std::vector<int32_t> params, expected;
  };
  // An invalid reference falls back to 1 for most of these kinds, but to 0 for kind 27. In the
  // graphic change the second parameter counts as a reference only when the first is 4, so {3, 9,
  // 7} stays as it is. Item kinds follow the rule of flow kind n + 15: item kind 11 acts as 26, 13
  // as 28 and 21 as 36.
  const Case cases[] = {
      {0, 26, {4, 5, 7}, {4, 1, 7}},  // chara bitmap of the graphic change
      {0, 26, {4, 4, 7}, {4, 4, 7}},
      {0, 26, {3, 9, 7}, {3, 9, 7}},  // not a chara bitmap
      {0, 27, {5}, {0}},
      {0, 27, {-1}, {0}},
      {0, 27, {4}, {4}},
      {0, 28, {5, 2}, {1, 2}},
      {0, 29, {9, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0}},
      {0, 30, {5, 0, 0}, {1, 0, 0}},
      {0, 31, {5, 0, 0}, {1, 0, 0}},
      {0, 32, std::vector<int32_t>(15, 5),
       [] {
         // Only the first of the fifteen parameters is a database reference. The others keep their
         // 5 although it would be out of range as an index.
         std::vector<int32_t> p(15, 5);
         p[0] = 1;
         return p;
       }()},
      {0, 35, {5}, {1}},
      {0, 35, {4}, {4}},
      {0, 36, {5, 0}, {1, 0}},
      {1, 11, {4, 5, 7}, {4, 1, 7}},  // item kinds by their flow kind
      {1, 13, {6, 0}, {1, 0}},
      {1, 21, {6, 0}, {1, 0}},
  };
  for (const Case& c : cases) {
    cFlowItem item;
    ASSERT_EQ(LoadAt(881, item, Command(881, c.kind, c.params, c.list)), 1);
    EXPECT_EQ(std::vector<int32_t>(item.m_vParam), c.expected) << "list " << int(c.list) << " kind " << int(c.kind);
  }
  // The command's own animation and sound.
  ItemForm f;
  // The animation lies just past the end and the sound below zero, so both ends of the range are
  // covered. These two fields fall back to 0, unlike most of the parameter references above.
  f.kind = 1;
  f.anime = 5;
  f.sound = -1;
  cFlowItem item;
  ASSERT_EQ(LoadAt(881, item, ItemBytes(881, f).s), 1);
  EXPECT_EQ(item.m_sAnime, 0);
  EXPECT_EQ(item.m_sSound, 0);
  f.anime = 4;
  f.sound = 4;
  ASSERT_EQ(LoadAt(881, item, ItemBytes(881, f).s), 1);
  EXPECT_EQ(item.m_sAnime, 4);
  EXPECT_EQ(item.m_sSound, 4);
}

TEST_F(FlowRecords, SwordsTakeTheirUseTimeFromTheirSwordType) {
  SetDatabaseSizes(3);
  // Fills the frame durations of one sword type. Validation adds them up to get the use time of a
  // sword command that has this type.
  auto frames = [](int type, std::vector<int32_t> durations) {
    cVector<cSwordTypeSub>& list = g_Database.m_SwordTypes[type].m_Frames;
    list.resize(durations.size());
    for (size_t i = 0; i < durations.size(); ++i) list[static_cast<int>(i)].m_nDuration = durations[i];
  };
  frames(0, {2, 3});
  frames(1, {5000, 6000});
  frames(2, {9998, 1, 65535});  // 9999 held, then 9999 + (-1)
  struct Case {
    int storedType, useTime, expectedType, expectedUseTime;
  };
  // The stored use time plays no part in the result. Type 0 gives 2 + 3 = 5, and type 1 stops at
  // 9999 instead of 11000. The last duration of type 2 counts as a signed 16-bit number, so the
  // sum ends at 9998; taken as 65535 it would have stayed at 9999.
  const Case cases[] = {
      {1, 7, 1, 9999}, {0, 100, 0, 5},  {3, 100, 0, 5},  // not a sword type: type 0
      {-1, 100, 0, 5}, {2, 0, 2, 9998},
  };
  for (const Case& c : cases) {
    cEdShot shot;
    shot.m_nMoveType = static_cast<int8_t>(c.storedType);
    ItemForm f;
    f.kind = 12;
    f.useTime = static_cast<int16_t>(c.useTime);
    f.shot = ShotBytes(881, shot).s;
    cFlowItem item;
    ASSERT_EQ(LoadAt(881, item, ItemBytes(881, f).s), 1);
    EXPECT_EQ(item.m_spShot->m_nMoveType, c.expectedType) << c.storedType;
    EXPECT_EQ(item.m_sUseTime, c.expectedUseTime) << c.storedType;
  }
  // Without a sword list there is no swing to time.
  g_Database.m_SwordTypes.clear();
  // This command is built in memory and Validate is called directly. The type still falls back to
  // 0 although no type 0 exists, and the use time of 40 is cleared.
  cFlowItem sword;
  sword.m_cKind = 12;
  sword.m_spShot.Create().m_nMoveType = 2;
  sword.m_sUseTime = 40;
  sword.Validate();
  EXPECT_EQ(sword.m_spShot->m_nMoveType, 0);
  EXPECT_EQ(sword.m_sUseTime, 0);
}

TEST_F(FlowRecords, PaletteReferencesOutsideThePalettesAreReset) {
  // The six sizes differ, so an expected result tells which list was consulted. Changing one of
  // them means working out the numbers in the rows below again.
  const PaletteSizes common{3, 4, 5};
  const PaletteSizes stage{6, 7, 8};
  auto shotCommand = [](int kind, auto set) {
    cFlowItem item;
    item.m_cKind = static_cast<int8_t>(kind);
    set(item.m_spShot.Create());
    return item;
  };
  // Shot and sword items: palettes 1 and 2.
  for (int kind : {11, 12}) {
    // Number 5 lies outside each of the common sizes but inside each of the stage sizes. Palette 1
    // therefore loses both fields, while palette 2 keeps them.
    cFlowItem a = shotCommand(kind, [](cEdShot& s) { s.m_nItemPalette = 1, s.m_nItemNo = 5; });
    a.ValidatePaletteRefs(common, stage);
    EXPECT_EQ(a.m_spShot->m_nItemPalette, 0);
    EXPECT_EQ(a.m_spShot->m_nItemNo, 0);
    cFlowItem b = shotCommand(kind, [](cEdShot& s) { s.m_nItemPalette = 2, s.m_nItemNo = 5; });
    b.ValidatePaletteRefs(common, stage);
    EXPECT_EQ(b.m_spShot->m_nItemPalette, 2);
    EXPECT_EQ(b.m_spShot->m_nItemNo, 5);
  }
  // Summons: palettes 0 and 1, each with its own list.
  struct Summon {
    int kind, palette, no, expected;
  };
  // Kinds 13, 14 and 15 use the first, second and third size, with palette 0 for common and 1 for
  // stage. Kind 13 with common number 3 is past the size of 3 and becomes 1, while 2 stays. Kind
  // 15 accepts stage number 7 and resets 8. Palette 2 is neither of the two, so its 99 is left
  // alone.
  const Summon summons[] = {{13, 0, 3, 1}, {13, 0, 2, 2}, {13, 1, 5, 5}, {14, 0, 4, 1},  {14, 1, 6, 6},
                            {15, 0, 5, 1}, {15, 1, 7, 7}, {15, 1, 8, 1}, {15, 2, 99, 99}};
  for (const Summon& s : summons) {
    cFlowItem item = shotCommand(s.kind, [&](cEdShot& shot) { shot.m_nPalette = s.palette, shot.m_nPaletteNo = s.no; });
    item.ValidatePaletteRefs(common, stage);
    EXPECT_EQ(item.m_spShot->m_nPaletteNo, s.expected) << s.kind << " " << s.palette << " " << s.no;
  }
  // Item acquisition, as a flow and as an item command, palettes 0 and 1;
  // also in a carried flow.
  cFlowItem carrier;
  carrier.m_cList = 1;
  carrier.m_cKind = 1;
  carrier.m_vFlow.resize(1);
  cFlowItem get;
  get.m_cKind = 25;
  // Parameter 0 is the palette and parameter 1 the number. Common number 5 is out of range and
  // becomes 1. Stage number 7, used for the item command below, is valid only against the third
  // stage size of 8.
  get.m_vParam = {0, 5};
  carrier.m_vFlow[0].m_vItem.push_back(get);
  get.m_cList = 1;
  get.m_cKind = 10;
  get.m_vParam = {1, 7};
  carrier.m_vFlow[0].m_vItem.push_back(get);
  // The call is made on the carrier alone, so the two commands inside its flow are reached only if
  // the check descends into carried flows.
  carrier.ValidatePaletteRefs(common, stage);
  EXPECT_EQ(carrier.m_vFlow[0].m_vItem[0].m_vParam[1], 1);
  EXPECT_EQ(carrier.m_vFlow[0].m_vItem[1].m_vParam[1], 7);
}

TEST_F(FlowRecords, CopiesOwnTheirSubRecords) {
  cFlowItem source;
  source.m_cKind = 11;
  source.m_spShot.Create().m_nPower = 10;
  source.m_spMove.Create().m_sSpeed = 20;
  source.m_spCondList.Create().m_vCondItem.resize(1);
  source.m_vFlow.resize(1);
  source.m_vFlow[0].m_vItem.resize(1);
  source.m_vFlow[0].m_vItem[0].m_spShot.Create().m_nPower = 30;

  // Each kind of sub-record is changed through the copy, down to the shot of a command in a
  // carried flow. If a pointer were shared at any level, the change would appear in the source.
  cFlowItem copy = source;
  copy.m_spShot->m_nPower = 11;
  copy.m_spMove->m_sSpeed = 21;
  copy.m_spCondList->m_vCondItem[0].m_nValue = 5;
  copy.m_vFlow[0].m_vItem[0].m_spShot->m_nPower = 31;
  EXPECT_EQ(source.m_spShot->m_nPower, 10);
  EXPECT_EQ(source.m_spMove->m_sSpeed, 20);
  EXPECT_EQ(source.m_spCondList->m_vCondItem[0].m_nValue, 0);
  EXPECT_EQ(source.m_vFlow[0].m_vItem[0].m_spShot->m_nPower, 30);

  // Assignment replaces the target's sub-records by copies, or drops them.
  cFlowItem target;
  target.m_spMove.Create().m_sSpeed = 99;
  cFlowItem plain;
  // The source of this assignment has no move, so the target must give up its own. Keeping it
  // would leave a command with a sub-record it was not given.
  target = plain;
  EXPECT_FALSE(target.m_spMove);
  target = source;
  ASSERT_TRUE(target.m_spShot);
  EXPECT_NE(target.m_spShot.get(), source.m_spShot.get());
  EXPECT_EQ(target.m_spShot->m_nPower, 10);
  // Self-assignment goes through a reference. The shot must survive it, so an assignment may not
  // release the target's sub-records before it has copied them.
  const cFlowItem& same = target;
  target = same;
  EXPECT_EQ(target.m_spShot->m_nPower, 10);

  // Flows copy their commands the same way.
  cFlow flow;
  flow.m_vItem.push_back(source);
  std::vector<cFlow> flows{flow};
  std::vector<cFlow> copies;
  AssignRecords(copies, flows);
  copies[0].m_vItem[0].m_spShot->m_nPower = 12;
  EXPECT_EQ(flows[0].m_vItem[0].m_spShot->m_nPower, 10);
}

TEST_F(FlowRecords, DeletedCarriedFlowsArePurgedUnlessKept) {
  FlowForm kept, deleted, other;
  kept.id = 1;
  deleted.id = 2;
  deleted.deleted = 1;
  other.id = 3;
  ItemForm f;
  f.list = 1;
  f.kind = 1;
  f.flows = {FlowBytes(881, kept).s, FlowBytes(881, deleted).s, FlowBytes(881, other).s};
  f.params = {0, 0};
  const std::string bytes = ItemBytes(881, f).s;

  cFlowItem play;
  ASSERT_EQ(LoadAt(881, play, bytes), 1);
  ASSERT_EQ(play.m_vFlow.size(), 2u);
  EXPECT_EQ(play.m_vFlow[0].m_cID, 1);
  EXPECT_EQ(play.m_vFlow[1].m_cID, 3);

  // Either switch alone is enough to keep deleted flows. The load above ran with both off, and
  // here only test play is on; it is turned off again before the system setting is tried.
  g_bTestPlay = 1;
  cFlowItem test;
  ASSERT_EQ(LoadAt(881, test, bytes), 1);
  EXPECT_EQ(test.m_vFlow.size(), 3u);
  g_bTestPlay = 0;

  const int32_t setting = g_SystemData.m_bKeepDeletedFlows;
  g_SystemData.m_bKeepDeletedFlows = 1;
  cFlowItem keep;
  ASSERT_EQ(LoadAt(881, keep, bytes), 1);
  EXPECT_EQ(keep.m_vFlow.size(), 3u);
  g_SystemData.m_bKeepDeletedFlows = setting;

  // The purge of a definition's list keeps the order of the others.
  std::vector<cFlow> flows(5);
  // Flows 1, 3 and 4 are deleted: the first of the list and two neighbours. A purge that stepped
  // past the element after each removal would miss flow 4.
  for (int i = 0; i < 5; ++i) {
    flows[i].m_cID = static_cast<int8_t>(i + 1);
    flows[i].m_bDeleted = (i == 0 || i == 2 || i == 3);
  }
  PurgeDeletedFlows(flows);
  ASSERT_EQ(flows.size(), 2u);
  EXPECT_EQ(flows[0].m_cID, 2);
  EXPECT_EQ(flows[1].m_cID, 5);
}

// A flow of the current version with every part present, written by hand.
std::string FullFlow881() {
  cCondItem cond;
  cond.m_cCondKind = 4;
  cond.m_nValue = 50;
  cond.m_cObject = 5;
  cond.m_bPercent = 1;
  cKeyCond key;
  key.m_vKey[3] = 1;
  key.m_vKey[12] = 2;
  key.m_sHoldMax = 30;
  cEdMove move;
  move.m_sAngle = 270;
  move.m_dTurnFactor = 0.25;
  cEdShot shot;
  shot.m_nCount = 3;
  shot.m_nRange = 40;
  shot.m_bRange = 1;
  shot.m_nHitEffect = 2;
  FlowForm carried;
  carried.id = 26;
  carried.trigger = 22;
  carried.items = {Command(881, 1, {})};

  ItemForm shotCmd;
  shotCmd.kind = 11;
  shotCmd.text = "弾"_sj;
  shotCmd.useTime = 12;
  shotCmd.useTimeClone = -2;
  shotCmd.parallel = 1;
  shotCmd.sound = 3;
  shotCmd.soundOnScreen = 0;
  shotCmd.anime = 4;
  shotCmd.shot = ShotBytes(881, shot).s;
  shotCmd.condList = Bytes().i32(2).i8(1).i8(1).i32(0).i32(1).raw(CondBytes(881, cond).s).s;
  ItemForm moveCmd;
  moveCmd.kind = 2;
  moveCmd.move = MoveBytes(881, move).s;
  moveCmd.flows = {FlowBytes(881, carried).s};
  ItemForm code;
  code.kind = 37;
  code.text = "v1 = v2 + 1";
  ItemForm jump;
  jump.kind = 10;
  // A negative value and one beyond 16 bits show that parameters keep their full 32-bit range
  // through loading and saving.
  jump.params = {1, -2, 3, 0, 70000};

  FlowForm flow;
  flow.id = 2;
  flow.group = 3;
  flow.condMode = 1;
  flow.latch = 1;
  flow.trigger = 20;
  flow.sourceToTarget = 1;
  flow.sourceTarget = 3;
  flow.keyInterval = 8;
  flow.keyRepeat = 1;
  flow.conds = {CondBytes(881, cond).s};
  flow.keyConds = {KeyCondBytes(key).s, KeyCondBytes(cKeyCond()).s};
  flow.items = {ItemBytes(881, shotCmd).s, ItemBytes(881, moveCmd).s, ItemBytes(881, code).s, ItemBytes(881, jump).s};
  // The version number comes first because LoadBytes takes a complete file, whereas LoadAt is
  // given the version separately.
  return Bytes().i32(881).raw(FlowBytes(881, flow).s).s;
}

TEST_F(FlowRecords, CurrentFlowsSaveByteForByte) {
  const std::string bytes = FullFlow881();
  cFlow flow;
  ASSERT_EQ(LoadBytes(flow, bytes), 1);
  ASSERT_EQ(flow.m_vItem.size(), 4u);
  EXPECT_EQ(flow.m_cSourceTarget, 3);
  EXPECT_EQ(flow.m_vKeyCond[0].m_vKey[12], 2);
  EXPECT_EQ(flow.m_vItem[0].m_strText, "弾"_sj);
  EXPECT_EQ(flow.m_vItem[0].m_spShot->m_nRange, 40);
  EXPECT_EQ(flow.m_vItem[0].m_spCondList->m_vCondItem[0].m_nValue, 50);
  EXPECT_EQ(flow.m_vItem[1].m_spMove->m_dTurnFactor, 0.25);
  EXPECT_EQ(flow.m_vItem[1].m_vFlow[0].m_cID, 26);
  EXPECT_EQ(flow.m_vItem[3].m_vParam[4], 70000);
  // Equality holds only if neither migration nor validation changed anything on loading. The
  // references in FullFlow881, such as sound 3 and animation 4, must therefore be valid, and its
  // parameter lists must already have the length of their kind.
  EXPECT_EQ(Hex(Saved(flow)), Hex(bytes));
  // The saved name is dropped: a named flow saves with an empty name.
  flow.m_strName = "name";
  cFlow copy = flow;
  EXPECT_EQ(copy.m_strName, "name");
}

TEST_F(FlowRecords, OldFlowFormsReadTheirLayout) {
  // 675: no name; 761: no source flag; 766: no source slot.
  for (int v : {675, 676, 761, 762, 766, 767}) {
    FlowForm form;
    form.name = "x";
    form.id = 4;
    form.trigger = 21;  // already above 18 at 762 and later
    form.sourceToTarget = 1;
    form.sourceTarget = 2;
    form.keyInterval = 9;
    form.keyRepeat = 1;
    form.items = {Command(v, 10, {1, 2, 3, 4, 5})};
    cFlow flow;
    ASSERT_EQ(LoadAt(v, flow, FlowBytes(v, form).s), 1) << v;
    EXPECT_EQ(flow.m_cID, 4) << v;
    EXPECT_EQ(flow.m_bSourceToTarget, v >= 762 ? 1 : 0) << v;
    EXPECT_EQ(flow.m_cSourceTarget, v >= 767 ? 2 : 0) << v;
    EXPECT_EQ(flow.m_cKeyInterval, 9) << v;
    EXPECT_EQ(flow.m_bKeyRepeat, 1) << v;
    ASSERT_EQ(flow.m_vItem.size(), 1u) << v;
    EXPECT_EQ(flow.m_vItem[0].m_vParam[4], 5) << v;
  }
}

TEST_F(FlowRecords, DamagedFlowListsFailCleanly) {
  const std::string good = FullFlow881();
  cFlow base;
  ASSERT_EQ(LoadBytes(base, good), 1);
  // The file holds ID 2, so an ID of 9 after a failed load proves that the partly read flow was
  // not written into the target.
  base.m_cID = 9;
  // Every cut of the file fails and leaves the flow as it was.
  for (size_t cut = 4; cut < good.size(); cut += 7) {
    cFlow flow = base;
    EXPECT_EQ(LoadBytes(flow, good.substr(0, cut)), 0) << cut;
    EXPECT_EQ(flow.m_cID, 9) << cut;
    EXPECT_EQ(flow.m_vItem.size(), 4u) << cut;
  }
  // Counts that the file cannot hold are refused before anything is sized.
  ItemForm huge;
  huge.kind = 10;
  huge.paramCount = 0x7fffffff;
  cFlowItem item;
  EXPECT_EQ(LoadAt(881, item, ItemBytes(881, huge).s), 0);
  EXPECT_NE(ReportLog().find("count 2147483647"), std::string::npos);
  // Keeps the first 31 bytes of an empty command and writes the counts that follow by hand, the
  // last one as 50 million. The offset depends on the layout of version 881 and must move if a
  // field is added before it.
  EXPECT_EQ(LoadAt(881, item, Bytes().raw(ItemBytes(881, ItemForm{}).s.substr(0, 31)).i32(0).i32(0).i32(50000000).s),
            0);
  cFlow flow;
  // The same method for a flow: 19 bytes of an empty one are kept, then a count of -1 follows. A
  // negative count must be refused just like one that is too large.
  EXPECT_EQ(LoadAt(881, flow, Bytes().raw(FlowBytes(881, FlowForm{}).s.substr(0, 19)).i32(-1).s), 0);
}

TEST_F(FlowRecords, NestingBeyondReasonIsRefused) {
  // A command carrying a flow whose command carries a flow ... 100 deep.
  auto nest = [](int depth) {
    // Starts from the innermost command and wraps it from the inside out. Each pass adds a flow
    // and a command that carries it, so a depth of 20 gives a chain of 41 records.
    std::string item = Command(881, 1, {});
    for (int i = 0; i < depth; ++i) {
      FlowForm flow;
      flow.items = {item};
      ItemForm carrier;
      carrier.list = 1;
      carrier.kind = 1;
      carrier.flows = {FlowBytes(881, flow).s};
      item = ItemBytes(881, carrier).s;
    }
    return item;
  };
  cFlowItem shallow;
  // The limit lies somewhere between these two depths. Ordinary nesting must still load, so a
  // change to the limit has to keep 20 working.
  EXPECT_EQ(LoadAt(881, shallow, nest(20)), 1);
  cFlowItem deep;
  EXPECT_EQ(LoadAt(881, deep, nest(100)), 0);
  EXPECT_NE(ReportLog().find("nested"), std::string::npos);
}

}  // namespace
