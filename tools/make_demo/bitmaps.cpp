// The pictures of the demo game: every bitmap slot the player loads and the
// pictures the database and the stages name, drawn as 8-bit pixel art over
// one game palette.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "foundation/sjis_literal.h"
#include "make_demo/canvas.h"
#include "make_demo/demo.h"
#include "make_demo/sheets.h"

namespace demo {

const std::vector<BlockKind>& BlockKinds() {
  static const std::vector<BlockKind> kinds = {
      {kBlockGrass, 1, "苔の地面"_sj},
      {kBlockDirt, 1, "地層"_sj},
      {kBlockBrick, 1, "砂岩"_sj},
      {kBlockBonus, 1, "ルーン石"_sj},
      {kBlockStone, 1, "岩"_sj},
      {kBlockCastle, 1, "塔の壁"_sj},
      {kBlockBridge, 1, "吊り橋"_sj},
      {kBlockSpikes, 2, "水晶トゲ"_sj},
      {kBlockLava, 2, "溶岩"_sj},
      {kBlockBush, 0, "シダ"_sj},
      {kBlockFlowers, 0, "光る花"_sj},
      // Floors: a spring pad throws the hero twelve half blocks high, tar
      // holds his feet, a bog halves his pace, belts carry him two pixels a
      // frame; the crystal bridge's stage says when it appears.
      {kBlockSpringPad, 1, "跳ね石"_sj, 1, 12},
      {kBlockTar, 1, "タール"_sj, 2, 0},
      {kBlockBog, 1, "ぬかるみ"_sj, 3, 50},
      {kBlockBeltLeft, 1, "左ベルト"_sj, 4, 20},
      {kBlockBeltRight, 1, "右ベルト"_sj, 5, 20},
      {kBlockCrystalBridge, 1, "水晶の橋"_sj},
  };
  return kinds;
}

const std::vector<WorldTile>& WorldTiles() {
  static const std::vector<WorldTile> tiles = {
      {'~', 0, 1, "海"_sj},       {'.', 1, 0, "草原"_sj},   {'=', 2, 0, "道"_sj},
      {':', 3, 0, "砂浜"_sj},     {'^', 4, 1, "山"_sj},     {'t', 5, 1, "森"_sj},
      {'o', 6, 0, "洞窟の前"_sj}, {'#', 7, 0, "城の前"_sj}, {'u', 8, 0, "雲の塔"_sj},
  };
  return tiles;
}

int WorldTileAt(char symbol) {
  const std::vector<WorldTile>& tiles = WorldTiles();
  for (size_t i = 0; i < tiles.size(); ++i)
    if (tiles[i].symbol == symbol) return static_cast<int>(i);
  return 0;
}

// The island sits in the middle of a wider sea: the map view is centred
// on the hero, so every cell he can reach has sea enough around it to fill
// the screen. Mountains, forest and sea close each land off: the road goes
// on only through a stage that is cleared (the meadow, the mine, the cloud
// tower) or through the gate before the storm tower, at (25, 10).
const std::vector<std::string>& WorldRows() {
  static const std::vector<std::string> rows = {
      "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~", "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",
      "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~", "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~^^~~~~",
      "~~~:^:~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~", "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",
      "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~", "~~~~~~~~~~~~~~~~~~~~~~~~^^^~~~~~~~~~~~~~",
      "~~~~~~~~~~~~~~~~~~~~~~^^^#^^~~~~~~~~~~~~", "~~~~~~~~~~~~~~~~~~~tt^^^.=.^^~~~~~~~~~~~",
      "~~~~~~~~~~~~~~~~~~ttt^^^^=^^^~~~~~~~~~~~", "~~~~~~~~~~~~~~~~~tt...^t.=..t~~~~~~~~~~~",
      "~~~~~~~~~~~~~~~^^^....^t.=.tt~~~~~~~~~~~", "~~~~~~~~~~~~~~^^^^====u===..t~~~~t~~~~~~",
      "~~~~~~~~~~~~~~^^..=..^^..=..~~~~~~~~~~~~", "~~~~~~~~~~~~~~:..t=.t^^t.=t~~~~~~~~~~~~~",
      "~~~~~~~~~~~~^^^^^^o^^^^^^=o~~~~~~~~~~~~~", "~~~~~~~~~~::.t....=..t~~~~~~~~~~~~~~~~~~",
      "~~~~~~~~~~::.t....=ttt~~~~~~~~~~~~~~~~~~", "~~~~~~~~~~:.========..t~~~~~~~~~~~~~~~~~",
      "~~~~~~~~~~::.t.....::~~~~~~~~~~~~~~~~~~~", "~~~~~~~~~~~::t::::::~~~~~~~~~~~~~~~~~~~~",
      "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~", "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",
      "~~~~::~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~", "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~:t:~~~~",
      "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~", "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",
      "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~", "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",
  };
  return rows;
}

namespace {

using Rows = std::vector<std::string>;

int WriteBitmap(const std::string& path, const Canvas& canvas) { return WriteGameFile(path, canvas.ToBmp()); }

// Every pixel of the rectangle becomes to(its colour).
void Recolour(Canvas& c, int x, int y, int w, int h, const std::function<uint8_t(uint8_t)>& to) {
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) c.Set(i, j, to(c.Get(i, j)));
}

// Every drawn pixel but the outline becomes a light colour: the blinking
// copy of a cell.
void Flash(Canvas& c, int x, int y, int w, int h) {
  Recolour(c, x, y, w, h, [](uint8_t p) -> uint8_t {
    if (p == KEY || p == BLACK) return p;
    return p == WHITE ? LYELLOW : WHITE;
  });
}

// ---- Charas (16 x 16 art at scale 2, facing left) -----------------------------

// One chara: a body and per-frame leg rows, or whole frames.
struct CharaArt {
  std::vector<Rows> frames;  // cells 0-7
};

// A picture written as text, one row a line (a raw string that opens with
// a line break).
Rows Art(const std::string& text) {
  Rows rows;
  size_t start = !text.empty() && text[0] == '\n' ? 1 : 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    rows.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return rows;
}

Rows WithLegs(Rows body, const Rows& legs) {
  for (size_t i = 0; i < legs.size(); ++i) body[body.size() - legs.size() + i] = legs[i];
  return body;
}

Rows ShiftDown(const Rows& art, int n) {
  Rows out(art.size(), std::string(art[0].size(), '.'));
  for (size_t i = 0; i + n < art.size(); ++i) out[i + n] = art[i];
  return out;
}

CharaArt HeroArt() {
  const Rows body = Art(R"(
................
.....kkkkk......
....kccccck.....
...kccccccck....
..kcQQQQcccek...
..kQwQQwQccek...
..kQQQQQQceek...
...kooooooooook.
..kcccoocccekook
.kccccccccceek..
.kccjjccccceek..
..kcjjccccek....
...kkcccceek....
....kNNkkNNk....
....kNNk.kNNk...
...kkkk..kkkk...
)");
  const Rows stride = Art(R"(
...kNNk...kNNk..
..kNNk.....kNNk.
..kkk......kkkk.
)");
  const Rows together = Art(R"(
.....kNNNNk.....
.....kNNNk......
....kkkkk.......
)");
  const Rows jump = Art(R"(
................
.....kkkkk......
....kccccck.....
...kccccccck....
..kcQQQQcccek...
..kQwQQwQccek...
..kQQQQQQceek...
...koooooooooook
.kkcccoocccekkok
kjjcccccccceek..
kjjccccccccek...
.kkcccccccek....
...kcccceek.....
...kNNk.kNNk....
...kkk...kkk....
................
)");
  Rows attack = body;
  attack[8] = "kkkkccoocccekook";
  attack[9] = "jjjjcccccccceek.";
  attack[10] = "kkkkccccccccek..";
  attack[11] = "...kccccccccek..";
  Rows hurt = body;
  for (std::string& row : hurt)
    for (char& ch : row)
      if (ch == 'c') ch = 'h';
  return {{body, ShiftDown(body, 1), WithLegs(body, stride), WithLegs(body, together), jump, attack, hurt, body}};
}

// The hero as the world map shows him: from the front, from the back and
// from the side (facing left), two steps each.
struct MapHeroArt {
  Rows front[2], back[2], side[2];
};

MapHeroArt MapHeroFrames() {
  const CharaArt walk = HeroArt();
  MapHeroArt art;
  const Rows front = Art(R"(
................
.....kkkkkk.....
....kcccccck....
...kccccccccck..
...kcQQQQQQck...
...kQwQQQQwQk...
...kQQQQQQQQk...
....kooooook....
...kcccoocccck..
..kccccoocccck..
..kcjjcccccck...
..kcjjcccccck...
...kkcccccck....
....kNNkkNNk....
)");
  const Rows back = Art(R"(
................
.....kkkkkk.....
....kcccccck....
...kccccccccck..
...kcccccccck...
...kcccccccck...
...kceccccceck..
....kooooook....
...kccccooocck..
..kcccccoocck...
..kcccccccccck..
..kcccccccccck..
...kkcccccck....
....kNNkkNNk....
)");
  const char* const legs[2][2] = {{"....kNNk.kNNk...", "...kkkk..kkkk..."}, {"...kNNk..kNNk...", "...kkkk..kkk...."}};
  for (int f = 0; f < 2; ++f) {
    Rows steps = {legs[f][0], legs[f][1]};
    art.front[f] = front;
    art.back[f] = back;
    art.front[f].insert(art.front[f].end(), steps.begin(), steps.end());
    art.back[f].insert(art.back[f].end(), steps.begin(), steps.end());
    art.side[f] = walk.frames[static_cast<size_t>(2 + f)];
  }
  return art;
}

CharaArt InkArt() {
  const Rows a = Art(R"(
................
................
................
................
.......kk.......
......kPPk......
.....kPppPk.....
....kPpppppk....
...kPpwwwppPk...
...kppwkkwpppk..
..kPpwwkkwppPk..
..kPppwwwwpppk..
..kPpppppppppk..
..kPPpppppppPk..
...kPPPPPPPPk...
....kkkkkkkk....
)");
  const Rows b = Art(R"(
................
................
................
................
.......kk.......
......kPPk......
....kkPppPkk....
...kPppppppPk...
..kPpwwwpppppk..
..kppwkkwppppk..
.kPpwwkkwpppPPk.
.kPppwwwwppppPk.
.kPppppppppppPk.
.kPPpppppppppPk.
..kkPPPPPPPPkk..
....kkkkkkkk....
)");
  return {{a, b, a, b, a, b, a, a}};
}

CharaArt BeetleArt() {
  const Rows sit = Art(R"(
................
................
................
................
................
......kkkkk.....
....kkYYYYYkk...
...kYjYYYYYOYk..
..kYjYYYOYYYOk..
..kYYYYYOYYYOk..
.kqkYYYYOYYOk...
kwqqkkkkkkkkk...
kqqqqqqqqqqk....
.kkqkkqkkqk.....
..kNk.kNk.kNk...
.kNk..kNk..kNk..
)");
  // In the air: the shell two rows higher on long legs.
  Rows leap(16, std::string(16, '.'));
  for (int i = 0; i < 9; ++i) leap[3 + i] = sit[5 + i];
  for (int i = 12; i < 15; ++i) leap[i] = "..kNk.kNk.kNk...";
  leap[15] = "..kkk.kkk.kkk...";
  return {{sit, ShiftDown(sit, 1), sit, ShiftDown(sit, 1), leap, leap, sit, sit}};
}

CharaArt BulbArt() {
  const Rows a = Art(R"(
................
.......k........
......kLk.......
.....kGLGk......
....kGGGGGk.....
...kGDkkkDGk....
kkkkGkqqqkGGk...
kDDDDkqqqkGGk...
kkkkGkqqqkGGk...
...kGDkkkDGk....
....kGGGGGk.....
...kDkGGGkDk....
..kDk.kNk.kDk...
.kkkkkkNkkkkkk..
.kNNNNNNNNNNNk..
..kkkkkkkkkkk...
)");
  Rows b = a;
  b[7] = "kDDDDkqjqkGGk...";
  Rows fire = a;
  fire[5] = "..jkGDkkkDGk....";
  fire[6] = "jjjjGkjjjkGGk...";
  fire[7] = "jojjjkjojkGGk...";
  fire[8] = "jjjjGkjjjkGGk...";
  fire[9] = "..jkGDkkkDGk....";
  return {{a, b, a, b, a, fire, a, a}};
}

CharaArt MothArt() {
  const Rows up = Art(R"(
................
................
................
.kk.........kk..
kaak.......kaak.
kaoak.kk..kaoak.
kaqoakjjkkaoqak.
kaooakjjkaooaak.
.kaaakjjkaaak...
..kkkkjjkkkk....
.....kjjk.......
....kkjjkk......
...k.kkkk.k.....
................
................
................
)");
  const Rows down = Art(R"(
................
................
................
................
......kk........
.....kjjk.......
..kkkkjjkkkk....
.kaaakjjkaaak...
kaooakjjkaooak..
kaqoak.kkaoqak..
kaoak...kaoak...
kaak.....kaak...
.kk.......kk....
................
................
................
)");
  return {{up, down, up, down, up, down, up, down}};
}

CharaArt OwlArt() {
  const Rows a = Art(R"(
...k........k...
..kZk......kZk..
..kZZkkkkkkZZk..
..kZZZZZZZZZZk..
.kZwwwZZZZwwwZk.
.kwwkjwZZwjkwwk.
.kwwkkwZZwkkwwk.
.kZwwwZooZwwwZk.
.kZZZZZooZZZZZk.
kZZxZxZZZZxZxZZk
kZxZxZxZZxZxZxZk
kZZxZxZZZZxZxZZk
.kZZZZZZZZZZZZk.
..kZZZZZZZZZZk..
...kYYkkkkYYk...
..kYkYk..kYkYk..
)");
  Rows open = a;
  open[8] = "kkZZZZkjjkZZZZkk";
  open[9] = "kZZxZxkjjkZxZxZk";
  open[10] = "ZZxZxZxkkxZxZxZZ";
  const Rows b = ShiftDown(a, 1);
  return {{a, b, a, b, a, open, a, a}};
}

// A lift (one plank along the top of its cell), a crusher, a sky wisp, the
// owl's imp and the tower door.
CharaArt LiftArt() {
  const Rows plank = Art(R"(
kk............kk
kjk..........kjk
kkkkkkkkkkkkkkkk
knntnntnnnntnnnk
kNNNNNNNNNNNNNNk
.kkkkkkkkkkkkkk.
................
................
................
................
................
................
................
................
................
................
)");
  return {{plank, plank, plank, plank, plank, plank, plank, plank}};
}

CharaArt CrusherArt() {
  const Rows weight = Art(R"(
................
................
......kkkk......
......kzzk......
kkkkkkkzzkkkkkkk
kxxxxxxxxxxxxxxk
kxzzzzzzzzzzzzZk
kxzqqzzzzzzqqzZk
kxzqjqzzzzqjqzZk
kxzzqzzkkzzqzzZk
kxzzzzkkkkzzzzZk
kxzzzzzzzzzzzzZk
kZZZZZZZZZZZZZZk
kkZkkZkkZkkZkkZk
.kZk.kZk.kZk.kZk
.kk..kk..kk..kk.
)");
  return {{weight, weight, weight, weight, weight, weight, weight, weight}};
}

CharaArt WispArt() {
  const Rows a = Art(R"(
................
................
................
......k.........
.....kjk........
....kjjjk.......
...kjwjjjk......
kk.kjwjjojk.kk..
kCkkjjjoojkkCk..
kCCkjjooojkCCk..
.kCkkjoookkCk...
..kk.kkkkk.kk...
................
................
................
................
)");
  Rows b = a;
  b[7] = "...kjwjjojk.....";
  b[8] = "kkkkjjjoojkkkk..";
  b[10] = "kCCkkjoookkCCk..";
  b[11] = ".kk..kkkkk..kk..";
  return {{a, b, a, b, a, b, a, b}};
}

CharaArt ImpArt() {
  const Rows a = Art(R"(
................
................
................
................
................
....k.....k.....
...kZk...kZk....
...kZZkkkZZk....
..kZZZZZZZZZk...
..kZwjZZZjwZk...
..kZZZZZZZZZk...
...kZZoooZZk....
..kZkZZZZZkZk...
.kZk.kZZZk.kZk..
.kk..kZ.Zk..kk..
.....kk.kk......
)");
  return {{a, ShiftDown(a, 1), a, ShiftDown(a, 1), a, a, a, a}};
}

CharaArt DoorArt() {
  const Rows door = Art(R"(
..kkkkkkkkkkkk..
.kNNNNNNNNNNNNk.
kNnnnnnnnnnnnnNk
kNnkkkkkkkkkknNk
kNnkYYYYYYYYknNk
kNnkYkkkkkkYknNk
kNnkYkjjjjkYknNk
kNnkYkjjjjkYknNk
kNnkYkkkkkkYknNk
kNnkYYYYYYYYknNk
kNnkkkkkkkkkknNk
kNnnnnnnnnnnnnNk
kNnnnnnnnnnnnnNk
kNnnnnnnnnnnnnNk
kNNNNNNNNNNNNNNk
kkkkkkkkkkkkkkkk
)");
  return {{door, door, door, door, door, door, door, door}};
}

// A storm cloud with a lantern eye: it sends the wisps out.
CharaArt NestArt() {
  const Rows a = Art(R"(
................
................
................
.....kkkk.......
...kkQQQQkk.kk..
..kQQQQQQQQkQQk.
.kQQQqqqqQQQQQk.
kQQQqjjjjqQQQQQk
kQQQqjwwjqQQQQQk
kQQQqjjjjqQQQQQk
.kQQQqqqqQQQQQk.
..kkQQQQQQQQkk..
....kkjkkjkk....
......j..j......
................
................
)");
  Rows b = a;
  b[12] = "....kkkkkkkk....";
  b[13] = ".....j..j..j....";
  return {{a, b, a, b, a, b, a, b}};
}

// A thundercloud: dark, with a bolt under it; it fires at the hero.
CharaArt ThunderArt() {
  const Rows a = Art(R"(
................
................
.....kkkk.......
...kkddddkk.kk..
..kddggggddkddk.
.kddgggggggddddk
kddggkkggkkgdddk
kdddgwkggwkggddk
kdddggggggggdddk
.kdddddddddddddk
..kkkkkkkkkkkkk.
......kyk.......
.....kyyk.......
......kyyk......
.......kyk......
........k.......
)");
  Rows b = a;
  for (int j = 11; j < 16; ++j) b[j] = "................";
  b[11] = "..........kyk...";
  b[12] = ".........kyyk...";
  b[13] = "..........kyyk..";
  return {{a, b, a, b, a, b, a, b}};
}

Canvas CharacterSheet() {
  Canvas sheet(512, 480, KEY);
  const std::vector<std::pair<int, CharaArt>> rows = {
      {kCharaHero, HeroArt()},       {kCharaInk, InkArt()}, {kCharaBeetle, BeetleArt()}, {kCharaBulb, BulbArt()},
      {kCharaMoth, MothArt()},       {kCharaOwl, OwlArt()}, {kCharaLift, LiftArt()},     {kCharaCrusher, CrusherArt()},
      {kCharaWisp, WispArt()},       {kCharaImp, ImpArt()}, {kCharaDoor, DoorArt()},     {kCharaNest, NestArt()},
      {kCharaThunder, ThunderArt()},
  };
  // Row 0 repeats the hero so a graphic number of 0 still shows someone.
  std::vector<std::pair<int, CharaArt>> all = rows;
  all.push_back({0, HeroArt()});
  for (const auto& [row, art] : all) {
    for (int f = 0; f < 8; ++f) {
      sheet.Sprite(f * 32, row * 32, art.frames[static_cast<size_t>(f)], 2);
      sheet.Sprite((f + kFlashCellOffset) * 32, row * 32, art.frames[static_cast<size_t>(f)], 2);
      Flash(sheet, (f + kFlashCellOffset) * 32, row * 32, 32, 32);
    }
  }
  // The rows after the cast: recoloured foes for more kinds of enemy.
  for (int row = kCharaCount; row < 15; ++row) {
    const int from = kCharaInk + (row - kCharaCount) % 5;
    sheet.Blit(sheet, 0, from * 32, 512, 32, 0, row * 32, false);
    Recolour(sheet, 0, row * 32, 512, 32, [row](uint8_t p) -> uint8_t {
      if (p == GREEN || p == GOLD || p == PURPLE || p == SAND) return row % 2 ? BLUE : ORANGE;
      if (p == DGREEN || p == DGOLD || p == DPURPLE) return row % 2 ? DBLUE : DRED;
      return p;
    });
  }
  return sheet;
}

// Character2.bmp ... Character8.bmp: the cast of the first sheet in seven
// more colour schemes (body colour, shade), so every chara sheet the play
// scene loads is there and an author can give a chara another look by its
// graphic number alone.
Canvas CharacterVariantSheet(const Canvas& charas, int n) {
  static const uint8_t schemes[7][2] = {{BLUE, DBLUE},  {ORANGE, DGOLD}, {PINK, DPURPLE}, {CYAN, DCYAN},
                                        {GOLD, DBROWN}, {LGREY, DGREY},  {LAVA, DRED}};
  const uint8_t body = schemes[n - 2][0], shade = schemes[n - 2][1];
  Canvas sheet(charas.Width(), charas.Height(), KEY);
  sheet.Blit(charas, 0, 0, charas.Width(), charas.Height(), 0, 0, false);
  Recolour(sheet, 0, 0, sheet.Width(), sheet.Height(), [&](uint8_t p) -> uint8_t {
    if (p == GREEN || p == LGREEN || p == RED || p == PURPLE || p == BLUE) return body;
    if (p == DGREEN || p == DRED || p == DPURPLE || p == DBLUE) return shade;
    return p;
  });
  return sheet;
}

// ---- Blocks --------------------------------------------------------------------

void Speckle(Canvas& c, int x, int y, int w, int h, uint8_t colour, int n, uint32_t seed) {
  Noise noise(seed);
  // One draw per statement: the order of calls within one argument list is
  // unspecified, and every compiler must write the same picture.
  for (int i = 0; i < n; ++i) {
    const int dy = noise.Range(h);
    const int dx = noise.Range(w);
    c.Set(x + dx, y + dy, colour);
  }
}

// Earth in bands: the island's ground is laid in strata.
void Strata(Canvas& c, int x, int y, int top, uint32_t seed) {
  static const uint8_t bands[] = {BROWN, TAN, BROWN, DBROWN};
  for (int j = top; j < 32; ++j) {
    const int band = ((j - top) / 6) % 4;
    for (int i = 0; i < 32; ++i) {
      const int wobble = ((i * 5 + j * 3 + static_cast<int>(seed)) % 11 == 0) ? 1 : 0;
      c.Set(x + i, y + j, bands[(band + wobble) % 4]);
    }
  }
}

void DrawBlock(Canvas& c, int graphic, int x, int y) {
  switch (graphic) {
    case kBlockGrass:  // teal moss over the strata, hanging in tufts
      Strata(c, x, y, 0, 7);
      c.Fill(x, y, 32, 6, GREEN);
      c.Fill(x, y, 32, 2, LGREEN);
      for (int i = 0; i < 32; i += 5) c.Fill(x + i + 1, y + 6, 3, 2 + (i * 3) % 5, GREEN);
      for (int i = 2; i < 32; i += 7) c.Set(x + i, y + 1, CYAN);
      break;
    case kBlockDirt: Strata(c, x, y, 0, 11); break;
    case kBlockBrick: {  // carved sandstone, one block with a spiral cut in it
      c.Fill(x, y, 32, 32, DGOLD);
      c.Fill(x + 1, y + 1, 30, 30, SAND);
      c.Fill(x + 1, y + 1, 30, 2, LYELLOW);
      c.Fill(x + 1, y + 29, 30, 2, TAN);
      for (int r = 10; r > 2; r -= 4) c.Frame(x + 16 - r, y + 16 - r, 2 * r, 2 * r, TAN);
      c.Fill(x + 15, y + 15, 3, 3, DGOLD);
      break;
    }
    case kBlockBonus:  // a rune stone whose ring glows: it holds a spark
      c.Fill(x, y, 32, 32, NIGHT);
      c.Fill(x + 1, y + 1, 30, 30, NIGHT2);
      c.Disc(x + 16, y + 16, 10, DCYAN);
      c.Disc(x + 16, y + 16, 8, NIGHT2);
      c.Disc(x + 16, y + 16, 3, CYAN);
      for (int k = 0; k < 4; ++k)
        c.Fill(x + 15 + (k % 2 ? (k == 1 ? 10 : -10) : 0), y + 15 + (k % 2 ? 0 : (k == 0 ? -10 : 10)), 3, 3, CYAN);
      c.Frame(x, y, 32, 32, BLACK);
      break;
    case kBlockStone:
      c.Fill(x, y, 32, 32, DSTONE);
      c.Fill(x + 1, y + 1, 30, 30, STONE);
      for (int j = 0; j < 30; j += 6) c.Fill(x + 1, y + 1 + j, 30, 1, LSTONE);
      c.Line(x + 6, y + 24, x + 14, y + 14, DSTONE);
      c.Line(x + 14, y + 14, x + 20, y + 18, DSTONE);
      break;
    case kBlockCastle:  // the storm tower's slate, laid in long courses
      c.Fill(x, y, 32, 32, NIGHT);
      for (int r = 0; r < 4; ++r) {
        const int off = r % 2 ? 12 : 0;
        c.Fill(x, y + r * 8 + 1, 32, 6, NIGHT2);
        c.Fill(x + off, y + r * 8, 1, 8, NIGHT);
        c.Fill(x + off + 20, y + r * 8, 1, 8, NIGHT);
      }
      c.Fill(x, y + 1, 32, 1, DPURPLE);
      break;
    case kBlockBridge:  // a rope bridge: slats on two ropes
      c.Fill(x, y + 1, 32, 2, TAN);
      for (int i = 0; i < 32; i += 6) c.Fill(x + i + 1, y + 2, 4, 8, BROWN), c.Fill(x + i + 1, y + 2, 4, 1, TAN);
      c.Fill(x, y + 9, 32, 1, DBROWN);
      break;
    case kBlockSpikes:  // crystal thorns
      for (int s = 0; s < 4; ++s)
        for (int j = 0; j < 18; ++j) {
          const int w = j / 3 + 1;
          c.Fill(x + s * 8 + 4 - w / 2, y + 14 + j, w, 1, j < 4 ? WHITE : (s % 2 ? PINK : CYAN));
        }
      c.Fill(x, y + 30, 32, 2, NIGHT2);
      break;
    case kBlockLava:  // glowing embers under a crust that breathes
      c.Fill(x, y, 32, 32, LAVA);
      for (int i = 0; i < 32; ++i) {
        const int wave = static_cast<int>(3.0 + 2.0 * std::sin(i * 3.14159 / 6.0));
        c.Fill(x + i, y, 1, wave, KEY);
        c.Set(x + i, y + wave, YELLOW);
      }
      // The embers glow in turn at 256 colours.
      for (int k = 0; k < 5; ++k)
        c.Disc(x + 4 + k * 6, y + 18 + (k % 2) * 6, 2, static_cast<uint8_t>(k % 2 ? LAVA_GLOW : LAVA_GLOW + 3));
      break;
    case kBlockBush:  // a fern
      for (int k = -3; k <= 3; ++k)
        c.Line(x + 16, y + 31, x + 16 + k * 4, y + 14 + std::abs(k) * 3, k % 2 ? DGREEN : GREEN);
      for (int k = -2; k <= 2; ++k) c.Line(x + 16, y + 31, x + 16 + k * 3, y + 10 + std::abs(k) * 3, LGREEN);
      break;
    case kBlockFlowers:  // glow flowers: round heads on tall stalks
      for (int i = 0; i < 3; ++i) {
        const int fx = x + 6 + i * 10, fy = y + 12 + (i % 2) * 6;
        c.Fill(fx, fy, 1, 32 - (fy - y), DGREEN);
        c.Disc(fx, fy, 3, i % 2 ? CYAN : LYELLOW);
        c.Set(fx, fy, WHITE);
      }
      break;
    case kBlockSpringPad:  // a stone with a coiled moss spring and a chevron pointing up
      c.Fill(x, y, 32, 32, DSTONE);
      c.Fill(x + 1, y + 1, 30, 30, STONE);
      c.Fill(x + 1, y + 1, 30, 4, GREEN);
      for (int k = 0; k < 3; ++k) c.Fill(x + 6, y + 8 + k * 5, 20, 2, k % 2 ? LGREEN : DGREEN);
      for (int j = 0; j < 6; ++j) c.Fill(x + 16 - j, y + 22 + j, 2 * j + 1, 1, YELLOW);
      break;
    case kBlockTar:  // black tar that holds the feet, drops hanging from it
      c.Fill(x, y, 32, 32, DBROWN);
      c.Fill(x, y, 32, 8, BLACK);
      for (int i = 2; i < 32; i += 6) c.Fill(x + i, y + 8, 2, 3 + (i * 7) % 5, BLACK);
      for (int i = 4; i < 32; i += 9) c.Set(x + i, y + 2, DGREY);
      Speckle(c, x, y + 14, 32, 18, BROWN, 24, 5);
      break;
    case kBlockBog:  // brown mud with bubbles: slow going
      c.Fill(x, y, 32, 32, BROWN);
      c.Fill(x, y, 32, 3, DBROWN);
      for (int k = 0; k < 4; ++k) c.Frame(x + 3 + k * 7, y + 6 + (k % 2) * 9, 4, 4, TAN);
      Speckle(c, x, y + 18, 32, 14, DBROWN, 30, 9);
      break;
    case kBlockBeltLeft:
    case kBlockBeltRight: {  // a wooden belt on rollers, arrows the way it runs
      const int dir = graphic == kBlockBeltLeft ? -1 : 1;
      c.Fill(x, y, 32, 32, DGREY);
      c.Fill(x, y + 1, 32, 8, TAN);
      for (int i = 0; i < 32; i += 8) c.Fill(x + i, y + 1, 1, 8, BROWN);
      for (int k = 0; k < 2; ++k) {
        const int ax = x + 8 + k * 16;
        for (int j = 0; j < 4; ++j) c.Fill(ax - dir * j, y + 5 - j, 1, 2 * j + 1, DBROWN);
      }
      for (int k = 0; k < 3; ++k) c.Disc(x + 5 + k * 11, y + 20, 4, GREY), c.Disc(x + 5 + k * 11, y + 20, 1, BLACK);
      break;
    }
    case kBlockCrystalBridge:  // a slab of pale crystal, glowing at its edges
      c.Fill(x, y, 32, 12, LBLUE);
      c.Fill(x, y, 32, 2, WHITE);
      c.Fill(x, y + 9, 32, 3, BLUE);
      c.Fill(x, y + 11, 32, 1, DBLUE);
      for (int i = 3; i < 32; i += 8) c.Line(x + i, y + 3, x + i + 4, y + 7, CYAN);
      break;
    default: break;
  }
}

Canvas BlockSheet() {
  Canvas sheet(256, 480, KEY);
  for (int n = 1; n < kBlockCount; ++n) DrawBlock(sheet, n, (n / 15) * 32, (n % 15) * 32);
  // Further cells: recoloured ground and stone for other lands.
  for (int n = kBlockCount; n < 60; ++n) {
    const int base = 1 + (n % 6);
    const int x = (n / 15) * 32, y = (n % 15) * 32;
    DrawBlock(sheet, base, x, y);
    Recolour(sheet, x, y, 32, 32, [n](uint8_t p) -> uint8_t {
      if (p == BROWN) return n % 2 ? SAND : STONE;
      if (p == GREEN) return n % 3 ? LBLUE : WHITE;
      return p;
    });
  }
  return sheet;
}

// ---- Shots, items, marks ------------------------------------------------------

void DrawShot(Canvas& c, int kind, int x, int y) {
  switch (kind % 4) {
    case kShotHero:  // a spark from the lantern
      c.Disc(x + 8, y + 8, 5, DGOLD);
      c.Disc(x + 8, y + 8, 3, YELLOW);
      c.Disc(x + 8, y + 8, 1, WHITE);
      c.Set(x + 2, y + 8, ORANGE);
      c.Set(x + 14, y + 8, ORANGE);
      break;
    case kShotEnemy:  // a thorn seed
      c.Disc(x + 8, y + 8, 4, DGREEN);
      c.Disc(x + 8, y + 8, 2, LGREEN);
      for (int k = 0; k < 4; ++k)
        c.Set(x + 8 + (k < 2 ? (k ? 5 : -5) : 0), y + 8 + (k >= 2 ? (k == 2 ? 5 : -5) : 0), BLACK);
      break;
    case kShotFire:  // a storm feather, crackling
      c.Line(x + 2, y + 12, x + 14, y + 4, LBLUE);
      c.Line(x + 2, y + 13, x + 14, y + 5, WHITE);
      c.Line(x + 4, y + 12, x + 6, y + 7, CYAN);
      c.Line(x + 8, y + 10, x + 10, y + 5, CYAN);
      break;
    default:
      c.Disc(x + 8, y + 8, 4, PINK);
      c.Disc(x + 8, y + 8, 2, WHITE);
      break;
  }
}

// Shot graphic g has its two frames side by side in row g % 30, in the
// column pair g / 30; the second frame is the first a pixel higher.
Canvas ShotSheet() {
  Canvas sheet(128, 480, KEY);
  for (int g = 0; g < 120; ++g)
    for (int k = 0; k < 2; ++k) DrawShot(sheet, g, (g / 30 * 2 + k) * 16, (g % 30) * 16 - k);
  return sheet;
}

// One item picture in a 32 x 32 cell; frame 1 is the second look.
void DrawItem(Canvas& c, int item, int frame, int x, int y) {
  switch (item) {
    case kItemSpark: {  // a spark of lantern light: a turning crystal
      const int w = frame ? 4 : 8;
      for (int j = -10; j <= 10; ++j) {
        const int half = w * (10 - std::abs(j)) / 10;
        c.Fill(x + 16 - half - 1, y + 16 + j, half * 2 + 3, 1, DCYAN);
        if (half > 0) c.Fill(x + 16 - half, y + 16 + j, half * 2 + 1, 1, j < 0 ? CYAN : LYELLOW);
      }
      c.Fill(x + 15, y + 9, 2, 4, WHITE);
      break;
    }
    case kItemHeart: {  // a little oil lantern: it heals
      const int glow = frame ? LYELLOW : YELLOW;
      c.Fill(x + 14, y + 4, 4, 3, BLACK);
      c.Fill(x + 10, y + 7, 12, 3, DGOLD);
      c.Fill(x + 9, y + 10, 14, 14, BLACK);
      c.Fill(x + 10, y + 11, 12, 12, static_cast<uint8_t>(glow));
      c.Disc(x + 16, y + 18, 3, frame ? WHITE : ORANGE);
      c.Fill(x + 9, y + 24, 14, 3, DGOLD);
      break;
    }
    case kItemLife: {  // a hood doll of the hero: one more try
      c.Disc(x + 16, y + 14, 10, BLACK);
      c.Disc(x + 16, y + 14, 9, CYAN);
      c.Disc(x + 16, y + 16, 6, NIGHT2);
      c.Fill(x + 13, y + 15, 2, 2, WHITE);
      c.Fill(x + 18, y + 15, 2, 2, WHITE);
      c.Fill(x + 8, y + 24, 16, 4, ORANGE);
      if (frame) c.Text(x + 4, y + 0, "UP", 1, WHITE, BLACK);
      break;
    }
    case kItemGoal: {  // the lamp post to light: the end of a part
      c.Fill(x + 14, y + 8, 4, 24, DGREY);
      c.Fill(x + 15, y + 8, 1, 24, GREY);
      c.Fill(x + 8, y + 0, 16, 3, DGREY);
      c.Fill(x + 9, y + 3, 14, 8, BLACK);
      c.Fill(x + 10, y + 4, 12, 6, frame ? LYELLOW : YELLOW);
      c.Fill(x + 10, y + 29, 12, 3, DGREY);
      break;
    }
    case kItemRune: {  // a rune tablet: its glyph glows in turn
      c.Fill(x + 8, y + 4, 16, 24, BLACK);
      c.Fill(x + 9, y + 5, 14, 22, NIGHT2);
      const uint8_t glow = frame ? WHITE : CYAN;
      c.Fill(x + 15, y + 8, 2, 16, glow);
      c.Line(x + 12, y + 11, x + 20, y + 19, glow);
      c.Line(x + 20, y + 11, x + 12, y + 19, glow);
      break;
    }
    case kItemWell: {  // a spring in a stone ring: it acts each time it is touched
      c.Fill(x + 4, y + 20, 24, 10, BLACK);
      c.Fill(x + 5, y + 21, 22, 8, STONE);
      c.Fill(x + 7, y + 21, 18, 4, frame ? LWATER : WATER);
      for (int k = 0; k < 3; ++k) c.Fill(x + 8 + k * 7, y + 26, 3, 2, DSTONE);
      const int top = frame ? 6 : 9;
      c.Fill(x + 15, y + top, 2, 21 - top, LWATER);
      c.Set(x + 12, y + top + 3, WHITE);
      c.Set(x + 19, y + top + 1, WHITE);
      c.Set(x + 16, y + top - 2, WHITE);
      break;
    }
    case kItemSign: {  // a wooden sign post: scenery, never taken
      c.Fill(x + 14, y + 14, 4, 18, DBROWN);
      c.Fill(x + 4, y + 4, 24, 12, BLACK);
      c.Fill(x + 5, y + 5, 22, 10, TAN);
      for (int k = 0; k < 3; ++k) c.Fill(x + 8, y + 7 + k * 3, k == 1 ? 12 : 16, 1, BROWN);
      break;
    }
    case kItemCharm: {  // a fan charm: three feathers spread from a bead
      const uint8_t tip = frame ? WHITE : LBLUE;
      c.Line(x + 16, y + 24, x + 6, y + 8, CYAN);
      c.Line(x + 16, y + 24, x + 16, y + 5, CYAN);
      c.Line(x + 16, y + 24, x + 26, y + 8, CYAN);
      c.Disc(x + 6, y + 8, 2, tip);
      c.Disc(x + 16, y + 5, 2, tip);
      c.Disc(x + 26, y + 8, 2, tip);
      c.Disc(x + 16, y + 24, 4, BLACK);
      c.Disc(x + 16, y + 24, 3, GOLD);
      break;
    }
    default:
      c.Disc(x + 16, y + 16, 8, frame ? LBLUE : BLUE);
      c.Disc(x + 14, y + 13, 2, WHITE);
      break;
  }
}

Canvas ItemSheet() {
  Canvas sheet(128, 480, KEY);
  for (int n = 1; n < 30; ++n)
    for (int f = 0; f < 2; ++f) DrawItem(sheet, n < kItemCount ? n : 0, f, (n / 15) * 64 + f * 32, (n % 15) * 32);
  return sheet;
}

// Small items: 16 x 16, halved from the item cells.
Canvas MiniItemSheet(const Canvas& items) {
  Canvas sheet(64, 240, KEY);
  for (int n = 1; n < 30; ++n)
    for (int f = 0; f < 2; ++f)
      for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i)
          sheet.Set((n / 15) * 32 + f * 16 + i, (n % 15) * 16 + j,
                    items.Get((n / 15) * 64 + f * 32 + i * 2 + 1, (n % 15) * 32 + j * 2 + 1));
  return sheet;
}

Canvas MarkSheet() {
  Canvas sheet(256, 480, KEY);
  const std::string marks = "!?0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (int n = 1; n < 120; ++n) {
    const int x = (n / 15) * 32, y = (n % 15) * 32;
    const uint8_t colours[] = {RED, BLUE, GREEN, ORANGE, PURPLE};
    sheet.Disc(x + 16, y + 12, 9, BLACK);
    sheet.Disc(x + 16, y + 12, 8, colours[n % 5]);
    sheet.Fill(x + 15, y + 21, 3, 5, BLACK);
    const std::string text(1, marks[static_cast<size_t>((n - 1) % marks.size())]);
    sheet.Text(x + 14, y + 9, text, 1, WHITE);
  }
  return sheet;
}

// ---- Screens ------------------------------------------------------------------

void Gradient(Canvas& c, int y0, int y1, int ramp, int from, int to) {
  for (int y = y0; y < y1; ++y) {
    const int step = from + (to - from) * (y - y0) / std::max(1, y1 - y0 - 1);
    c.Fill(0, y, c.Width(), 1, static_cast<uint8_t>(ramp + step));
  }
}

void Cloud(Canvas& c, int x, int y, int s) {
  c.Disc(x, y, 6 * s, CLOUD2);
  c.Disc(x + 8 * s, y - 3 * s, 8 * s, CLOUD2);
  c.Disc(x + 17 * s, y, 6 * s, CLOUD2);
  c.Disc(x + 1, y - 1, 5 * s, WHITE);
  c.Disc(x + 8 * s, y - 4 * s, 7 * s, WHITE);
  c.Disc(x + 17 * s - 1, y - 1, 5 * s, WHITE);
}

// The lighthouse on its cliff: a tower in bands with a burning lamp.
void Lighthouse(Canvas& c, int x, int base, int s) {
  for (int j = 0; j < 60 * s; ++j) {
    const int half = 8 * s - j / 12;
    c.Fill(x - half, base - j, 2 * half, 1, (j / (10 * s)) % 2 ? WHITE : RED);
  }
  c.Fill(x - 6 * s, base - 60 * s, 12 * s, 2 * s, NIGHT);
  c.Fill(x - 4 * s, base - 68 * s, 8 * s, 8 * s, LYELLOW);
  c.Fill(x - 5 * s, base - 70 * s, 10 * s, 2 * s, NIGHT);
  c.Fill(x - s, base - 73 * s, 2 * s, 3 * s, NIGHT);
  // The beam, a fan of pale light over the sea.
  for (int k = 1; k < 200; ++k) {
    const int spread = k / 6;
    for (int j = -spread; j <= spread; j += 3) c.Set(x - 4 * s - k, base - 64 * s + j, LYELLOW);
  }
}

// A glint on the sea: white every third one, light water else (two
// entries of the turning group, so neighbours glint out of step).
uint8_t Glint(int i) {
  return static_cast<uint8_t>(i % 3 == 0 ? SEA_GLINT + 2 : (i % 3 == 1 ? SEA_GLINT + 1 : SEA_GLINT + 3));
}

Canvas TitlePicture(const Canvas& charas) {
  Canvas c(640, 480, KEY);
  Gradient(c, 0, 480, RAMP_DUSK, 0, 63);
  for (int i = 0; i < 60; ++i) {
    Noise n(static_cast<uint32_t>(i * 977 + 5));
    const int x = n.Range(640), y = n.Range(200);  // in this order, whatever the compiler
    c.Set(x, y, n.Range(3) ? STAR_TWINKLE : STAR_TWINKLE + 1);
  }
  // The sea, and the island's cliff to the right with the lighthouse.
  c.Fill(0, 330, 640, 150, WATER);
  for (int i = 0; i < 90; ++i) {
    Noise n(static_cast<uint32_t>(i * 131 + 17));
    const int x = n.Range(640), y = 334 + n.Range(140), w = 10 + n.Range(14);
    c.Fill(x, y, w, 1, Glint(i));
  }
  for (int x = 380; x < 640; ++x) {
    const int top = 300 - static_cast<int>(50 * std::sqrt((x - 380) / 260.0));
    c.Fill(x, top, 1, 480 - top, NIGHT2);
    c.Fill(x, top, 1, 4, DGREEN);
  }
  Lighthouse(c, 560, 252, 2);
  auto big = [&](int row, int cell, int x, int y, int scale, bool flip) {
    for (int j = 0; j < 32; ++j)
      for (int i = 0; i < 32; ++i) {
        const uint8_t p = charas.Get(cell * 32 + (flip ? 31 - i : i), row * 32 + j);
        if (p != KEY) c.Fill(x + i * scale / 2, y + j * scale / 2, scale / 2, scale / 2, p);
      }
  };
  big(kCharaHero, 0, 440, 186, 6, true);
  big(kCharaOwl, 5, 24, 24, 6, true);
  c.Text(320 - Canvas::TextWidth("LUMEN", 10) / 2, 36, "LUMEN", 10, LYELLOW, NIGHT);
  c.Text(320 - Canvas::TextWidth("ISLE", 10) / 2, 120, "ISLE", 10, LYELLOW, NIGHT);
  c.Text(320 - Canvas::TextWidth("LIGHT THE LAMPS", 2) / 2, 200, "LIGHT THE LAMPS", 2, WHITE, NIGHT);
  return c;
}

Canvas LoadingPicture() {
  Canvas c(640, 480, BLACK);
  Gradient(c, 0, 480, RAMP_SKY, 0, 10);
  c.Text(640 - Canvas::TextWidth("NOW LOADING...", 3) - 24, 440, "NOW LOADING...", 3, WHITE, BLACK);
  for (int i = 0; i < 3; ++i) c.Disc(40 + i * 24, 452, 6, i == 1 ? GOLD : DGOLD);
  return c;
}

Canvas WindowPanel() {
  Canvas c(640, 480, PANEL);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if ((x + y) % 4 == 0) c.Set(x, y, PANEL_MID);
  c.Fill(0, 0, 640, 2, PANEL_EDGE);
  c.Fill(0, 0, 2, 480, PANEL_EDGE);
  return c;
}

Canvas StatusBar() {
  Canvas c(640, 20, PANEL);
  c.Fill(0, 0, 640, 1, PANEL_EDGE);
  c.Fill(0, 19, 640, 1, BLACK);
  for (int x = 0; x < 640; x += 2) c.Set(x, 1, PANEL_MID);
  return c;
}

Canvas GameModePicture() {
  const char* const labels[] = {"NEW GAME", "CONTINUE", "CHALLENGE", "FREE PLAY", "REPLAY", "OPTION", "EXIT"};
  Canvas c(256, 32 * 7, KEY);
  for (int i = 0; i < 7; ++i) {
    c.Fill(8, i * 32 + 2, 240, 28, PANEL);
    c.Frame(8, i * 32 + 2, 240, 28, PANEL_EDGE);
    c.Text(128 - Canvas::TextWidth(labels[i], 3) / 2, i * 32 + 6, labels[i], 3, GOLD, BLACK);
  }
  return c;
}

Canvas AccessorySheet(const Canvas& charas) {
  Canvas c(256, 256, KEY);
  // Menu cursor (32 x 32): a pointing arrow.
  for (int j = 0; j < 20; ++j) {
    const int w = j < 10 ? j : 19 - j;
    c.Fill(6, 6 + j, w * 2 + 1, 1, BLACK);
    if (w > 0) c.Fill(7, 6 + j, w * 2 - 1, 1, GOLD);
  }
  // Small cursors (16 x 16) at (64, 0) and (80, 0).
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 12; ++j) {
      const int w = j < 6 ? j : 11 - j;
      c.Fill(64 + k * 16 + 2 + k, 2 + j, w + 1, 1, k ? YELLOW : WHITE);
    }
  // Clear mark (96, 0): a star.
  for (int j = 0; j < 16; ++j)
    for (int i = 0; i < 16; ++i) {
      const double dx = i - 7.5, dy = j - 7.5, a = std::atan2(dy, dx), r = std::sqrt(dx * dx + dy * dy);
      if (r < 4.0 + 3.5 * std::pow(std::fabs(std::cos(2.5 * a)), 3)) c.Set(96 + i, j, GOLD);
    }
  // Life icon (0, 48) and rank marker (16, 48).
  for (int j = 0; j < 16; ++j)
    for (int i = 0; i < 16; ++i) {
      const uint8_t p = charas.Get(kCharaHero * 0 + 8 + i, kCharaHero * 32 + j);
      if (p != KEY) c.Set(i, 48 + j, p);
    }
  c.Disc(24, 56, 6, DGOLD);
  c.Disc(24, 56, 4, GOLD);
  // The hero on the map, two walking frames for each way he faces: down at
  // (0, 64), up at (64, 64), left at (64, 96) and right at (0, 96).
  const MapHeroArt hero = MapHeroFrames();
  for (int f = 0; f < 2; ++f) {
    c.Sprite(f * 32, 64, hero.front[f], 2);
    c.Sprite(64 + f * 32, 64, hero.back[f], 2);
    c.Sprite(64 + f * 32, 96, hero.side[f], 2);
    c.Sprite(f * 32, 96, hero.side[f], 2, true);
  }
  // Gauges: frame and fills (50 x 16).
  c.Frame(0, 128, 50, 16, WHITE);
  c.Fill(1, 129, 48, 14, BLACK);
  c.Fill(0, 144, 50, 16, GREEN);
  c.Fill(0, 144, 50, 3, LGREEN);
  c.Fill(0, 160, 50, 16, RED);
  c.Fill(0, 160, 50, 3, PINK);
  c.Fill(0, 176, 50, 16, BLUE);
  c.Fill(0, 176, 50, 3, LBLUE);
  // The 50 x 2 bars over charas, HP at x 0 and SP at x 64, a row pair each
  // from 208: empty, filled, low, lost part, gained part.
  const uint8_t bars[2][5] = {{BLACK, GREEN, RED, PINK, LGREEN}, {BLACK, BLUE, RED, PINK, LBLUE}};
  for (int k = 0; k < 2; ++k)
    for (int r = 0; r < 5; ++r) c.Fill(64 * k, 208 + 2 * r, 50, 2, bars[k][r]);
  return c;
}

// The letter image of the middle font: a 16 x 16 cell for each of a-z,
// lamp-gold capitals with a plum outline.
Canvas LetterImage() {
  Canvas c(416, 16, KEY);
  for (int i = 0; i < 26; ++i) {
    const std::string letter(1, static_cast<char>('A' + i));
    c.Text(i * 16 + 3, 1, letter, 2, GOLD, DPURPLE);
  }
  return c;
}

// The play scene's system picture: banners, digits and status icons.
Canvas WordSheet() {
  Canvas c(512, 192, KEY);
  auto banner = [&](int x, int y, int w, const char* text, uint8_t colour) {
    c.Fill(x, y + 2, w, 28, BLACK);
    c.Frame(x, y + 2, w, 28, colour);
    const int scale = Canvas::TextWidth(text, 3) <= w - 8 ? 3 : 2;
    c.Text(x + w / 2 - Canvas::TextWidth(text, scale) / 2, y + 16 - 7 * scale / 2, text, scale, colour, BLACK);
  };
  banner(0, 0, 128, "REPLAY", LBLUE);
  banner(128, 0, 80, "GO!", GOLD);
  banner(0, 32, 128, "STAGE", WHITE);
  banner(0, 64, 128, "CLEAR!", GOLD);
  banner(0, 96, 144, "GAME OVER", RED);
  for (int d = 0; d < 10; ++d) {
    const std::string digit(1, static_cast<char>('0' + d));
    c.Text(d * 32 + 4, 130, digit, 4, WHITE, BLACK);
  }
  // Status icons, 16 x 16: score, stage score, HP, SP, lives.
  const uint8_t icons[] = {GOLD, YELLOW, RED, BLUE, GREEN};
  for (int i = 0; i < 5; ++i) {
    c.Disc(i * 16 + 8, 168, 6, BLACK);
    c.Disc(i * 16 + 8, 168, 5, icons[i]);
  }
  return c;
}

// ---- World map -----------------------------------------------------------------

void DrawWorldTile(Canvas& c, int graphic, int x, int y) {
  switch (graphic) {
    case 0:
      c.Fill(x, y, 32, 32, WATER);
      for (int i = 0; i < 3; ++i) c.Fill(x + 4 + i * 9, y + 8 + (i % 2) * 12, 6, 1, Glint(1 + i % 2));
      break;
    case 1:
      c.Fill(x, y, 32, 32, GREEN);
      Speckle(c, x, y, 32, 32, LGREEN, 12, 61);
      break;
    case 2:  // a dirt road: the tiles join up
      c.Fill(x, y, 32, 32, TAN);
      Speckle(c, x, y, 32, 32, BROWN, 16, 62);
      Speckle(c, x, y, 32, 32, SAND, 16, 65);
      break;
    case 3:
      c.Fill(x, y, 32, 32, SAND);
      Speckle(c, x, y, 32, 32, LYELLOW, 14, 63);
      break;
    case 4:
      c.Fill(x, y, 32, 32, GREEN);
      for (int j = 0; j < 24; ++j) c.Fill(x + 16 - j / 2 - 2, y + 4 + j, j + 4, 1, j < 6 ? WHITE : MOUNT);
      break;
    case 5:
      c.Fill(x, y, 32, 32, GREEN);
      for (int k = 0; k < 3; ++k) {
        const int tx = x + 6 + k * 10, ty = y + 8 + (k % 2) * 6;
        c.Disc(tx, ty, 6, DGREEN);
        c.Fill(tx - 1, ty + 5, 2, 6, DBROWN);
      }
      break;
    case 6:
      c.Fill(x, y, 32, 32, GREEN);
      c.Disc(x + 16, y + 20, 12, DSTONE);
      c.Disc(x + 16, y + 22, 6, BLACK);
      break;
    case 8:  // the foot of the cloud tower: a road under drifting steps
      c.Fill(x, y, 32, 32, TAN);
      Speckle(c, x, y, 32, 32, BROWN, 16, 66);
      Cloud(c, x + 7, y + 12, 1);
      break;
    default:
      c.Fill(x, y, 32, 32, STONE);
      Speckle(c, x, y, 32, 32, DSTONE, 20, 64);
      break;
  }
}

Canvas WorldChips() {
  Canvas c(160, 64, KEY);
  for (int n = 0; n < 10; ++n) DrawWorldTile(c, n, (n % 5) * 32, (n / 5) * 32);
  return c;
}

// The gate on the road to the storm tower: two stone posts with a barred
// door of dark wood and the storm's sign between them, or, open, the doors
// folded back against the posts.
void DrawWorldGate(Canvas& c, int x, int y, bool open) {
  for (int side = 0; side < 2; ++side) {
    const int px = x + (side ? 24 : 2);
    c.Fill(px, y + 6, 6, 24, BLACK);
    c.Fill(px + 1, y + 7, 4, 22, STONE);
    c.Fill(px + 1, y + 7, 4, 2, LSTONE);
    c.Fill(px, y + 4, 6, 3, DSTONE);
  }
  if (open) {
    c.Fill(x + 8, y + 10, 3, 18, DBROWN);
    c.Fill(x + 21, y + 10, 3, 18, DBROWN);
    return;
  }
  c.Fill(x + 8, y + 9, 16, 20, BLACK);
  c.Fill(x + 9, y + 10, 14, 18, DBROWN);
  for (int i = 0; i < 3; ++i) c.Fill(x + 9, y + 13 + 6 * i, 14, 1, BROWN);
  c.Line(x + 17, y + 12, x + 14, y + 18, YELLOW);
  c.Line(x + 14, y + 18, x + 18, y + 18, YELLOW);
  c.Line(x + 18, y + 18, x + 15, y + 25, YELLOW);
}

// The stage nodes of the map: a lamp on a stone for each land (the rows:
// meadow, cave, sky tower, puzzle hall, storm tower), dark while the stage
// waits (left) and lit once it is cleared (right); then the gate, open and
// closed.
Canvas WorldEvents() {
  Canvas c(128, 224, KEY);
  for (int col = 0; col < 2; ++col) {
    DrawWorldGate(c, col * 32, kWorldGateOpenIcon * 32, true);
    DrawWorldGate(c, col * 32, kWorldGateClosedIcon * 32, false);
  }
  for (int row = 0; row < kWorldGateOpenIcon; ++row)
    for (int col = 0; col < 2; ++col) {
      const int x = col * 32, y = row * 32;
      c.Disc(x + 16, y + 22, 9, BLACK);
      c.Disc(x + 16, y + 22, 8, STONE);
      c.Fill(x + 9, y + 22, 14, 1, LSTONE);
      // The emblem of the land on the stone.
      switch (row) {
        case 0: c.Line(x + 16, y + 28, x + 12, y + 22, GREEN), c.Line(x + 16, y + 28, x + 20, y + 22, GREEN); break;
        case 1: c.Disc(x + 16, y + 26, 3, NIGHT); break;
        case 2: c.Disc(x + 14, y + 26, 2, WHITE), c.Disc(x + 18, y + 26, 2, WHITE); break;
        case 3: c.Frame(x + 13, y + 23, 7, 6, DCYAN); break;
        default:
          c.Fill(x + 14, y + 23, 5, 6, NIGHT2), c.Fill(x + 14, y + 22, 1, 1, NIGHT2),
              c.Fill(x + 18, y + 22, 1, 1, NIGHT2);
          break;
      }
      // The lamp above it.
      c.Fill(x + 15, y + 4, 2, 12, DGREY);
      c.Fill(x + 11, y + 2, 10, 8, BLACK);
      c.Fill(x + 12, y + 3, 8, 6, col ? LYELLOW : DGREY);
      if (col) {
        c.Set(x + 9, y + 5, YELLOW);
        c.Set(x + 22, y + 5, YELLOW);
        c.Set(x + 16, y + 0, YELLOW);
      }
    }
  return c;
}

// The sea under the whole map (one pixel of the picture per pixel of the
// map).
Canvas WorldBackPicture() {
  Canvas c(32 * kWorldWidth, 32 * kWorldHeight, WATER);
  Noise noise(71);
  for (int i = 0; i < 1600; ++i) {
    const int x = noise.Range(c.Width()), y = noise.Range(c.Height());
    c.Fill(x, y, 6, 1, Glint(i));
  }
  return c;
}

// ---- Stage backgrounds -----------------------------------------------------------

Canvas SkyBack() {
  Canvas c(640, 480, KEY);
  Gradient(c, 0, 480, RAMP_SKY, 28, 60);
  Cloud(c, 80, 90, 2);
  Cloud(c, 330, 60, 3);
  Cloud(c, 520, 150, 2);
  Cloud(c, 200, 210, 1);
  return c;
}

Canvas HillsBack() {
  Canvas c(640, 480, KEY);
  for (int x = 0; x < 640; ++x) {
    const double a = x * 2 * 3.14159265 / 640.0;
    const int far = 300 - static_cast<int>(40 * std::sin(a * 2) + 20 * std::sin(a * 5));
    c.Fill(x, far, 1, 480 - far, static_cast<uint8_t>(RAMP_GREEN + 4));
    const int near = 360 - static_cast<int>(30 * std::sin(a * 3 + 1));
    c.Fill(x, near, 1, 480 - near, static_cast<uint8_t>(RAMP_GREEN + 2));
  }
  for (int i = 0; i < 8; ++i) {
    const int tx = 40 + i * 80, ty = 330 - static_cast<int>(30 * std::sin((tx * 2 * 3.14159265 / 640.0) * 3 + 1));
    c.Disc(tx, ty, 12, static_cast<uint8_t>(RAMP_GREEN + 1));
    c.Fill(tx - 2, ty + 10, 4, 10, DBROWN);
  }
  return c;
}

Canvas CaveBack() {
  Canvas c(640, 480, NIGHT);
  Noise noise(81);
  for (int i = 0; i < 90; ++i) {
    const int x = noise.Range(640), y = noise.Range(480), r = 4 + noise.Range(20);
    c.Disc(x, y, r, i % 3 ? NIGHT2 : DSTONE);
  }
  for (int i = 0; i < 14; ++i) {
    const int x = noise.Range(640), len = 20 + noise.Range(50);
    for (int j = 0; j < len; ++j) c.Fill(x - (len - j) / 8, j, (len - j) / 4 + 1, 1, DSTONE);
  }
  for (int i = 0; i < 30; ++i) {
    const int y = noise.Range(480);
    const int x = noise.Range(640);
    c.Set(x, y, DCYAN);
  }
  return c;
}

Canvas CastleBack() {
  Canvas c(640, 480, NIGHT);
  for (int y = 0; y < 480; y += 32)
    for (int x = (y / 32) % 2 ? -32 : 0; x < 640; x += 64) {
      c.Fill(x + 1, y + 1, 62, 30, NIGHT2);
      Speckle(c, x + 1, y + 1, 62, 30, DPURPLE, 12, static_cast<uint32_t>(x * 31 + y));
    }
  for (int i = 0; i < 4; ++i) {
    const int x = 80 + i * 160;
    c.Fill(x - 12, 120, 24, 64, BLACK);
    c.Disc(x, 120, 12, BLACK);
    c.Fill(x - 1, 110, 2, 74, NIGHT);
    c.Fill(x + 40, 230, 4, 20, DBROWN);
    c.Disc(x + 42, 224, 5, ORANGE);
    c.Disc(x + 42, 222, 3, YELLOW);
  }
  return c;
}

// ---- Database pictures ------------------------------------------------------------

Canvas OwlOwnSheet(const Canvas& charas) {
  Canvas c(512, 128, KEY);
  for (int f = 0; f < 16; ++f) {
    const int src = f % 8;
    for (int j = 0; j < 64; ++j)
      for (int i = 0; i < 64; ++i) {
        const uint8_t p = charas.Get(src * 32 + i / 2, kCharaOwl * 32 + j / 2);
        if (p != KEY) c.Set((f % 8) * 64 + i, (f / 8) * 64 + j, f >= 8 && p != BLACK ? static_cast<uint8_t>(WHITE) : p);
      }
  }
  return c;
}

Canvas SwordSheet(bool right) {
  Canvas c(96, 32, KEY);
  const double angles[3] = {-0.8, 0.0, 0.8};
  for (int f = 0; f < 3; ++f) {
    const double a = angles[f];
    const double dx = (right ? 1 : -1) * std::cos(a), dy = std::sin(a);
    const int cx = f * 32 + (right ? 4 : 27), cy = 16;
    for (int t = 0; t < 26; ++t) {
      const int x = cx + static_cast<int>(dx * t), y = cy + static_cast<int>(dy * t);
      const uint8_t blade = t < 5 ? BROWN : (t % 6 == 0 ? WHITE : LGREY);
      c.Fill(x, y, 2, 2, blade);
      if (t == 5) c.Fill(x - 2, y - 2, 5, 5, GOLD);
    }
  }
  return c;
}

Canvas EffectSheet(int kind, int frames) {
  Canvas c(frames * 32, 32, KEY);
  for (int f = 0; f < frames; ++f) {
    const int x = f * 32 + 16;
    if (kind == 0) {  // blast: a growing ball of fire that thins out
      const int r = 4 + f * 2;
      c.Disc(x, 16, std::min(r + 2, 15), f < 4 ? RED : DGREY);
      c.Disc(x, 16, r, f < 4 ? ORANGE : GREY);
      if (f < 3) c.Disc(x, 16, r - 3, YELLOW);
      if (f >= 4) {
        for (int j = 0; j < 32; ++j)
          for (int i = 0; i < 32; ++i)
            if ((i + j + f) % 3 == 0) c.Set(f * 32 + i, j, KEY);
      }
    } else if (kind == 1) {  // spark: a white star that shrinks
      const int r = 12 - f * 3;
      c.Line(x - r, 16, x + r, 16, WHITE);
      c.Line(x, 16 - r, x, 16 + r, WHITE);
      c.Line(x - r / 2, 16 - r / 2, x + r / 2, 16 + r / 2, YELLOW);
      c.Line(x - r / 2, 16 + r / 2, x + r / 2, 16 - r / 2, YELLOW);
    } else {  // smoke: puffs rising and fading
      for (int k = 0; k < 3; ++k) c.Disc(x - 6 + k * 6, 22 - f * 3 - k % 2 * 3, 5 + f, f < 3 ? LGREY : GREY);
    }
  }
  return c;
}

Canvas LogoPicture() {
  Canvas c(320, 64, KEY);
  c.Text(160 - Canvas::TextWidth("LUMEN ISLE", 4) / 2, 18, "LUMEN ISLE", 4, LYELLOW, NIGHT);
  return c;
}

Canvas WarningPicture() {
  Canvas c(320, 64, KEY);
  c.Fill(0, 8, 320, 48, BLACK);
  for (int x = 0; x < 320; x += 16) {
    c.Fill(x, 8, 8, 6, YELLOW);
    c.Fill(x + 8, 50, 8, 6, YELLOW);
  }
  c.Text(160 - Canvas::TextWidth("STORM!", 4) / 2, 18, "STORM!", 4, LBLUE, BLACK);
  return c;
}

Canvas PaletteBitmap() {
  Canvas c(16, 24, KEY);
  for (int n = 0; n < 256; ++n) c.Set(n % 16, 8 + n / 16, static_cast<uint8_t>(n));
  for (int i = 1; i < 16 * 8; ++i) c.Set(i % 16, i / 16, static_cast<uint8_t>(i % 16 == 0 ? KEY : i));
  c.Set(0, 0, KEY);
  return c;
}

Canvas DebugPicture() {
  Canvas c(64, 16, BLACK);
  c.Text(2, 4, "DEBUG", 1, WHITE);
  return c;
}

// ---- Blend tables ------------------------------------------------------------------

// The palette the player shows at palette level `level` (the rotation and
// the row copies of the options' palette levels).
std::vector<uint32_t> LevelPalette(int level) {
  const uint32_t* base = GamePalette();
  std::vector<uint32_t> pal(base, base + 256);
  if (level < 12) {
    const int n = level * 16;
    for (int i = 0; i < 192; ++i) pal[16 + (i + n) % 192] = base[16 + i];
  } else {
    const int row = level - 11;
    for (int i = 0; i < 192; ++i) pal[16 + i] = base[row * 16 + i % 16];
  }
  return pal;
}

std::string BlendTable(const std::vector<uint32_t>& pal) {
  std::string table(65536, '\0');
  for (int a = 0; a < 256; ++a)
    for (int b = a; b < 256; ++b) {
      auto ch = [&](int s) { return static_cast<int>(((pal[a] >> s) & 255) + ((pal[b] >> s) & 255)) / 2; };
      const int r = ch(16), g = ch(8), bl = ch(0);
      int best = 0, bestDistance = 1 << 30;
      for (int n = 1; n < 256; ++n) {
        const int dr = static_cast<int>((pal[n] >> 16) & 255) - r, dg = static_cast<int>((pal[n] >> 8) & 255) - g,
                  db = static_cast<int>(pal[n] & 255) - bl;
        const int d = dr * dr * 3 + dg * dg * 4 + db * db * 2;
        if (d < bestDistance) {
          bestDistance = d;
          best = n;
        }
      }
      table[static_cast<size_t>(a * 256 + b)] = static_cast<char>(best);
      table[static_cast<size_t>(b * 256 + a)] = static_cast<char>(best);
    }
  return table;
}

}  // namespace

int WriteBitmaps() {
  const Canvas charas = CharacterSheet();
  const Canvas items = ItemSheet();
  const std::vector<std::pair<std::string, Canvas>> pictures = {
      {"bmp\\plt\\Palette.bmp", PaletteBitmap()},
      {"bmp\\Debug.bmp", DebugPicture()},
      {"bmp\\Block.bmp", BlockSheet()},
      {"bmp\\Character1.bmp", charas},
      {"bmp\\Shot.bmp", ShotSheet()},
      {"bmp\\Item.bmp", items},
      {"bmp\\Item_Mini.bmp", MiniItemSheet(items)},
      {"bmp\\Mark.bmp", MarkSheet()},
      {"bmp\\Loading.bmp", LoadingPicture()},
      {"bmp\\Window.bmp", WindowPanel()},
      {"bmp\\StatusWindow.bmp", StatusBar()},
      {"bmp\\Title.bmp", TitlePicture(charas)},
      {"bmp\\GameMode.bmp", GameModePicture()},
      {"bmp\\Accessory.bmp", AccessorySheet(charas)},
      {"bmp\\Symbol.bmp", LetterImage()},
      {"bmp\\Word.bmp", WordSheet()},
      {"bmp\\WorldMapChip.bmp", WorldChips()},
      {"bmp\\WorldEvent.bmp", WorldEvents()},
      {"bmp\\WorldBack.bmp", WorldBackPicture()},
      {"bmp\\back\\Sky.bmp", SkyBack()},
      {"bmp\\back\\Hills.bmp", HillsBack()},
      {"bmp\\back\\Cave.bmp", CaveBack()},
      {"bmp\\back\\Castle.bmp", CastleBack()},
      {"bmp\\chara_sp\\Owl.bmp", OwlOwnSheet(charas)},
      {"bmp\\sword\\SwordL.bmp", SwordSheet(false)},
      {"bmp\\sword\\SwordR.bmp", SwordSheet(true)},
      {"bmp\\effect\\Blast.bmp", EffectSheet(0, 6)},
      {"bmp\\effect\\Spark.bmp", EffectSheet(1, 4)},
      {"bmp\\effect\\Smoke.bmp", EffectSheet(2, 5)},
      {"bmp\\picture\\Logo.bmp", LogoPicture()},
      {"bmp\\picture\\Warning.bmp", WarningPicture()},
  };
  for (const auto& [path, canvas] : pictures)
    if (!WriteBitmap(path, canvas)) return 0;
  for (int n = 2; n <= 8; ++n)
    if (!WriteBitmap("bmp\\Character" + std::to_string(n) + ".bmp", CharacterVariantSheet(charas, n))) return 0;

  for (int level = 0; level < 24; ++level) {
    char name[40];
    std::snprintf(name, sizeof name, "bmp\\hbt\\hbt%02d.dat", level);
    if (!WriteGameFile(name, BlendTable(LevelPalette(level)))) return 0;
  }
  return 1;
}

}  // namespace demo
