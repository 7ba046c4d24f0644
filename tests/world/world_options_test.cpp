// The world takes its rules from the project settings: a settings file of the
// version just below each switch's (where the loader sets the switch) and
// one of the switch's own version (where the file stores it, here 0) give
// the option the rule of a project saved by that version.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "records/record_bytes.h"
#include "records/settings_bytes.h"
#include "records/system_data.h"
#include "world/world_options.h"

namespace {

using W = WorldOptions;

class WorldOptionsTest : public RecordTest {
 protected:
  void TearDown() override {
    g_WorldOptions = WorldOptions();
    RecordTest::TearDown();
  }
  // The options of a settings file of that version whose stored fields all
  // hold `value`.
  WorldOptions OptionsOf(int version, int value) {
    SettingsFile file(version);
    file.value = value;
    cSystemData settings;
    EXPECT_EQ(LoadBytes(settings, file.Build()), 1) << "version " << version << "\n" << ReportLog();
    g_WorldOptions = WorldOptions();
    TakeWorldOptions(settings);
    return g_WorldOptions;
  }
};

struct Boundary {
  const char* name;
  int32_t W::*option;
  int older;         // a file of this version gets the step's value
  int olderOption;   // and the option then
  int stored;        // a file of this version stores the field (as 0)
  int storedOption;  // and the option then
};

TEST_F(WorldOptionsTest, EachOptionFollowsItsSwitchAtTheSwitchsVersion) {
  const Boundary cases[] = {
      // The earlier rule for a file older than the switch, the newer one
      // for a file that stores it clear.
      {"KeepDefeatedCharas", &W::bKeepDefeatedCharas, 271, 0, 272, 0},
      {"BodyHitTriggersAtOnce", &W::bBodyHitTriggersAtOnce, 762, 1, 763, 0},
      {"HarmlessShotsNoDamage", &W::bHarmlessShotsNoDamage, 762, 0, 763, 1},
      {"KeepKnockbackUnderBlockChara", &W::bKeepKnockbackUnderBlockChara, 807, 1, 808, 0},
      {"NudgeByContactFlags", &W::bNudgeByContactFlags, 817, 1, 818, 0},
      {"BlockCharaLandingLoose", &W::bBlockCharaLandingLoose, 838, 1, 839, 0},
      {"CarryYOnlyInAir", &W::bCarryYOnlyInAir, 844, 1, 845, 0},
      {"CarryYOnlyInAir before 656", &W::bCarryYOnlyInAir, 655, 0, 845, 0},
      {"LandWhileRising", &W::bLandWhileRising, 676, 1, 677, 0},
      {"NoFloorStick", &W::bNoFloorStick, 792, 1, 793, 0},
      {"FlyKeepsGround", &W::bFlyKeepsGround, 817, 1, 818, 0},
      {"JumpWhileJumping", &W::bJumpWhileJumping, 844, 1, 845, 0},
      {"HeroJumpGravityFix", &W::bHeroJumpGravityFix, 844, 1, 845, 0},
      {"SimpleJumpRule", &W::bSimpleJumpRule, 748, 1, 749, 0},
      {"JumpFloorContactRule", &W::bJumpFloorContactRule, 844, 1, 845, 0},
      {"KeepKnockbackOnCeiling", &W::bKeepKnockbackOnCeiling, 780, 1, 781, 0},
      {"GiantAnchorByProject", &W::bGiantAnchorByProject, 260, 1, 261, 0},
      {"JudgeBodyBottom", &W::bJudgeBodyBottom, 732, 1, 733, 0},
      {"PictureFollowEachFrame", &W::bPictureFollowEachFrame, 832, 1, 833, 0},
      {"PictureFollowEachFrame before 817", &W::bPictureFollowEachFrame, 816, 0, 833, 0},
      {"StartAllCharas", &W::bStartAllCharas, 696, 1, 697, 0},
      {"HeroKeepsDef", &W::bHeroKeepsDef, 826, 1, 827, 0},
      {"AlwaysProtectBlocks", &W::bAlwaysProtectBlocks, 616, 1, 637, 0},
      {"AlwaysProtectBlocks 617-636", &W::bAlwaysProtectBlocks, 636, 0, 637, 0},
      {"EveryObjectCoversBlock", &W::bEveryObjectCoversBlock, 836, 1, 837, 0},
      {"SpawnKeepsStart", &W::bSpawnKeepsStart, 767, 1, 768, 0},
      {"NoFixedBatchOrder", &W::bNoFixedBatchOrder, 854, 1, 855, 0},
      {"InvincibleColour", &W::bInvincibleColour, 286, 0, 287, 0},
      // Palette images before 289 have the palette animation; a file that
      // stores it clear has none.
      {"HitBoxColour8", &W::bHitBoxColour8, 288, 1, 289, 0},
      {"StillRangeColours8", &W::bStillRangeColours8, 288, 1, 289, 0},
      {"VisionDeviceColour", &W::bVisionDeviceColour, 186, 0, 187, 0},
      // Nothing in the settings stores these.
      {"AlwaysApplyKnockbackY", &W::bAlwaysApplyKnockbackY, 100, 0, 881, 0},
      {"GiantAnchorHitBottom", &W::bGiantAnchorHitBottom, 100, 0, 881, 0},
      {"EffectsViaWorkSurface", &W::bEffectsViaWorkSurface, 100, 0, 881, 0},
  };
  std::set<std::string> covered;
  for (const Boundary& c : cases) {
    EXPECT_EQ(OptionsOf(c.older, 0).*c.option, c.olderOption) << c.name << ", version " << c.older;
    EXPECT_EQ(OptionsOf(c.stored, 0).*c.option, c.storedOption) << c.name << ", version " << c.stored;
    covered.insert(std::string("b") + std::string(c.name).substr(0, std::string(c.name).find(' ')));
  }
  // Every option of the world has its row above.
  int count = 0;
  const WorldOptionSource* sources = WorldOptionSources(&count);
  for (int i = 0; i < count; ++i) EXPECT_TRUE(covered.count(sources[i].name)) << sources[i].name;
}

// Each stored switch set alone, on settings whose other switches are all
// clear, moves exactly its own options (the palette animation two of them):
// two switches swapped, even of one version, move the wrong option.
TEST_F(WorldOptionsTest, EachSwitchAloneMovesExactlyItsOwnOptions) {
  using S = cSystemData;
  struct Switch {
    int32_t S::*field;
    std::set<std::string> options;
  };
  const Switch switches[] = {
      {&S::m_bOption272, {"bKeepDefeatedCharas"}},     {&S::m_bCompat763a, {"bBodyHitTriggersAtOnce"}},
      {&S::m_bCompat763b, {"bHarmlessShotsNoDamage"}}, {&S::m_bCompat808, {"bKeepKnockbackUnderBlockChara"}},
      {&S::m_bCompat818a, {"bNudgeByContactFlags"}},   {&S::m_bCompat818b, {"bFlyKeepsGround"}},
      {&S::m_bCompat839, {"bBlockCharaLandingLoose"}}, {&S::m_bCompat845a, {"bJumpWhileJumping"}},
      {&S::m_bCompat845b, {"bJumpFloorContactRule"}},  {&S::m_bCompat845c, {"bHeroJumpGravityFix"}},
      {&S::m_bCompat845d, {"bCarryYOnlyInAir"}},       {&S::m_bCompat677, {"bLandWhileRising"}},
      {&S::m_bCompat793, {"bNoFloorStick"}},           {&S::m_bCompat749, {"bSimpleJumpRule"}},
      {&S::m_bCompat781, {"bKeepKnockbackOnCeiling"}}, {&S::m_bCompat261, {"bGiantAnchorByProject"}},
      {&S::m_bCompat733, {"bJudgeBodyBottom"}},        {&S::m_bPaletteAnim, {"bStillRangeColours8", "bHitBoxColour8"}},
      {&S::m_bCompat833, {"bPictureFollowEachFrame"}}, {&S::m_bCompat697, {"bStartAllCharas"}},
      {&S::m_bCompat827, {"bHeroKeepsDef"}},           {&S::m_bCompat637, {"bAlwaysProtectBlocks"}},
      {&S::m_bCompat837, {"bEveryObjectCoversBlock"}}, {&S::m_bCompat768, {"bSpawnKeepsStart"}},
      {&S::m_bCompat855, {"bNoFixedBatchOrder"}},      {&S::m_nImageMode, {"bVisionDeviceColour"}},
      {&S::m_bOption287, {"bInvincibleColour"}},
  };
  cSystemData clear;
  for (const Switch& sw : switches) clear.*sw.field = 0;
  auto optionsOf = [](const cSystemData& settings) {
    g_WorldOptions = WorldOptions();
    TakeWorldOptions(settings);
    return g_WorldOptions;
  };
  const WorldOptions base = optionsOf(clear);
  int count = 0;
  const WorldOptionSource* sources = WorldOptionSources(&count);
  for (const Switch& sw : switches) {
    cSystemData settings = clear;
    settings.*sw.field = 1;
    const WorldOptions options = optionsOf(settings);
    std::set<std::string> moved;
    for (int i = 0; i < count; ++i)
      if (options.*sources[i].option != base.*sources[i].option) moved.insert(sources[i].name);
    EXPECT_EQ(moved, sw.options) << *sw.options.begin();
  }
}

// A file that stores its switches set plays by the earlier rules whatever
// its version: every option that a set switch turns on is on, and the one
// that names the newer rule is off.
TEST_F(WorldOptionsTest, StoredSwitchesSetGiveTheEarlierRules) {
  const WorldOptions options = OptionsOf(881, 1);
  EXPECT_EQ(options.bKeepDefeatedCharas, 1);
  EXPECT_EQ(options.bNoFloorStick, 1);
  EXPECT_EQ(options.bFlyKeepsGround, 1);
  EXPECT_EQ(options.bJudgeBodyBottom, 1);
  EXPECT_EQ(options.bHarmlessShotsNoDamage, 0);
  EXPECT_EQ(options.bVisionDeviceColour, 1);
  EXPECT_EQ(options.bAlwaysApplyKnockbackY, 0);
}

}  // namespace
