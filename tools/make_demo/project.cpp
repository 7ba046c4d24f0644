// The project data of the demo game: settings, database, common palette,
// world map and stages, built with the project's own record classes.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/sjis_literal.h"
#include "records/flow.h"
#include "make_demo/canvas.h"
#include "make_demo/demo.h"
#include "make_demo/sheets.h"
#include "platform/files.h"
#include "records/database.h"
#include "records/record_list.h"
#include "records/stage/palette.h"
#include "records/stage/stage.h"
#include "records/system_data.h"
#include "records/world_map.h"

namespace demo {

namespace {

// ---- Database numbers ------------------------------------------------------

enum AnimeSetNo { SET_HERO = 1, SET_INK, SET_BEETLE, SET_BULB, SET_MOTH, SET_OWL, SET_PROP, SET_FLIER };
enum AnimeNo { ANIME_JUMP = 2, ANIME_ATTACK = 3 };
enum SoundNo { SE_JUMP = 1, SE_SHOT, SE_COIN, SE_POWER, SE_DEFEAT, SE_BOSSHIT, SE_SWING, SE_BLAST };
enum BgmNo { BGM_TITLE = 1, BGM_FIELD, BGM_CAVE, BGM_BOSS, BGM_MAP, BGM_SELECT };
enum EffectNo { EFFECT_BLAST = 1, EFFECT_SPARK, EFFECT_SMOKE };
enum PictureNo { PICTURE_LOGO = 1, PICTURE_WARNING };
// Every kind of screen effect and of chara effect has an entry; the first
// two of each are those the story's stages use.
enum ScreenEffectNo {
  SCREEN_SHAKE = 1,
  SCREEN_WAVE,
  SCREEN_SLIDE,
  SCREEN_SHAKE_X,
  SCREEN_SPLIT_X,
  SCREEN_SPLIT_Y,
  SCREEN_WAVE_Y,
  SCREEN_BLINK,
  SCREEN_ROTATE,
  SCREEN_CIRCLE,
  SCREEN_ZOOM,
  SCREEN_LENS,
  SCREEN_MOSAIC,
  SCREEN_EFFECT_COUNT
};
enum CharaEffectNo {
  CHARA_BLINK = 1,
  CHARA_SWAY,
  CHARA_BURST,
  CHARA_SPLIT_X,
  CHARA_SPLIT_Y,
  CHARA_SWAY_Y,
  CHARA_ROTATE_A,
  CHARA_ROTATE_B,
  CHARA_TURN,
  CHARA_CIRCLE,
  CHARA_ZOOM,
  CHARA_LENS,
  CHARA_TINT,
  CHARA_HALF,
  CHARA_MOSAIC,
  CHARA_BLUR,
  CHARA_EFFECT_COUNT
};

// Common palette entries.
enum CharaNo {
  CH_HERO = 1,
  CH_INK,
  CH_BEETLE,
  CH_BULB,
  CH_MOTH,
  CH_OWL,
  CH_LIFT,
  CH_CRUSHER,
  CH_WISP,
  CH_NEST,
  CH_IMP,
  CH_DOOR,
  CH_THUNDER
};
enum ItemNo { IT_SPARK = 1, IT_HEART, IT_LIFE, IT_GOAL, IT_RUNE, IT_WELL, IT_SIGN, IT_CHARM };

template <class T>
void Refill(cVector<T>& list, int n) {
  list.clear();
  list.resize(static_cast<size_t>(n), T());
}

cAnime MakeAnime(const char* name, std::initializer_list<std::pair<int, int>> frames) {
  cAnime anime;
  anime.m_strName = name;
  anime.m_Frames.clear();
  for (auto [cell, tenths] : frames) {
    cAnimeFrame frame;
    frame.m_nCell = cell;
    frame.m_nDuration = tenths;
    anime.m_Frames.push_back(frame);
  }
  return anime;
}

// A chara's four basic animations from its sheet row: cells 0-1 standing,
// 2-3 walking, 4 (and 5) in the air; the blinking copies stand 8 cells on.
cAnimeSet MakeAnimeSet(const char* name, bool flier) {
  cAnimeSet set;
  set.m_strName = name;
  set.m_nCellOffset1 = kFlashCellOffset;
  set.m_nCellOffset2 = 0;
  set.m_nCellOffset3 = 0;
  set.m_Animes.clear();
  set.m_Animes.push_back(MakeAnime("立ち"_sj, {{0, 5}, {1, 5}}));
  set.m_Animes.push_back(MakeAnime("立ち移動"_sj, {{2, 2}, {3, 2}}));
  if (flier) {
    set.m_Animes.push_back(MakeAnime("飛行"_sj, {{4, 1}, {5, 1}}));
    set.m_Animes.push_back(MakeAnime("飛行移動"_sj, {{4, 1}, {5, 1}}));
  } else {
    set.m_Animes.push_back(MakeAnime("飛行"_sj, {{4, 1}}));
    set.m_Animes.push_back(MakeAnime("飛行移動"_sj, {{4, 1}}));
  }
  return set;
}

}  // namespace

void BuildDatabase(cDatabase& db) {
  db.ResetToDefaults();

  Refill(db.m_AnimeSets, 9);
  db.m_AnimeSets[SET_HERO] = MakeAnimeSet("勇者"_sj, false);
  db.m_AnimeSets[SET_INK] = MakeAnimeSet("インク"_sj, false);
  db.m_AnimeSets[SET_BEETLE] = MakeAnimeSet("バネムシ"_sj, false);
  db.m_AnimeSets[SET_BULB] = MakeAnimeSet("トゲ球根"_sj, false);
  db.m_AnimeSets[SET_MOTH] = MakeAnimeSet("ヨルガ"_sj, true);
  db.m_AnimeSets[SET_OWL] = MakeAnimeSet("嵐のフクロウ"_sj, false);
  db.m_AnimeSets[SET_PROP] = MakeAnimeSet("仕掛け"_sj, false);
  db.m_AnimeSets[SET_PROP].m_nCellOffset1 = 0;  // bolted down, not blinking
  db.m_AnimeSets[SET_FLIER] = MakeAnimeSet("飛ぶもの"_sj, true);
  db.m_AnimeSets[SET_FLIER].m_nCellOffset1 = 0;  // the storm clouds cannot be hurt; they do not blink

  Refill(db.m_Animes, 4);
  db.m_Animes[0].m_strName = "なし"_sj;
  db.m_Animes[1] = MakeAnime("アクションA"_sj, {{0, 1}});
  db.m_Animes[ANIME_JUMP] = MakeAnime("ジャンプ"_sj, {{4, 3}});
  db.m_Animes[ANIME_ATTACK] = MakeAnime("攻撃"_sj, {{5, 3}});

  Refill(db.m_BmpCharaExcs, 2);
  db.m_BmpCharaExcs[0].m_strName = "なし"_sj;
  db.m_BmpCharaExcs[1].m_strName = "嵐のフクロウ（大）"_sj;
  db.m_BmpCharaExcs[1].m_strImage = "bmp\\chara_sp\\Owl.bmp";
  db.m_BmpCharaExcs[1].m_bWideCells = 1;
  db.m_BmpCharaExcs[1].m_nCellUnits = 2;

  Refill(db.m_SwordTypes, 2);
  db.m_SwordTypes[0].m_strName = "なし"_sj;
  {
    cSwordType& sword = db.m_SwordTypes[1];
    sword.m_strName = "ショートソード"_sj;
    sword.m_strImageLeft = "bmp\\sword\\SwordL.bmp";
    sword.m_strImageRight = "bmp\\sword\\SwordR.bmp";
    sword.m_Frames.clear();
    // Raised, level, lowered: the swing in front of the hero.
    const int offsets[3][2] = {{-12, -20}, {-24, 0}, {-12, 16}};
    for (int i = 0; i < 3; ++i) {
      cSwordTypeSub frame;
      frame.m_nOffsetX = offsets[i][0];
      frame.m_nOffsetY = offsets[i][1];
      frame.m_nPosition = 0;
      frame.m_nSrcX = i * 32;
      frame.m_nSrcY = 0;
      frame.m_nWidth = 32;
      frame.m_nHeight = 32;
      frame.m_nDuration = 1;
      sword.m_Frames.push_back(frame);
    }
  }

  Refill(db.m_Effects, 4);
  db.m_Effects[0].m_strName = "なし"_sj;
  const struct {
    const char* name;
    const char* image;
    int frames;
  } effects[] = {{"爆発"_sj, "bmp\\effect\\Blast.bmp", 6},
                 {"ヒット"_sj, "bmp\\effect\\Spark.bmp", 4},
                 {"けむり"_sj, "bmp\\effect\\Smoke.bmp", 5}};
  for (int i = 0; i < 3; ++i) {
    cEffectDef& e = db.m_Effects[i + 1];
    e.m_strName = effects[i].name;
    e.m_strImage = effects[i].image;
    e.m_nCellWidth = 32;
    e.m_nCellHeight = 32;
    e.m_bScalable = 1;
    e.m_Frames.clear();
    for (int f = 0; f < effects[i].frames; ++f) {
      cEffectFrame frame;
      frame.m_nCell = f;
      frame.m_nDuration = 1;
      e.m_Frames.push_back(frame);
    }
  }

  // Chara effects: the blink, and a sway for the wisps; screen effects: a
  // shake when the owl lands, a wave when it falls. The others are the
  // tricks of the gallery's performers and of its curtain. Entry 0 is
  // "none" (the loader makes it so). The parameters: the time in tenths,
  // the start and end values, and the kind's own two.
  Refill(db.m_CharaEffects, CHARA_EFFECT_COUNT);
  Refill(db.m_ScrEffects, SCREEN_EFFECT_COUNT);
  db.FixFirstEffectEntries();
  db.m_CharaEffects[0].m_strName = "なし"_sj;
  const struct {
    cEffectKindDef& def;
    const char* name;
    int kind;
    std::array<int32_t, 5> params;
  } kinds[] = {
      {db.m_CharaEffects[CHARA_BLINK], "点滅"_sj, 6, {10, 2, 0, 0, 0}},
      {db.m_CharaEffects[CHARA_SWAY], "ゆらぎ"_sj, 4, {10, 0, 3, 2, 2}},
      {db.m_CharaEffects[CHARA_BURST], "破裂"_sj, 1, {10, 0, 12, 0, 0}},
      {db.m_CharaEffects[CHARA_SPLIT_X], "分割（横）"_sj, 2, {10, 0, 12, 4, 0}},
      {db.m_CharaEffects[CHARA_SPLIT_Y], "分割（縦）"_sj, 3, {10, 0, 12, 4, 0}},
      {db.m_CharaEffects[CHARA_SWAY_Y], "波（縦）"_sj, 5, {10, 0, 6, 2, 2}},
      {db.m_CharaEffects[CHARA_ROTATE_A], "回転A"_sj, 7, {10, 0, 360, 0, 0}},
      {db.m_CharaEffects[CHARA_ROTATE_B], "回転B"_sj, 8, {10, 0, 360, 0, 0}},
      {db.m_CharaEffects[CHARA_TURN], "回転（奥）"_sj, 9, {10, 0, 256, 0, 0}},
      {db.m_CharaEffects[CHARA_CIRCLE], "円"_sj, 10, {10, 24, 0, 2, 0}},
      {db.m_CharaEffects[CHARA_ZOOM], "拡大"_sj, 11, {10, 32, 64, 0, 0}},
      {db.m_CharaEffects[CHARA_LENS], "レンズ"_sj, 12, {10, 100, 5, 4, -4}},
      {db.m_CharaEffects[CHARA_TINT], "色変化"_sj, 13, {10, 1, 4, LAVA, 0}},
      {db.m_CharaEffects[CHARA_HALF], "半透明"_sj, 14, {10, 12, 0, 0, 0}},
      {db.m_CharaEffects[CHARA_MOSAIC], "モザイク"_sj, 15, {10, 1, 8, 0, 0}},
      {db.m_CharaEffects[CHARA_BLUR], "ぼかし"_sj, 16, {10, 1, 4, 0, 0}},
      {db.m_ScrEffects[SCREEN_SHAKE], "ゆれ"_sj, 3, {5, 6, 4, 0, 0}},
      {db.m_ScrEffects[SCREEN_WAVE], "波"_sj, 6, {20, 24, 0, 4, 8}},
      {db.m_ScrEffects[SCREEN_SLIDE], "移動"_sj, 1, {8, -640, 0, 0, 0}},
      {db.m_ScrEffects[SCREEN_SHAKE_X], "振動（横）"_sj, 2, {8, 8, 4, 0, 0}},
      {db.m_ScrEffects[SCREEN_SPLIT_X], "分割（横）"_sj, 4, {8, 0, 120, 15, 0}},
      {db.m_ScrEffects[SCREEN_SPLIT_Y], "分割（縦）"_sj, 5, {8, 0, 96, 20, 0}},
      {db.m_ScrEffects[SCREEN_WAVE_Y], "波（縦）"_sj, 7, {8, 0, 24, 4, 10}},
      {db.m_ScrEffects[SCREEN_BLINK], "点滅"_sj, 8, {8, 10, 0, 0, 0}},
      {db.m_ScrEffects[SCREEN_ROTATE], "回転"_sj, 9, {8, 0, 360, 0, 0}},
      {db.m_ScrEffects[SCREEN_CIRCLE], "円"_sj, 10, {8, 480, 48, 8, 0}},
      {db.m_ScrEffects[SCREEN_ZOOM], "拡大"_sj, 11, {8, 640, 1280, 0, 0}},
      {db.m_ScrEffects[SCREEN_LENS], "レンズ"_sj, 12, {8, 400, 40, 0, 0}},
      {db.m_ScrEffects[SCREEN_MOSAIC], "モザイク"_sj, 13, {8, 1, 16, 0, 0}},
  };
  db.m_ScrEffects[0].m_strName = "なし"_sj;
  for (const auto& k : kinds) {
    k.def.m_strName = k.name;
    k.def.m_nKind = k.kind;
    for (int i = 0; i < 5; ++i) k.def.m_Params[i] = k.params[static_cast<size_t>(i)];
  }

  Refill(db.m_Pictures, 3);
  db.m_Pictures[0].m_strName = "なし"_sj;
  db.m_Pictures[PICTURE_LOGO].m_strName = "ロゴ"_sj;
  db.m_Pictures[PICTURE_LOGO].m_strImage = "bmp\\picture\\Logo.bmp";
  db.m_Pictures[PICTURE_WARNING].m_strName = "ボス登場"_sj;
  db.m_Pictures[PICTURE_WARNING].m_strImage = "bmp\\picture\\Warning.bmp";

  const char* const sounds[][2] = {
      {"なし"_sj, ""},
      {"ジャンプ"_sj, "wave\\jump.wav"},
      {"ショット"_sj, "wave\\shot.wav"},
      {"コイン"_sj, "wave\\coin.wav"},
      {"パワーアップ"_sj, "wave\\powerup.wav"},
      {"撃破"_sj, "wave\\defeat.wav"},
      {"ボスダメージ"_sj, "wave\\bosshit.wav"},
      {"剣"_sj, "wave\\swing.wav"},
      {"大爆発"_sj, "wave\\blast.wav"},
  };
  Refill(db.m_Sounds, 9);
  for (int i = 0; i < 9; ++i) {
    db.m_Sounds[i].m_strName = sounds[i][0];
    db.m_Sounds[i].m_strFile = sounds[i][1];
  }

  const char* const songs[][2] = {
      {"なし"_sj, ""},
      {"タイトル"_sj, "bgm\\title.ogg"},
      {"草原"_sj, "bgm\\field.mid"},
      {"洞窟"_sj, "bgm\\cave.mid"},
      {"ボス"_sj, "bgm\\boss.mid"},
      {"ワールドマップ"_sj, "bgm\\map.mid"},
      {"ステージ選択"_sj, "bgm\\select.mid"},
  };
  Refill(db.m_Bgms, 7);
  for (int i = 0; i < 7; ++i) {
    db.m_Bgms[i].m_strName = songs[i][0];
    db.m_Bgms[i].m_strFile = songs[i][1];
    db.m_Bgms[i].m_nVolume = i == BGM_TITLE ? 90 : 100;
  }
}

int SaveDatabaseFiles(cDatabase& db, const std::string& folder) {
  if (!platform::MakeFolder(folder) || !platform::MakeFolder(folder + "\\database")) {
    std::fprintf(stderr, "make_demo: cannot make the folder %s\\database\n", folder.c_str());
    return 0;
  }
  auto save = [&](auto& list, const char* name) {
    const std::string path = folder + "\\database\\" + name;
    std::FILE* file = OpenSaveFile(path.c_str());
    if (!file) {
      std::fprintf(stderr, "make_demo: cannot write %s\n", path.c_str());
      return 0;
    }
    SaveRecordList(list, file);
    if (!CloseFile(file)) {
      std::fprintf(stderr, "make_demo: cannot write %s\n", path.c_str());
      return 0;
    }
    NoteWritten(path);
    return 1;
  };
  return save(db.m_AnimeSets, "AnimeSet.dat") && save(db.m_Animes, "Anime.dat") &&
         save(db.m_BmpCharaExcs, "Bmp_CharaExc.dat") && save(db.m_SwordTypes, "SwordType.dat") &&
         save(db.m_Effects, "Effect.dat") && save(db.m_CharaEffects, "CharaEffect.dat") &&
         save(db.m_ScrEffects, "ScrEffect.dat") && save(db.m_Pictures, "Picture.dat") &&
         save(db.m_Sounds, "Sound.dat") && save(db.m_Bgms, "Bgm.dat");
}

namespace {

// ---- Flows -----------------------------------------------------------------

cFlowItem Command(int kind, int useTime = 0) {
  cFlowItem item;
  item.m_cList = 0;
  item.m_cKind = static_cast<int8_t>(kind);
  item.m_vParam.assign(static_cast<size_t>(g_FlowCmdKinds[kind].count), 0);
  item.m_sUseTime = static_cast<int16_t>(useTime);
  return item;
}

cFlowItem ItemCommand(int kind) {
  cFlowItem item;
  item.m_cList = 1;
  item.m_cKind = static_cast<int8_t>(kind);
  item.m_vParam.assign(static_cast<size_t>(g_ItemCmdKinds[kind].count), 0);
  return item;
}

// A move along a direction (2 left, 3 right, 0 front) at speed tenths of a
// pixel per frame for useTime tenths of a second.
cFlowItem Move(int direction, int speed, int useTime) {
  cFlowItem item = Command(FLOWCMD_MOVE_STRAIGHT, useTime);
  cEdMove& move = item.m_spMove.Create();
  move.m_cPosMode = 0;
  move.m_cDirection = static_cast<int8_t>(direction);
  move.m_sSpeed = static_cast<int16_t>(speed);
  move.m_bMirrorAngle = 0;
  return item;
}

// A move to a point given in blocks from where the chara was placed, at
// speed tenths of a pixel per frame; it ends there.
cFlowItem MoveTo(int blocksX, int blocksY, int speed, int useTime) {
  cFlowItem item = Command(FLOWCMD_MOVE_STRAIGHT, useTime);
  cEdMove& move = item.m_spMove.Create();
  move.m_cPosMode = 1;
  move.m_cCoordMode = 0;
  move.m_sTargetX = static_cast<int16_t>(blocksX);
  move.m_sTargetY = static_cast<int16_t>(blocksY);
  move.m_bStopAtTarget = 1;
  move.m_bSnapToTarget = 1;
  move.m_bMirrorX = 0;
  move.m_sSpeed = static_cast<int16_t>(speed);
  move.m_bKeepFacing = 1;
  return item;
}

cFlowItem GroundWalk(int speed, int useTime) {
  cFlowItem item = Command(FLOWCMD_MOVE_GROUND_TURN, useTime);
  cEdMove& move = item.m_spMove.Create();
  move.m_cDirection = 0;
  move.m_sSpeed = static_cast<int16_t>(speed);
  return item;
}

cFlowItem Homing(int speed, int sluggish, int useTime) {
  cFlowItem item = Command(FLOWCMD_MOVE_HOMING, useTime);
  cEdMove& move = item.m_spMove.Create();
  move.m_sSpeed = static_cast<int16_t>(speed);
  move.m_sMoveParam = static_cast<int16_t>(sluggish);
  move.m_cTarget = 0;
  return item;
}

// Jump: mode 1 lets the player's key decide the height; heights in half
// blocks.
cFlowItem Jump(int mode, int height, int sound) {
  cFlowItem item = Command(FLOWCMD_JUMP);
  item.m_vParam = {mode, height, height, height, height};
  item.m_sSound = static_cast<int16_t>(sound);
  item.m_sAnime = ANIME_JUMP;
  return item;
}

cFlowItem Wait(int tenths) { return Command(FLOWCMD_WAIT, tenths); }

// Turn: 0 left, 1 right, 2 towards target 1, 11 away from the last wall.
cFlowItem Turn(int how) {
  cFlowItem item = Command(FLOWCMD_TURN);
  item.m_vParam = {how};
  return item;
}

// Target 1 := the hero.
cFlowItem TargetHero() { return Command(FLOWCMD_SET_TARGET); }

struct ShotPlan {
  int graphic = 1;
  int speed = 60;  // tenths of a pixel per frame
  int count = 1;
  int fan = 0;  // degrees between the shots of a fan; 0 a single line
  bool aim = false;
  int power = 1;
  int range = 24;  // half blocks
};

cFlowItem Shot(const ShotPlan& desc, int sound, int useTime = 1) {
  cFlowItem item = Command(FLOWCMD_SHOT, useTime);
  cEdShot& shot = item.m_spShot.Create();
  shot.m_nCount = static_cast<int8_t>(desc.count);
  shot.m_nFormation = desc.fan ? 2 : 0;
  shot.m_nFormParam[0] = static_cast<int16_t>(desc.fan);
  shot.m_nDirMode = 0;
  shot.m_bAim = desc.aim ? 1 : 0;
  shot.m_nAimTarget = 0;
  shot.m_nOffsetX = 8;
  shot.m_nOffsetY = 4;
  shot.m_nGraphic = static_cast<int16_t>(desc.graphic);
  shot.m_nZ = 4;
  shot.m_nScale = 1;
  shot.m_nMoveType = 0;
  shot.m_nSpeed = static_cast<int16_t>(desc.speed);
  shot.m_bRange = 1;
  shot.m_nRange = static_cast<int16_t>(desc.range);
  shot.m_nStrength = 1;
  shot.m_nPower = desc.power;
  shot.m_nImpact = 2;
  shot.m_nHitEffect = EFFECT_SPARK;
  item.m_sSound = static_cast<int16_t>(sound);
  item.m_bSoundOnScreen = 1;
  return item;
}

cFlowItem Sword(int sound) {
  cFlowItem item = Command(FLOWCMD_SWORD);
  cEdShot& shot = item.m_spShot.Create();
  shot.m_nMoveType = 1;  // the short sword
  shot.m_nPower = 2;
  shot.m_nImpact = 4;
  shot.m_nStrength = 2;
  shot.m_nScale = 1;
  shot.m_nHitEffect = EFFECT_SPARK;
  item.m_sSound = static_cast<int16_t>(sound);
  item.m_sAnime = ANIME_ATTACK;
  return item;
}

// An effect on the chara, at size percent of the effect's cells.
cFlowItem Effect(int effect, int size = 100) {
  cFlowItem item = Command(FLOWCMD_EFFECT);
  item.m_vParam[0] = effect;
  item.m_vParam[1] = 1;  // centred on the chara
  item.m_vParam[6] = size;
  return item;
}

// A picture in the middle of the screen for a while (tenths of a second).
cFlowItem ShowPicture(int picture, int tenths) {
  cFlowItem item = Command(FLOWCMD_PICTURE);
  item.m_vParam[0] = picture;
  item.m_vParam[1] = 0;    // the screen's centre
  item.m_vParam[5] = -80;  // above the middle
  item.m_vParam[7] = 100;  // as drawn
  item.m_vParam[8] = 2;    // for a time
  item.m_vParam[9] = tenths;
  return item;
}

cFlowItem SoundCmd(int sound) {
  cFlowItem item = Command(FLOWCMD_SOUND);
  item.m_vParam = {sound};
  return item;
}

// A chara summon: count charas of the common palette's entry chara laid
// out by a formation (0 a line across the direction, 2 a fan, 4 a burst, 5
// a ring around base: 0 target 1, 1 the hero, 2 the summoner) with its
// first parameter; the direction as in the move commands (2 left).
cFlowItem SummonCharas(int chara, int formation, int count, int param, int base, int direction) {
  cFlowItem item = Command(FLOWCMD_SUMMON_CHARA);
  cEdShot& summon = item.m_spShot.Create();
  summon.m_nPalette = 0;
  summon.m_nPaletteNo = static_cast<int16_t>(chara);
  summon.m_nFormation = static_cast<int8_t>(formation);
  summon.m_nCount = static_cast<int8_t>(count);
  summon.m_nFormParam[0] = static_cast<int16_t>(param);
  summon.m_nFormBase = static_cast<int8_t>(base);
  summon.m_nDirMode = static_cast<int8_t>(direction);
  summon.m_nScale = 1;
  return item;
}

cFlowItem ScreenEffect(int effect) {
  cFlowItem item = Command(FLOWCMD_SCREEN_EFFECT);
  item.m_vParam[0] = effect;
  return item;
}

// A chara effect on the chara, run forward (mode 0), reversed (1) or forward
// and back (2), again and again with repeat.
cFlowItem CharaEffect(int effect, int repeat, int mode = 0) {
  cFlowItem item = Command(FLOWCMD_CHARA_EFFECT);
  item.m_vParam[0] = effect;
  item.m_vParam[1] = mode;
  item.m_vParam[2] = repeat;
  return item;
}

// The screen tinted by the colour for tenths of a second; with flash, it
// flashes count times.
cFlowItem ScreenColour(int r, int g, int b, int strength, int tenths, int flashes) {
  cFlowItem item = Command(FLOWCMD_SCREEN_COLOUR);
  item.m_vParam = {r, g, b, strength, 0, tenths, flashes ? 1 : 0, flashes};
  return item;
}

// A message (escapes expanded) over the hero for tenths of a second, or
// until the advance key when tenths is 0; stop halts the game meanwhile.
cFlowItem MessageParams(cFlowItem item, const char* text, int tenths, bool stop) {
  item.m_strText = text;
  item.m_vParam[0] = 4;  // above the hero
  item.m_vParam[4] = -8;
  item.m_vParam[5] = 1;  // kept on the screen
  item.m_vParam[6] = tenths ? 2 : 0;
  item.m_vParam[7] = tenths;
  item.m_vParam[8] = stop ? 1 : 0;
  item.m_vParam[9] = 1;
  item.m_vParam[14] = 1;  // on the font's panel
  return item;
}

cFlowItem Message(const char* text, int tenths, bool stop) {
  return MessageParams(Command(FLOWCMD_MESSAGE), text, tenths, stop);
}

// Every chara of the group vanishes, on the screen or anywhere.
cFlowItem VanishGroup(int group) {
  cFlowItem item = Command(FLOWCMD_VANISH);
  item.m_vParam[0] = 0;
  item.m_vParam[1] = group;
  item.m_vParam[2] = 1;
  return item;
}

// Stage variable n at least value.
cCondItem StageVarAtLeast(int n, int value) {
  cCondItem cond;
  cond.m_cCondKind = COND_STAGE_VAR;
  cond.m_sIndex = static_cast<int16_t>(n);
  cond.m_cCompare = COMPARE_AT_LEAST;
  cond.m_nValue = value;
  return cond;
}

// The chara is on the screen.
cCondItem OnScreen() {
  cCondItem cond;
  cond.m_cCondKind = COND_STATE;
  cond.m_cStatus = 3;
  cond.m_cCompare = 0;
  return cond;
}

// Stage clear to the next stage, or the end of the world with worldClear.
cFlowItem StageClear(bool worldClear) {
  cFlowItem item = Command(FLOWCMD_STAGE_CLEAR);
  item.m_vParam[0] = worldClear ? 3 : 0;
  item.m_vParam[8] = 2;
  return item;
}

// A status operation: add value to status of object (0 self, 5 system).
std::vector<int32_t> AddStatus(int object, int status, int value) {
  std::vector<int32_t> p(18, 0);
  p[3] = object;
  p[4] = status;
  p[5] = 1;  // add
  p[6] = 0;  // a constant
  p[7] = value;
  return p;
}

// One key pressed, for any time.
cKeyCond Key(int index) {
  cKeyCond key;
  key.m_vKey[static_cast<size_t>(index)] = KEYSTATE_PRESSED;
  key.m_bHoldAny = 1;
  return key;
}

// Key indices of a key condition: directions 1 left, 2 right, then the
// buttons from 11 (10 is "no button held", as in the key histories).
constexpr int KEY_LEFT = 1, KEY_RIGHT = 2, KEY_UP = 3, KEY_DOWN = 4, KEY_B1 = 11, KEY_B2 = 12, KEY_B3 = 13;

cFlow Flow(int trigger, cFlowItems items, int id = 0) {
  cFlow flow;
  flow.m_cTrigger = static_cast<int8_t>(trigger);
  flow.m_cID = static_cast<int8_t>(id);
  flow.m_vItem = std::move(items);
  return flow;
}

// A flow started by a key: a continuous one runs again for as long as the
// key stays down, any other once per press.
cFlow KeyFlow(cKeyCond key, bool continuous, cFlowItems items) {
  cFlow flow = Flow(TRIGGER_ALWAYS, std::move(items));
  flow.m_vKeyCond.push_back(key);
  flow.m_bKeyRepeat = continuous ? 1 : 0;
  return flow;
}

// ---- Definitions -------------------------------------------------------------

cCharaDef BaseChara(int graphic, int animeSet, int hp, int power, int score) {
  cCharaDef def;
  def.m_Operator = 1;
  def.m_GraphicKind = 1;
  def.m_GraphicNumber = static_cast<int16_t>(graphic);
  def.m_AnimeSet = static_cast<int16_t>(animeSet);
  def.m_MaxHP = hp;
  def.m_Power = power;
  def.m_Impact = 3;
  def.m_Score = score;
  def.m_Faction = 1;
  def.m_Facing = 0;
  def.m_FixedFacing = 1;
  def.m_DeathEffect = 0;
  def.m_HitEffect = EFFECT_SPARK;
  return def;
}

cCharaDef Hero() {
  cCharaDef def = BaseChara(kCharaHero, SET_HERO, 6, 0, 0);
  def.m_Text = "勇者"_sj;
  def.m_Operator = 0;
  def.m_Faction = 0;
  def.m_Facing = 1;
  def.m_FixedFacing = 0;
  def.m_Stop = 30;
  // Left and right while the direction is held.
  def.m_Flows.push_back(KeyFlow(Key(KEY_LEFT), true, {Move(2, 30, 1)}));
  def.m_Flows.push_back(KeyFlow(Key(KEY_RIGHT), true, {Move(3, 30, 1)}));
  // Button 1 jumps, once per press; holding it longer jumps higher.
  def.m_Flows.push_back(KeyFlow(Key(KEY_B1), false, {Jump(1, 7, SE_JUMP)}));
  // Button 2 fires the blaster as long as it is held; button 3 swings the
  // sword, once per press.
  ShotPlan blaster;
  blaster.graphic = kShotHero;
  blaster.speed = 90;
  blaster.power = 1;
  blaster.range = 20;
  cFlowItem fire = Shot(blaster, SE_SHOT, 1);
  fire.m_sAnime = ANIME_ATTACK;
  def.m_Flows.push_back(KeyFlow(Key(KEY_B2), true, {fire, Wait(2)}));
  def.m_Flows.push_back(KeyFlow(Key(KEY_B3), false, {Sword(SE_SWING), Wait(1)}));
  return def;
}

// Walks along the ground, turning at walls and ledges.
cCharaDef InkDrop() {
  cCharaDef def = BaseChara(kCharaInk, SET_INK, 2, 1, 100);
  def.m_Text = "インク"_sj;
  def.m_Flows.push_back(Flow(TRIGGER_ALWAYS, {GroundWalk(8, 50)}));
  def.m_Flows.push_back(Flow(TRIGGER_BLOCK_SIDE, {Turn(11)}));
  def.m_Flows.push_back(Flow(TRIGGER_DEATH, {SoundCmd(SE_DEFEAT), Effect(EFFECT_SMOKE)}));
  return def;
}

// Hops towards the hero.
cCharaDef Beetle() {
  cCharaDef def = BaseChara(kCharaBeetle, SET_BEETLE, 3, 1, 200);
  def.m_Text = "バネムシ"_sj;
  cFlowItem hop = Move(0, 20, 6);
  hop.m_bParallel = 1;
  def.m_Flows.push_back(Flow(TRIGGER_ALWAYS, {TargetHero(), Turn(2), Wait(8), hop, Jump(0, 4, 0), Wait(4)}));
  def.m_Flows.push_back(Flow(TRIGGER_BLOCK_SIDE, {Turn(11)}));
  def.m_Flows.push_back(Flow(TRIGGER_DEATH, {SoundCmd(SE_DEFEAT), Effect(EFFECT_SMOKE)}));
  return def;
}

// Stands still and fires at the hero.
cCharaDef ThornBulb() {
  cCharaDef def = BaseChara(kCharaBulb, SET_BULB, 4, 1, 300);
  def.m_Text = "トゲ球根"_sj;
  def.m_Stop = 200;
  // Bolted down: shots do not knock it back into the hero's way.
  def.m_ImpactResist = 20;
  ShotPlan ball;
  ball.graphic = kShotEnemy;
  ball.speed = 35;
  ball.aim = true;
  ball.range = 30;
  def.m_Flows.push_back(Flow(TRIGGER_ALWAYS, {TargetHero(), Turn(2), Wait(15), Shot(ball, SE_SHOT, 1)}));
  def.m_Flows.push_back(Flow(TRIGGER_DEATH, {SoundCmd(SE_BLAST), Effect(EFFECT_BLAST)}));
  return def;
}

// Flies after the hero, slowly.
cCharaDef Moth() {
  cCharaDef def = BaseChara(kCharaMoth, SET_MOTH, 1, 1, 150);
  def.m_Text = "ヨルガ"_sj;
  def.m_MoveMode = 1;
  def.m_FixedFacing = 0;
  def.m_Flows.push_back(Flow(TRIGGER_ALWAYS, {TargetHero(), Homing(14, 4, 30), Wait(5)}));
  def.m_Flows.push_back(Flow(TRIGGER_DEATH, {SoundCmd(SE_DEFEAT), Effect(EFFECT_SMOKE)}));
  return def;
}

// The boss: twice the size, jumps, fires fans of fire and clears the stage
// when beaten.
// The boss: twice the size; it fires fans of storm feathers, leaps and
// shakes the tower when it lands, and calls its imps around itself. Its
// warning as the stage starts is a picture, its words a message; beaten, it
// flashes the screen and the world is cleared.
cCharaDef StormOwl() {
  cCharaDef def = BaseChara(kCharaOwl, SET_OWL, 16, 2, 5000);
  def.m_Text = "嵐のフクロウ"_sj;
  def.m_Giant = 2;
  def.m_Stop = 200;
  def.m_ImpactResist = 20;
  def.m_Defence = 0;
  ShotPlan fire;
  fire.graphic = kShotFire;
  fire.speed = 40;
  fire.count = 3;
  fire.fan = 20;
  fire.aim = true;
  fire.range = 40;
  fire.power = 2;
  def.m_Flows.push_back(
      Flow(TRIGGER_ALWAYS, {TargetHero(), Turn(2), Wait(10), Shot(fire, SE_BLAST, 1), Wait(10), Jump(0, 6, 0), Wait(6),
                            ScreenEffect(SCREEN_SHAKE), SummonCharas(CH_IMP, 4, 2, 0, 2, 0), Wait(12),
                            Shot(fire, SE_BLAST, 1), Wait(5), GroundWalk(20, 15)}));
  // The warning as the stage starts: a start flow runs only its parallel
  // commands, once.
  cFlowItem roar = SoundCmd(SE_BLAST);
  cFlowItem warning = ShowPicture(PICTURE_WARNING, 25);
  roar.m_bParallel = warning.m_bParallel = 1;
  def.m_Flows.push_back(Flow(TRIGGER_BEFORE_START, {roar, warning}));
  def.m_Flows.push_back(Flow(TRIGGER_DAMAGED, {SoundCmd(SE_BOSSHIT), CharaEffect(CHARA_BLINK, 0)}));
  // Beating the owl ends the world. The owl goes at once, so every command
  // of its death begins in that one step.
  cFlowItems fall = {SoundCmd(SE_BLAST),        ScreenColour(255, 240, 200, 80, 5, 2),      ScreenEffect(SCREEN_WAVE),
                     Effect(EFFECT_BLAST, 300), Message("塔に灯がともった！"_sj, 20, true), StageClear(true)};
  for (cFlowItem& command : fall) command.m_bParallel = 1;
  def.m_Flows.push_back(Flow(TRIGGER_DEATH, fall));
  return def;
}

// The owl's imp: runs at the hero along the floor.
cCharaDef Imp() {
  cCharaDef def = BaseChara(kCharaImp, SET_INK, 1, 1, 50);
  def.m_Text = "小鬼"_sj;
  def.m_FixedFacing = 0;
  def.m_Flows.push_back(Flow(TRIGGER_ALWAYS, {TargetHero(), Turn(2), GroundWalk(18, 20)}));
  def.m_Flows.push_back(Flow(TRIGGER_DEATH, {SoundCmd(SE_DEFEAT), Effect(EFFECT_SMOKE)}));
  return def;
}

// Things of the stages that are not alive: bolted down, shots stop on them.
cCharaDef Prop(int graphic, const char* name) {
  cCharaDef def = BaseChara(graphic, SET_PROP, 1, 0, 0);
  def.m_Text = name;
  def.m_BlockChara = 1;
  def.m_MoveMode = 1;  // no fall
  def.m_Invincible = 1;
  def.m_ImpactResist = 20;
  def.m_Faction = 2;
  def.m_Stop = 200;
  def.m_ActiveRange = 3;  // it keeps moving off the screen
  return def;
}

// A lift over a pit: nine blocks across and back, resting at either end.
cCharaDef Lift() {
  cCharaDef def = Prop(kCharaLift, "リフト"_sj);
  def.m_Flows.push_back(Flow(TRIGGER_ALWAYS, {Wait(10), Move(3, 30, 16), Wait(10), Move(2, 30, 16)}));
  return def;
}

// A crusher: slams six blocks down to the floor and winds slowly back up;
// what stands under it is crushed.
cCharaDef Crusher() {
  cCharaDef def = Prop(kCharaCrusher, "クラッシャー"_sj);
  def.m_Flows.push_back(Flow(TRIGGER_ALWAYS, {Wait(12), MoveTo(0, 6, 80, 6), Wait(8), MoveTo(0, 0, 20, 20)}));
  return def;
}

// The door of the rune hall: it goes when code has counted three runes.
cCharaDef Door() {
  cCharaDef def = Prop(kCharaDoor, "扉"_sj);
  def.m_Faction = 3;
  cFlow open = Flow(TRIGGER_ALWAYS, {SoundCmd(SE_BLAST), Effect(EFFECT_SMOKE, 150), VanishGroup(3)});
  open.m_vCond.push_back(StageVarAtLeast(1, 3));
  def.m_Flows.push_back(open);
  return def;
}

// A sky wisp: flies left, swaying.
cCharaDef Wisp() {
  cCharaDef def = BaseChara(kCharaWisp, SET_FLIER, 1, 1, 100);
  def.m_Text = "ウィスプ"_sj;
  def.m_MoveMode = 1;
  def.m_CharaEffect = CHARA_SWAY;
  def.m_CharaEffectRepeat = 0;
  def.m_Flows.push_back(Flow(TRIGGER_ALWAYS, {Move(2, 25, 100)}));
  def.m_Flows.push_back(Flow(TRIGGER_DEATH, {SoundCmd(SE_DEFEAT), Effect(EFFECT_SPARK)}));
  return def;
}

// A storm cloud that sends wisps out in a formation once it is on the
// screen: a line (0), a fan from one point (2) or a ring round the hero (5).
cCharaDef Nest(int formation, int count, int param) {
  cCharaDef def = BaseChara(kCharaNest, SET_FLIER, 1, 0, 0);
  def.m_Text = "嵐雲"_sj;
  def.m_MoveMode = 1;
  def.m_Invincible = 2;
  def.m_ScrollSync = 0;
  cFlow send = Flow(TRIGGER_ALWAYS, {SummonCharas(CH_WISP, formation, count, param, 1, 2), Wait(40)});
  send.m_vCond.push_back(OnScreen());
  def.m_Flows.push_back(send);
  return def;
}

// ---- Thunderclouds: shots in formations along paths --------------------------

// A volley of storm feathers: the formation (0 a line across the direction,
// 1 a column from the cloud's feet, 2 a fan from one point, 3 lightning from
// the screen's edge onto the hero, 4 a burst all round the cloud, 5 a ring
// round the hero) with its three values, fired in a direction (2 left, 7
// down); each feather flies a path (0 straight; 1 turning once at the hero,
// 2 at the nearest chara of a group, 3 at the cloud's target; 4 homing on
// the hero, 5 on the nearest chara of a group, 6 on the target; 8 a wave; 9
// falling) with its three values, as far as its range.
struct Volley {
  int formation, count;
  std::array<int, 3> form;
  int direction;
  int path;
  std::array<int, 3> pathValues;
  int speed;       // tenths of a pixel per frame
  int range = 60;  // half blocks
};
// A thundercloud fires its volleys in turn.
using Volleys = std::vector<Volley>;

// The thundercloud of the common palette fires a fan that turns on the hero,
// then one that turns on its target, the hero too.
const Volleys& FanVolleys() {
  static const Volleys volleys = {{2, 3, {25, 0, 0}, 2, 1, {5, 0, 0}, 40}, {2, 3, {25, 0, 0}, 2, 3, {5, 0, 0}, 40}};
  return volleys;
}

// Fires a volley every eight seconds while it is on the screen; shots pass
// through it, and touching it does no harm. The hero's blaster shoots the
// feathers down.
cCharaDef Thundercloud(const Volleys& volleys) {
  cCharaDef def = BaseChara(kCharaThunder, SET_FLIER, 1, 0, 0);
  def.m_Text = "雷雲"_sj;
  def.m_MoveMode = 1;
  def.m_Invincible = 2;
  def.m_ScrollSync = 0;
  cFlowItems commands;
  for (const Volley& v : volleys) {
    ShotPlan plan;
    plan.graphic = kShotFire;
    plan.speed = v.speed;
    plan.range = v.range;
    cFlowItem fire = Shot(plan, SE_SHOT, 1);
    cEdShot& shot = *fire.m_spShot;
    shot.m_nFormation = static_cast<int8_t>(v.formation);
    shot.m_nCount = static_cast<int8_t>(v.count);
    shot.m_nFormBase = 1;  // lightning falls round the hero
    shot.m_nDirMode = static_cast<int8_t>(v.direction);
    shot.m_nMoveType = static_cast<int8_t>(v.path);
    shot.m_bCancellable = 1;
    for (size_t i = 0; i < 3; ++i) {
      shot.m_nFormParam[i] = static_cast<int16_t>(v.form[i]);
      shot.m_nMoveParam[i] = static_cast<int16_t>(v.pathValues[i]);
    }
    commands.insert(commands.end(), {TargetHero(), fire, Wait(80)});
  }
  cFlow send = Flow(TRIGGER_ALWAYS, commands);
  send.m_vCond.push_back(OnScreen());
  def.m_Flows.push_back(send);
  return def;
}

// The thunderclouds of the stage maps by their letter.
const Volleys* VolleysFor(char c) {
  static const std::pair<char, Volleys> clouds[] = {
      {'A', FanVolleys()},
      // A column that waves, then one that homes on the nearest of the
      // hero's group.
      {'Y', {{1, 3, {1, 0, 0}, 2, 8, {2, 10, 0}, 30}, {1, 3, {1, 0, 0}, 2, 5, {0, 6, 0}, 30}}},
      // Three bolts straight down round the hero, then a burst all round.
      {'Z', {{3, 1, {0, 3, 3}, 7, 0, {0, 0, 0}, 40}, {4, 8, {0, 0, 0}, 2, 0, {0, 0, 0}, 30}}},
      // One that homes on the hero, then one that homes on the target.
      {'H', {{0, 1, {0, 0, 0}, 2, 4, {0, 20, 0}, 25}, {0, 1, {0, 0, 0}, 2, 6, {0, 20, 0}, 25}}},
      // Two that drop, then two that turn on the nearest of the hero's group.
      {'V', {{0, 2, {1, 0, 0}, 2, 9, {3, 0, 0}, 30}, {0, 2, {1, 0, 0}, 2, 2, {3, 0, 0}, 30}}},
      // A ring of six, six half blocks round the hero, that closes in and
      // fades half way: the last cloud's warning.
      {'W', {{5, 6, {6, 0, 0}, 2, 0, {0, 0, 0}, 30, 3}}},
  };
  for (const auto& [letter, volleys] : clouds)
    if (letter == c) return &volleys;
  return nullptr;
}

cItemDef Item(int graphic, const char* name, int sound, cFlowItems commands) {
  cItemDef def;
  def.m_Text = name;
  def.m_GraphicKind = 2;
  def.m_GraphicNumber = static_cast<int16_t>(graphic);
  def.m_Sound = static_cast<int16_t>(sound);
  def.m_Commands = std::move(commands);
  return def;
}

cFlowItem ItemStatus(int object, int status, int value) {
  cFlowItem item = ItemCommand(ITEMCMD_STATUS_OPERATION);
  item.m_vParam = AddStatus(object, status, value);
  return item;
}

cItemDef Spark() { return Item(kItemSpark, "火の粉"_sj, SE_COIN, {ItemStatus(5, 3, 100)}); }
cItemDef Heart() { return Item(kItemHeart, "ランタン"_sj, SE_POWER, {ItemStatus(0, 1, 2)}); }
cItemDef OneUp() { return Item(kItemLife, "お守り"_sj, SE_POWER, {ItemStatus(5, 4, 1)}); }
cItemDef Goal() {
  cFlowItem clear = ItemCommand(ITEMCMD_STAGE_CLEAR);
  clear.m_vParam[8] = 2;
  cItemDef def = Item(kItemGoal, "街灯"_sj, SE_POWER, {ItemStatus(5, 3, 1000), clear});
  def.m_Popup = 0;
  return def;
}

// A rune of the hall: touching it counts it in stage variable 1 by code
// and says how many are lit.
cItemDef Rune() {
  cFlowItem count = ItemCommand(FLOWCMD_CODE - ITEMCMD_FLOW_OFFSET);
  count.m_strText = "S1 = S1 + 1";
  cFlowItem say = MessageParams(ItemCommand(FLOWCMD_MESSAGE - ITEMCMD_FLOW_OFFSET), "ともしたルーン#S1."_sj, 12, false);
  return Item(kItemRune, "ルーン"_sj, SE_POWER, {count, say});
}

// ---- Items of every touch kind -------------------------------------------------

// The flow command as an item command (item kind = flow kind - 15), its
// parameters kept.
cFlowItem AsItemCommand(cFlowItem command) {
  command.m_cList = 1;
  command.m_cKind = static_cast<int8_t>(command.m_cKind - ITEMCMD_FLOW_OFFSET);
  return command;
}

// A spring: it stays and acts each time the hero steps into it anew. It
// counts his visits by code in stage variable 2, flashes the screen blue,
// makes him blink, gives a few points and says the count.
cItemDef Well() {
  cFlowItem count = AsItemCommand(Command(FLOWCMD_CODE));
  count.m_strText = "S2 = S2 + 1";
  cFlowItem say = MessageParams(AsItemCommand(Command(FLOWCMD_MESSAGE)), "泉の水#S2.杯目"_sj, 10, false);
  cItemDef def = Item(kItemWell, "泉"_sj, SE_POWER,
                      {count, ItemStatus(5, 3, 10), AsItemCommand(ScreenColour(80, 160, 255, 60, 3, 1)),
                       AsItemCommand(CharaEffect(CHARA_BLINK, 0)), say});
  def.m_PickupKind = 1;
  def.m_Popup = 0;
  return def;
}

// A sign post: scenery, the hero walks past it.
cItemDef Sign() {
  cItemDef def = Item(kItemSign, "看板"_sj, 0, {});
  def.m_PickupKind = 2;
  def.m_Popup = 0;
  return def;
}

// A fan charm: taken, it gives the hero a flow of his own, Up firing three
// sparks upwards in a fan, and tells him so.
cItemDef Charm() {
  cFlowItem gift = ItemCommand(ITEMCMD_CHANGE_FLOWS);
  gift.m_vParam = {0, 0};  // added after his own flows
  ShotPlan fan;
  fan.graphic = kShotHero;
  fan.speed = 70;
  fan.count = 3;
  fan.fan = 30;
  fan.range = 16;
  cFlowItem fire = Shot(fan, SE_SHOT, 1);
  fire.m_spShot->m_nDirMode = 6;  // up
  fire.m_spShot->m_nOffsetX = 0;
  fire.m_spShot->m_nOffsetY = 0;
  gift.m_vFlow.push_back(KeyFlow(Key(KEY_UP), false, {fire, Wait(3)}));
  cFlowItem say = MessageParams(AsItemCommand(Command(FLOWCMD_MESSAGE)), "扇の護符：↑で三方へ撃てる"_sj, 15, false);
  cItemDef def = Item(kItemCharm, "扇の護符"_sj, SE_POWER, {gift, say});
  def.m_Popup = 0;
  return def;
}

cBlockDef Block(const BlockKind& kind) {
  cBlockDef def;
  def.m_GraphicKind = 0;
  def.m_GraphicNumber = static_cast<int16_t>(kind.graphic);
  def.m_HitKind = static_cast<int8_t>(kind.hit);
  def.m_FloorKind = static_cast<int8_t>(kind.floor);
  def.m_FloorValue = kind.floorValue;
  return def;
}

void BuildCommonPalette(cPalette& palette) {
  palette.m_Blocks.clear();
  palette.m_Blocks.resize(1, cBlockDef());
  for (const BlockKind& kind : BlockKinds()) {
    cBlockDef def = Block(kind);
    def.m_Text = kind.name;
    palette.m_Blocks.push_back(def);
  }
  palette.m_Charas.clear();
  palette.m_Charas.resize(1, cCharaDef());
  for (const cCharaDef& def : {Hero(), InkDrop(), Beetle(), ThornBulb(), Moth(), StormOwl(), Lift(), Crusher(), Wisp(),
                               Nest(0, 4, 2), Imp(), Door(), Thundercloud(FanVolleys())})
    palette.m_Charas.push_back(def);
  palette.m_Items.clear();
  palette.m_Items.resize(1, cItemDef());
  for (const cItemDef& def : {Spark(), Heart(), OneUp(), Goal(), Rune(), Well(), Sign(), Charm()})
    palette.m_Items.push_back(def);
}

// ---- Stages ------------------------------------------------------------------

struct StagePlan {
  const char* file;
  const char* title;
  int bgm;
  int timeLimit;                   // seconds; 0 none
  int nextPart;                    // the part the goal leads to; 0 for the last part
  std::vector<std::string> backs;  // background pictures, far to near
  std::vector<std::string> rows;   // the map, 15 rows
  // What the stage does beyond its map: its scroll, its hero's vision or
  // flight. Null for none.
  void (*tune)(cStageData& stage, cCharaDef& hero) = nullptr;
};

// The mine is dark: the hero sees a circle of five blocks round himself.
void DarkMine(cStageData&, cCharaDef& hero) {
  hero.m_VisionKind = 1;
  hero.m_Sight = 10;
}

// The sky scrolls by itself; the hero flies, kept in the view, up and down
// as well as left and right.
void FlyingSky(cStageData& stage, cCharaDef& hero) {
  stage.m_nScrollKindX = 1;
  stage.m_nAutoScrollSpeedX = 10;
  hero.m_MoveMode = 1;
  hero.m_ScrollSync = 1;
  cFlow up = KeyFlow(Key(KEY_UP), true, {Move(6, 30, 1)});
  cFlow down = KeyFlow(Key(KEY_DOWN), true, {Move(7, 30, 1)});
  // Flying, the jump key has nothing to do: its flow goes.
  std::erase_if(hero.m_Flows,
                [](const cFlow& flow) { return !flow.m_vItem.empty() && flow.m_vItem[0].m_cKind == FLOWCMD_JUMP; });
  hero.m_Flows.push_back(up);
  hero.m_Flows.push_back(down);
}

// The training ground: the ink drop carries a spark, the hero's when he
// beats it; the bonus block gives a spark a second to whoever stands on it;
// the crystal bridge over the thorn pit appears once the spring has been
// visited, and stays.
void TrainingGround(cStageData& stage, cCharaDef&) {
  for (cBlockDef& block : stage.m_PlacedBlocks) {
    if (block.m_GraphicNumber == kBlockCrystalBridge) {
      block.m_Conds.push_back(StageVarAtLeast(2, 1));
      block.m_CondOnce = 1;
    }
    if (block.m_GraphicNumber != kBlockBonus) continue;
    block.m_ItemPalette = 1;  // the common palette
    block.m_ItemIndex = IT_SPARK;
  }
  for (cCharaDef& def : stage.m_PlacedCharas) {
    if (def.m_GraphicNumber != kCharaInk) continue;
    cItemDef spark = Spark();
    spark.m_X = def.m_X;
    spark.m_Y = def.m_Y;
    def.m_CarriedItem = static_cast<int32_t>(stage.m_PlacedItems.size());
    stage.m_PlacedItems.push_back(spark);
  }
}

// The effects gallery: sixteen performers over the floor, each showing
// one chara effect forward and back after it has turned to the hero, the
// lower four twice as large; the curtain by the far wall runs every screen
// effect in turn, and again.
void EffectsGallery(cStageData& stage, cCharaDef&) {
  struct Performer {
    int x, y, graphic, set, effect, giant;
  };
  const Performer performers[] = {
      {3, 2, kCharaInk, SET_INK, CHARA_BURST, 1},          {5, 2, kCharaBeetle, SET_BEETLE, CHARA_SPLIT_X, 1},
      {7, 2, kCharaBulb, SET_BULB, CHARA_SPLIT_Y, 1},      {9, 2, kCharaMoth, SET_MOTH, CHARA_SWAY, 1},
      {11, 2, kCharaWisp, SET_FLIER, CHARA_SWAY_Y, 1},     {13, 2, kCharaImp, SET_INK, CHARA_BLINK, 1},
      {15, 2, kCharaInk, SET_INK, CHARA_ROTATE_A, 1},      {17, 2, kCharaBeetle, SET_BEETLE, CHARA_ROTATE_B, 1},
      {3, 5, kCharaMoth, SET_MOTH, CHARA_TURN, 1},         {5, 5, kCharaBulb, SET_BULB, CHARA_CIRCLE, 1},
      {7, 5, kCharaWisp, SET_FLIER, CHARA_ZOOM, 1},        {9, 5, kCharaImp, SET_INK, CHARA_LENS, 1},
      {11, 5, kCharaInk, SET_INK, CHARA_TINT, 1},          {13, 5, kCharaBeetle, SET_BEETLE, CHARA_HALF, 1},
      {15, 5, kCharaBulb, SET_BULB, CHARA_MOSAIC, 1},      {17, 5, kCharaMoth, SET_MOTH, CHARA_BLUR, 1},
      {3, 8, kCharaBeetle, SET_BEETLE, CHARA_ROTATE_A, 2}, {7, 8, kCharaInk, SET_INK, CHARA_LENS, 2},
      {11, 8, kCharaBulb, SET_BULB, CHARA_MOSAIC, 2},      {15, 8, kCharaMoth, SET_MOTH, CHARA_BLUR, 2},
  };
  // Things of the show, not alive: bolted down where they are placed.
  auto showPiece = [](int graphic, int set, const char* name, int x, int y) {
    cCharaDef def = Prop(graphic, name);
    def.m_AnimeSet = static_cast<int16_t>(set);
    def.m_BlockChara = 0;
    def.m_FixedFacing = 0;
    def.m_X = static_cast<int16_t>(x);
    def.m_Y = static_cast<int16_t>(y);
    return def;
  };
  for (const Performer& p : performers) {
    cCharaDef def = showPiece(p.graphic, p.set, "芸人"_sj, p.x, p.y);
    def.m_Giant = static_cast<int8_t>(p.giant);
    def.m_Flows.push_back(Flow(TRIGGER_ALWAYS, {TargetHero(), Turn(2), CharaEffect(p.effect, 0, 2), Wait(25)}));
    stage.m_PlacedCharas.push_back(def);
  }
  cCharaDef curtain = showPiece(kCharaNest, SET_FLIER, "幕"_sj, 18, 10);
  cFlowItems acts;
  for (int effect = 1; effect < SCREEN_EFFECT_COUNT; ++effect) {
    // Each effect has its time and a little more, the long wave its own.
    acts.push_back(ScreenEffect(effect));
    acts.push_back(Wait(effect == SCREEN_WAVE ? 22 : effect == SCREEN_SHAKE ? 7 : 10));
  }
  curtain.m_Flows.push_back(Flow(TRIGGER_ALWAYS, acts));
  stage.m_PlacedCharas.push_back(curtain);
}

// Map legend: '#' ground (grass on top), 'B' brick, '?' bonus block, 'S'
// stone, 'C' castle wall, '=' bridge, '^' spikes, '~' lava, 'b' bush, 'F'
// flowers, 'J' spring pad, 'n' tar, 's' bog, '<' and '>' belts, '%'
// crystal bridge, 'c' coin, 'h' heart, '1' extra life, 'G' goal, 'P' hero, 'w'
// ink drop, 'j' spring beetle, 't' thorn bulb, 'v' moth, 'K' storm owl, 'L'
// lift, 'X' crusher, 'D' door, 'r' rune, 'N' storm cloud sending wisps in a
// line, 'M' in a fan, 'R' in a ring round the hero; thunderclouds firing 'A'
// a fan that turns on the hero, 'Y' a waving column, 'Z' lightning, 'H' a
// homing shot, 'V' shots that drop, 'W' a ring round the hero; 'f' spring,
// 'i' sign post, 'g' fan charm.
const std::vector<StagePlan>& Stages() {
  static const std::vector<StagePlan> stages = {
      {"stg4\\c01-1.stg4_000",
       "はじまりの草原"_sj,
       BGM_FIELD,
       300,
       2,
       {"bmp\\back\\Sky.bmp", "bmp\\back\\Hills.bmp"},
       {
           "................................................................................",
           "................................................................................",
           "................................................................................",
           "................................................................................",
           "................................................................................",
           "..........ccc...................................................................",
           "............................................................v...................",
           "............................................c..c..........................c.c...",
           ".........B?B?B.................ccc..........B?BB................................",
           "........................c.c....===....................ccc...................G...",
           "....................................................................j.##########",
           "..P....b............w.....t.......F.h.........j...w..........b.w..##############",
           "###############..###########^^########~~~############=====######################",
           "###############..#####################~~~############.....######################",
           "###############..####################################.....######################",
       }},
      {"stg4\\c01-2.stg4_000",
       "草原の奥"_sj,
       BGM_FIELD,
       300,
       0,
       {"bmp\\back\\Sky.bmp", "bmp\\back\\Hills.bmp"},
       {
           "................................................................................",
           "................................................................................",
           "................................................................................",
           "................................................................................",
           "................................................1...............................",
           "....................................v...........................................",
           ".........................................................v......................",
           "...............................................BB?BB............................",
           "...............cc...............................................................",
           "........................ccc.........cc........................cc................",
           ".............==...==....................................................t...G...",
           "..P...b.w.....................j..F.====.....h.w........j......==...w..##########",
           "############........######^^######......#########^^#########......##############",
           "############........##############......####################......##############",
           "############........##############......####################......##############",
       }},
      {"stg4\\c02-1.stg4_000",
       "ヨルガの坑道"_sj,
       BGM_CAVE,
       240,
       0,
       {"bmp\\back\\Cave.bmp"},
       {
           "SSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSS",
           "SSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSS",
           "SS......SSS.................SSSSS.........SS",
           "SS......SSS..........................v....SS",
           "SS......SSS...............................SS",
           "SS.......X................................SS",
           "SS........................................SS",
           "SS........................................SS",
           "SS........................................SS",
           "SS........................................SS",
           "SS........................................SS",
           "SS.P..............c.c.c....h.........c..G.SS",
           "SSSSSSSSSSSSSSSL.........SSSSSSSSSSSSSSSSSSS",
           "SSSSSSSSSSSSSSS~~~~~~~~~~SSSSSSSSSSSSSSSSSSS",
           "SSSSSSSSSSSSSSS~~~~~~~~~~SSSSSSSSSSSSSSSSSSS",
       },
       DarkMine},
      {"stg4\\c03-1.stg4_000",
       "雲の塔"_sj,
       BGM_FIELD,
       0,
       0,
       {"bmp\\back\\Sky.bmp"},
       {
           "..........................................................................................",
           "............................................................Z.............................",
           "..............................................................................W...........",
           "......................N.............................A.....................................",
           "....................................................................V.....................",
           "..............................................................c...........................",
           "...........................................c...............h.....h........................",
           "...P.........c.c.c.....................R...................................c.c.c...G......",
           "..........................................................................................",
           "..............................M...........................cc..............................",
           "..........................................................................................",
           "........................................................Y.................................",
           "................................................................H.........................",
           "..........................................................................................",
           "..........................................................................................",
       },
       FlyingSky},
      {"stg4\\c04-1.stg4_000",
       "ルーンの間"_sj,
       BGM_SELECT,
       0,
       0,
       {"bmp\\back\\Castle.bmp"},
       {
           "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCC",
           "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCC",
           "CC....................CCCCCCCC",
           "CC....................CCCCCCCC",
           "CC....................CCCCCCCC",
           "CC....................CCCCCCCC",
           "CC....................CCCCCCCC",
           "CC....................CCCCCCCC",
           "CC....................CCCCCCCC",
           "CC....................CCCCCCCC",
           "CC....................C.....CC",
           "CC.P...r....r....r....D...G.CC",
           "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCC",
           "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCC",
           "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCC",
       }},
      {"stg4\\c05-1.stg4_000",
       "嵐の塔"_sj,
       BGM_BOSS,
       0,
       0,
       {"bmp\\back\\Castle.bmp"},
       {
           "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC",
           "CC....................................CC",
           "CC....................................CC",
           "CC....................................CC",
           "CC....................................CC",
           "CC.................cc.................CC",
           "CC...............======...............CC",
           "CC....................................CC",
           "CC.......h............................CC",
           "CC......====................====......CC",
           "CC............................K.......CC",
           "CC..P.................................CC",
           "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC",
           "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC",
           "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC",
       }},
      {"stg4\\Training.stg4_000",
       "練習場"_sj,
       BGM_SELECT,
       0,
       0,
       {"bmp\\back\\Sky.bmp"},
       {
           "........................................",
           "........................................",
           "........................................",
           "........................................",
           "........................................",
           "........................................",
           "........................................",
           "............................ccc.........",
           "...........................=====........",
           "........................................",
           ".......................B?B..........w...",
           "......................P..f.i..t..g..G...",
           "#JJ#%%%#<<#>>#nn#sss####################",
           "####...#################################",
           "####^^^#################################",
       },
       TrainingGround},
      {"stg4\\Gallery.stg4_000",
       "からくり広場"_sj,
       BGM_SELECT,
       0,
       0,
       {"bmp\\back\\Sky.bmp", "bmp\\back\\Hills.bmp"},
       {
           "....................",
           "....................",
           "....................",
           "....................",
           "....................",
           "....................",
           "....................",
           "....................",
           "....................",
           "....................",
           "....................",
           ".P..................",
           "####################",
           "####################",
           "####################",
       },
       EffectsGallery},
  };
  return stages;
}

}  // namespace

const std::vector<std::string>& StageFiles() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> names;
    for (const StagePlan& desc : Stages()) names.push_back(desc.file);
    return names;
  }();
  return files;
}

namespace {

int BlockFor(char c, bool grassy) {
  switch (c) {
    case '#': return grassy ? kBlockGrass : kBlockDirt;
    case 'B': return kBlockBrick;
    case '?': return kBlockBonus;
    case 'S': return kBlockStone;
    case 'C': return kBlockCastle;
    case '=': return kBlockBridge;
    case '^': return kBlockSpikes;
    case '~': return kBlockLava;
    case 'b': return kBlockBush;
    case 'F': return kBlockFlowers;
    case 'J': return kBlockSpringPad;
    case 'n': return kBlockTar;
    case 's': return kBlockBog;
    case '<': return kBlockBeltLeft;
    case '>': return kBlockBeltRight;
    case '%': return kBlockCrystalBridge;
    default: return 0;
  }
}

// The goal's stage clear goes on to the given part of the stage by its
// number; the goal of the last part ends the stage (back to the world map
// or the stage select). "The next stage" would count from the stage's own
// number, which in the story is the node's clear flag, not the part.
void LeadGoalTo(cItemDef& goal, int nextPart) {
  for (cFlowItem& command : goal.m_Commands) {
    if (command.m_cList != 1 || command.m_cKind != ITEMCMD_STAGE_CLEAR) continue;
    command.m_vParam[0] = nextPart ? 1 : 3;
    command.m_vParam[1] = nextPart;
  }
}

// A storm cloud placed with another formation of wisps than the common one.
void SendWispsAs(cCharaDef& nest, int formation, int count, int param) {
  for (cFlow& flow : nest.m_Flows)
    for (cFlowItem& command : flow.m_vItem) {
      if (command.m_cKind != FLOWCMD_SUMMON_CHARA) continue;
      command.m_spShot->m_nFormation = static_cast<int8_t>(formation);
      command.m_spShot->m_nCount = static_cast<int8_t>(count);
      command.m_spShot->m_nFormParam[0] = static_cast<int16_t>(param);
    }
}

int BuildStage(const StagePlan& desc, const cPalette& common, cStageData& stage) {
  stage.Reset();
  const int height = static_cast<int>(desc.rows.size());
  int width = 0;
  for (const std::string& row : desc.rows) width = std::max(width, static_cast<int>(row.size()));
  stage.m_nWidth = width;
  stage.m_nHeight = height;
  stage.m_strText = desc.title;
  stage.m_nBgm = desc.bgm;
  stage.m_bBgmLoop = 1;
  stage.m_bTimeLimit = desc.timeLimit > 0;
  stage.m_nTimeLimit = desc.timeLimit > 0 ? desc.timeLimit : 200;
  stage.m_nTimeWarning = 30;
  stage.m_bStartBanner = 1;

  stage.m_Backgrounds.clear();
  for (size_t i = 0; i < desc.backs.size(); ++i) {
    cBackground back;
    back.m_strFile = desc.backs[i];
    back.m_nLayer = 0;
    back.m_dRatioX = i == 0 ? 0.1 : 0.4;
    back.m_dRatioY = 0.0;
    stage.m_Backgrounds.push_back(back);
  }

  const std::vector<BlockKind>& kinds = BlockKinds();
  auto kindOf = [&](int graphic) {
    return *std::find_if(kinds.begin(), kinds.end(), [&](const BlockKind& k) { return k.graphic == graphic; });
  };
  auto at = [&](int x, int y) -> char {
    if (y < 0 || y >= height || x >= static_cast<int>(desc.rows[y].size())) return '.';
    return desc.rows[y][x];
  };
  int heroes = 0;
  size_t hero = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const char c = at(x, y);
      const int graphic = BlockFor(c, at(x, y - 1) != '#');
      if (graphic) {
        cBlockDef block = Block(kindOf(graphic));
        block.m_X = static_cast<int16_t>(x);
        block.m_Y = static_cast<int16_t>(y);
        stage.m_PlacedBlocks.push_back(block);
        continue;
      }
      int chara = 0, item = 0;
      switch (c) {
        case 'P':
          chara = CH_HERO;
          ++heroes;
          break;
        case 'w': chara = CH_INK; break;
        case 'j': chara = CH_BEETLE; break;
        case 't': chara = CH_BULB; break;
        case 'v': chara = CH_MOTH; break;
        case 'K': chara = CH_OWL; break;
        case 'L': chara = CH_LIFT; break;
        case 'X': chara = CH_CRUSHER; break;
        case 'D': chara = CH_DOOR; break;
        case 'N':
        case 'M':
        case 'R': chara = CH_NEST; break;
        case 'A':
        case 'Y':
        case 'Z':
        case 'H':
        case 'V':
        case 'W': chara = CH_THUNDER; break;
        case 'f': item = IT_WELL; break;
        case 'i': item = IT_SIGN; break;
        case 'g': item = IT_CHARM; break;
        case 'r': item = IT_RUNE; break;
        case 'c': item = IT_SPARK; break;
        case 'h': item = IT_HEART; break;
        case '1': item = IT_LIFE; break;
        case 'G': item = IT_GOAL; break;
        default: break;
      }
      if (chara) {
        cCharaDef def = chara == CH_THUNDER ? Thundercloud(*VolleysFor(c)) : common.m_Charas[chara];
        def.m_X = static_cast<int16_t>(x);
        def.m_Y = static_cast<int16_t>(y);
        def.m_CarriedItem = -1;
        if (c == 'M' || c == 'R') SendWispsAs(def, c == 'M' ? 2 : 5, c == 'M' ? 5 : 6, c == 'M' ? 25 : 5);
        if (chara == CH_HERO) hero = stage.m_PlacedCharas.size();
        stage.m_PlacedCharas.push_back(def);
      }
      if (item) {
        cItemDef def = common.m_Items[item];
        def.m_X = static_cast<int16_t>(x);
        def.m_Y = static_cast<int16_t>(y);
        if (item == IT_GOAL) LeadGoalTo(def, desc.nextPart);
        stage.m_PlacedItems.push_back(def);
      }
    }
  if (heroes != 1) {
    std::fprintf(stderr, "make_demo: stage %s has %d heroes\n", desc.file, heroes);
    return 0;
  }
  if (desc.tune) desc.tune(stage, stage.m_PlacedCharas[hero]);
  return 1;
}

void BuildSettings(cSystemData& s) {
  s.ResetToDefaults();
  s.m_Caption = "ともしび島 - Lumen Isle"_sj;
  s.m_nStageCount = 5;
  s.m_bAllStagesOpen = 0;
  s.m_nImageMode = 0;
  s.m_TransparentRGB[0] = 255;
  s.m_TransparentRGB[1] = 0;
  s.m_TransparentRGB[2] = 255;
  s.m_StartLives = {3, 3, 3, 99};
  s.m_UnlimitedLives = {0, 0, 1, 1};
  // Space pauses a stage (the README's controls).
  s.m_bSpacePause = 1;
  // The middle font draws the letters a-z from bmp\Symbol.bmp: the status
  // bar's labels are written in them.
  s.m_bLetterImage = 1;
  const char* const labels[] = {"score", "stage", "hp", "sp", "life"};
  for (size_t i = 0; i < s.m_StatusItems.size() && i < std::size(labels); ++i) {
    s.m_StatusItems[i].m_bIcon = 0;
    s.m_StatusItems[i].m_Label = labels[i];
  }
  s.m_bExtraLifeByScore = 1;
  s.m_nExtraLifeScore = 5000;
  s.m_SystemSounds.clear();
  for (const std::string& name : SystemSoundFiles()) s.m_SystemSounds.push_back(name);
  s.m_ScreenBgm = {BGM_TITLE, BGM_MAP, BGM_SELECT, BGM_SELECT};
  s.m_ScreenBgmKeep = {0, 1, 1, 1};
  // The option list by option id: palette level (it recolours a 256-colour
  // screen), music, sound volume, ranking mode, ranking name, back to the
  // title.
  const char* const options[] = {"パレット"_sj, "BGM", "SE", "ランキング登録"_sj, "ランキング登録名"_sj, "もどる"_sj};
  s.m_OptionMenu.clear();
  for (const char* label : options) {
    cCmd entry;
    entry.m_Label = label;
    s.m_OptionMenu.push_back(entry);
  }
}

// The best scores of the stages that open the gate to the storm tower.
constexpr int kStormGateScore = 6000;

// Five stages on a road across the island, the storm tower at its end.
void BuildWorldMap(cWorldMap& map) {
  map.ResetToDefaults();
  map.m_strName = "ともしび島"_sj;
  map.m_nBackColor = 16;
  map.m_bBackPicture = 1;
  map.m_strBackPicture = "bmp\\WorldBack.bmp";
  map.m_TileKinds.clear();
  for (const WorldTile& tile : WorldTiles()) {
    cWorldTileKind kind;
    kind.m_nGraphic = tile.graphic;
    kind.m_bBlocked = tile.blocked;
    kind.m_strName = tile.name;
    map.m_TileKinds.push_back(kind);
  }
  map.SetSize(kWorldWidth, kWorldHeight);
  const std::vector<std::string>& rows = WorldRows();
  for (int y = 0; y < kWorldHeight; ++y)
    for (int x = 0; x < kWorldWidth; ++x) map.m_Cells[map.CellIndex(x, y)] = WorldTileAt(rows[y][x]);
  map.m_nStartX = 11;
  map.m_nStartY = 19;

  // The icon is the node's row of bmp\WorldEvent.bmp. Each stage shows
  // once the one before it is cleared.
  struct Node {
    int x, y;
    const char* name;
    const char* file;
    int flag, need, icon;
  };
  const Node nodes[] = {
      {13, 19, "はじまりの草原"_sj, "data\\stg4\\c01-1.stg4", 1, 0, 0},
      {18, 16, "ヨルガの坑道"_sj, "data\\stg4\\c02-1.stg4", 2, 1, 1},
      {22, 13, "雲の塔"_sj, "data\\stg4\\c03-1.stg4", 3, 2, 2},
      {26, 16, "ルーンの間"_sj, "data\\stg4\\c04-1.stg4", 4, 3, 3},
      {25, 8, "嵐の塔"_sj, "data\\stg4\\c05-1.stg4", 5, 4, 4},
  };
  map.m_Objects.clear();
  const int count = static_cast<int>(std::size(nodes));
  for (int i = 0; i < count; ++i) {
    cWorldMapObject object;
    object.m_nX = nodes[i].x;
    object.m_nY = nodes[i].y;
    object.m_strName = nodes[i].name;
    cWorldStageNode& node = object.m_Nodes[0];
    node.m_nKind = 0;
    node.m_nSetting1 = nodes[i].icon;
    // A cleared stage can be played again; clearing the castle, the last
    // one, ends the story at the title.
    node.m_nSetting2 = 1;
    node.m_nSetting3 = i == count - 1 ? 2 : 0;
    node.m_nClearFlag = nodes[i].flag;
    node.m_nNeedFlag = nodes[i].need;
    node.m_strName = nodes[i].name;
    node.m_strStageFile = nodes[i].file;
    map.m_Objects.push_back(object);
  }

  // The gate on the road to the storm tower: a wall until the rune hall is
  // cleared and the best scores of the stages add up to kStormGateScore.
  // Its first node is the open gate (no stage: the hero walks through),
  // the closed gate after it the wall.
  cWorldMapObject gate;
  gate.m_nX = 25;
  gate.m_nY = 10;
  gate.m_strName = "嵐の門"_sj;
  gate.m_Nodes.resize(2);
  cWorldStageNode& open = gate.m_Nodes[0];
  open.m_nKind = 1;
  open.m_nSetting1 = kWorldGateOpenIcon;
  open.m_nNeedFlag = 4;
  open.m_nNeedScore = kStormGateScore;
  open.m_strName = "開いた門"_sj;
  cWorldStageNode& closed = gate.m_Nodes[1];
  closed.m_nKind = 2;
  closed.m_nSetting1 = kWorldGateClosedIcon;
  closed.m_strName = "閉じた門"_sj;
  map.m_Objects.push_back(gate);
}

}  // namespace

int WriteProjectData() {
  BuildDatabase(g_Database);
  if (!SaveDatabaseFiles(g_Database, "default")) return 0;

  BuildSettings(g_SystemData);
  if (!SaveRecordFile(g_SystemData, "default\\System.dat")) return 0;

  BuildCommonPalette(g_CommonPalette);
  if (!SaveRecordFile(g_CommonPalette, "default\\CommonPalette.cplt4")) return 0;

  BuildWorldMap(g_WorldMap);
  if (!SaveRecordFile(g_WorldMap, "default\\WorldMap.dat")) return 0;

  // A stage checks its references to the common palette against
  // g_CommonPalette as it saves, those to its own palette against its own.
  for (const StagePlan& desc : Stages()) {
    if (!BuildStage(desc, g_CommonPalette, g_Stage)) return 0;
    if (!SaveRecordFile(g_Stage, std::string("default\\") + desc.file)) return 0;
  }
  return 1;
}

}  // namespace demo
