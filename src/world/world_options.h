#pragma once
#include <cstdint>

// The project's switches that change the rules of the game world. Each is
// an int32 flag, 0 (off) by default; the effect of each is described where
// the world reads it. TakeWorldOptions fills them from the project settings
// when the game's settings file has been loaded (the table of
// world_options.cpp says which stored field gives which option); tests set
// them directly.
struct WorldOptions {
  // Contact and defeat.
  int32_t bKeepDefeatedCharas = 0;     // defeated charas stay until their death effect ends
  int32_t bBodyHitTriggersAtOnce = 0;  // each body-hit victim's triggers follow its own damage
  int32_t bHarmlessShotsNoDamage = 0;  // shots without power, impact or item are not harmful hits
  int32_t bKeepKnockbackUnderBlockChara = 0;
  int32_t bNudgeByContactFlags = 0;
  int32_t bBlockCharaLandingLoose = 0;
  int32_t bCarryYOnlyInAir = 0;
  // Blocks, floors and jumps.
  int32_t bLandWhileRising = 0;
  int32_t bNoFloorStick = 0;
  int32_t bFlyKeepsGround = 0;
  int32_t bJumpWhileJumping = 0;
  int32_t bHeroJumpGravityFix = 0;
  int32_t bSimpleJumpRule = 0;
  int32_t bJumpFloorContactRule = 0;
  int32_t bKeepKnockbackOnCeiling = 0;
  int32_t bAlwaysApplyKnockbackY = 0;
  // Giant size.
  int32_t bGiantAnchorByProject = 0;
  int32_t bGiantAnchorHitBottom = 0;
  // Conditions and drawing.
  int32_t bJudgeBodyBottom = 0;
  int32_t bStillRangeColours8 = 0;
  int32_t bEffectsViaWorkSurface = 0;
  int32_t bPictureFollowEachFrame = 0;
  // Play-scene settings of the project.
  int32_t bStartAllCharas = 0;          // the start trigger goes to every chara, present or not
  int32_t bHeroKeepsDef = 0;            // the hero keeps a changed definition over a retry
  int32_t bAlwaysProtectBlocks = 0;     // a protected cell is protected whether its block shows or not
  int32_t bEveryObjectCoversBlock = 0;  // a new block covers objects that pass through blocks too
  int32_t bSpawnKeepsStart = 0;         // spawn offsets do not shift a spawned chara's start position
  int32_t bNoFixedBatchOrder = 0;       // charas are drawn without the fixed sprite-batch order
  int32_t bVisionDeviceColour = 0;      // the vision overlay uses the device transparent colour
  int32_t bInvincibleColour = 0;        // invincible charas take their animated colour
  int32_t bHitBoxColour8 = 0;           // the hit-box display keeps its colour under 8-bit colour
};

extern WorldOptions g_WorldOptions;

class cSystemData;

// One option of the world and where the project settings store it: the
// option is on when the stored field is not 0 (field null: nothing stores
// it, the option stays off). `onWhenSet` says which way round: true when a
// stored 1 turns the option on.
struct WorldOptionSource {
  int32_t WorldOptions::*option;
  const char* name;
  int32_t cSystemData::*field;
  bool onWhenSet;
  const char* reason;
};

// Every option of WorldOptions, once.
const WorldOptionSource* WorldOptionSources(int* count);

// Sets every option of g_WorldOptions from the settings.
void TakeWorldOptions(const cSystemData& settings);
