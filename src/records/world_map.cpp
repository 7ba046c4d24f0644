/*
 * Holds the story mode's world map in memory, and loads, saves, resizes and searches it. Each
 * record class lists its fields in SetupFields for the generic record block, and the classes that
 * hold lists read and write those after the block, in the same order both ways. Load refuses a
 * grid that cannot be indexed before it touches the cells, and Validate then repairs what is
 * merely out of range. Validate also runs at the start of Save. Cell access shares the pitch
 * shift, so the size, the pitch and the cell list have to change together, as SetSize does.
 */
#include "records/world_map.h"

#include <cstring>

#include "foundation/msgbox.h"
#include "foundation/sjis_literal.h"
#include "foundation/text.h"
#include "records/record_list.h"

cWorldMap g_WorldMap;

const char* const g_WorldTileLabels[] = {"ワールド"_sj, "道"_sj, "壁"_sj, ""};
const char* const g_WorldClearLabels[] = {"しない"_sj, "2周目へ突入"_sj, "タイトルへ戻る"_sj, ""};

// The text is formatted into a string of its own first, so an argument that points into text is
// read before text changes.
void FormatStringAppend(std::string& text, const char* format, ...) {
  std::string formatted;
  FORMAT_VARARGS(formatted, format);
  text += formatted;
}

// ---- cWorldTileKind --------------------------------------------------------

void cWorldTileKind::SetupFields(int) {
  ClearDescs();
  AddField4(&m_nType, 1);
  AddField4(&m_bBlocked, 1);
  AddField4(&m_nGraphic, 1);
  AddStrings(&m_strName, 1);
  AddStrings(&m_strText, 1);
}

// ---- cWorldStageNode -------------------------------------------------------

void cWorldStageNode::Reset() {
  // Clear goes first, so that nothing it writes can undo the 1.
  Clear();
  m_nSuffix1 = 1;
}

void cWorldStageNode::SetupFields(int version) {
  // As an unsigned number a negative version counts as the newest: -1 becomes 4294967295 and
  // passes both version tests below.
  const unsigned v = static_cast<unsigned>(version);
  ClearDescs();
  AddField4(&m_nKind, 1);
  AddField4(&m_nSetting1, 1);
  AddField4(&m_nClearFlag, 1);
  AddField4(&m_bPassable, 1);
  AddField4(&m_nSetting2, 1);
  AddField4(&m_nSetting3, 1);
  AddField4(&m_nNeedFlag, 1);
  AddField4(&m_nCondVar, 1);
  AddField4(&m_nCondValue, 1);
  AddField4(&m_nCondKind, 1);
  // A version 500 file has 11 numbers here: the ten above and the score, but not the suffix trio.
  if (v >= 209) AddField4(&m_nNeedScore, 1);
  if (v >= 758) {
    AddField4(&m_bSuffix, 1);
    AddField4(&m_nSuffix1, 1);
    AddField4(&m_nSuffix2, 1);
  }
  AddStrings(&m_strName, 1);
  AddStrings(&m_strStageFile, 1);
}

int cWorldStageNode::Load(std::FILE* file) {
  if (!cRecord::Load(file)) return 0;
  // The field list of these versions has no score, so it is set here instead of being read.
  if (static_cast<unsigned>(g_nFileVersion) < 209) m_nNeedScore = 0;
  return 1;
}

// ---- cWorldMapObject -------------------------------------------------------

void cWorldMapObject::Reset() {
  Clear();
  m_Nodes.assign(1, cWorldStageNode());
}

void cWorldMapObject::SetupFields(int) {
  ClearDescs();
  AddField4(&m_nX, 1);
  AddField4(&m_nY, 1);
  AddStrings(&m_strName, 1);
}

int cWorldMapObject::Load(std::FILE* file) { return cRecord::Load(file) && LoadRecordList(m_Nodes, file); }

void cWorldMapObject::Save(std::FILE* file) {
  cRecord::Save(file);
  SaveRecordList(m_Nodes, file);
}

// ---- cWorldMap -------------------------------------------------------------

cWorldMap::cWorldMap() { ResetToDefaults(); }

void cWorldMap::ResetToDefaults() {
  Clear();
  m_strName = "ワールド"_sj;
  m_nStartX = 9;
  m_nStartY = 7;
  m_nBackColor = 16;
  m_bBackPicture = 0;
  // Gives pitch 32 and shift 5, hence 15 << 5 = 480 cells, of which 300 lie inside the map.
  SetSize(20, 15);
  m_Objects.clear();
  m_ObjectPalette.assign(1, cWorldMapObject());
  m_ObjectPalette[0].m_strName = "デフォルト"_sj;
}

void cWorldMap::SetupFields(int) {
  ClearDescs();
  AddField4(&m_nWidth, 1);
  AddField4(&m_nHeight, 1);
  AddField4(&m_nPitch, 1);
  AddField4(&m_nPitchShift, 1);
  AddField4(&m_nStartX, 1);
  AddField4(&m_nStartY, 1);
  AddField4(&m_nBackColor, 1);
  AddField4(&m_bBackPicture, 1);
  AddStrings(&m_strName, 1);
  AddStrings(&m_strBackPicture, 1);
}

// Finds the smallest power of two not below n by counting the bits of n - 1. For 20, 19 takes five
// shifts to reach 0, so the pitch is 32. Starting from n - 1 keeps 32 itself at 32. An n of 1 or
// less gives pitch 1, shift 0.
void cWorldMap::CalcPitch(int& pitch, int& shift, int n) {
  shift = 0;
  for (unsigned rest = n > 1 ? static_cast<unsigned>(n - 1) : 0; rest; rest >>= 1) ++shift;
  pitch = 1 << shift;
}

namespace {
// Largest grid the player accepts: far beyond any map the editor makes.
constexpr int kMaxGridShift = 15;
constexpr long long kMaxCells = 1 << 24;
// A grid may hold at most this many cells more than the file gives, or
// kGridPerCell times as many: the rest are empty cells of an old file. A
// grid far larger than its file (a damaged or hostile one: a file of a few
// bytes could ask for 2^24 cells) is refused before it is built.
constexpr long long kFreeCells = 1 << 16;
constexpr long long kGridPerCell = 4;
}  // namespace

int cWorldMap::Load(std::FILE* file) {
  if (!cRecord::Load(file) || !LoadRecordList(m_TileKinds, file)) return 0;
  // The pitch and shift are taken as stored; a grid they cannot describe
  // would index the cells out of range.
  if (m_nWidth <= 0 || m_nHeight <= 0 || m_nPitchShift < 0 || m_nPitchShift > kMaxGridShift ||
      m_nPitch != (1 << m_nPitchShift) || m_nPitch < m_nWidth ||
      static_cast<long long>(m_nHeight) * m_nPitch > kMaxCells) {
    // The tests run left to right, so the shift is known to be 0 to 15 before 1 << shift is
    // computed. A width of 20 with pitch 16 ends here, because its rows would overlap.
    ReportFileError(file, "world map of %d x %d cells with pitch %d (shift %d) is not a grid", m_nWidth, m_nHeight,
                    m_nPitch, m_nPitchShift);
    return 0;
  }
  int32_t n = 0;
  if (!ReadValue(file, n)) return 0;
  if (n > 0) {
    // Checked before the resize, so that a false count cannot claim memory. Dividing the bytes
    // avoids overflow in n * 4: 100 bytes left allow 25 cells. A negative BytesLeft skips the
    // test.
    if (BytesLeft(file) >= 0 && BytesLeft(file) / 4 < n) {
      ReportFileError(file, "holds %d cells but only %lld bytes", n, BytesLeft(file));
      return 0;
    }
    m_Cells.resize(static_cast<size_t>(n), 0);
    if (!ReadBytes(file, m_Cells.data(), sizeof(int32_t) * static_cast<size_t>(n))) return 0;
  }
  const long long grid = static_cast<long long>(m_nHeight) << m_nPitchShift;
  const long long given = static_cast<long long>(m_Cells.size());
  // Grids up to 65536 cells pass whatever the file gives. Beyond that a quarter must be present:
  // 1024 x 1024 needs at least 262144 cells.
  if (grid > kFreeCells && grid > kGridPerCell * given) {
    ReportFileError(file, "world map of %d x %d cells holds only %lld of its %lld cells", m_nWidth, m_nHeight, given,
                    grid);
    return 0;
  }
  if (!LoadRecordList(m_Objects, file) || !LoadRecordList(m_ObjectPalette, file)) return 0;
  // Kinds 0 to 4 are blocked, 5 to 9 are open. This has to come before Validate, which would
  // otherwise zero the cells whose kind is not yet in the list.
  if (static_cast<unsigned>(g_nFileVersion) < 812) {
    m_TileKinds.resize(10);
    for (int i = 0; i < 10; ++i) {
      cWorldTileKind& kind = m_TileKinds[i];
      kind.m_nGraphic = i;
      kind.m_bBlocked = i < 5;
      kind.m_strName = i < 5 ? "移動不可"_sj : "移動可"_sj;
      kind.m_strText.clear();
    }
  }
  Validate();
  return 1;
}

// Saving can change the map in memory, since Validate runs first. The order of the lists must stay
// the one Load reads.
void cWorldMap::Save(std::FILE* file) {
  Validate();
  cRecord::Save(file);
  SaveRecordList(m_TileKinds, file);
  SaveValueList(m_Cells, file);
  SaveRecordList(m_Objects, file);
  SaveRecordList(m_ObjectPalette, file);
}

void cWorldMap::Validate() {
  // The upper limit is applied before the lower one, so a width of 0 gives -1 here and ends at 0.
  if (m_nStartX >= m_nWidth) m_nStartX = m_nWidth - 1;
  if (m_nStartY >= m_nHeight) m_nStartY = m_nHeight - 1;
  // A negative start cell would put the player outside the map.
  if (m_nStartX < 0) m_nStartX = 0;
  if (m_nStartY < 0) m_nStartY = 0;
  // A cell list shorter than the grid (an old file) gets empty cells.
  const size_t grid = static_cast<size_t>(m_nHeight > 0 ? m_nHeight : 0) << m_nPitchShift;
  // The list only grows; surplus cells stay.
  if (m_Cells.size() < grid) m_Cells.resize(grid, 0);
  const unsigned kinds = static_cast<unsigned>(m_TileKinds.size());
  for (int y = 0; y < m_nHeight; ++y)
    for (int x = 0; x < m_nWidth; ++x) {
      int32_t& cell = m_Cells[CellIndex(x, y)];
      // The cast turns negative cells into huge numbers, so one comparison catches both ends. With
      // no tile kinds, every cell in the map becomes 0.
      if (static_cast<unsigned>(cell) >= kinds) cell = 0;
    }
  std::erase_if(m_Objects, [this](const cWorldMapObject& o) {
    return o.m_nX >= m_nWidth || o.m_nY >= m_nHeight || o.m_nX < 0 || o.m_nY < 0;
  });
}

int cWorldMap::SetSize(int width, int height) {
  if (width <= 0 || height <= 0) {
    DebugBoxF("SetSize()で 0 を指定しました！"_sj);
    return 0;
  }
  // The old shape is needed to read the old cells once the members below are overwritten. The
  // start cell and the objects are left alone here; Validate brings them inside a smaller map.
  const int oldWidth = m_nWidth, oldHeight = m_nHeight, oldShift = m_nPitchShift;
  cVector<int32_t> old;
  if (!m_Cells.empty()) {
    DebugBoxF("nBeforeWidth = %d,nBeforePitch = %d,nBeforePitch_Shift = %d", m_nWidth, m_nPitch, m_nPitchShift);
    old = m_Cells;
  }
  m_nWidth = width;
  m_nHeight = height;
  CalcPitch(m_nPitch, m_nPitchShift, width);
  m_Cells.assign(static_cast<size_t>(height) << m_nPitchShift, 0);
  if (old.empty() || oldShift < 0 || oldShift > kMaxGridShift) return 1;
  for (int y = 0; y < height && y < oldHeight; ++y)
    for (int x = 0; x < width && x < oldWidth; ++x) {
      // Old and new rows can differ in pitch: going from width 20 to 40, cell (3, 2) moves from 3
      // + (2 << 5) = 67 to 3 + (2 << 6) = 131.
      const size_t from = static_cast<size_t>(x) + (static_cast<size_t>(y) << oldShift);
      if (from < old.size()) m_Cells[CellIndex(x, y)] = old[static_cast<int>(from)];
    }
  return 1;
}

// The first match in list order wins. The pointer leads into m_Objects, so it does not outlive a
// change to that list, such as Validate removing objects.
cWorldMapObject* cWorldMap::FindObjectAt(int x, int y) {
  for (cWorldMapObject& o : m_Objects)
    if (o.m_nX == x && o.m_nY == y) return &o;
  return nullptr;
}

int cWorldMap::FindStageNode(const char* name, int bSuffix, int nSuffix1, int nSuffix2) {
  const std::string wanted = name ? name : "";
  for (cWorldMapObject& object : m_Objects)
    for (cWorldStageNode& node : object.m_Nodes) {
      if (node.m_nKind != 0) continue;
      std::string stage = node.m_strStageFile;
      StripExtension(stage);
      // Everything from the rightmost "-1" on is dropped: "forest-1" and "forest-12" both become
      // "forest.", while "forest-2" becomes "forest-2.". Both branches end in a dot, so name must
      // too, and a null or empty name finds nothing.
      const size_t at = stage.rfind("-1");
      if (at != std::string::npos) {
        stage.resize(at);
        stage += '.';
      } else {
        FormatStringAppend(stage, ".");
      }
      if (stage != wanted) continue;
      if (!bSuffix ? node.m_bSuffix == 0
                   : (node.m_bSuffix && node.m_nSuffix1 == nSuffix1 && node.m_nSuffix2 == nSuffix2))
        return 1;
    }
  return 0;
}
