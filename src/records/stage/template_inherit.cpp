// Palette-template inheritance: while a block, chara or item definition
// loads, it copies the property groups flagged in its m_InheritFlags from
// its template entry in the common palette (kind 1) or in the current
// stage's palette (kind 2). The copy happens once; afterwards the definition
// holds the values as its own. A template reference that names no entry of
// those palettes loses its kind here, as the definition loads; its holder
// checks it again against its own palettes when it validates.
//
// Palette lists load element by element into lists already sized with
// default elements, so a template that stands before its user in the same
// list gives its loaded values and one that stands after it the defaults.
#include <cstddef>

#include "records/record_list.h"
#include "records/stage/block_def.h"
#include "records/stage/chara_def.h"
#include "records/stage/item_def.h"
#include "records/stage/palette.h"
#include "records/stage/stage.h"

namespace {

// The template a definition names, or null: none for kind 0 or index 0
// (entry 0 is the class default). An index outside the list (taken as
// unsigned, so a negative one too; 0 in an empty list) clears the kind and
// keeps the index. A kind other than 1 and 2 names no template (a
// definition is never its own template: copying a command list onto itself
// would lose its sub-records).
template <class T>
const T* FindTemplate(T& def, cVector<T>& common, cVector<T>& stage) {
  if (def.m_TemplateKind == 0) return nullptr;
  cVector<T>* list = def.m_TemplateKind == 1 ? &common : def.m_TemplateKind == 2 ? &stage : nullptr;
  if (!list) return nullptr;
  const int index = def.m_TemplateIndex;
  if (index < 0 || static_cast<size_t>(index) >= list->size()) {
    def.m_TemplateKind = 0;
    return nullptr;
  }
  if (index == 0) return nullptr;
  const T* templ = &(*list)[index];
  return templ == &def ? nullptr : templ;
}

template <class T, size_t N>
void RunCopies(T& def, const T& templ, void (*const (&copies)[N])(T&, const T&)) {
  const size_t n = def.m_InheritFlags.size() < N ? def.m_InheritFlags.size() : N;
  for (size_t i = 0; i < n; ++i)
    if (def.m_InheritFlags[static_cast<int>(i)]) copies[i](def, templ);
}

// Groups 0 and 1 of blocks and items (and charas, which keep the same
// members).
template <class T>
void CopyText(T& d, const T& t) {
  d.m_Text = t.m_Text;
}
template <class T>
void CopyConds(T& d, const T& t) {
  AssignRecords(d.m_Conds, t.m_Conds);
  d.m_CondMode = t.m_CondMode;
  d.m_CondOnce = t.m_CondOnce;
}

using BlockCopy = void (*)(cBlockDef&, const cBlockDef&);
const BlockCopy kBlockCopies[cBlockDef::kInheritGroups] = {
    CopyText<cBlockDef>,
    CopyConds<cBlockDef>,
    [](cBlockDef& d, const cBlockDef& t) {
      d.m_GraphicKind = t.m_GraphicKind;
      d.m_GraphicNumber = t.m_GraphicNumber;
      d.m_GraphicSub = t.m_GraphicSub;
    },
    [](cBlockDef& d, const cBlockDef& t) { d.m_Layer = t.m_Layer; },
    [](cBlockDef& d, const cBlockDef& t) { d.m_Hidden = t.m_Hidden; },
    [](cBlockDef& d, const cBlockDef& t) {
      d.m_MarkShow = t.m_MarkShow;
      d.m_MarkNumber = t.m_MarkNumber;
    },
    [](cBlockDef& d, const cBlockDef& t) { d.m_HitKind = t.m_HitKind; },
    [](cBlockDef& d, const cBlockDef& t) { d.m_PassGroup = t.m_PassGroup; },
    [](cBlockDef& d, const cBlockDef& t) {
      d.m_FloorKind = t.m_FloorKind;
      d.m_FloorValue = t.m_FloorValue;
    },
    [](cBlockDef& d, const cBlockDef& t) {
      d.m_ItemPalette = t.m_ItemPalette;
      d.m_ItemIndex = t.m_ItemIndex;
    },
    [](cBlockDef& d, const cBlockDef& t) { d.m_Protected = t.m_Protected; },
};

using CharaCopy = void (*)(cCharaDef&, const cCharaDef&);
#define CHARA_COPY(...) [](cCharaDef& d, const cCharaDef& t) { __VA_ARGS__; }
#define C(m) d.m = t.m
const CharaCopy kCharaCopies[cCharaDef::kInheritGroups] = {
    CopyText<cCharaDef>,
    CHARA_COPY(C(m_Operator); C(m_OperatorOption)),
    CHARA_COPY(C(m_Faction)),
    CHARA_COPY(C(m_CharaId)),
    CopyConds<cCharaDef>,
    CHARA_COPY(C(m_Facing)),
    CHARA_COPY(C(m_Clones)),
    CHARA_COPY(C(m_SpawnBaseX); C(m_SpawnStepX); C(m_SpawnMirrorX)),
    CHARA_COPY(C(m_SpawnBaseY); C(m_SpawnStepY); C(m_SpawnMirrorY)),
    CHARA_COPY(C(m_GraphicNumber); C(m_GraphicKind); C(m_GraphicSub)),
    CHARA_COPY(C(m_AnimeSet)),
    CHARA_COPY(C(m_Z)),
    CHARA_COPY(C(m_Transparent)),
    CHARA_COPY(C(m_CharaEffect); C(m_CharaEffectMode); C(m_CharaEffectRepeat)),
    CHARA_COPY(C(m_DeathEffect); C(m_DeathEffectMode)),
    CHARA_COPY(C(m_MarkShow); C(m_MarkNumber)),
    CHARA_COPY(C(m_FixedFacing)),
    CHARA_COPY(C(m_MoveMode)),
    CHARA_COPY(C(m_Invincible); C(m_InvincibleOption)),
    CHARA_COPY(C(m_BlockChara)),
    CHARA_COPY(C(m_Giant)),
    CHARA_COPY(C(m_ScrollSync)),
    CHARA_COPY(C(m_VisionKind); C(m_Sight)),
    CHARA_COPY(C(m_MaxHP)),
    CHARA_COPY(C(m_MaxSP)),
    CHARA_COPY(C(m_BodyBox)),
    CHARA_COPY(C(m_Power)),
    CHARA_COPY(C(m_Impact)),
    CHARA_COPY(C(m_HitEffect)),
    CHARA_COPY(C(m_Defence)),
    CHARA_COPY(C(m_ImpactResist)),
    CHARA_COPY(C(m_Stop)),
    CHARA_COPY(C(m_ActiveRange); C(m_AppearRule)),
    CHARA_COPY(C(m_GroupFlagOn); C(m_GroupFlag)),
    CHARA_COPY(C(m_Score)),
    CHARA_COPY(C(m_HitBoxFlag)),
    // The flows: as many default flows (key window 3) as the template has,
    // each assigned from the template's; a template without flows leaves one
    // default flow, which the validation after the load removes as empty.
    [](cCharaDef& d, const cCharaDef& t) {
      cFlow defaultFlow;
      defaultFlow.m_cKeyInterval = 3;
      d.m_Flows.resize(t.m_Flows.empty() ? 1 : t.m_Flows.size(), defaultFlow);
      if (t.m_Flows.empty()) d.m_Flows[0] = defaultFlow;
      for (size_t i = 0; i < t.m_Flows.size(); ++i) d.m_Flows[i] = t.m_Flows[i];
    },
};
#undef C
#undef CHARA_COPY

using ItemCopy = void (*)(cItemDef&, const cItemDef&);
const ItemCopy kItemCopies[cItemDef::kInheritGroups] = {
    CopyText<cItemDef>,
    CopyConds<cItemDef>,
    [](cItemDef& d, const cItemDef& t) { d.m_ItemValueA = t.m_ItemValueA; },
    [](cItemDef& d, const cItemDef& t) { d.m_ItemValueB = t.m_ItemValueB; },
    [](cItemDef& d, const cItemDef& t) {
      d.m_GraphicKind = t.m_GraphicKind;
      d.m_GraphicNumber = t.m_GraphicNumber;
      d.m_GraphicSub = t.m_GraphicSub;
    },
    [](cItemDef& d, const cItemDef& t) { d.m_ItemValueC = t.m_ItemValueC; },
    [](cItemDef& d, const cItemDef& t) { d.m_Hidden = t.m_Hidden; },
    [](cItemDef& d, const cItemDef& t) {
      d.m_MarkShow = t.m_MarkShow;
      d.m_MarkNumber = t.m_MarkNumber;
    },
    [](cItemDef& d, const cItemDef& t) { d.m_Size = t.m_Size; },
    [](cItemDef& d, const cItemDef& t) { d.m_PickupKind = t.m_PickupKind; },
    [](cItemDef& d, const cItemDef& t) { d.m_Popup = t.m_Popup; },
    [](cItemDef& d, const cItemDef& t) { d.m_Sound = t.m_Sound; },
    [](cItemDef& d, const cItemDef& t) { AssignRecords(d.m_Commands, t.m_Commands); },
};

}  // namespace

void cBlockDef::InheritFromTemplate() {
  if (const cBlockDef* t = FindTemplate(*this, g_CommonPalette.m_Blocks, g_Stage.m_PaletteBlocks))
    RunCopies(*this, *t, kBlockCopies);
}

void cCharaDef::InheritFromTemplate() {
  if (const cCharaDef* t = FindTemplate(*this, g_CommonPalette.m_Charas, g_Stage.m_PaletteCharas))
    RunCopies(*this, *t, kCharaCopies);
}

void cItemDef::Inherit() {
  if (const cItemDef* t = FindTemplate(*this, g_CommonPalette.m_Items, g_Stage.m_PaletteItems))
    RunCopies(*this, *t, kItemCopies);
}
