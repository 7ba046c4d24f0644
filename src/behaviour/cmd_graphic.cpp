/*
 * Carries out the flow commands that change what the player sees and hears. The Exec functions
 * take the command out of its state, hand it to a Do function and return 0; the Do functions read
 * the command's numbered parameters and write to the chara, the world, the stage or the scene. A
 * picture is spread over three lists, the world's m_Pictures, g_PictureSurfaces and
 * g_PictureFiles, so a change to one must be matched at the same place in the others. Effects and
 * pictures with their stop parameter set also run the wait loop before they return.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "app/scene.h"
#include "behaviour/code_lang.h"
#include "behaviour/flow_cmds.h"
#include "world/flow_state.h"
#include "foundation/cursor.h"
#include "foundation/log.h"
#include "foundation/msgbox.h"
#include "foundation/sjis_literal.h"
#include "platform/files.h"
#include "platform/image.h"
#include "records/database.h"
#include "records/stage/stage.h"
#include "records/sequences.h"
#include "world/hero.h"
#include "world/chara.h"
#include "scene/play_scene.h"

// The commands that change how a chara looks, start animations and
// effects, show pictures, change the screen colour and the backgrounds,
// play sounds and music, run a code statement and queue an arrangement.

namespace {

cPlayWorld* World() { return g_lpPlayWorld; }

int32_t Param(cFlowItem* command, int n) { return command->m_vParam[n]; }

// x rounded to the nearest integer, halves away from zero.
int RoundHalfAway(double x) { return static_cast<int>(x < 0 ? std::ceil(x - 0.5) : std::floor(x + 0.5)); }

// --- picture surfaces ---------------------------------------------------------------------------
// The picture at place n of the scene's list has its surface at place n of
// g_PictureSurfaces and its creation record at place n of g_PictureFiles.

template <class L>
auto At(L& list, int n) {
  // The place is limited to the list's size, so a place past the end gives end(): place 5 of 3
  // entries steps 3 times. A negative n becomes a huge size_t and gives end() as well.
  return std::next(list.begin(), std::min<size_t>(static_cast<size_t>(n), list.size()));
}

// Leaves m_Pictures alone. ErasePicture has already taken the picture out when it calls this, and
// DoPicture uses it to drop just the surface of a picture it is about to replace.
void ReleasePictureSurface(int n) {
  auto s = At(g_PictureSurfaces, n);
  if (s != g_PictureSurfaces.end()) {
    // The surface is released while its entry still exists, because the entry is what the release
    // call works on.
    DDReleaseSurface(&*s);
    g_PictureSurfaces.erase(s);
  }
  // The record is looked up separately, so a missing surface entry does not keep the record from
  // being erased.
  auto f = At(g_PictureFiles, n);
  if (f != g_PictureFiles.end()) g_PictureFiles.erase(f);
}

// Erases the picture at place n with its surface.
void ErasePicture(cPlayWorld* world, int n) {
  auto p = At(world->m_Pictures, n);
  // Without a picture at this place the surface and record stay too, which keeps the three lists
  // in step.
  if (p == world->m_Pictures.end()) return;
  world->m_Pictures.erase(p);
  ReleasePictureSurface(n);
}

// Compares addresses and never reads through the pointer, so it may be asked about a picture that
// the list has already dropped; the answer is then -1. It also finds pictures that have no ID.
int PlaceOfPicture(cPlayWorld* world, const cPicture* picture) {
  int n = 0;
  for (const cPicture& p : world->m_Pictures) {
    if (&p == picture) return n;
    ++n;
  }
  return -1;
}

int PlaceOfPictureId(cPlayWorld* world, int id) {
  int n = 0;
  for (const cPicture& p : world->m_Pictures) {
    // nExtra1 must be set for nExtra2 to count as an ID, so a picture without one is not matched
    // by a chance equal number. The first match wins.
    if (p.nExtra1 != 0 && p.nExtra2 == id) return n;
    ++n;
  }
  return -1;
}

// Loads a picture's image into a new surface at place n (-1: at the end);
// the surface, which stays empty when the image cannot be loaded.
DDSURFACEDATA* LoadPictureSurface(const std::string& file, int n, int scaled) {
  DDFILEDATA record{};
  // A longer file name is cut to the size of the record's buffer, and the result is still
  // terminated.
  std::snprintf(record.szFileName, sizeof record.szFileName, "%s", file.c_str());
  record.bColorKey = 1;
  // The scene renderer keeps a picture drawn at another size in system memory.
  record.nD3DMemoryType = scaled ? 1 : 0;
  DDSURFACEDATA surface;
  DDClearSurfaceData(&surface);
  auto place = n < 0 ? g_PictureSurfaces.end() : At(g_PictureSurfaces, n);
  // The empty surface goes into the list first and is loaded there, so the pointer handed back is
  // that of the list's own entry. Surface and record are inserted even if the load then fails,
  // which keeps both lists the same length.
  DDSURFACEDATA* made = &*g_PictureSurfaces.insert(place, surface);
  g_PictureFiles.insert(n < 0 ? g_PictureFiles.end() : At(g_PictureFiles, n), record);
  const int code = DDCreateSurfaceFromFile(made, record.szFileName, record.bColorKey, g_nBpp, record.nDDMemoryType,
                                           record.nD3DMemoryType, nullptr, record.bPalMap, 0, 0, 0);
  if (!DDCheckSurfaceError(code))
    Log("%s 読み込み失敗！%s"_sj, platform::ShownGamePath(record.szFileName).c_str(),
        CauseLine(platform::WhyBitmapUnreadable(record.szFileName)).c_str());
  return made;
}

// The sound of a command, unless it is kept to charas on the screen and the
// chara is off it.
void PlayGated(cChara* chara, const cFlowItem& command, int sound) {
  // Without a chara there is nothing to be off the screen, so the sound plays even with the flag
  // set.
  if (command.m_bSoundOnScreen && chara && !chara->m_bOnScreen) return;
  RequestUserSE(sound);
}

}  // namespace

void PlayCommandSound(cChara* chara, const cFlowItem& command) { PlayGated(chara, command, command.m_sSound); }

// --- graphic and animations ---------------------------------------------------------------------

void DoChangeGraphic(cChara* chara, cFlowItem* command) {
  // Kind, number and sub number go into the chara's own definition as well as the current graphic,
  // so code that reads the definition later sees the change.
  chara->m_Def.m_GraphicKind = static_cast<int8_t>(Param(command, 0));
  chara->m_Def.m_GraphicNumber = static_cast<int16_t>(Param(command, 1));
  chara->m_Def.m_GraphicSub = static_cast<int16_t>(Param(command, 2));
  chara->m_nGraphic = Param(command, 1);
}

void DoChangeAnimeSet(cChara* chara, cFlowItem* command) {
  chara->SetBasicAnimeSet(static_cast<int16_t>(Param(command, 0)), 0);
}

void DoAnime(cChara* chara, cFlowItem* command) {
  const int anime = Param(command, 0);
  // A set second parameter means removal. Otherwise a new entry is added without looking for an
  // equal one, so the same animation can be attached twice.
  if (Param(command, 1)) {
    chara->RemoveAnime(anime);
    return;
  }
  cPlayWorld* world = World();
  // Only a command of list 0 ties its animation to the running flow, by the flow's serial in nKey.
  // From another list, or with no current flow, the key is -1.
  const cFlowState* flow = command->m_cList == 0 ? world->m_lpCurFlowState : nullptr;
  cAttachedAnime& a = chara->m_Animes.emplace_back();
  a.nAnime = anime;
  a.bShow = 0;
  a.nCountdown = 0;
  a.nLength = 0;
  a.nKey = flow ? flow->m_nSerial : -1;
  a.bPaused = 0;
  // The number is used directly as an index, so it must be a valid place in g_AnimeSequences.
  a.anime.m_Anims.assign(1, g_AnimeSequences[anime]);
  a.anime.Set(0, 1);
}

// --- effects --------------------------------------------------------------------------------------

void EffectPosition(int& x, int& y, int width, int height, cChara* chara, int kind, int cellX, int cellY, int offsetX,
                    int offsetY) {
  // The result is the top left corner in world pixels, so positions known on the screen get the
  // scroll added. Kinds 1 and 2 centre the effect on the chara or the hero.
  cPlayWorld* world = World();
  const int scrollX = TruncToInt(world->m_ScrollX.m_dPos);
  const int scrollY = TruncToInt(world->m_ScrollY.m_dPos);
  cChara* centre = kind == 1 ? chara : kind == 2 ? TheHero() : nullptr;
  switch (kind) {
    case 1:
    case 2:
      if (centre) {
        // With a screen left of 100, a frame 32 wide, a scroll of 200 and an effect 64 wide, x is
        // 100 + 16 + 200 - 32 = 284 before the offset.
        x = centre->m_rcScreen[0] + centre->m_nFrameW / 2 + scrollX - width / 2 + offsetX;
        y = centre->m_rcScreen[1] + centre->m_nFrameH / 2 + scrollY - height / 2 + offsetY;
        return;
      }
      break;
    case 3:
      // A cell of the visible screen: the effect's corner is put on the cell's corner and its size
      // plays no part. Cell 3 at scroll 200 gives 296.
      x = scrollX + cellX * 32 + offsetX;
      y = scrollY + cellY * 32 + offsetY;
      return;
    case 4:
      // A cell of the map, which needs no scroll. The 10 added cells are the margin around the
      // map, so cell 0 starts at pixel 320.
      x = (cellX + 10) * 32 + offsetX;
      y = (cellY + 10) * 32 + offsetY;
      return;
    default: break;
  }
  // Centre of the 640 by 480 view. Other kinds come here, and so do kinds 1 and 2 when their chara
  // does not exist.
  x = scrollX + 320 - width / 2 + offsetX;
  y = scrollY + 240 - height / 2 + offsetY;
}

void DoEffect(cChara* chara, cFlowItem* command) {
  cPlayWorld* world = World();
  if (world->m_bQuit) return;
  const int number = Param(command, 0);
  if (number == 0) {
    world->m_Effects.clear();
    return;
  }
  const cEffectDef& def = g_Database.m_Effects[number];
  const int percent = Param(command, 6);
  // Size in percent of the cell size, rounded: 50 percent of 33 is 16.5 and becomes 17. The
  // position depends on this scaled size, so it is worked out first.
  const int width = RoundHalfAway(percent * def.m_nCellWidth * 0.01);
  const int height = RoundHalfAway(percent * def.m_nCellHeight * 0.01);
  int x = 0, y = 0;
  EffectPosition(x, y, width, height, chara, Param(command, 1), Param(command, 2), Param(command, 3), Param(command, 4),
                 Param(command, 5));
  const int stop = Param(command, 7);
  world->m_Effects.emplace_back().Create(number, x, y, width, height, stop);
  if (!stop) return;
  // The wait covers all frames of the effect: durations of 5 and 10 give 15 * 6 = 90. The sum is
  // kept in 64 bits and clamped, so long effects cannot overflow the int.
  int64_t tenths = 0;
  for (const cEffectFrame& frame : def.m_Frames) tenths += frame.m_nDuration;
  world->m_Wait.Set(2, 0, static_cast<int>(std::clamp<int64_t>(tenths * 6, INT32_MIN, INT32_MAX)), 0);
  g_RunWaitLoop();
}

void DoCharaEffect(cChara* chara, cFlowItem* command) {
  chara->m_CharaEffect.Start(Param(command, 0), Param(command, 1), Param(command, 2));
}

void DoScreenEffect(cFlowItem* command) {
  cPlayWorld* world = World();
  world->m_ScreenEffect.Start(Param(command, 0), Param(command, 1), Param(command, 2));
  // Checked after Start, so it acts on the number now in force: with no screen effect left, the
  // virtual back buffer is switched off if it was on.
  if (!world->m_ScreenEffect.nNumber && lpDTCon && lpDTCon->bVirBackBuffer) DDSetVirBackBuffer(0);
}

// --- pictures -------------------------------------------------------------------------------------

void DoPicture(cChara* chara, cFlowItem* command) {
  cPlayWorld* world = World();
  if (world->m_bQuit) return;
  const int number = Param(command, 0);
  const int hasId = Param(command, 12);
  const int id = Param(command, 13);
  if (number == 0) {
    if (!hasId) {
      // Number 0 without an ID removes every picture. The surfaces are released before the list
      // that holds them is cleared.
      DDReleaseSurfaceList(g_PictureSurfaces);
      g_PictureSurfaces.clear();
      g_PictureFiles.clear();
      world->m_Pictures.clear();
    } else if (const int n = PlaceOfPictureId(world, id); n >= 0) {
      ErasePicture(world, n);
    }
    return;
  }
  const std::string& file = g_Database.m_Pictures[number].m_strImage;
  const int percent = Param(command, 7);
  // A picture of the same ID gives its place, and its surface when the
  // image is the same.
  int place = hasId ? PlaceOfPictureId(world, id) : -1;
  DDSURFACEDATA* surface = nullptr;
  if (place >= 0) {
    // Only the picture entry goes here; its surface and record stay at this place, so the lists
    // are out of step until the new picture is put in below. Nothing that walks them may run in
    // between.
    world->m_Pictures.erase(At(world->m_Pictures, place));
    auto f = At(g_PictureFiles, place);
    if (f != g_PictureFiles.end() && file == f->szFileName)
      surface = &*At(g_PictureSurfaces, place);
    else
      ReleasePictureSurface(place);
  }
  if (!surface) surface = LoadPictureSurface(file, place, percent != 100);
  // Parameter 14 forces a duration of 1; otherwise parameter 9 is multiplied by 6, so 10 becomes
  // 60.
  const int duration = Param(command, 14) ? 1 : Param(command, 9) * 6;
  const int pos = Param(command, 1);
  // The serial of the chara the picture follows: the running chara for position 1, the hero for
  // position 2, and 0 when there is none.
  int follow = 0;
  if (pos == 1 && chara) follow = chara->m_nSerial;
  if (pos == 2 && TheHero()) follow = TheHero()->m_nSerial;
  const int stop = Param(command, 10);
  const int mode = Param(command, 8);
  auto at = place < 0 ? world->m_Pictures.end() : At(world->m_Pictures, place);
  // The new picture takes the old one's place, or the end. The pointer is kept across the wait
  // loop, after which the place is searched again because other pictures may have come or gone.
  cPicture* picture = &*world->m_Pictures.emplace(at);
  picture->Setup(pos, number, Param(command, 2), Param(command, 3), Param(command, 4), Param(command, 5),
                 surface->nWidth, surface->nHeight, Param(command, 11), Param(command, 6), percent, mode, duration,
                 stop, follow, hasId, id);
  if (!stop) return;
  if (mode == 0) world->m_Wait.Set(3, 1, 0, 0);
  if (mode == 2) world->m_Wait.Set(3, 0, duration, 0);
  g_RunWaitLoop();
  // The picture goes with the wait (unless its own time already took it).
  if (const int n = PlaceOfPicture(world, picture); n >= 0) ErasePicture(world, n);
}

// --- screen, backgrounds, sound --------------------------------------------------------------------

void DoScreenColor(cFlowItem* command) {
  // Parameters the command lacks stay 0, and those past the eighth are ignored.
  int32_t params[8] = {};
  for (int i = 0; i < 8 && i < static_cast<int>(command->m_vParam.size()); ++i) params[i] = command->m_vParam[i];
  World()->m_ScreenColor.Start(params);
}

void DoBackground(cFlowItem* command) {
  const int layer = Param(command, 0);
  // Layers count from 1, so with 3 backgrounds 1 to 3 are valid and map to places 0 to 2. Others
  // are ignored.
  if (layer < 1 || layer > static_cast<int>(g_Stage.m_Backgrounds.size())) return;
  int32_t& shown = g_Stage.m_Backgrounds[layer - 1].m_bVisible;
  // 0 shows, 1 hides and 2 toggles; another value leaves the layer as it is.
  switch (Param(command, 1)) {
    case 0: shown = 1; break;
    case 1: shown = 0; break;
    case 2: shown = !shown; break;
    default: break;
  }
}

void DoSound(cChara* chara, cFlowItem* command) { PlayGated(chara, *command, Param(command, 0)); }

void DoBgm(cFlowItem* command) {
  if (g_lpPlayScene) g_lpPlayScene->RequestBgm(Param(command, 0), Param(command, 1));
}

void DoCode(cChara* chara, cFlowItem* command) { RunCode(command->m_strText, chara); }

void DoArrange(cChara*, cFlowItem* command) {
  // The parameters are only queued here. List 1 queues on the hero, other lists on the running
  // flow, and without that receiver the command has no effect.
  if (command->m_cList == 1) {
    if (cHero* hero = TheHero()) hero->m_Arranges.push_back(command->m_vParam);
    return;
  }
  if (cFlowState* flow = World()->m_lpCurFlowState) flow->m_Arranges.push_back(command->m_vParam);
}

// --- executors --------------------------------------------------------------------------------------

int ExecChangeGraphic(cChara* chara, cFlowItemState* state) {
  DoChangeGraphic(chara, state->m_lpItem);
  return 0;
}
int ExecChangeAnimeSet(cChara* chara, cFlowItemState* state) {
  DoChangeAnimeSet(chara, state->m_lpItem);
  return 0;
}
int ExecAnime(cChara* chara, cFlowItemState* state) {
  DoAnime(chara, state->m_lpItem);
  return 0;
}
int ExecEffect(cChara* chara, cFlowItemState* state) {
  DoEffect(chara, state->m_lpItem);
  return 0;
}
int ExecCharaEffect(cChara* chara, cFlowItemState* state) {
  DoCharaEffect(chara, state->m_lpItem);
  return 0;
}
int ExecScreenEffect(cChara*, cFlowItemState* state) {
  DoScreenEffect(state->m_lpItem);
  return 0;
}
int ExecPicture(cChara* chara, cFlowItemState* state) {
  DoPicture(chara, state->m_lpItem);
  return 0;
}
int ExecScreenColor(cChara*, cFlowItemState* state) {
  DoScreenColor(state->m_lpItem);
  return 0;
}
int ExecBackground(cChara*, cFlowItemState* state) {
  DoBackground(state->m_lpItem);
  return 0;
}
int ExecSound(cChara* chara, cFlowItemState* state) {
  DoSound(chara, state->m_lpItem);
  return 0;
}
int ExecBgm(cChara*, cFlowItemState* state) {
  DoBgm(state->m_lpItem);
  return 0;
}
int ExecCode(cChara* chara, cFlowItemState* state) {
  DoCode(chara, state->m_lpItem);
  return 0;
}
int ExecArrange(cChara* chara, cFlowItemState* state) {
  DoArrange(chara, state->m_lpItem);
  return 0;
}
// Loops are expanded when the flows are installed.
int ExecLoop(cChara*, cFlowItemState*) { return 0; }
