#pragma once
#include <string>
#include <vector>

// Where the demo game's pictures sit in its sheets: the numbers that the
// project data and the pictures share.
namespace demo {

// Rows of bmp\Character1.bmp (graphic numbers of kind 1).
enum CharaGraphic {
  kCharaHero = 1,
  kCharaInk,
  kCharaBeetle,
  kCharaBulb,
  kCharaMoth,
  kCharaOwl,
  kCharaLift,
  kCharaCrusher,
  kCharaWisp,
  kCharaImp,
  kCharaDoor,
  kCharaNest,
  kCharaThunder,
  kCharaCount
};
// Cells 8 on in a row are the blinking copies of cells 0-7.
constexpr int kFlashCellOffset = 8;

// Cells of bmp\Shot.bmp.
enum ShotGraphic { kShotHero = 1, kShotEnemy = 2, kShotFire = 3 };

// Cells of bmp\Item.bmp.
enum ItemGraphic {
  kItemSpark = 1,
  kItemHeart,
  kItemLife,
  kItemGoal,
  kItemRune,
  kItemWell,
  kItemSign,
  kItemCharm,
  kItemCount
};

// Cells of bmp\Block.bmp.
enum BlockGraphic {
  kBlockGrass = 1,
  kBlockDirt,
  kBlockBrick,
  kBlockBonus,
  kBlockStone,
  kBlockCastle,
  kBlockBridge,
  kBlockSpikes,
  kBlockLava,
  kBlockBush,
  kBlockFlowers,
  kBlockSpringPad,
  kBlockTar,
  kBlockBog,
  kBlockBeltLeft,
  kBlockBeltRight,
  kBlockCrystalBridge,
  kBlockCount
};

struct BlockKind {
  int graphic;
  int hit;  // 0 passable, 1 solid, 2 deadly
  const char* name;
  int floor = 0;       // 0 none, 1 jump, 2 no jump, 3 speed, 4 carried left, 5 carried right
  int floorValue = 0;  // jump: half blocks; speed: percent; carried: tenths of a pixel a frame
};
const std::vector<BlockKind>& BlockKinds();

// The world map: tile kinds (cells of bmp\WorldMapChip.bmp) and the map.
struct WorldTile {
  char symbol;
  int graphic;
  int blocked;
  const char* name;
};
const std::vector<WorldTile>& WorldTiles();
int WorldTileAt(char symbol);
constexpr int kWorldWidth = 40, kWorldHeight = 30;
// Rows of bmp\WorldEvent.bmp after the five stages' lamps: the gate open,
// the gate closed (the same in both columns: a gate is never cleared).
constexpr int kWorldGateOpenIcon = 5, kWorldGateClosedIcon = 6;
const std::vector<std::string>& WorldRows();

// The 17 system sound files, in system sound order.
const std::vector<std::string>& SystemSoundFiles();

}  // namespace demo
