#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "records/cond.h"
#include "foundation/containers.h"
#include "records/flow_refs.h"
#include "records/record.h"
#include "records/record_list.h"

// Definition of one 32x32 block: its graphic, how objects collide with it,
// what it does to a chara standing on it, the item it carries, when it
// appears and which palette entry it takes properties from. Block
// definitions stand in the common palette and in each stage's palette; a
// stage's placed blocks are definitions with a cell position.
//
// File form: the generic block (18 one-count fields, 26 bytes: template kind
// i8, template index i16, cond mode i8, cond once i8, graphic number i16,
// graphic kind i8, graphic sub i16, layer i8, hidden i8, mark show i8, mark
// number i16, hit kind i8, pass group i8, floor kind i8, floor value i32,
// item palette i8, item index i16, protected i8; string text), then X i16,
// Y i16, int32 n and n inherit-flag bytes (n <= 0 keeps the flags held), then
// the counted conditions. The layout is the same at every version.

enum BLOCKHIT { BLOCKHIT_NONE = 0, BLOCKHIT_SOLID = 1, BLOCKHIT_DEADLY = 2 };
enum FLOORKIND { FLOORKIND_NONE, FLOORKIND_JUMP, FLOORKIND_NOJUMP, FLOORKIND_SPEED, FLOORKIND_LEFT, FLOORKIND_RIGHT };

class cBlockDef;
class cBlockCell;

// What the play scene provides to block definitions: the appearance check of
// a cell (1 when it shows) and the drawing of a block into a target. The game
// world sets both when its play scene and renderer exist; without an
// appearance check a block's conditions are not tested (there is no play
// scene to test them in), and without a drawer Draw draws nothing.
using BlockAppearanceCheck = int (*)(cBlockDef& cell);
using BlockDrawer = void (*)(const cBlockDef& block, void* target, int x, int y);
extern BlockAppearanceCheck g_BlockAppearanceCheck;
extern BlockDrawer g_BlockDrawer;

// Source position of a mark cell in the mark sheet (cells in columns of 15).
inline int MarkSourceX(int n) { return (n / 15) * 32; }
inline int MarkSourceY(int n) { return (n % 15) * 32; }

// What a placed block and a placed item both hold after their fields in a
// stage file: the place, the inherit flags and the conditions. 1 when all
// of it was read.
template <class PlacedDef>
int LoadPlacedPart(PlacedDef& def, std::FILE* file) {
  return ReadValue(file, def.m_X) && ReadValue(file, def.m_Y) && LoadValueList(def.m_InheritFlags, file) &&
         LoadRecordList(def.m_Conds, file);
}
template <class PlacedDef>
void SavePlacedPart(PlacedDef& def, std::FILE* file) {
  WriteValue(file, def.m_X);
  WriteValue(file, def.m_Y);
  SaveValueList(def.m_InheritFlags, file);
  SaveRecordList(def.m_Conds, file);
}

class cBlockDef : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cBlockDef)

  static constexpr int kInheritGroups = 11;

  // Cleared, hit kind solid, pass group none, 11 zero inherit flags.
  cBlockDef();
  // Clear and the constructor's defaults; the position and conditions stay.
  void Reset();

  void SetupFields(int version) override;
  // The file form, the shot-graphic migration of files before 219, the
  // template's groups, then Validate. 0 for a short or corrupt file.
  int Load(std::FILE* file) override;
  // Validate, then the file form. The palette references are the holder's
  // to check, against its palettes, before it saves.
  void Save(std::FILE* file) override;

  // Graphic 0: hit kind and protection 0.
  void Validate();
  // Template index outside its palette's block list (common.blocks or
  // stage.blocks entries): kind and index 0.
  void ValidateTemplateRef(const PaletteSizes& common, const PaletteSizes& stage);
  // Carried item outside its palette's item list: palette and index 0.
  void ValidateItemRef(const PaletteSizes& common, const PaletteSizes& stage);
  // Copies the property groups flagged in m_InheritFlags from the template,
  // an entry of the current palettes (template_inherit.cpp); a reference of
  // kind 1 or 2 that names no entry there loses its kind.
  void InheritFromTemplate();

  // Hit kind for an object of group: 0 while the block's conditions hide it
  // or when the group passes through it.
  int8_t GetHit(int group);
  // Draws the block (and its mark when m_MarkShow is 1) through g_BlockDrawer.
  void Draw(void* target, int x, int y) const;

  int16_t m_X = 0, m_Y = 0;
  int8_t m_TemplateKind = 0;
  int16_t m_TemplateIndex = 0;
  cVector<int8_t> m_InheritFlags;
  std::string m_Text;
  cVector<cCondItem> m_Conds;
  int8_t m_CondMode = 0;
  int8_t m_CondOnce = 0;
  int16_t m_GraphicNumber = 0;
  int8_t m_GraphicKind = 0;
  int16_t m_GraphicSub = 0;
  int8_t m_Layer = 0;
  int8_t m_Hidden = 0;
  int8_t m_MarkShow = 0;
  int16_t m_MarkNumber = 0;
  int8_t m_HitKind = BLOCKHIT_SOLID;
  int8_t m_PassGroup = -1;
  int8_t m_FloorKind = 0;
  int32_t m_FloorValue = 0;
  int8_t m_ItemPalette = 0;
  int16_t m_ItemIndex = 0;
  int8_t m_Protected = 0;
};

// One cell of the play scene's block map: a block definition and whether its
// once-conditions have held. m_CondMet is never saved.
class cBlockCell : public cBlockDef {
 public:
  RECORD_COPY_OPERATIONS(cBlockCell)
  cBlockCell() = default;
  cBlockCell(const cBlockDef& def) : cBlockDef(def) {}

  int32_t m_CondMet = 0;
};

// Label tables of the block choices; each ends with an empty text.
extern const char* const g_OnOffLabels[];
extern const char* const g_OnOffLabels2[];
extern const char* const g_TemplateKindLabels[];
extern const char* const g_TemplateKindCommonLabels[];
extern const char* const g_TemplateKindStageLabels[];
extern const char* const g_TemplateKindNoneLabels[];
extern const char* const g_PaletteLabels[];
extern const char* const g_GraphicKindLabels[];
extern const char* const g_GraphicKindLabels2[];
extern const char* const g_MarkLabels[];
extern const char* const g_BlockHitLabels[];
extern const char* const g_PassGroupLabels[];  // index = group + 1
extern const char* const g_FloorKindLabels[];
extern const char* const g_ItemPaletteLabels[];
extern const char* const g_ItemPaletteCommonLabels[];

// The shot-graphic renumbering of files before 219: number + 1, at most 119.
void MigrateShotGraphic(int8_t kind, int16_t& number);
