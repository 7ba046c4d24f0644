#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/containers.h"
#include "foundation/int32_math.h"
#include "foundation/pool_allocator.h"
#include "records/stage/block_def.h"
#include "world/contact_grid.h"
#include "world/display.h"
#include "world/scroll_axis.h"

// The objects of the world are named here and defined in their own headers
// (chara.h, computer_chara.h, hero.h, item.h, shot.h), so that a change to
// one object's header rebuilds only the files that use that object.
class cGameObject;
class cChara;
class cComputerChara;
class cHero;
class cItem;
class cShot;
class cFlowState;
class cFlowItemState;
class cCondItem;
class cCharaDef;
class cItemDef;
class cEdShot;
struct SPAWNREQUEST;
using cCharaList = cList<cComputerChara, cPoolAllocator<cComputerChara>>;

// The world of the stage being played: its state (cPlayWorld, the world
// lists, the block map) and the operations that need nothing of the play
// scene. The object files include this header; the play scene
// (scene/play_scene.h, a library above this one) stands on it.
//
// OWNERSHIP
// - The world lists own their objects by value in node-stable lists:
//   g_Heroes (cList<cHero>, exactly one hero), g_Charas
//   (cCharaList), g_Items (cList<cItem>) and the scene's m_Shots
//   (cList<cShot>), m_Texts, m_Effects, m_Pictures. An object is created in
//   place at the end of its list (emplace_back) and set up there; an
//   instance that is dropped before it is linked (outside the stage,
//   blocked) is taken off again with pop_back. Charas and shots are never
//   copied (their copy operations are deleted), because links are raw
//   pointers to the object that stays in its list.
// - m_GroupCharas and m_GroupShots hold plain pointers to those objects.
// - Links between objects are raw pointers kept in both directions:
//   targets and parent of a chara with the CHARALINK back links of the
//   chara pointed at, a shot's owner and target with the SHOTLINK links of
//   those charas. cChara::Unlink and cShot::Unlink clear both directions;
//   every other pointer to an object is found again by serial
//   (FindCharaBySerial) and never kept across sub-steps.
// - The block map g_BlockMap is sized once per attempt by SetStage;
//   pointers to its cells (a chara's floor and landing cells) stay valid
//   until the next SetStage, which also rebuilds every chara.
//
// REMOVAL
// - Objects are never erased while a walk over a list may be running.
//   RemoveChara, RemoveShot and RemoveItem unlink the object at once and
//   mark it (m_bRemoved); every walk of a world list or group list skips
//   marked objects; SweepRemoved erases the marked objects from the lists
//   (and group lists) and is run where no walk is active: at the end of
//   every sub-step (also one that ends the frame early), after DrawFrame
//   and by SetStage. Display objects (texts, effects, pictures) are only
//   removed by the drawing that walks them, through the iterator erase
//   returns.
//
// TIME: one frame of play runs N world sub-steps (N = g_Stage's
// m_nUpdatesPerFrame); m_nSubStep numbers the running one from 1.

// The result of every world check and every step that can end play.
enum PLAYRESULT : int32_t {
  PLAYRESULT_NONE = 0,
  PLAYRESULT_CLEAR = 1,
  PLAYRESULT_MISS = 2,
};

// What the nested wait loop (MessageWaitProc) waits for.
struct WAITREQUEST {
  int32_t nKind = 0;     // 1 a message
  int32_t nDelay = 0;    // frames before keys count
  int32_t bWaitKey = 0;  // wait for the confirm button
  int32_t nFrames = 0;   // frames to wait when no key is awaited
  // Fills the request; nDelay is 10 for a keyed message without noDelay.
  void Set(int kind, int waitKey, int frames, int noDelay) {
    nKind = kind;
    bWaitKey = waitKey;
    nFrames = frames;
    nDelay = (kind == 1 && waitKey && !noDelay) ? 10 : 0;
  }
};

// The state of the stage being played and the world operations that need
// nothing of the scene's phases: the members the world's code reads,
// removal, the block map, block charas, spawning,
// appearance and floors, and the flow conditions.
// cPlayScene is a cScene and a cPlayWorld; world code reaches this state
// through g_lpPlayWorld, which tests may point at a cPlayWorld of their own
// (the scene's constructor points it at the scene). An operation that also
// needs the scene (its phase, drawing, the nested loops) is a member of
// cPlayScene and is reached through g_lpPlayScene.
class cPlayWorld {
 public:
  cPlayWorld();
  cPlayWorld(const cPlayWorld&) = delete;
  cPlayWorld& operator=(const cPlayWorld&) = delete;
  ~cPlayWorld();

  // --- removal (play_world.cpp) ------------------------------------------------------
  // Unlink and mark; the sweep erases. The hero is never removed.
  void RemoveChara(cChara* chara);
  void RemoveShot(cShot* shot);
  void RemoveItem(cItem* item);
  // Erases every marked object from the world lists and group lists.
  void SweepRemoved();
  // Takes one text, or every text, out of m_Texts; each gives its surface
  // back to the shared text-surface list first.
  void EraseText(cText* text);
  void ClearTexts();

  // --- stage geometry (block_collision.cpp) ------------------------------------------
  // Both scroll axes from g_Stage, when SetStage sets up the stage:
  // geometry, base limits, auto-scroll and the stage's scroll limits; the
  // view position is left to the caller.
  void SetupScrollAxes();
  // g_BlockMap sized and filled from g_Stage's placed blocks (when SetStage
  // sets up the stage); 0 when the memory runs out or, before anything is
  // made, when the map would not fit the memory the process can have (the
  // caller reports it; the report log has the figures).
  int BuildBlockMap();

  // --- block map (block_collision.cpp) -------------------------------------------------
  // Map index of the cell at column col, row row (pixel coordinate >> 5).
  // A map cell's index; a place far beyond the map wraps in 32 bits as the
  // game's numbers do (and reads no cell: CellHit answers 0 outside).
  int CellIndex(int col, int row) const {
    return WrapAdd32(col, static_cast<int32_t>(static_cast<uint32_t>(row) << m_ScrollX.m_nShift));
  }
  int FindBlockCell(cChara* chara, int x1, int y1, int x2, int y2);
  int FindFootCell(cChara* chara);
  int FindCornerCell(int col1, int row1, int col2, int row2, int group);
  // Hit kind of a map cell for a group (a signed byte; 0 outside the map):
  // from the hit table when it answers, else from the cell's record.
  int8_t CellHit(int index, int group);
  int8_t CellHitOfRecord(int index, int group);
  int HitBlockLeft(cChara* chara);
  int HitBlockRight(cChara* chara);
  int HitBlocksX(cChara* chara);
  int RecheckBlocksX(cChara* chara);
  int HitBlockAbove(cChara* chara);
  int HitBlockBelow(cChara* chara);
  int HitBlocksY(cChara* chara);
  int RecheckBlocksY(cChara* chara);
  void StickToFloor(cChara* chara);
  int KeepInViewX(cChara* chara);
  int KeepInViewY(cChara* chara);
  int IsBlocked(cChara* chara);

  // --- block charas (contact.cpp) ----------------------------------------------------
  int HitBlockCharas(cChara* chara, cCharaList& list);
  void PushOutOfBlockCharas(cChara* chara, cCharaList& list, int vertical);
  int IsEnclosedByBlockCharas(cChara* chara, const DRect& startBox);
  int IsOnRiddenChara(cChara* chara);
  cChara* FindBlockCharaBelow(cChara* chara);
  int CarryRider(cChara* chara, cCharaList& list);
  int IsOnBlockChara(cChara* chara, cCharaList& list, int key);
  int OverlapsBlockChara(cChara* chara, cCharaList& list);
  // The block charas of list in list order: the kept list for g_Charas in a
  // sub-step, else those found in list.
  struct BlockCharaList {
    const std::vector<cComputerChara*>* kept = nullptr;
    std::vector<cComputerChara*> found;
    auto begin() const { return kept ? kept->begin() : found.begin(); }
    auto end() const { return kept ? kept->end() : found.end(); }
  };
  BlockCharaList BlockCharasOf(cCharaList& list);
  // Makes m_BlockCharas from g_Charas and keeps it until DropBlockCharas.
  void KeepBlockCharas();
  void DropBlockCharas();

  // --- contact between objects (contact.cpp) ---------------------------------------
  // A chara reached 0 HP: 2 for the hero; a computer chara not yet dead
  // dies (1 when its death clears the stage); 0 for one already dead.
  int Defeat(cChara* chara);
  // Shots against charas, chara against chara, shot against shot; a
  // PLAYRESULT (the first clear or miss ends the check at once).
  int CheckGroupContacts();
  // The hero against the free items; a PLAYRESULT.
  int TouchItems(cHero* hero);
  // The world's half of cPlayScene::CheckDeaths: the hero at 0 HP, then
  // every computer chara at 0 HP or asking to vanish. 1 when play must
  // stop in this sub-step; clearStage is set when a death cleared the stage
  // (the scene then runs its stage clear).
  int ScanDeaths(int& clearStage);

  // --- spawning (spawning.cpp; AddShot in shot.cpp) ------------------------------
  void CreateStageCharas(cCharaList& list, int cellX, int cellY, int32_t& serial, const cCharaDef& def,
                         const cItem* item);
  void CreateStageItem(cList<cItem>& list, int cellX, int cellY, int32_t& serial, const cItemDef& def);
  void SummonCharas(cCharaList& list, int x, int y, int group, int facing, const cEdShot& params, const cCharaDef& def,
                    int32_t& serial, cChara* summoner);
  void PutBlock(double x, double y, const cEdShot& params, const cBlockDef& block);
  // Marks the objects a new block covers; 1 when the command refuses to cover them.
  int CheckBlockOverlap(int cell, int cx, int cy, const cEdShot& params);
  // A new shot or sword set up at the end of m_Shots, entered in its
  // group's list, linked to its owner (and target), the serial advanced
  // (shot.cpp).
  cShot* AddShot(cChara* shooter, int commandKind, const cEdShot& edShot, const SPAWNREQUEST& request);
  // One sub-step of every shot and sword in list order (shot.cpp): its own
  // update, gravity, the steps on both axes, then removal by the erase
  // areas (firstSubStep only, shots only) or by a block.
  void StepShots(int firstSubStep);

  // --- appearance and floors (appearance.cpp) ---------------------------------------
  void UpdateAppearance();
  int CheckBlockAppearance(cBlockCell& cell);
  int CheckCharaAppearance(cChara& chara);
  int CheckItemAppearance(cItem& item);
  int ApplyFloorEffect(cChara* chara);
  int TouchBlockItem(cChara* chara);

  // --- conditions (flow_conditions.cpp) ---------------------------------------
  int CheckFlowConditions(cFlowState* flowState, cChara* chara);
  int CheckConditions(int mode, cVector<cCondItem>& conditions, cChara* chara);
  int CheckCondition(cCondItem& condition, cChara* chara);

  // --- the world's state ----------------------------------------------------------
  // What the world's own code and the commands read; what only the play
  // scene reads is the scene's (play_scene.h).
  int32_t m_nStageResult = 0;  // PLAYRESULT asked for by a flow command
  cScrollAxis m_ScrollX, m_ScrollY;
  cList<cShot> m_Shots;
  cVector<cList<cChara*>> m_GroupCharas;  // 8 groups; the hero is in its group's list
  cVector<cList<cShot*>> m_GroupShots;    // 8 groups
  cList<cText> m_Texts;
  cList<cEffect> m_Effects;
  cList<cPicture> m_Pictures;
  cScreenEffect m_ScreenEffect;
  cScreenColor m_ScreenColor;
  WAITREQUEST m_Wait;
  std::atomic<int32_t> m_bQuit{0};  // the program closes while a nested loop runs
  cChara* m_lpCurChara = nullptr;   // triggered or stepped now (flow runtime)
  cFlowState* m_lpCurFlowState = nullptr;
  cFlowItemState* m_lpCurItemState = nullptr;
  int32_t m_bItemMessageChained = 0;
  int32_t m_nSubStep = 0;              // 1..N in play, 0 outside
  cVector<int32_t> m_ContactSchedule;  // per sub-step: 1 = group contacts run
  int32_t m_nTimeRemaining = 0;        // seconds, 0..999
  int32_t m_bNoTimeLimit = 0;
  int32_t m_bCheckDeaths = 0;
  cVector<int32_t> m_StageVars;  // 1000
  cVector<char> m_LinkFlags;     // 60
  int32_t m_nObjectSerial = 0, m_nItemSerial = 0, m_nShotSerial = 0;
  cVector<int32_t> m_ToggledCells;
  int32_t m_nFrameCount = 0;
  int32_t m_nNextStage = 0;
  std::string m_strNextStage;
  // Our own: set while CheckGroupContacts runs.
  int32_t m_bInContact = 0;
  // Our own: the contact walks visit only the objects whose grid cells meet
  // (contact_grid.h); 0 visits every pair (the same results, in the same
  // order, at the cost of every pair).
  int32_t m_bBroadPhase = 1;
  cContactStore m_ContactStore;
  // Our own: the block charas of g_Charas in list order while a sub-step
  // runs (made at its start; a summoned block chara is added), so that the
  // block-chara tests walk them instead of every chara. A chara is a block
  // chara or not for its whole life. Outside a sub-step, and for another
  // list, the tests walk the whole list.
  std::vector<cComputerChara*> m_BlockCharas;
  int32_t m_bBlockCharasKept = 0;
  // What g_Charas was when m_BlockCharas was made (its size, first and last
  // chara and m_nCharaListChanges): the list is made anew only when g_Charas
  // has changed since.
  struct CharaListKey {
    size_t size = 0;
    const cComputerChara* front = nullptr;
    const cComputerChara* back = nullptr;
    uint32_t changes = 0;
    bool operator==(const CharaListKey&) const = default;
  } m_BlockCharasOf;
  CharaListKey CurrentCharaListKey() const;
  // Counts the erasures and clears of g_Charas (a sweep, a new stage).
  uint32_t m_nCharaListChanges = 0;
  // Our own: the charas of g_Charas that UpdateAppearance left present and
  // active, in list order, and the last chara of g_Charas then (end() for
  // none). Only UpdateAppearance sets those two flags, so until it runs
  // again every chara that has them is in the list or was added after that
  // last one: the sub-step's step loops walk the list and then the charas
  // added since, instead of every chara. Valid while m_ActiveCharasOf
  // matches g_Charas (ActiveCharasCurrent).
  std::vector<cComputerChara*> m_ActiveCharas;
  cCharaList::iterator m_ActiveCharasLast;
  CharaListKey m_ActiveCharasOf;
  bool ActiveCharasCurrent() const;
  // Our own: every chara of g_Charas in list order, kept while g_Charas
  // keeps its key, and the last of them. With the broad phase on, EachChara
  // walks this array (the processor fetches the records of several charas
  // at once, where the list gives one after the other), then the charas
  // added since it was made.
  std::vector<cComputerChara*> m_CharaOrder;
  cCharaList::iterator m_CharaOrderLast;
  CharaListKey m_CharaOrderOf;
  // Calls visit(chara) for every chara of g_Charas in list order, also one
  // added while the walk runs.
  template <class Visit>
  void EachChara(Visit&& visit);
  // Our own: objects marked removed since the last sweep (the sweep has
  // nothing to do without them).
  int32_t m_nRemovalsPending = 0;
};

// The world state that world code reads: the play scene while it exists
// (its constructor points this at itself), or a world of a test's own.
extern cPlayWorld* g_lpPlayWorld;

// The world containers the play scene fills.
extern cList<cHero> g_Heroes;  // exactly one hero while a stage runs (TheHero, hero.h)
extern cCharaList g_Charas;    // computer charas, in creation order
extern cList<cItem> g_Items;   // free items, in creation order
// The block map (geometry in block_collision.cpp); a large stage's map is
// megabytes, so it comes from the world pool, in huge pages.
using cBlockMap = cVector<cBlockCell, cPoolAllocator<cBlockCell>>;
extern cBlockMap g_BlockMap;
// What the block tests read of every map cell, one byte a cell beside
// g_BlockMap, so that they do not visit the cells' records: the hit kind
// (low four bits) and the pass group + 1 (high four bits), or
// kBlockHitAskCell for a cell whose record must answer (it has appearance
// conditions, to be tested, or values that do not fit). Every write to
// g_BlockMap is followed by SyncBlockHit of the cell (or SyncBlockHits of
// the whole map), which also keeps the block map's running hash
// (world_hash.h); while the sizes differ the records answer.
constexpr uint8_t kBlockHitAskCell = 0xFF;
extern cVector<uint8_t> g_BlockHits;
void SyncBlockHit(int index);
void SyncBlockHits();

template <class Visit>
void cPlayWorld::EachChara(Visit&& visit) {
  if (!m_bBroadPhase) {
    for (cComputerChara& chara : g_Charas) visit(chara);
    return;
  }
  if (const CharaListKey now = CurrentCharaListKey(); !(now == m_CharaOrderOf)) {
    m_CharaOrder.clear();
    for (cComputerChara& chara : g_Charas) m_CharaOrder.push_back(&chara);
    m_CharaOrderLast = g_Charas.empty() ? g_Charas.end() : std::prev(g_Charas.end());
    m_CharaOrderOf = now;
  }
  const size_t count = m_CharaOrder.size();
  const auto last = m_CharaOrderLast;
  for (size_t i = 0; i < count; ++i) visit(*m_CharaOrder[i]);
  for (auto added = last == g_Charas.end() ? g_Charas.begin() : std::next(last); added != g_Charas.end(); ++added)
    visit(*added);
}

inline int8_t cPlayWorld::CellHit(int index, int group) {
  if (static_cast<size_t>(index) < g_BlockHits.size() && g_BlockHits.size() == g_BlockMap.size()) {
    const uint8_t entry = g_BlockHits.data()[index];
    if (entry != kBlockHitAskCell) return (entry >> 4) - 1 == group ? 0 : static_cast<int8_t>(entry & 15);
  }
  return CellHitOfRecord(index, group);
}

// The peak memory making a block map of that many cells for g_Stage takes
// beyond what the present map holds: the new cells' records and the
// inherit flags each keeps on the heap, the block tests' byte and the
// running hash of every cell, and the heap parts of the placed blocks'
// copies, each block as the heap rounds it; or, where more, the new
// storage the present cells move into.
uint64_t BlockMapBytes(uint64_t cells);
// Whether such a map fits the room the system gives (platform's
// MemoryHeadroom) with the memory the rest of a play needs left over.
bool BlockMapFits(uint64_t cells, uint64_t room);

// log2 of the block map's row pitch for a stage width: the bit length of
// width + 19, so that a row holds at least width + 20 cells (0 for a
// negative width, at most 30).
int BlockMapShift(int stageWidth);

// The stage's world sub-steps per frame (N) and its double.
int SubSteps();
double SubStepsD();

// The item part of the summon command (spawning.cpp).
void SummonItem(cList<cItem>& list, int x, int y, const cEdShot& params, const cItemDef& def, int32_t& serial);
// The dark overlay with the hero's window of vision (vision.cpp), made
// again when the hero's sight changes.
void CreateVisionSurfaces(DDSURFACEDATA* first, DDSURFACEDATA* second);
// The run's two vision surfaces (the overlay and its scratch surface), and
// their release (when the play scene ends).
DDSURFACEDATA* VisionSurfaces();
void ReleaseVisionSurfaces();
// The touch effect of an item on a chara; PLAYRESULT (contact.cpp).
int ApplyItemTouch(cItem* item, cChara* chara);
// Lets the blocks of the block map test their appearance conditions.
void InstallBlockAppearanceCheck();
// The sub-steps of a frame (n) at which the group contacts run, spread for
// m checks per frame (0: every sub-step).
void BuildContactSchedule(cVector<int32_t>& schedule, int n, int m);
// The placing of objects (spawning.cpp): the pixel of the centre of stage
// cell n along an axis (past the map's 10-cell margin); an object's body
// moved by dx, dy; an object's group list index, -1 for a group outside the
// eight.
double CellCentre(int n);
void ShiftBody(cGameObject& object, double dx, double dy);
int GroupIndex(const cGameObject& object);
