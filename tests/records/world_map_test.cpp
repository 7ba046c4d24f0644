/*
 * Checks the world map record: its file form, the layout of its cell grid, its searches and the
 * repairs made by Validate. Rows of cells are a power of two apart, so the list is longer than
 * width times height and CellIndex has to be used to reach a cell. Saving validates the map first;
 * tests that need a faulty file therefore write it with SaveUnvalidated and then load it. A
 * refused load must leave the target map as it was.
 */
#include <gtest/gtest.h>

#include "foundation/sjis_literal.h"
#include "record_bytes.h"
#include "records/record_list.h"
#include "records/world_map.h"

namespace {

class WorldMapTest : public RecordTest {};

// Writes map's file form as it stands, without the validation of Save.
bool SaveUnvalidated(cWorldMap& map, const char* path) {
  std::FILE* f = OpenSaveFile(path);
  // The qualified call writes the map's own fields without going through cWorldMap's Save. The
  // lists must follow in the order the loader reads them: kinds, cells, objects, palette.
  map.cRecord::Save(f);
  SaveRecordList(map.m_TileKinds, f);
  SaveValueList(map.m_Cells, f);
  SaveRecordList(map.m_Objects, f);
  SaveRecordList(map.m_ObjectPalette, f);
  return CloseFile(f) == 1;
}

// Copies the bytes because offsets after a string need not be multiples of four.
int32_t Int32At(const std::string& bytes, size_t offset) {
  int32_t v = 0;
  std::memcpy(&v, bytes.data() + offset, 4);
  return v;
}

TEST_F(WorldMapTest, DefaultMapSavesItsFields) {
  cWorldMap map;
  const std::string saved = Saved(map);
  Bytes expected;
  expected.i32(881).i32(8).i32(20).i32(15).i32(32).i32(5).i32(9).i32(7).i32(16).i32(0);
  // Two strings: the name with length 9, eight bytes and a terminator, then an empty one that is
  // just the length 1.
  expected.i32(2).raw(std::string("\x09\x00\x00\x00\x83\x8f\x81\x5b\x83\x8b\x83\x68\x00", 13)).i32(1);
  // No tile kinds, then 480 cells: 15 rows of 32, not of 20.
  expected.i32(0).i32(480);
  EXPECT_EQ(Hex(saved.substr(0, expected.s.size())), Hex(expected.s));
  EXPECT_EQ(map.m_strName, "ワールド"_sj);
  // After the cells: no objects, one palette object "デフォルト" with one node.
  const size_t after = expected.s.size() + 480 * 4;
  EXPECT_EQ(Int32At(saved, after), 0);
  EXPECT_EQ(Int32At(saved, after + 4), 1);
  ASSERT_EQ(map.m_ObjectPalette.size(), 1u);
  EXPECT_EQ(map.m_ObjectPalette[0].m_strName, "デフォルト"_sj);
  ASSERT_EQ(map.m_ObjectPalette[0].m_Nodes.size(), 1u);
  EXPECT_EQ(map.m_ObjectPalette[0].m_Nodes[0].m_nSuffix1, 1);
}

TEST_F(WorldMapTest, SizesPitchesAndCells) {
  struct Case {
    int n, pitch, shift;
  } pitches[] = {{20, 32, 5}, {16, 16, 4}, {1, 1, 0}, {17, 32, 5}, {2, 2, 1}};
  // The pitch is the smallest power of two not below n, and the shift is its exponent: 17 gives 32
  // and 5, while 16 stays 16 and 4.
  for (const Case& c : pitches) {
    int pitch = 0, shift = 0;
    cWorldMap::CalcPitch(pitch, shift, c.n);
    EXPECT_EQ(pitch, c.pitch) << c.n;
    EXPECT_EQ(shift, c.shift) << c.n;
  }
  cWorldMap map;
  EXPECT_EQ(map.CellIndex(3, 2), 67);
  EXPECT_EQ(map.SetSize(0, 10), 0);
  EXPECT_EQ(map.SetSize(10, -1), 0);
  EXPECT_EQ(map.m_nWidth, 20);
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 20; ++x) map.m_Cells[map.CellIndex(x, y)] = 100 * y + x + 1;
  ASSERT_EQ(map.SetSize(10, 5), 1);
  EXPECT_EQ(map.m_nPitch, 16);
  EXPECT_EQ(map.m_Cells.size(), 80u);
  // Cell (9, 4) was given 400 + 9 + 1 = 410. Its index moves from 4 * 32 + 9 = 137 to 4 * 16 + 9 =
  // 73, so resizing must copy by row and column.
  EXPECT_EQ(map.m_Cells[map.CellIndex(9, 4)], 410);
  ASSERT_EQ(map.SetSize(20, 15), 1);
  EXPECT_EQ(map.m_Cells[map.CellIndex(9, 4)], 410);
  EXPECT_EQ(map.m_Cells[map.CellIndex(10, 4)], 0);
  EXPECT_EQ(map.m_Cells[map.CellIndex(0, 5)], 0);
}

TEST_F(WorldMapTest, OldFilesGetTheTenTileKindsAndLoadsAreValidated) {
  cWorldMap source;
  source.m_TileKinds.resize(3);
  source.m_Objects.resize(3);
  source.m_Objects[0].m_nX = 19;
  source.m_Objects[1].m_nX = 5;
  source.m_Objects[2].m_nY = 14;
  // The global version decides what a save writes. It is set back before the load, which must then
  // tell the old form from the file itself.
  g_nDataVersion = 811;
  const std::string file = Saved(source);
  g_nDataVersion = kDataVersion;

  cWorldMap map;
  ASSERT_EQ(LoadBytes(map, file), 1);
  ASSERT_EQ(map.m_TileKinds.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(map.m_TileKinds[i].m_bBlocked, i < 5 ? 1 : 0);
    EXPECT_EQ(map.m_TileKinds[i].m_nGraphic, i);
    EXPECT_EQ(map.m_TileKinds[i].m_strName, i < 5 ? "移動不可"_sj : "移動可"_sj);
  }
  // A current file: cell values naming no kind and objects outside go.
  map.m_Cells[map.CellIndex(3, 2)] = 12;
  map.m_Cells[map.CellIndex(4, 2)] = 9;
  map.m_Objects[0].m_nX = 20;  // written as is: the save validates first
  cWorldMap raw = map;
  ASSERT_TRUE(SaveUnvalidated(raw, "raw.dat"));
  cWorldMap loaded;
  ASSERT_EQ(loaded.LoadFile("raw.dat"), 1);
  EXPECT_EQ(loaded.m_Cells[loaded.CellIndex(3, 2)], 0);
  EXPECT_EQ(loaded.m_Cells[loaded.CellIndex(4, 2)], 9);
  EXPECT_EQ(loaded.m_Objects.size(), 2u);
  // The object at x 20 is dropped, and those after it move down one index.
  EXPECT_EQ(loaded.FindObjectAt(5, 0), &loaded.m_Objects[0]);
  WorldMapPos pos{0, 14};
  EXPECT_EQ(loaded.FindObjectAtPos(&pos), &loaded.m_Objects[1]);
  EXPECT_EQ(loaded.FindObjectAt(19, 0), nullptr);
}

TEST_F(WorldMapTest, BadStartCellsPositionsAndShortCellListsAreRepaired) {
  cWorldMap map;
  map.m_nStartX = 25;
  map.m_nStartY = -2;
  map.m_Objects.resize(2);
  map.m_Objects[0].m_nX = -1;
  map.m_Cells.resize(7);  // an old list shorter than the grid
  map.Validate();
  EXPECT_EQ(map.m_nStartX, 19);
  EXPECT_EQ(map.m_nStartY, 0);
  EXPECT_EQ(map.m_Objects.size(), 1u);
  EXPECT_EQ(map.m_Cells.size(), 480u);

  // A grid the stored pitch cannot describe is refused.
  for (int shift : {3, -1, 40}) {
    cWorldMap bad;
    bad.m_nPitchShift = shift;
    // Shifting by -1 or 40 would be undefined, so those cases store pitch 0. A shift of 3 gives
    // pitch 8, too narrow for 20 columns.
    bad.m_nPitch = shift >= 0 && shift < 31 ? 1 << shift : 0;
    ASSERT_TRUE(SaveUnvalidated(bad, "bad.dat"));
    cWorldMap target;
    EXPECT_EQ(target.LoadFile("bad.dat"), 0) << shift;
    EXPECT_EQ(target.m_nPitchShift, 5);
  }
}

// A file of a few hundred bytes that declares a grid of 2^24 cells is
// refused before the grid is built; a large grid the file fills, and a
// small one it leaves short (an old file), load.
TEST_F(WorldMapTest, AGridFarLargerThanItsFileIsRefused) {
  struct Case {
    int width, height, shift, cells;
    int loads;
  } cases[] = {
      {32768, 512, 15, 0, 0},                                    // 2^24 cells, none in the file
      {32768, 512, 15, 1000, 0},   {1000, 1000, 10, 300000, 1},  // a quarter of its grid or more is given
      {1000, 1000, 10, 200000, 0}, {200, 200, 8, 7, 1},          // small: the rest are empty cells
  };
  for (const Case& c : cases) {
    cWorldMap map;
    map.m_nWidth = c.width;
    map.m_nHeight = c.height;
    map.m_nPitchShift = c.shift;
    map.m_nPitch = 1 << c.shift;
    // Sets the list's length apart from the grid's. 1000 rows of 1024 make 1,024,000 cells, a
    // quarter of which is 256,000: 300,000 load and 200,000 do not.
    map.m_Cells.assign(static_cast<size_t>(c.cells), 0);
    ASSERT_TRUE(SaveUnvalidated(map, "big.dat"));
    cWorldMap target;
    EXPECT_EQ(target.LoadFile("big.dat"), c.loads) << c.width << " x " << c.height << ", " << c.cells;
    EXPECT_EQ(target.m_nWidth, c.loads ? c.width : 20);
    if (c.loads) {
      EXPECT_EQ(target.m_Cells.size(), static_cast<size_t>(c.height) << c.shift);
    }
  }
}

TEST_F(WorldMapTest, FindStageNodeComparesTheNameOfTheFirstPart) {
  cWorldMap map;
  map.m_Objects.resize(1);
  cWorldMapObject& object = map.m_Objects[0];
  object.m_Nodes.resize(3);
  object.m_Nodes[0].m_strStageFile = "a-1-1.stg4_1";
  object.m_Nodes[1].m_strStageFile = "xyz.stg4_1";
  object.m_Nodes[2].m_strStageFile = "s-2.stg4";
  object.m_Nodes[2].m_bSuffix = 1;
  object.m_Nodes[2].m_nSuffix1 = 4;
  object.m_Nodes[2].m_nSuffix2 = 7;
  struct Case {
    const char* name;
    int suffix, n1, n2, found;
  } cases[] = {{"a-1.", 0, 0, 0, 1}, {"a-1-1.", 0, 0, 0, 0}, {"xyz.", 0, 0, 0, 1}, {"xyz.", 1, 1, 0, 0},
               {"s-2.", 0, 0, 0, 0}, {"s-2.", 1, 4, 7, 1},   {"s-2.", 1, 4, 8, 0}, {"a.", 0, 0, 0, 0}};
  // One "-1" before the dot is left out of the stored name, so "a-1-1.stg4_1" answers to "a-1."
  // but not to "a-1-1." or "a.", and "s-2.stg4" keeps its "-2". The suffix switch must agree as
  // well, and when it is set both numbers must match.
  for (const Case& c : cases) EXPECT_EQ(map.FindStageNode(c.name, c.suffix, c.n1, c.n2), c.found) << c.name;
  object.m_Nodes[1].m_nKind = 1;  // not a stage
  EXPECT_EQ(map.FindStageNode("xyz.", 0, 0, 0), 0);
}

TEST_F(WorldMapTest, EveryTruncationFails) {
  cWorldMap source;
  source.m_TileKinds.resize(2);
  source.m_Objects.resize(1);
  const std::string file = Saved(source);
  // Steps of 5 make the cuts fall at each position within a four-byte value.
  for (size_t n = 4; n < file.size(); n += 5) {
    cWorldMap map;
    map.m_nBackColor = 3;
    EXPECT_EQ(LoadBytes(map, file.substr(0, n)), 0) << n;
    EXPECT_EQ(map.m_nBackColor, 3);
    EXPECT_EQ(map.m_Cells.size(), 480u);
  }
}

}  // namespace
