/*
 * Gives block definitions their file layout, their repair on load and save, and their hit test.
 * Load reads the generic block and the placed part, then migrates, inherits and validates, in that
 * order; Save validates before it writes. The hit test and drawing reach the play scene through
 * two function pointers that start null, so definitions can be loaded and saved without one.
 */
#include "records/stage/block_def.h"

#include "foundation/sjis_literal.h"

BlockAppearanceCheck g_BlockAppearanceCheck = nullptr;
BlockDrawer g_BlockDrawer = nullptr;

const char* const g_OnOffLabels[] = {"OFF", "ON", ""};
const char* const g_OnOffLabels2[] = {"OFF", "ON", ""};
const char* const g_TemplateKindLabels[] = {"継承しない"_sj, "コモンパレット"_sj, "ステージパレット"_sj, ""};
const char* const g_TemplateKindCommonLabels[] = {"継承しない"_sj, "コモンパレット"_sj, ""};
// The stage palette is entry 1 here but entry 2 in g_TemplateKindLabels, so an index into one list
// does not fit the other.
const char* const g_TemplateKindStageLabels[] = {"継承しない"_sj, "ステージパレット"_sj, ""};
const char* const g_TemplateKindNoneLabels[] = {"継承しない"_sj, ""};
const char* const g_PaletteLabels[] = {"ステージパレット"_sj, "コモンパレット"_sj, ""};
const char* const g_GraphicKindLabels[] = {"ブロック"_sj, "キャラ"_sj, "アイテム"_sj, "ショット"_sj, "専用bmp"_sj, ""};
const char* const g_GraphicKindLabels2[] = {"ブロック"_sj, "キャラ"_sj, "アイテム"_sj, "ショット"_sj, "専用bmp"_sj, ""};
const char* const g_MarkLabels[] = {"表示しない"_sj, "表示する"_sj, "エディターでのみ表示"_sj, ""};
const char* const g_BlockHitLabels[] = {"当たらない"_sj, "当たる"_sj, "主人公が当たると即死"_sj, ""};
const char* const g_PassGroupLabels[] = {"なし"_sj, "0", "1", "2", "3", "4", "5", "6", "7", ""};
const char* const g_FloorKindLabels[] = {"なし"_sj,
                                         "ジャンプ X=高さ(hbl)"_sj,
                                         "ジャンプ禁止"_sj,
                                         "移動速度変更 X=％"_sj,
                                         "左移動 X=移動速度"_sj,
                                         "右移動 X=移動速度"_sj,
                                         ""};
const char* const g_ItemPaletteLabels[] = {"なし"_sj, "コモンパレット"_sj, "ステージパレット"_sj, ""};
const char* const g_ItemPaletteCommonLabels[] = {"なし"_sj, "コモンパレット"_sj, ""};

void MigrateShotGraphic(int8_t kind, int16_t& number) {
  // Shot number 5 becomes 6, while 118 and 119 both end at 119.
  if (g_nFileVersion < 219 && kind == 3) {
    number = static_cast<int16_t>(number + 1);
    if (number > 119) number = 119;
  }
}

cBlockDef::cBlockDef() { Reset(); }

void cBlockDef::Reset() {
  Clear();
  m_InheritFlags.assign(kInheritGroups, 0);
  m_HitKind = BLOCKHIT_SOLID;
  // -1 stands for no group because 0 is a real one.
  m_PassGroup = -1;
  m_GraphicNumber = 0;
}

// Order and widths are the file layout: twelve 1-byte, five 2-byte and one 4-byte field make 12 +
// 10 + 4 = 26 bytes. Position, flags and conditions are not registered; LoadPlacedPart and
// SavePlacedPart move them.
void cBlockDef::SetupFields(int) {
  ClearDescs();
  AddField1(&m_TemplateKind, 1);
  AddField2(&m_TemplateIndex, 1);
  AddField1(&m_CondMode, 1);
  AddField1(&m_CondOnce, 1);
  AddField2(&m_GraphicNumber, 1);
  AddField1(&m_GraphicKind, 1);
  AddField2(&m_GraphicSub, 1);
  AddField1(&m_Layer, 1);
  AddField1(&m_Hidden, 1);
  AddField1(&m_MarkShow, 1);
  AddField2(&m_MarkNumber, 1);
  AddField1(&m_HitKind, 1);
  AddField1(&m_PassGroup, 1);
  AddField1(&m_FloorKind, 1);
  AddField4(&m_FloorValue, 1);
  AddField1(&m_ItemPalette, 1);
  AddField2(&m_ItemIndex, 1);
  AddField1(&m_Protected, 1);
  AddStrings(&m_Text, 1);
}

int cBlockDef::Load(std::FILE* file) {
  if (!cRecord::Load(file) || !LoadPlacedPart(*this, file)) return 0;
  // Only the number read from the file may be renumbered. After inheriting, a graphic number
  // copied from a template would be shifted as well. Validate comes last so that it also sees
  // inherited values.
  MigrateShotGraphic(m_GraphicKind, m_GraphicNumber);
  InheritFromTemplate();
  Validate();
  return 1;
}

void cBlockDef::Save(std::FILE* file) {
  Validate();
  cRecord::Save(file);
  SavePlacedPart(*this, file);
}

void cBlockDef::Validate() {
  // A block without a graphic can neither be hit nor protected. The old hit kind is overwritten,
  // so giving the block a graphic later does not bring it back.
  if (m_GraphicNumber == 0) {
    m_HitKind = 0;
    m_Protected = 0;
  }
}

void cBlockDef::ValidateTemplateRef(const PaletteSizes& common, const PaletteSizes& stage) {
  ClearDanglingPaletteRef(m_TemplateKind, m_TemplateIndex, common.blocks, stage.blocks);
}

void cBlockDef::ValidateItemRef(const PaletteSizes& common, const PaletteSizes& stage) {
  ClearDanglingPaletteRef(m_ItemPalette, m_ItemIndex, common.items, stage.items);
}

int8_t cBlockDef::GetHit(int group) {
  // A block without conditions skips the check, as does one tested while no check is set. With
  // m_PassGroup at -1, groups from 0 up get the hit kind.
  if (!m_Conds.empty() && g_BlockAppearanceCheck && !g_BlockAppearanceCheck(*this)) return 0;
  if (m_PassGroup == group) return 0;
  return m_HitKind;
}

void cBlockDef::Draw(void* target, int x, int y) const {
  if (g_BlockDrawer) g_BlockDrawer(*this, target, x, y);
}
