#include "records/stage/stage.h"
#include "world/play_scene.h"
#include "world/world_options.h"

cPlayScene* g_lpPlayScene = nullptr;
cPlayWorld* g_lpPlayWorld = nullptr;
std::string* g_pRankingEntryName = nullptr;

cList<cHero> g_Heroes;
cCharaList g_Charas;
cList<cItem> g_Items;
cBlockMap g_BlockMap;
cVector<uint8_t> g_BlockHits;

WorldOptions g_WorldOptions;

int SubSteps() { return g_Stage.m_nUpdatesPerFrame; }
double SubStepsD() { return g_Stage.m_dUpdatesPerFrame; }
