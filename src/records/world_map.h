#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/containers.h"
#include "records/record.h"

// The world map of the story mode ("data\WorldMap.dat"): a grid of tiles on
// which the player walks from object to object, each object offering stages
// through its stage nodes.

// One tile kind. Fields type, blocked, graphic; strings name, text.
class cWorldTileKind : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cWorldTileKind)
  cWorldTileKind() { Clear(); }
  void SetupFields(int version) override;

  int32_t m_nType = 0;
  int32_t m_bBlocked = 0;  // the player cannot enter a cell of this kind
  int32_t m_nGraphic = 0;  // tile sheet cell: column n % 5, row n / 5
  std::string m_strName;
  std::string m_strText;
};

// One stage offered by an object. 14 fields (need score from 209, the suffix
// trio from 758), strings name and stage file.
class cWorldStageNode : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cWorldStageNode)
  cWorldStageNode() { Reset(); }
  // Cleared, first suffix number 1.
  void Reset();
  void SetupFields(int version) override;
  // Generic block; files before 209 need no score.
  int Load(std::FILE* file) override;

  int32_t m_nKind = 0;  // 0: a stage
  int32_t m_nSetting1 = 0;
  int32_t m_nClearFlag = 0;
  int32_t m_bPassable = 0;
  int32_t m_nSetting2 = 0, m_nSetting3 = 0;
  int32_t m_nNeedFlag = 0;
  int32_t m_nCondVar = 0;
  int32_t m_nCondValue = 0;
  int32_t m_nCondKind = 0;
  int32_t m_nNeedScore = 0;
  int32_t m_bSuffix = 0;
  int32_t m_nSuffix1 = 1;
  int32_t m_nSuffix2 = 0;
  std::string m_strName;
  std::string m_strStageFile;
};

// An object on the map. Fields x, y; string name; then the counted nodes.
class cWorldMapObject : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cWorldMapObject)
  // Cleared, with exactly one reset node.
  cWorldMapObject() { Reset(); }
  void Reset();
  void SetupFields(int version) override;
  int Load(std::FILE* file) override;
  void Save(std::FILE* file) override;

  int32_t m_nX = 0, m_nY = 0;
  std::string m_strName;
  cVector<cWorldStageNode> m_Nodes;
};

// A map position as the world-map scene keeps it.
struct WorldMapPos {
  int32_t x = 0;
  int32_t y = 0;
};

// File form: the generic block (width, height, pitch, pitch shift, start x,
// start y, back colour, back-picture flag; strings name and back picture),
// then the counted tile kinds, the counted cells (int32 each; a count of 0
// or less keeps the cells held), the counted objects and the counted object
// palette. Cell (x, y) is entry x + (y << pitch shift).
class cWorldMap : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cWorldMap)

  cWorldMap();
  // The default map: 20 x 15 zero cells, start (9, 7), colour 16, named
  // "ワールド", no objects and one palette object "デフォルト". The tile
  // kinds are not touched.
  void ResetToDefaults();

  void SetupFields(int version) override;
  // The file form; files before 812 get the ten default tile kinds; then
  // Validate. A map whose size and pitch do not describe a grid is refused.
  int Load(std::FILE* file) override;
  void Save(std::FILE* file) override;
  // Start cell inside the map, cells naming no tile kind 0, objects outside
  // the map removed.
  void Validate();

  // 1 after resizing the map (cells kept over the overlap, new ones 0); 0
  // and no change when either size is 0 or below.
  int SetSize(int width, int height);
  static void CalcPitch(int& pitch, int& shift, int n);
  int CellIndex(int x, int y) const { return x + (y << m_nPitchShift); }

  cWorldMapObject* FindObjectAt(int x, int y);
  cWorldMapObject* FindObjectAtPos(const WorldMapPos* pos) { return FindObjectAt(pos->x, pos->y); }
  // 1 when a stage node of a placed object names the stage: its stage file
  // without extension, with the rightmost "-1" cut to "." (else "."
  // appended), equals name, and its suffix matches (bSuffix 0: a node
  // without suffix; else a suffixed node with both numbers equal).
  int FindStageNode(const char* name, int bSuffix, int nSuffix1, int nSuffix2);

  int32_t m_nWidth = 20;
  int32_t m_nHeight = 15;
  int32_t m_nPitch = 32;
  int32_t m_nPitchShift = 5;
  cVector<cWorldTileKind> m_TileKinds;
  cVector<int32_t> m_Cells;
  cVector<cWorldMapObject> m_Objects;
  cVector<cWorldMapObject> m_ObjectPalette;
  int32_t m_nStartX = 9;
  int32_t m_nStartY = 7;
  int32_t m_nBackColor = 16;
  int32_t m_bBackPicture = 0;
  std::string m_strName;
  std::string m_strBackPicture;
};

extern cWorldMap g_WorldMap;

// printf-style formatting appended to text.
void FormatStringAppend(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));

extern const char* const g_WorldTileLabels[];
extern const char* const g_WorldClearLabels[];
