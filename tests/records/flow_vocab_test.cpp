/*
 * Pins down the fixed tables that describe commands, labels and parameter ranges, so that an
 * accidental edit to one of them fails here. The command kind tables give the parameter counts,
 * and the item table must agree with the flow table it mirrors. The label lists and descriptors
 * are checked by their sizes and by single entries. The arrange table is filled at run time, so
 * BuildArrangeParams has to run before anything reads it.
 */
#include <gtest/gtest.h>

#include "foundation/sjis_literal.h"
#include "records/arrange_params.h"
#include "records/ed_shot.h"
#include "records/flow_vocab.h"

namespace {

TEST(FlowVocab, CommandKindTablesHoldTheParameterCounts) {
  ASSERT_EQ(g_FlowCmdKinds.size(), 40u);
  ASSERT_EQ(g_ItemCmdKinds.size(), 25u);
  struct Case {
    std::vector<int> kinds;
    int count;
  };
  const Case cases[] = {
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 20, 37}, 0},
      {{9, 18, 27, 35}, 1},
      {{25, 28, 34, 36, 39}, 2},
      {{24, 26, 30, 31}, 3},
      {{16}, 4},
      {{10, 23, 38}, 5},
      {{29, 33}, 8},
      {{17}, 9},
      {{32}, 15},
      {{21}, 16},
      {{19, 22}, 18},
  };
  // Two totals back up the rows. A kind named twice in place of another would still give 40
  // covered kinds, but the sum over the whole table would then usually differ from 137.
  int covered = 0, sum = 0;
  for (const Case& c : cases)
    for (int kind : c.kinds) {
      EXPECT_EQ(g_FlowCmdKinds[kind].count, c.count) << "kind " << kind;
      ++covered;
    }
  EXPECT_EQ(covered, 40);
  for (const CmdKindEntry& e : g_FlowCmdKinds) sum += e.count;
  EXPECT_EQ(sum, 137);
  // Item kind n >= 2 is flow kind n + 15, label and count alike.
  EXPECT_EQ(g_ItemCmdKinds[0].count, 0);
  EXPECT_EQ(g_ItemCmdKinds[1].count, 2);
  EXPECT_EQ(g_ItemCmdKinds[1].label, "フローの変更"_sj);
  // The loop pairs item kinds 2 to 24 with flow kinds 17 to 39, the end of the flow table. A kind
  // inserted in one table therefore needs its counterpart in the other.
  for (int n = 2; n < 25; ++n) {
    EXPECT_EQ(g_ItemCmdKinds[n].count, g_FlowCmdKinds[n + 15].count) << "item kind " << n;
    EXPECT_EQ(g_ItemCmdKinds[n].label, g_FlowCmdKinds[n + 15].label) << "item kind " << n;
  }
  EXPECT_EQ(g_FlowCmdKinds[FLOWCMD_ARRANGE].label, "アレンジ"_sj);
}

TEST(FlowVocab, LabelListsEndWithOneEmptyLabel) {
  using namespace flow_labels;
  // The closing empty label is not counted. The 27 flow IDs thus run from index 0 to 26, where Z
  // stands.
  EXPECT_EQ(CountLabels(kTriggers), TRIGGER_COUNT);
  EXPECT_STREQ(kTriggers[TRIGGER_BEFORE_START], "ステージ開始前"_sj);
  EXPECT_EQ(CountLabels(kCondKinds), 7);
  EXPECT_EQ(CountLabels(kCompareOps), 8);
  EXPECT_EQ(CountLabels(kFlowIds), 27);
  EXPECT_STREQ(kFlowIds[26], "Z");
  EXPECT_STREQ(kFlowGroups[1], "a");
  EXPECT_EQ(CountLabels(kFlowChangeIds), 27);
  EXPECT_EQ(CountLabels(kTargetKinds), 11);
  EXPECT_EQ(CountLabels(kFacingChanges), 12);
  EXPECT_EQ(CountLabels(kArrangeOps), 7);
  ASSERT_EQ(g_StatusDefs.size(), 15u);
  EXPECT_EQ(g_StatusDefs[6].valueMax, 8);
  EXPECT_EQ(g_StatusDefs[7].changeMin, -121);
  ASSERT_EQ(g_SystemValueDefs.size(), 5u);
  EXPECT_EQ(g_SystemValueDefs[4].changeMin, -99);
  ASSERT_EQ(g_StateFlagDefs.size(), 7u);
  EXPECT_EQ(g_StateFlagDefs[5].defaultValue, 1);
  EXPECT_EQ(g_StateFlagDefs[5].options.size(), 10u);
  EXPECT_EQ(g_StateFlagDefs[5].options[9], "×100"_sj);
  EXPECT_TRUE(g_StateFlagDefs[1].options.empty());
}

TEST(FlowVocab, FormationAndTrajectoryDescriptors) {
  ASSERT_EQ(g_FormationParams.size(), 6u);
  ASSERT_EQ(g_TrajectoryParams.size(), 10u);
  // Each row has three slots whether or not its kind uses them. An unused slot has an empty label,
  // as the checks on [4][0] and [0][0] show.
  for (const auto& row : g_FormationParams) EXPECT_EQ(row.size(), 3u);
  for (const auto& row : g_TrajectoryParams) EXPECT_EQ(row.size(), 3u);
  const ParamDescriptor& spread = g_FormationParams[2][0];
  EXPECT_EQ(spread.label, "角度"_sj);
  EXPECT_EQ(spread.maximum, 180);
  EXPECT_EQ(spread.defaultValue, 30);
  EXPECT_EQ(g_FormationParams[5][0].defaultValue, 6);
  EXPECT_EQ(g_FormationParams[3][1].minimum, 1);
  EXPECT_TRUE(g_FormationParams[4][0].label.empty());
  EXPECT_EQ(g_TrajectoryParams[5][1].maximum, 999);
  EXPECT_EQ(g_TrajectoryParams[5][1].defaultValue, 999);
  EXPECT_EQ(g_TrajectoryParams[8][2].maximum, 359);
  EXPECT_TRUE(g_TrajectoryParams[0][0].label.empty());
}

TEST(FlowVocab, ArrangeParamsHaveFortyListsWithTheirBounds) {
  BuildArrangeParams();
  BuildArrangeParams();  // a second build gives the same table
  // A build that appended to the existing lists would show in the sizes below, with 58 shot
  // parameters instead of 29.
  ASSERT_EQ(g_ArrangeParams.size(), 40u);
  struct Case {
    int kind;
    size_t size;
  };
  const Case sizes[] = {{0, 0},  {1, 0},  {2, 6},  {3, 0},  {4, 0},  {5, 6},  {6, 6},  {7, 0},  {11, 29}, {12, 4},
                        {13, 6}, {14, 8}, {15, 7}, {16, 0}, {17, 5}, {19, 5}, {20, 6}, {21, 3}, {22, 2},  {23, 0},
                        {24, 1}, {26, 2}, {29, 5}, {32, 6}, {33, 4}, {34, 1}, {38, 0}, {39, 0}};
  for (const Case& c : sizes) EXPECT_EQ(g_ArrangeParams[c.kind].size(), c.size) << "kind " << c.kind;
  const ArrangeParam& power = g_ArrangeParams[FLOWCMD_SHOT][27];
  EXPECT_EQ(power.name, "威力"_sj);
  EXPECT_EQ(power.minimum, -999999);
  EXPECT_EQ(power.maximum, 999999);
  EXPECT_EQ(g_ArrangeParams[FLOWCMD_SHOT][2].maximum, 2147483647);
  EXPECT_EQ(g_ArrangeParams[FLOWCMD_SHOT][18].maximum, 200);
  EXPECT_EQ(g_ArrangeParams[FLOWCMD_SUMMON_CHARA][0].maximum, 9999);
  EXPECT_EQ(g_ArrangeParams[FLOWCMD_BACKGROUND][0].minimum, 1);
  EXPECT_EQ(g_ArrangeParams[FLOWCMD_MOVE_CHARGE][4].name, "角度"_sj);
  ArrangeParam p;
  // A null name must be accepted and read back as empty text.
  p.Set(nullptr, 1, 2);
  EXPECT_EQ(p.name, "");
}

}  // namespace
