/*
 * Turns the stored settings into the world's option flags by way of one table. Each row ties an
 * option to a settings field and says whether the option is on when that field is set or when it
 * is clear. TakeWorldOptions walks the rows and writes g_WorldOptions, while WorldOptionSources
 * lends the same rows to callers, so both work from a single list. Settings are read only during
 * TakeWorldOptions, so a later change to a field reaches the options only through another call.
 */
#include "world/world_options.h"

#include <iterator>

#include "records/system_data.h"

namespace {

using S = cSystemData;
using W = WorldOptions;

// Where each option of the world comes from. A compatibility switch
// m_bCompatNNN is 1 in a settings file older than version NNN and keeps the
// earlier rule, so an option that names the earlier rule is on when its
// switch is set; the one option that names the newer rule is on when its
// switch is clear.
constexpr WorldOptionSource kSources[] = {
    // Contact and defeat.
    {&W::bKeepDefeatedCharas, "bKeepDefeatedCharas", &S::m_bOption272, true,
     "the defeat handling of charas at HP 0 that requests sound 9 at every scan"},
    {&W::bBodyHitTriggersAtOnce, "bBodyHitTriggersAtOnce", &S::m_bCompat763a, true,
     "body hits between groups: earlier each victim's triggers came straight after its own damage"},
    {&W::bHarmlessShotsNoDamage, "bHarmlessShotsNoDamage", &S::m_bCompat763b, false,
     "shot hits between groups: the newer rule, like body hits, takes no hit from a shot without power, "
     "impact or item"},
    {&W::bKeepKnockbackUnderBlockChara, "bKeepKnockbackUnderBlockChara", &S::m_bCompat808, true,
     "block-chara push-out from below: earlier the knock-back was not stopped"},
    {&W::bNudgeByContactFlags, "bNudgeByContactFlags", &S::m_bCompat818a, true,
     "block-chara push-out: earlier the nudge out of blocks followed the contact flags"},
    {&W::bBlockCharaLandingLoose, "bBlockCharaLandingLoose", &S::m_bCompat839, true,
     "riding block charas: earlier standing on one did not test the bottoms"},
    {&W::bCarryYOnlyInAir, "bCarryYOnlyInAir", &S::m_bCompat845d, true,
     "charas riding block charas: the vertical carry of the earlier rule"},
    // Blocks, floors and jumps.
    {&W::bLandWhileRising, "bLandWhileRising", &S::m_bCompat677, true,
     "floor and second vertical block tests: earlier a rising chara landed too"},
    {&W::bNoFloorStick, "bNoFloorStick", &S::m_bCompat793, true,
     "sticking to the floor: earlier a walking chara only fell one pixel more"},
    {&W::bFlyKeepsGround, "bFlyKeepsGround", &S::m_bCompat818b, true,
     "the hero's flying mode: earlier taking it did not mark the hero in the air"},
    {&W::bJumpWhileJumping, "bJumpWhileJumping", &S::m_bCompat845a, true, "the hero's jump start of the earlier rule"},
    {&W::bHeroJumpGravityFix, "bHeroJumpGravityFix", &S::m_bCompat845c, true,
     "the hero's jump speed: the earlier gravity factor"},
    {&W::bSimpleJumpRule, "bSimpleJumpRule", &S::m_bCompat749, true,
     "computer charas: the jump command of the earlier rule"},
    {&W::bJumpFloorContactRule, "bJumpFloorContactRule", &S::m_bCompat845b, true,
     "computer charas: earlier the jump command waited on the floor contact"},
    {&W::bKeepKnockbackOnCeiling, "bKeepKnockbackOnCeiling", &S::m_bCompat781, true,
     "ceiling hits: earlier the knock-back was not stopped"},
    {&W::bAlwaysApplyKnockbackY, "bAlwaysApplyKnockbackY", nullptr, false,
     "no stored field governs the vertical knock-back"},
    // Giant size.
    {&W::bGiantAnchorByProject, "bGiantAnchorByProject", &S::m_bCompat261, true,
     "giant size: earlier the position adjustment did not follow the caller"},
    {&W::bGiantAnchorHitBottom, "bGiantAnchorHitBottom", nullptr, false,
     "no stored field; the earlier giant-size rule keeps the cell bottom"},
    // Conditions and drawing.
    {&W::bJudgeBodyBottom, "bJudgeBodyBottom", &S::m_bCompat733, true,
     "positional range tests: earlier the far end was the drawn bottom minus the body offset"},
    {&W::bStillRangeColours8, "bStillRangeColours8", &S::m_bPaletteAnim, true,
     "the palette animation cycles the test displays' colours in 8-bit colour"},
    {&W::bEffectsViaWorkSurface, "bEffectsViaWorkSurface", nullptr, false,
     "no stored field chooses the chara effects' work-surface path"},
    {&W::bPictureFollowEachFrame, "bPictureFollowEachFrame", &S::m_bCompat833, true,
     "pictures: files of versions 817-832 follow their chara every frame"},
    // Play-scene settings.
    {&W::bStartAllCharas, "bStartAllCharas", &S::m_bCompat697, true,
     "stage set-up: earlier the start trigger went to every chara"},
    {&W::bHeroKeepsDef, "bHeroKeepsDef", &S::m_bCompat827, true,
     "stage set-up: earlier a retry kept the hero's changed definition"},
    {&W::bAlwaysProtectBlocks, "bAlwaysProtectBlocks", &S::m_bCompat637, true,
     "the block-put command: earlier a protected cell was protected whether its block showed or not"},
    {&W::bEveryObjectCoversBlock, "bEveryObjectCoversBlock", &S::m_bCompat837, true,
     "the block-overlap check before a block is put: earlier every object counted"},
    {&W::bSpawnKeepsStart, "bSpawnKeepsStart", &S::m_bCompat768, true,
     "creating and summoning computer charas: earlier spawn offsets left the start position"},
    {&W::bNoFixedBatchOrder, "bNoFixedBatchOrder", &S::m_bCompat855, true,
     "chara drawing of the scene renderer: earlier without the sorted batch"},
    {&W::bVisionDeviceColour, "bVisionDeviceColour", &S::m_nImageMode, true,
     "images without a palette: the vision overlay's hole takes the device transparent colour"},
    {&W::bInvincibleColour, "bInvincibleColour", &S::m_bOption287, true,
     "the colour of charas with a colour effect under the scene renderer"},
    {&W::bHitBoxColour8, "bHitBoxColour8", &S::m_bPaletteAnim, true,
     "the palette animation cycles the hit-box display's colour in 8-bit colour"},
};

}  // namespace

// The rows stay owned by this code and live as long as the program, so the caller may keep the
// pointer but must not free it. The count is written without a test, so the argument must point to
// a real int.
const WorldOptionSource* WorldOptionSources(int* count) {
  *count = static_cast<int>(std::size(kSources));
  return kSources;
}

// Every row is written on each call, as 0 or 1, so options left on by earlier settings are turned
// off again when the new ones do not ask for them. An option without a row in the table is not
// touched and keeps whatever value it had.
void TakeWorldOptions(const cSystemData& settings) {
  // Rows do not depend on each other, so their order has no effect on the result. Two rows may
  // read the same field, as bStillRangeColours8 and bHitBoxColour8 both do with m_bPaletteAnim.
  for (const WorldOptionSource& source : kSources) {
    // A row with a null field keeps this 0, so its option is off after every call, whatever the
    // settings and whatever its onWhenSet says.
    int32_t on = 0;
    // The null test must come first, as a null member pointer cannot be applied to the settings.
    // Comparing with 0 makes any nonzero value count as set, so an m_nImageMode of 2 gives 1, not
    // 2. With onWhenSet false the sense is reversed: an m_bCompat763b of 0 turns
    // bHarmlessShotsNoDamage on, and 1 turns it off.
    if (source.field) on = (settings.*source.field != 0) == source.onWhenSet ? 1 : 0;
    g_WorldOptions.*source.option = on;
  }
}
