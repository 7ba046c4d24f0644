/*
 * Loads, migrates, validates and saves flows and the commands in them. The two types are
 * recursive: cFlow::Load reads its commands, and cFlowItem::Load reads the flows a command
 * carries, with t_flowNesting counting the depth; validation and saving walk the same tree. A load
 * reads the stored form first, then brings old kind numbers and parameter layouts up to date, and
 * only then validates against the database, because validation assumes the current numbering.
 * Palette references are checked by a separate walk that needs the sizes of both palettes.
 */
#include "records/flow.h"

#include <algorithm>

namespace {

// Carried flows nest (a command carries flows whose commands carry flows):
// a file deeper than this is refused rather than read on an ever deeper
// stack.
constexpr int kMaxFlowNesting = 64;
// Counts the cFlowItem::Load calls now open on this thread, so loads on different threads do not
// add to each other's depth.
thread_local int t_flowNesting = 0;

// Undoes the count on each way out of cFlowItem::Load, including the early returns for a short
// file.
struct NestingGuard {
  NestingGuard() { ++t_flowNesting; }
  ~NestingGuard() { --t_flowNesting; }
};

// Parameter access for the migrations of old files, whose parameter lists
// may be shorter than the step expects: a missing parameter reads 0 and is
// not written.
int32_t Param(const cVector<int32_t>& params, int i) {
  return i < static_cast<int>(params.size()) ? params.data()[i] : 0;
}
void SetParam(cVector<int32_t>& params, int i, int32_t value) {
  if (i < static_cast<int>(params.size())) params.data()[i] = value;
}

// Sizes the list to n (new elements 0, surplus ones dropped).
void ResizeParams(cVector<int32_t>& params, int n) { params.resize(static_cast<size_t>(n), 0); }

// Moves elements i .. n-2 up one place (the last one is lost) and sets
// element i.
void InsertParam(cVector<int32_t>& params, int i, int32_t value) {
  // The list does not grow, so callers resize it first to make room at the end: {7, 8} resized to
  // 3 is {7, 8, 0}, and inserting 0 at 1 gives {7, 0, 8}. The loop runs downwards so that each
  // element is copied before it is overwritten.
  const int n = static_cast<int>(params.size());
  if (i >= n) return;
  for (int k = n - 1; k > i; --k) params.data()[k] = params.data()[k - 1];
  params.data()[i] = value;
}

// The status operation's statuses shifted when a status was inserted: the
// first status (p4) names a chara status when p0 = 0 and p3 is not the
// system; the second (p13) when p6 = 2 and p12 is not the system.
void ShiftStatusOperation(cVector<int32_t>& p, int from) {
  // The 2 for the system is the numbering before version 767, whose step later moves it to 5, so
  // this must run before that step. With from = 9, status 9 stays and 10 becomes 11.
  if (Param(p, 0) == 0 && Param(p, 3) != 2 && Param(p, 4) > from) SetParam(p, 4, Param(p, 4) + 1);
  if (Param(p, 6) == 2 && Param(p, 12) != 2 && Param(p, 13) > from) SetParam(p, 13, Param(p, 13) + 1);
}

bool OutOfRange(int32_t value, DbList list) {
  // The unsigned comparison catches negative numbers as well: -1 becomes 4294967295. With an empty
  // list every value is out of range.
  return static_cast<uint32_t>(value) >= static_cast<uint32_t>(DatabaseCount(list));
}

bool OutOfRange(int32_t value, int count) {
  return static_cast<uint32_t>(value) >= static_cast<uint32_t>(count < 0 ? 0 : count);
}

}  // namespace

// ---- cFlowItem ---------------------------------------------------------------

cFlowItem::cFlowItem() {
  Clear();
  // Set after Clear() because it is the one field that does not start at 0.
  m_bSoundOnScreen = 1;
}

cFlowItem::cFlowItem(const cFlowItem&) = default;
cFlowItem::cFlowItem(cFlowItem&&) noexcept = default;
cFlowItem& cFlowItem::operator=(const cFlowItem&) = default;
cFlowItem& cFlowItem::operator=(cFlowItem&&) noexcept = default;
cFlowItem::~cFlowItem() = default;

// The version is ignored because these fields are the same in each file version. The number fields
// are registered in file order, which differs from the order of the members, so regrouping the
// members must not reorder these calls.
void cFlowItem::SetupFields(int) {
  ClearDescs();
  AddField1(&m_cList, 1);
  AddField1(&m_cKind, 1);
  AddStrings(&m_strText, 1);
  AddField2(&m_sUseTime, 1);
  AddField2(&m_sUseTimeClone, 1);
  AddField1(&m_bParallel, 1);
  AddField2(&m_sSound, 1);
  AddField1(&m_bSoundOnScreen, 1);
  AddField2(&m_sAnime, 1);
}

int cFlowItem::Load(std::FILE* file) {
  NestingGuard nesting;
  // The guard has already counted this command, so 64 levels load and the 65th is refused.
  if (t_flowNesting > kMaxFlowNesting) {
    ReportFileError(file, "flows nested more than %d deep at offset %ld", kMaxFlowNesting, std::ftell(file));
    return 0;
  }
  if (!cRecord::Load(file)) return 0;
  const int v = g_nFileVersion;

  int32_t present = 0;
  if (!ReadValue(file, present)) return 0;
  // Dropped before the flag is acted on, so a command that is loaded again does not keep a move
  // record the file lacks.
  m_spMove.reset();
  if (present && !m_spMove.Create().Load(file)) return 0;
  if (!ReadValue(file, present)) return 0;
  m_spShot.reset();
  if (present && !m_spShot.Create().Load(file)) return 0;
  if (v >= 764) {
    if (!ReadValue(file, present)) return 0;
    m_spCondList.reset();
    if (present && !m_spCondList.Create().Load(file)) return 0;
  }
  if (!LoadFlows(m_vFlow, file)) return 0;

  if (!LoadValueList(m_vParam, file)) return 0;

  // Must come before Validate, which sizes the parameters by the current kind; run on an old kind
  // number, it could cut off values the migration still has to move.
  if (v < 881) MigrateParams(v);
  if (!KeepDeletedFlows()) PurgeDeletedFlows(m_vFlow);
  Validate();
  return 1;
}

// The steps run in version order, each seeing the ones before. They act on
// the kind number stored at that point: before the shift of version 734 a
// kind above 23 is the old kind of that number.
void cFlowItem::MigrateParams(int v) {
  cVector<int32_t>& p = m_vParam;
  // Item kinds 0 and 1 give flow kinds 15 and 16 through the offset without being those commands.
  // The steps for kinds up to 16 therefore also test flowList.
  const bool flowList = m_cList != 1;
  int k = FlowKind();

  if (v < 145 && k == 17) ResizeParams(p, 9);
  if (v < 166 && k == 35) {
    ResizeParams(p, 2);
    SetParam(p, 1, 1);
  }
  if (v < 168 && k == 22) ShiftStatusOperation(p, 9);
  if (v < 189 && k == 21) {
    ResizeParams(p, 16);
    InsertParam(p, 2, 0);
  }
  if (v < 194 && k == 31) {
    ResizeParams(p, 15);
    InsertParam(p, 6, 1);
  }
  if (v < 195 && (k == 29 || k == 30)) {
    ResizeParams(p, 3);
    InsertParam(p, 1, 0);
  }
  if (v < 203 && flowList && (k == 14 || k == 15)) p.clear();
  if (v < 203 && flowList && k == 16) ResizeParams(p, 4);
  // Files older than 168 have passed the shift at 9 as well, so their status 10 goes to 11 and
  // then 12, while status 5 only becomes 6 here.
  if (v < 203 && k == 22) ShiftStatusOperation(p, 4);
  if (v < 210 && k == 23 && Param(p, 0) != 2 && Param(p, 1) > 5) SetParam(p, 1, Param(p, 1) + 1);
  if (v < 219 && k == 25 && Param(p, 0) == 3) SetParam(p, 1, std::min(Param(p, 1) + 1, 119));
  if (v < 220 && flowList && k == 11 && m_spShot)
    m_spShot->m_nGraphic = static_cast<int16_t>(std::min(m_spShot->m_nGraphic + 1, 119));
  if (v < 514 && flowList && k == 5 && m_spMove) {
    m_spMove->m_sAngle = 0;
    m_spMove->m_sAngleClone = 0;
    m_spMove->m_bMirrorAngle = 1;
  }
  if (v < 545 && k == 19) {
    ResizeParams(p, 18);
    SetParam(p, 10, 1);
  }
  if (v < 545 && k == 31) {
    ResizeParams(p, 15);
    SetParam(p, 11, 0);
  }
  // Replaces the 1 the step for 545 has just written, so in the end parameter 0 decides this value
  // for all files before 546.
  if (v < 546 && k == 19) SetParam(p, 10, (Param(p, 0) == 0 || Param(p, 0) == 7) ? 1 : 0);
  if (v < 547 && k == 19) {
    ResizeParams(p, 18);
    SetParam(p, 11, 0);
    SetParam(p, 12, 0);
    SetParam(p, 13, 0);
    SetParam(p, 14, 1);
    SetParam(p, 15, 0);
  }
  if (v < 547 && k == 31) {
    ResizeParams(p, 15);
    SetParam(p, 12, 0);
    SetParam(p, 13, 0);
  }
  if (v < 556 && k == 19) {
    ResizeParams(p, 18);
    SetParam(p, 16, 1);
  }
  if (v < 722 && k == 17 && Param(p, 0) > 1) SetParam(p, 0, Param(p, 0) + 1);
  if (v < 723 && k == 19) {
    ResizeParams(p, 18);
    SetParam(p, 17, 0);
  }
  if (v < 723 && k == 31) {
    ResizeParams(p, 15);
    SetParam(p, 14, 0);
  }
  // A kind was inserted at 24: later kinds move up one, and arrangements
  // that name them follow.
  if (v < 734) {
    // Adding one to the stored kind works for both lists: item kind 12 is flow kind 27 and becomes
    // 13, flow kind 28. k is read again because the steps below use the new numbers, so the 879
    // step for kind 28 also reaches an old 27.
    if (k > 23) {
      m_cKind = static_cast<int8_t>(m_cKind + 1);
      k = FlowKind();
    }
    if (k == 38 && Param(p, 0) > 23) SetParam(p, 0, Param(p, 0) + 1);
  }
  // Uses the layout before the insertion for 767, which then moves these values from 10, 11 and 14
  // to 11, 12 and 15.
  if (v < 747 && k == 21) {
    ResizeParams(p, 16);
    SetParam(p, 10, 0);
    SetParam(p, 11, 1);
    SetParam(p, 14, 0);
  }
  if (v < 760 && flowList && k == 16) {
    ResizeParams(p, 4);
    SetParam(p, 3, 0);
  }
  // Files before 764 hold no condition list, so this kind gets a fresh one that is switched off.
  if (v < 764 && flowList && k == 16) m_spCondList.Create().m_bEnabled = 0;
  // Makes room for six values at 4: an old 4 becomes 10, while 0 to 3 stay.
  if (v < 767 && flowList && k == 9 && Param(p, 0) > 3) SetParam(p, 0, Param(p, 0) + 6);
  if (v < 767 && k == 20 && m_spMove && m_spMove->m_cPosMode > 1)
    m_spMove->m_cPosMode = static_cast<int8_t>(m_spMove->m_cPosMode + 3);
  if (v < 767 && k == 21) {
    ResizeParams(p, 16);
    InsertParam(p, 0, 0);
  }
  if (v < 767 && k == 22) {
    if (Param(p, 0) == 0 && Param(p, 3) > 1) SetParam(p, 3, Param(p, 3) + 3);
    if (Param(p, 6) == 2 && Param(p, 12) > 1) SetParam(p, 12, Param(p, 12) + 3);
  }
  if (v < 767 && k == 23 && Param(p, 0) > 1) SetParam(p, 0, Param(p, 0) + 3);
  if (v < 820 && k == 23) ResizeParams(p, 5);
  if (v < 879 && k == 28) {
    ResizeParams(p, 2);
    SetParam(p, 1, 0);
  }
}

void cFlowItem::Validate() {
  // The cast reads the 16-bit field as unsigned, so an entry number above 32767, held as a
  // negative value, is still compared as the number it stands for.
  if (OutOfRange(static_cast<uint16_t>(m_sAnime), DbList::Anime)) m_sAnime = 0;
  if (OutOfRange(static_cast<uint16_t>(m_sSound), DbList::Sound)) m_sSound = 0;

  const bool itemList = m_cList == 1;
  const cVector<CmdKindEntry>& kinds = itemList ? g_ItemCmdKinds : g_FlowCmdKinds;
  // Comes before the switch so that the checks see a list of the kind's own length; added
  // parameters are 0 and surplus ones are lost.
  ResizeParams(m_vParam, kinds[m_cKind].count);

  cVector<int32_t>& p = m_vParam;
  const int k = FlowKind();
  switch (k) {
    case FLOWCMD_SWORD:
      if (!itemList && m_spShot) {
        if (OutOfRange(m_spShot->SwordType(), DbList::SwordType)) m_spShot->m_nMoveType = 0;
        // The use time is the sword's whole swing: its frame durations
        // summed as 16-bit values, held at 9999.
        int16_t sum = 0;
        const int type = m_spShot->SwordType();
        // Checked again because an empty sword type list has no valid type to fall back on; the
        // sum, and with it the use time, is then 0.
        if (type < DatabaseCount(DbList::SwordType)) {
          const int frames = SwordFrameCount(type);
          for (int i = 0; i < frames; ++i) {
            sum = static_cast<int16_t>(sum + static_cast<int16_t>(SwordFrameDuration(type, i)));
            if (sum >= 9999) sum = 9999;
          }
        }
        m_sUseTime = sum;
      }
      break;
    case FLOWCMD_CHANGE_GRAPHIC:
      if (Param(p, 0) == 4 && OutOfRange(Param(p, 1), DbList::BmpCharaExc)) SetParam(p, 1, 1);
      break;
    case FLOWCMD_CHANGE_ANIME_SET:
      if (OutOfRange(Param(p, 0), DbList::AnimeSet)) SetParam(p, 0, 0);
      break;
    case FLOWCMD_ANIME:
    case FLOWCMD_EFFECT:
    case FLOWCMD_CHARA_EFFECT:
    case FLOWCMD_SCREEN_EFFECT:
    case FLOWCMD_PICTURE:
    case FLOWCMD_SOUND:
    case FLOWCMD_BGM: {
      DbList list = k == FLOWCMD_ANIME           ? DbList::Anime
                    : k == FLOWCMD_EFFECT        ? DbList::Effect
                    : k == FLOWCMD_CHARA_EFFECT  ? DbList::CharaEffect
                    : k == FLOWCMD_SCREEN_EFFECT ? DbList::ScrEffect
                    : k == FLOWCMD_PICTURE       ? DbList::Picture
                    : k == FLOWCMD_SOUND         ? DbList::Sound
                                                 : DbList::Bgm;
      // Only numbers outside the list become 1. A 0 passes the check as long as the list has
      // entries, so it is kept.
      if (OutOfRange(Param(p, 0), list)) SetParam(p, 0, 1);
      break;
    }
    default: break;
  }
  for (cFlow& flow : m_vFlow) flow.Validate();
}

// Load, Save and Validate do not call this, so the caller has to run it once both palettes are
// known.
void cFlowItem::ValidatePaletteRefs(const PaletteSizes& common, const PaletteSizes& stage) {
  const int k = FlowKind();
  const bool flowList = m_cList != 1;
  if (flowList && (k == FLOWCMD_SHOT || k == FLOWCMD_SWORD) && m_spShot) {
    cEdShot& shot = *m_spShot;
    // Here 1 is the common palette and 2 the stage one, and a bad reference is switched off with
    // 0. The summons and the item acquisition below count from 0 for common and 1 for stage, and
    // fall back to entry 1 instead.
    if (shot.m_nItemPalette == 1 || shot.m_nItemPalette == 2) {
      const PaletteSizes& palette = shot.m_nItemPalette == 1 ? common : stage;
      if (OutOfRange(static_cast<uint16_t>(shot.m_nItemNo), palette.items)) {
        shot.m_nItemPalette = 0;
        shot.m_nItemNo = 0;
      }
    }
  }
  // The range test relies on the block, chara and item summons having consecutive kind numbers in
  // that order.
  if (flowList && k >= FLOWCMD_SUMMON_BLOCK && k <= FLOWCMD_SUMMON_ITEM && m_spShot) {
    cEdShot& shot = *m_spShot;
    if (shot.m_nPalette == 0 || shot.m_nPalette == 1) {
      const PaletteSizes& palette = shot.m_nPalette == 0 ? common : stage;
      const int count = k == FLOWCMD_SUMMON_BLOCK   ? palette.blocks
                        : k == FLOWCMD_SUMMON_CHARA ? palette.charas
                                                    : palette.items;
      if (OutOfRange(static_cast<uint16_t>(shot.m_nPaletteNo), count)) shot.m_nPaletteNo = 1;
    }
  }
  if (k == FLOWCMD_GET_ITEM && (Param(m_vParam, 0) == 0 || Param(m_vParam, 0) == 1)) {
    const PaletteSizes& palette = Param(m_vParam, 0) == 0 ? common : stage;
    if (OutOfRange(Param(m_vParam, 1), palette.items)) SetParam(m_vParam, 1, 1);
  }
  for (cFlow& flow : m_vFlow) flow.ValidatePaletteRefs(common, stage);
}

void cFlowItem::Save(std::FILE* file) {
  // Saving may change the command in memory, since out-of-range references are reset before
  // anything is written.
  Validate();
  cRecord::Save(file);
  WriteValue(file, static_cast<int32_t>(m_spMove ? 1 : 0));
  if (m_spMove) m_spMove->Save(file);
  WriteValue(file, static_cast<int32_t>(m_spShot ? 1 : 0));
  if (m_spShot) m_spShot->Save(file);
  WriteValue(file, static_cast<int32_t>(m_spCondList ? 1 : 0));
  if (m_spCondList) m_spCondList->Save(file);
  SaveRecordList(m_vFlow, file);
  // The count has to match the block that follows, because the reader uses it to find the end of
  // the command.
  WriteValue(file, static_cast<int32_t>(m_vParam.size()));
  WriteBytes(file, m_vParam.data(), sizeof(int32_t) * m_vParam.size());
}

// ---- cFlow -------------------------------------------------------------------

cFlow::cFlow() { Clear(); }

void cFlow::SetupFields(int version) {
  ClearDescs();
  // Each test must match the version that brought the field in, or the fields after it are read
  // from the wrong bytes. A version 700 file has the name but neither of the two target fields.
  if (version >= 676) AddStrings(&m_strName, 1);
  AddField1(&m_cID, 1);
  AddField1(&m_cGroup, 1);
  AddField1(&m_bDeleted, 1);
  AddField1(&m_cCondMode, 1);
  AddField1(&m_bCondLatch, 1);
  AddField1(&m_cTrigger, 1);
  if (version >= 762) AddField1(&m_bSourceToTarget, 1);
  if (version >= 767) AddField1(&m_cSourceTarget, 1);
  AddField1(&m_cKeyInterval, 1);
  AddField1(&m_bKeyRepeat, 1);
}

int cFlow::Load(std::FILE* file) {
  // The order is the file's order, and the chain stops at the first part that fails, leaving the
  // later lists unread.
  if (!cRecord::Load(file) || !LoadRecordList(m_vCond, file) || !LoadKeyConds(m_vKeyCond, file) ||
      !LoadFlowItems(m_vItem, file))
    return 0;
  const int v = g_nFileVersion;
  if (v < 881) {
    // Trigger kinds were inserted at 11 (131), 5 (163) and 18 (761); before
    // 163 only flows that always run kept their group.
    if (v <= 131 && m_cTrigger >= 11) ++m_cTrigger;
    if (v < 163 && m_cTrigger != TRIGGER_ALWAYS) m_cGroup = 0;
    if (v < 164 && m_cTrigger >= 5) m_cTrigger = static_cast<int8_t>(m_cTrigger + 2);
    if (v < 762 && m_cTrigger >= 18) m_cTrigger = static_cast<int8_t>(m_cTrigger + 3);
  }
  // The name still had to be read to get past it in the file; a flow saved after loading therefore
  // has an empty one.
  m_strName.clear();
  Validate();
  return 1;
}

void cFlow::Save(std::FILE* file) {
  Validate();
  cRecord::Save(file);
  SaveRecordList(m_vCond, file);
  SaveRecordList(m_vKeyCond, file);
  SaveRecordList(m_vItem, file);
}

void cFlow::Validate() {
  for (cCondItem& cond : m_vCond) cond.Validate();
  for (cKeyCond& key : m_vKeyCond) key.Validate();
  // Each command validates the flows it carries, so one call here covers the whole tree below this
  // flow.
  for (cFlowItem& item : m_vItem) item.Validate();
}

void cFlow::ValidatePaletteRefs(const PaletteSizes& common, const PaletteSizes& stage) {
  for (cFlowItem& item : m_vItem) item.ValidatePaletteRefs(common, stage);
}

// ---- Lists -------------------------------------------------------------------

int LoadFlows(cVector<cFlow>& target, std::FILE* file) { return LoadRecordList(target, file); }
int LoadFlowItems(cFlowItems& target, std::FILE* file) { return LoadRecordList(target, file); }

// Works on this one list only. Flows carried by commands are purged as each command loads, while
// LoadFlows adds no purge for the list it fills.
void PurgeDeletedFlows(std::vector<cFlow>& flows) {
  std::erase_if(flows, [](const cFlow& flow) { return flow.m_bDeleted != 0; });
}
