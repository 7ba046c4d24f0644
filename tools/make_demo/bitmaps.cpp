// The pictures of the demo game: every bitmap slot the player loads and the
// pictures the database and the stages name, drawn as 8-bit pixel art over
// one game palette.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "make_demo/canvas.h"
#include "make_demo/demo.h"
#include "make_demo/sheets.h"

namespace demo {

const std::vector<BlockKind>& BlockKinds() {
  static const std::vector<BlockKind> kinds = {
      {kBlockGrass, 1, "草地"},   {kBlockDirt, 1, "土"},     {kBlockBrick, 1, "レンガ"},
      {kBlockBonus, 1, "？ブロック"}, {kBlockStone, 1, "岩"},   {kBlockCastle, 1, "城壁"},
      {kBlockBridge, 1, "橋"},    {kBlockSpikes, 2, "トゲ"},  {kBlockLava, 2, "溶岩"},
      {kBlockBush, 0, "草むら"},  {kBlockFlowers, 0, "花"},
  };
  return kinds;
}

const std::vector<WorldTile>& WorldTiles() {
  static const std::vector<WorldTile> tiles = {
      {'~', 0, 1, "海"}, {'.', 1, 0, "草原"}, {'=', 2, 0, "道"}, {':', 3, 0, "砂浜"},
      {'^', 4, 1, "山"}, {'t', 5, 1, "森"},   {'o', 6, 0, "洞窟の前"}, {'#', 7, 0, "城の前"},
      {'u', 8, 0, "雲の塔"},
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
// the screen.
const std::vector<std::string>& WorldRows() {
  static const std::vector<std::string> rows = {
      "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",
      "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",
      "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",
      "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~^^~~~~",
      "~~~:^:~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",
      "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",
      "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",
      "~~~~~~~~~~~~~~~~~~~~~~~~^^^~~~~~~~~~~~~~",
      "~~~~~~~~~~~~~~~~~~~~~~^^^#^^~~~~~~~~~~~~",
      "~~~~~~~~~~~~~~~~~~~tt^^^.=.^^~~~~~~~~~~~",
      "~~~~~~~~~~~~~~~~~~ttt^^..=..^~~~~~~~~~~~",
      "~~~~~~~~~~~~~~~~~tt....t.=..t~~~~~~~~~~~",
      "~~~~~~~~~~~~~~~^^^.....tt=.tt~~~~~~~~~~~",
      "~~~~~~~~~~~~~~^^^^.===u==..t~~~~t~~~~~~~",
      "~~~~~~~~~~~~~~^^...=.^^....~~~~~~~~~~~~~",
      "~~~~~~~~~~~~~::...==.^^.tt..~~~~~~~~~~~~",
      "~~~~~~~~~~~~::...=o=....t=o~~~~~~~~~~~~~",
      "~~~~~~~~~~~::....=......==..~~~~~~~~~~~~",
      "~~~~~~~~~~::...tt=..tt..::~~~~~~~~~~~~~~",
      "~~~~~~~~~~:.===.=....ttt::~~~~~~~~~~~~~~",
      "~~~~~~~~~~::...===:.....::~~~~~~~~~~~~~~",
      "~~~~~~~~~~~::::::::::::::~~~~~~~~~~~~~~~",
      "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",
      "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",
      "~~~~::~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",
      "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~:t:~~~~",
      "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",
      "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",
      "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",
      "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",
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
  const Rows body = {
      "......kkkk......", ".....kYYYYk.....", "....kYYYYYYk....", "....kkkkkkkk....",
      "....kskssssk....", "....kssssssk....", ".....kssssk.....", "...kkbbbbbbkk...",
      "..kssbbYYbbbsk..", "..kssbbbbbbbsk..", "...kkbbbbbbkk...", "....kNNNNNNk....",
      "....kBBkkBBk....", "....kBBk.kBBk...", "...kkkk..kkkk...", "................",
  };
  const Rows stride = {"...kBBk...kBBk..", "..kBBk.....kBBk.", "..kkk......kkkk."};
  const Rows together = {"....kBBBBBk.....", ".....kBBBk......", "....kkkkkk......"};
  Rows jump = WithLegs(body, {"...kBBk..kBBk...", "...kkk....kkk...", "................"});
  jump[8] = "kskbbbYYbbbbksk.";
  jump[9] = ".k.bbbbbbbbb.k..";
  Rows attack = body;
  attack[8] = "ccccbbbYYbbbsk..";
  attack[9] = "kddkbbbbbbbbsk..";
  Rows hurt = body;
  for (std::string& row : hurt)
    for (char& ch : row)
      if (ch == 'b') ch = 'r';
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
  const Rows front = {
      "......kkkk......", ".....kYYYYk.....", "....kYYYYYYk....", "....kkkkkkkk....",
      "....kswsswsk....", "....kssssssk....", ".....kssssk.....", "...kkbbbbbbkk...",
      "..ksbbbYYbbbsk..", "..ksbbbbbbbbsk..", "...kkbbbbbbkk...", "....kNNNNNNk....",
      "....kBBkkBBk....", "....kBBkkBBk....", "....kkkkkkkk....", "................",
  };
  Rows back = front;
  back[3] = "....kYYYYYYk....";
  back[4] = "....kYYYYYYk....";
  back[5] = "....kYYYYYYk....";
  back[6] = ".....kkkkkk.....";
  back[8] = "..ksbbbbbbbbsk..";
  for (int f = 0; f < 2; ++f) {
    const char* const legs[2][2] = {{"....kBBk.kBBk...", "....kkk..kkkk..."}, {"...kBBk..kBBk...", "...kkkk..kkk...."}};
    art.front[f] = WithLegs(front, {legs[f][0], legs[f][1], "................"});
    art.back[f] = WithLegs(back, {legs[f][0], legs[f][1], "................"});
    art.side[f] = walk.frames[static_cast<size_t>(2 + f)];
  }
  return art;
}

CharaArt SlimeArt() {
  const Rows a = {
      "................", "................", "................", "................",
      "................", "................", "......kkkk......", "....kkLLLLkk....",
      "...kLLwLLLLLk...", "..kLLwwLLLLLLk..", "..kLkwkLkwkLLk..", ".kLLkkkLkkkLLLk.",
      ".kGLLLLLLLLLLGk.", ".kGGLLLLLLLLGGk.", "..kkGGGGGGGGkk..", "....kkkkkkkk....",
  };
  const Rows b = {
      "................", "................", "................", "................",
      "................", "................", "................", "......kkkk......",
      "....kkLLLLkk....", "..kkLwwLLLLLkk..", ".kLLkwkLkwkLLLk.", "kLLLkkkLkkkLLLLk",
      "kGLLLLLLLLLLLLGk", "kGGLLLLLLLLLLGGk", ".kkGGGGGGGGGGkk.", "...kkkkkkkkkk...",
  };
  Rows squash = b;
  return {{a, b, a, b, ShiftDown(a, 0), b, a, a}};
}

CharaArt FrogArt() {
  const Rows sit = {
      "................", "................", "................", "................",
      "...kkk..kkk.....", "..kwwwkkwwwk....", "..kwkwkkwkwk....", "..kGGGGGGGGGk...",
      ".kGGGGGGGGGGGk..", ".kkkkkkGGGGGGk..", ".kiiiiikGGGGGk..", "..kkkkkGGGGGGk..",
      "..kLLLLLLLLGGk..", ".kGGkLLLLLkGGk..", "kGGGk.kkkk.kGGk.", "kkkkk......kkkk.",
  };
  const Rows leap = {
      "...kkk..kkk.....", "..kwwwkkwwwk....", "..kwkwkkwkwk....", "..kGGGGGGGGGk...",
      ".kGGGGGGGGGGGk..", ".kkkkkkGGGGGGk..", ".kiiiiikGGGGGk..", "..kkkkkGGGGGGk..",
      "..kLLLLLLLLGGk..", "..kLLLLLLLLGGk..", "...kLLLLLLGGk...", "....kkkkGGGk....",
      ".......kGGk.....", "......kGGk......", ".....kGGk.......", ".....kkk........",
  };
  return {{sit, ShiftDown(sit, 1), sit, ShiftDown(sit, 1), leap, leap, sit, sit}};
}

CharaArt TurretArt() {
  const Rows a = {
      "................", "................", "................", "................",
      "................", "......kkkkk.....", ".....kxxxxxk....", "kkkkkkzzzzzzk...",
      "kddddddzzzzzzk..", "kkkkkkzzrzzzk...", ".....kzzzzzzk...", "....kZZZZZZZZk..",
      "...kZZzZZzZZZZk.", "...kZZZZZZZZZZk.", "..kkkkkkkkkkkkkk", "................",
  };
  Rows b = a;
  b[9] = "kkkkkkzzyzzzk...";
  Rows fire = a;
  fire[7] = "okkkkkzzzzzzk...";
  fire[8] = "yoddddzzzzzzzk..";
  fire[9] = "okkkkkzzyzzzk...";
  return {{a, b, a, b, a, fire, a, a}};
}

CharaArt BatArt() {
  const Rows up = {
      "................", "kk..........kk..", "kpk........kpk..", "kppk..kk..kppk..",
      "kpppkkppkkpppk..", ".kpppkppkpppk...", "..kkpwpwppkk....", "....kwkwpk......",
      "....kppppk......", ".....kiik.......", "......kk........", "................",
      "................", "................", "................", "................",
  };
  const Rows down = {
      "................", "................", "................", "......kk........",
      "....kkppkk......", "...kpwpwppk.....", "..kppwkwpppk....", ".kpppppppppk....",
      "kppkkppppkkppk..", "kpk..kiik..kpk..", "kk....kk....kk..", "................",
      "................", "................", "................", "................",
  };
  return {{up, down, up, down, up, down, up, down}};
}

CharaArt DragonArt() {
  const Rows a = {
      "....kk..........", "...krrk.kk......", "..krrrrkrrk.....", ".krwkrrrrrrk....",
      "krrrrrrrrrrk....", "kyykrrrrrrrk.k..", ".kkkkrrrrrrrkrk.", "...kyyrrrrrrrrk.",
      "...kyyyrrrrrrk..", "..kkyyyrrrRRRk..", "..krkyyrrrRRRRk.", "...kkrrrrkRRRRk.",
      "....krrrrkkRRk..", "...krrkkrrk.kk..", "...kkk.kkkk.....", "................",
  };
  Rows b = ShiftDown(a, 1);
  Rows open = a;
  open[4] = "oorrrrrrrrrk....";
  open[5] = "yoykrrrrrrrk.k..";
  return {{a, b, a, b, a, open, a, a}};
}

Canvas CharacterSheet() {
  Canvas sheet(512, 480, KEY);
  const std::vector<std::pair<int, CharaArt>> rows = {
      {kCharaHero, HeroArt()}, {kCharaSlime, SlimeArt()}, {kCharaFrog, FrogArt()},
      {kCharaTurret, TurretArt()}, {kCharaBat, BatArt()}, {kCharaBoss, DragonArt()},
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
  // Rows 7-14: recoloured copies of the others for more enemies.
  for (int row = 7; row < 15; ++row) {
    const int from = 2 + (row - 7) % 5;
    sheet.Blit(sheet, 0, from * 32, 512, 32, 0, row * 32, false);
    Recolour(sheet, 0, row * 32, 512, 32, [row](uint8_t p) -> uint8_t {
      if (p == GREEN || p == LGREEN || p == RED || p == PURPLE) return row % 2 ? BLUE : ORANGE;
      if (p == DGREEN || p == DRED || p == DPURPLE) return row % 2 ? DBLUE : DGOLD;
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
  static const uint8_t schemes[7][2] = {{BLUE, DBLUE},   {ORANGE, DGOLD}, {PINK, DPURPLE}, {CYAN, DCYAN},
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
  for (int i = 0; i < n; ++i) c.Set(x + noise.Range(w), y + noise.Range(h), colour);
}

// One course of bricks 16 wide (15 and a joint) from the cell's left edge
// shifted by off, cut at the cell's edges.
void BrickCourse(Canvas& c, int x, int top, int off, int h, uint8_t colour) {
  for (int b = -1; b < 2; ++b) {
    const int left = std::max(x, x + off + b * 16 + 1), right = std::min(x + 32, x + off + b * 16 + 15);
    if (right > left) c.Fill(left, top, right - left, h, colour);
  }
}

void DrawBlock(Canvas& c, int graphic, int x, int y) {
  switch (graphic) {
    case kBlockGrass:
      c.Fill(x, y, 32, 32, BROWN);
      Speckle(c, x, y + 8, 32, 24, DBROWN, 40, 7);
      Speckle(c, x, y + 8, 32, 24, TAN, 20, 8);
      c.Fill(x, y, 32, 8, GREEN);
      c.Fill(x, y, 32, 2, LGREEN);
      for (int i = 0; i < 32; i += 4) c.Fill(x + i + 1, y + 8, 2, 2 + (i * 7) % 4, GREEN);
      break;
    case kBlockDirt:
      c.Fill(x, y, 32, 32, BROWN);
      Speckle(c, x, y, 32, 32, DBROWN, 50, 11);
      Speckle(c, x, y, 32, 32, TAN, 25, 12);
      break;
    case kBlockBrick:
      c.Fill(x, y, 32, 32, DRED);
      for (int r = 0; r < 4; ++r) BrickCourse(c, x, y + r * 8 + 1, r % 2 ? 8 : 0, 6, RED);
      break;
    case kBlockBonus:
      c.Fill(x, y, 32, 32, GOLD);
      c.Frame(x, y, 32, 32, DGOLD);
      c.Frame(x + 1, y + 1, 30, 30, YELLOW);
      c.Text(x + 11, y + 8, "?", 2, WHITE, DGOLD);
      for (int i : {3, 28})
        for (int j : {3, 28}) c.Set(x + i, y + j, DGOLD);
      break;
    case kBlockStone:
      c.Fill(x, y, 32, 32, DSTONE);
      c.Fill(x + 1, y + 1, 30, 30, STONE);
      Speckle(c, x + 1, y + 1, 30, 30, LSTONE, 25, 21);
      Speckle(c, x + 1, y + 1, 30, 30, DSTONE, 25, 22);
      c.Line(x + 4, y + 20, x + 12, y + 14, DSTONE);
      break;
    case kBlockCastle:
      c.Fill(x, y, 32, 32, NIGHT);
      for (int r = 0; r < 2; ++r) BrickCourse(c, x, y + r * 16 + 1, r ? 8 : 0, 14, NIGHT2);
      c.Frame(x, y, 32, 32, NIGHT);
      Speckle(c, x, y, 32, 32, DPURPLE, 20, 31);
      break;
    case kBlockBridge:
      c.Fill(x, y, 32, 10, BROWN);
      c.Fill(x, y, 32, 2, TAN);
      c.Fill(x, y + 10, 32, 2, DBROWN);
      for (int i = 0; i < 32; i += 8) c.Fill(x + i, y, 1, 10, DBROWN);
      c.Fill(x + 3, y + 12, 2, 8, DBROWN);
      c.Fill(x + 27, y + 12, 2, 8, DBROWN);
      break;
    case kBlockSpikes:
      for (int s = 0; s < 4; ++s)
        for (int j = 0; j < 16; ++j) {
          const int half = j / 2;
          c.Fill(x + s * 8 + 4 - half / 2, y + 16 + j, half + 1, 1, j < 3 ? WHITE : LGREY);
          c.Set(x + s * 8 + 4 - half / 2, y + 16 + j, GREY);
        }
      c.Fill(x, y + 30, 32, 2, DGREY);
      break;
    case kBlockLava:
      c.Fill(x, y, 32, 32, LAVA);
      for (int i = 0; i < 32; ++i) {
        const int wave = static_cast<int>(2.0 + 2.0 * std::sin(i * 3.14159 / 8.0));
        c.Fill(x + i, y, 1, wave + 2, KEY);
        c.Set(x + i, y + wave + 2, LAVA2);
        c.Set(x + i, y + wave + 3, YELLOW);
      }
      Speckle(c, x, y + 8, 32, 24, RED, 30, 41);
      Speckle(c, x, y + 8, 32, 24, LAVA2, 20, 42);
      break;
    case kBlockBush:
      c.Disc(x + 10, y + 22, 9, DGREEN);
      c.Disc(x + 22, y + 22, 9, DGREEN);
      c.Disc(x + 16, y + 16, 10, DGREEN);
      c.Disc(x + 10, y + 22, 7, GREEN);
      c.Disc(x + 22, y + 22, 7, GREEN);
      c.Disc(x + 16, y + 16, 8, GREEN);
      Speckle(c, x + 8, y + 10, 16, 14, LGREEN, 12, 51);
      c.Fill(x, y + 30, 32, 2, KEY);
      break;
    case kBlockFlowers:
      for (int i = 0; i < 4; ++i) {
        const int fx = x + 4 + i * 8, fy = y + 18 + (i % 2) * 4;
        c.Fill(fx, fy, 1, 32 - (fy - y), DGREEN);
        const uint8_t petal = i % 2 ? PINK : YELLOW;
        c.Set(fx - 1, fy, petal);
        c.Set(fx + 1, fy, petal);
        c.Set(fx, fy - 1, petal);
        c.Set(fx, fy + 1, petal);
        c.Set(fx, fy, i % 2 ? YELLOW : ORANGE);
      }
      break;
    default:
      break;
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
    case kShotHero:
      c.Disc(x + 8, y + 8, 5, DCYAN);
      c.Disc(x + 8, y + 8, 3, CYAN);
      c.Disc(x + 8, y + 8, 1, WHITE);
      break;
    case kShotEnemy:
      c.Disc(x + 8, y + 8, 5, DRED);
      c.Disc(x + 8, y + 8, 4, RED);
      c.Disc(x + 7, y + 7, 1, LPINK);
      break;
    case kShotFire:
      c.Disc(x + 9, y + 8, 6, RED);
      c.Disc(x + 8, y + 8, 4, ORANGE);
      c.Disc(x + 7, y + 8, 2, YELLOW);
      c.Set(x + 14, y + 4, ORANGE);
      c.Set(x + 15, y + 11, RED);
      break;
    default:
      c.Disc(x + 8, y + 8, 4, GOLD);
      c.Disc(x + 8, y + 8, 2, WHITE);
      break;
  }
}

Canvas ShotSheet() {
  Canvas sheet(128, 480, KEY);
  for (int n = 0; n < 240; ++n) DrawShot(sheet, n, (n % 8) * 16, (n / 8) * 16);
  return sheet;
}

// One item picture in a 32 x 32 cell; frame 1 is the second look.
void DrawItem(Canvas& c, int item, int frame, int x, int y) {
  switch (item) {
    case kItemCoin: {
      const int w = frame ? 5 : 10;
      for (int j = -11; j <= 11; ++j) {
        const int half = static_cast<int>(w * std::sqrt(1.0 - (j * j) / 144.0));
        c.Fill(x + 16 - half, y + 16 + j, half * 2 + 1, 1, DGOLD);
        if (half > 1) c.Fill(x + 17 - half, y + 16 + j, half * 2 - 1, 1, GOLD);
      }
      c.Fill(x + 15, y + 9, 2, 14, frame ? YELLOW : DGOLD);
      c.Set(x + 13, y + 8, WHITE);
      break;
    }
    case kItemHeart: {
      const int s = frame ? 1 : 0;
      c.Disc(x + 11, y + 12 + s, 6, DRED);
      c.Disc(x + 21, y + 12 + s, 6, DRED);
      for (int j = 0; j < 12; ++j) c.Fill(x + 5 + j, y + 14 + s + j, 22 - 2 * j, 1, DRED);
      c.Disc(x + 11, y + 12 + s, 4, RED);
      c.Disc(x + 21, y + 12 + s, 4, RED);
      for (int j = 0; j < 10; ++j) c.Fill(x + 7 + j, y + 14 + s + j, 18 - 2 * j, 1, RED);
      c.Fill(x + 9, y + 10 + s, 2, 2, WHITE);
      break;
    }
    case kItemLife:
      c.Disc(x + 16, y + 13, 10, DGREEN);
      c.Disc(x + 16, y + 13, 8, GREEN);
      c.Disc(x + 11, y + 10, 2, WHITE);
      c.Disc(x + 21, y + 10, 2, WHITE);
      c.Fill(x + 10, y + 19, 12, 9, SKIN);
      c.Frame(x + 10, y + 19, 12, 9, BLACK);
      c.Fill(x + 13, y + 21, 2, 3, BLACK);
      c.Fill(x + 18, y + 21, 2, 3, BLACK);
      if (frame) c.Text(x + 2, y + 0, "1UP", 1, WHITE, BLACK);
      break;
    case kItemGoal: {
      c.Fill(x + 6, y + 2, 2, 30, LGREY);
      c.Disc(x + 7, y + 2, 2, GOLD);
      const int wave = frame ? 2 : 0;
      for (int j = 0; j < 12; ++j) c.Fill(x + 8, y + 4 + j + (j > 5 ? wave : 0), 18 - (j > 5 ? wave : 0), 1, j % 4 < 2 ? RED : WHITE);
      c.Fill(x + 2, y + 30, 12, 2, DGREY);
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
    for (int f = 0; f < 2; ++f) DrawItem(sheet, n < 5 ? n : 5, f, (n / 15) * 64 + f * 32, (n % 15) * 32);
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

void Mountains(Canvas& c, int base, int height, uint8_t colour, uint8_t snow, uint32_t seed) {
  Noise noise(seed);
  int x = -40;
  while (x < c.Width() + 40) {
    const int w = 80 + noise.Range(120), h = height / 2 + noise.Range(height / 2);
    for (int i = 0; i < w; ++i) {
      const int top = base - h + std::abs(i - w / 2) * 2 * h / w;
      c.Fill(x + i, top, 1, c.Height() - top, colour);
      if (snow && top < base - h + h / 4) c.Fill(x + i, top, 1, 3, snow);
    }
    x += w * 2 / 3;
  }
}

void Castle(Canvas& c, int x, int base, int s, uint8_t wall, uint8_t window) {
  auto tower = [&](int tx, int w, int h) {
    c.Fill(tx, base - h, w, h, wall);
    for (int i = 0; i < w; i += 2 * s) c.Fill(tx + i, base - h - s, s, s, wall);
    c.Fill(tx + w / 2 - s / 2, base - h + 3 * s, s, 2 * s, window);
  };
  tower(x, 8 * s, 30 * s);
  tower(x + 26 * s, 8 * s, 30 * s);
  tower(x + 11 * s, 12 * s, 42 * s);
  c.Fill(x + 6 * s, base - 20 * s, 22 * s, 20 * s, wall);
  for (int i = 0; i < 22 * s; i += 2 * s) c.Fill(x + 6 * s + i, base - 21 * s, s, s, wall);
  c.Fill(x + 14 * s, base - 8 * s, 6 * s, 8 * s, BLACK);
  c.Fill(x + 16 * s, base - 50 * s, s / 2 + 1, 8 * s, wall);
  c.Fill(x + 16 * s, base - 50 * s, 5 * s, 3 * s, RED);
}

Canvas TitlePicture(const Canvas& charas) {
  Canvas c(640, 480, KEY);
  Gradient(c, 0, 480, RAMP_DUSK, 0, 63);
  for (int i = 0; i < 60; ++i) {
    Noise n(static_cast<uint32_t>(i * 977 + 5));
    c.Set(n.Range(640), n.Range(180), n.Range(3) ? WHITE : LYELLOW);
  }
  c.Disc(500, 110, 36, LYELLOW);
  c.Disc(510, 102, 34, static_cast<uint8_t>(RAMP_DUSK + 18));
  Mountains(c, 360, 150, DPURPLE, 0, 3);
  Mountains(c, 400, 110, NIGHT2, 0, 9);
  Castle(c, 400, 330, 4, NIGHT, LYELLOW);
  // A hill in front with the hero and the dragon above the castle.
  for (int x = 0; x < 640; ++x) {
    const int top = 400 - static_cast<int>(24 * std::sin(x / 120.0));
    c.Fill(x, top, 1, 480 - top, DGREEN);
    c.Fill(x, top, 1, 3, GREEN);
  }
  auto big = [&](int row, int cell, int x, int y, int scale, bool flip) {
    for (int j = 0; j < 32; ++j)
      for (int i = 0; i < 32; ++i) {
        const uint8_t p = charas.Get(cell * 32 + (flip ? 31 - i : i), row * 32 + j);
        if (p != KEY) c.Fill(x + i * scale / 2, y + j * scale / 2, scale / 2, scale / 2, p);
      }
  };
  big(kCharaHero, 5, 120, 296, 6, true);
  big(kCharaBoss, 5, 430, 150, 8, false);
  c.Text(320 - Canvas::TextWidth("DRAGON", 9) / 2, 40, "DRAGON", 9, GOLD, BLACK);
  c.Text(320 - Canvas::TextWidth("CASTLE", 9) / 2, 120, "CASTLE", 9, GOLD, BLACK);
  c.Text(320 - Canvas::TextWidth("A LITTLE ACTION GAME", 2) / 2, 196, "A LITTLE ACTION GAME", 2, WHITE, BLACK);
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

Canvas LetterImage() {
  Canvas c(416, 16, KEY);
  for (int i = 0; i < 26; ++i) {
    const std::string letter(1, static_cast<char>('A' + i));
    c.Text(i * 16 + 3, 1, letter, 2, WHITE, BLACK);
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
      c.Fill(x, y, 32, 32, SEA);
      for (int i = 0; i < 3; ++i) c.Fill(x + 4 + i * 9, y + 8 + (i % 2) * 12, 6, 1, WATER);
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

Canvas WorldEvents() {
  Canvas c(128, 128, KEY);
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 2; ++col) {
      const int x = col * 32, y = row * 32;
      const uint8_t ring = col ? GOLD : RED;
      c.Disc(x + 16, y + 16, 13, BLACK);
      c.Disc(x + 16, y + 16, 12, ring);
      c.Disc(x + 16, y + 16, 9, WHITE);
      if (row == 0) c.Fill(x + 12, y + 9, 2, 14, BROWN), c.Fill(x + 14, y + 9, 8, 6, GREEN);
      if (row == 1) c.Disc(x + 16, y + 18, 6, DSTONE), c.Disc(x + 16, y + 19, 3, BLACK);
      if (row >= 2) {
        // A small castle: two towers and a gate.
        c.Fill(x + 9, y + 12, 14, 10, NIGHT);
        c.Fill(x + 8, y + 8, 4, 14, NIGHT);
        c.Fill(x + 20, y + 8, 4, 14, NIGHT);
        c.Fill(x + 8, y + 7, 1, 1, NIGHT);
        c.Fill(x + 11, y + 7, 1, 1, NIGHT);
        c.Fill(x + 20, y + 7, 1, 1, NIGHT);
        c.Fill(x + 23, y + 7, 1, 1, NIGHT);
        c.Fill(x + 15, y + 16, 3, 6, BLACK);
        c.Fill(x + 15, y + 6, 1, 6, NIGHT);
        c.Fill(x + 16, y + 6, 3, 2, RED);
      }
    }
  return c;
}

// The sea under the whole map (one pixel of the picture per pixel of the
// map), in the front end's field colour.
Canvas WorldBackPicture() {
  Canvas c(32 * kWorldWidth, 32 * kWorldHeight, SEA);
  Noise noise(71);
  for (int i = 0; i < 1600; ++i) c.Fill(noise.Range(c.Width()), noise.Range(c.Height()), 6, 1, i % 3 ? WATER : LWATER);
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
    c.Fill(x, far, 1, 480 - far, static_cast<uint8_t>(RAMP_GREEN + 22));
    const int near = 360 - static_cast<int>(30 * std::sin(a * 3 + 1));
    c.Fill(x, near, 1, 480 - near, static_cast<uint8_t>(RAMP_GREEN + 12));
  }
  for (int i = 0; i < 8; ++i) {
    const int tx = 40 + i * 80, ty = 330 - static_cast<int>(30 * std::sin((tx * 2 * 3.14159265 / 640.0) * 3 + 1));
    c.Disc(tx, ty, 12, static_cast<uint8_t>(RAMP_GREEN + 6));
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
  for (int i = 0; i < 30; ++i) c.Set(noise.Range(640), noise.Range(480), DCYAN);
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

Canvas DragonOwnSheet(const Canvas& charas) {
  Canvas c(512, 128, KEY);
  for (int f = 0; f < 16; ++f) {
    const int src = f % 8;
    for (int j = 0; j < 64; ++j)
      for (int i = 0; i < 64; ++i) {
        const uint8_t p = charas.Get(src * 32 + i / 2, kCharaBoss * 32 + j / 2);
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
  c.Text(160 - Canvas::TextWidth("DRAGON CASTLE", 4) / 2, 18, "DRAGON CASTLE", 4, GOLD, BLACK);
  return c;
}

Canvas WarningPicture() {
  Canvas c(320, 64, KEY);
  c.Fill(0, 8, 320, 48, BLACK);
  for (int x = 0; x < 320; x += 16) {
    c.Fill(x, 8, 8, 6, YELLOW);
    c.Fill(x + 8, 50, 8, 6, YELLOW);
  }
  c.Text(160 - Canvas::TextWidth("WARNING!", 4) / 2, 18, "WARNING!", 4, RED, BLACK);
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
      {"bmp\\chara_sp\\Dragon.bmp", DragonOwnSheet(charas)},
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
