/*
 * Holds the shared objects of play; the world pointer starts null, and the two sub-step counts
 * read separate fields of g_Stage.
 */
#include "records/stage/stage.h"
#include "world/computer_chara.h"  // IWYU pragma: keep (g_Charas holds them)
#include "world/hero.h"
#include "world/item.h"
#include "world/play_world.h"
#include "world/world_options.h"

cPlayWorld* g_lpPlayWorld = nullptr;

cList<cHero> g_Heroes;
cCharaList g_Charas;
cList<cItem> g_Items;
cBlockMap g_BlockMap;
cVector<uint8_t> g_BlockHits;

WorldOptions g_WorldOptions;

int SubSteps() { return g_Stage.m_nUpdatesPerFrame; }
double SubStepsD() { return g_Stage.m_dUpdatesPerFrame; }
