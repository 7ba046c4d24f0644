// The graphics a stage brings with it: its background images, the centred
// shot sheet, the chara-specific bitmaps, sword and effect images of the
// database and the pictures of the picture command.
#include <cstdio>
#include <cstring>

#include "app/scene.h"
#include "app/slots.h"
#include "foundation/log.h"
#include "foundation/sjis_literal.h"
#include "records/database.h"
#include "records/stage/stage.h"
#include "scene/play_scene.h"

namespace {

constexpr int kBackgroundSlots = 8;
constexpr int kShotSheetPlain = 64, kShotSheetMirror = 65;

// One creation record of an image group: colour key on, the memory
// placement of the renderer in use, and (under the scene renderer) the
// system-memory twin an alias of the video-memory surface.
DDFILEDATA GroupRecord(const std::string& file, int systemMemory, DDSURFACEDATA* videoTwin, int mirrorX) {
  DDFILEDATA r{};
  std::snprintf(r.szFileName, sizeof r.szFileName, "%s", file.c_str());
  r.bColorKey = 1;
  r.nDDMemoryType = systemMemory;
  r.nD3DMemoryType = 0;
  r.lpAlias = (systemMemory && lpDTCon) ? videoTwin : nullptr;
  r.nMirrorX = mirrorX;
  return r;
}

// Creates the surfaces of one image group from its records; 1 when all
// were made.
int CreateGroup(std::vector<DDSURFACEDATA>& surfaces, std::vector<DDFILEDATA>& files, size_t first, size_t count) {
  int ok = 1;
  for (size_t k = first; k < first + count; ++k) {
    const DDFILEDATA& r = files[k];
    const int code = DDCreateSurfaceFromFile(&surfaces[k], r.szFileName, r.bColorKey, g_nBpp, r.nDDMemoryType,
                                             r.nD3DMemoryType, r.lpAlias, r.bPalMap, r.nMirrorX, r.nMirrorY, 0);
    if (!DDCheckSurfaceError(code)) ok = 0;
  }
  return ok;
}

// Empties a surface vector and its records and sizes both for entries - 1
// groups (entry 0 is the empty entry and has none).
void ResizeGroups(std::vector<DDSURFACEDATA>& surfaces, std::vector<DDFILEDATA>& files, size_t entries, size_t group) {
  DDReleaseSurfaceVector(surfaces);
  surfaces.clear();
  files.clear();
  const size_t n = entries > 1 ? (entries - 1) * group : 0;
  surfaces.resize(n);
  for (auto& s : surfaces) DDClearSurfaceData(&s);
  files.resize(n);
}

}  // namespace

int cPlayScene::LoadBackgroundSlots() {
  int list[kBackgroundSlots];
  for (int i = 0; i < kBackgroundSlots; ++i) {
    const int slot = BMP_BACK_FIRST + i;
    list[i] = slot;
    DDFILEDATA& rec = g_BitmapSlots[slot];
    rec.szFileName[0] = '\0';
    rec.nDDMemoryType = 0;
    if (i >= static_cast<int>(g_Stage.m_Backgrounds.size())) continue;
    const cBackground& layer = g_Stage.m_Backgrounds[i];
    if (layer.m_bFill) continue;
    std::snprintf(rec.szFileName, sizeof rec.szFileName, "%s", layer.m_strFile.c_str());
    // Under the page renderer an image larger than the screen goes to
    // system memory.
    BOOL larger = FALSE;
    if (!lpDTCon && DDCheckBitmapSize(&larger, rec.szFileName, 640, 480) && larger) rec.nDDMemoryType = 1;
  }
  if (!g_lpFileTable) return 1;  // no renderer: the names are all there is to set
  return DDLoadSurfaceTable(g_BitmapSurfaces, list, kBackgroundSlots);
}

void EnsureWorkSurfaces() {
  if (!g_lpFileTable) return;
  for (int slot = 64; slot < kBitmapSlotCount; ++slot) {
    const DDSURFACEDATA& s = g_BitmapSurfaces[slot];
    if (s.lpDT || s.lpDD) continue;
    DDLoadSurfaceTable(g_BitmapSurfaces, &slot, 1);
  }
}

void cPlayScene::BuildShotSheet() {
  EnsureWorkSurfaces();
  // Every 16 x 16 shot image of slots 20 (plain) and 21 (mirrored) is
  // centred in a 32 x 32 cell of slots 64 and 65.
  const int sources[2] = {20, 21};
  const int targets[2] = {kShotSheetPlain, kShotSheetMirror};
  for (int k = 0; k < 2; ++k) {
    DDSURFACEDATA* dst = &g_BitmapSurfaces[targets[k]];
    DDSURFACEDATA* src = &g_BitmapSurfaces[sources[k]];
    DDFill(dst, 0);
    for (int c = 0; c < 30; ++c)
      for (int d = 0; d < 4; ++d) {
        DDBlt(dst, 64 * d + 8, 32 * c + 8, 16, 16, src, 32 * d, 16 * c, 0);
        DDBlt(dst, 64 * d + 40, 32 * c + 8, 16, 16, src, 32 * d + 16, 16 * c, 0);
      }
  }
}

// Loads the image groups of a database list: fill writes the creation
// records of an entry's group (given its records and surfaces) and returns
// the name a failure reports.
template <typename Entry, typename Fill>
static void LoadGroups(cVector<Entry>& list, std::vector<DDSURFACEDATA>& surfaces, std::vector<DDFILEDATA>& files,
                       size_t group, const char* failure, Fill fill) {
  ResizeGroups(surfaces, files, list.size(), group);
  for (size_t i = 1; i < list.size(); ++i) {
    const size_t base = (i - 1) * group;
    const std::string name = fill(list[i], &files[base], &surfaces[base]);
    if (!CreateGroup(surfaces, files, base, group)) DebugLogF(failure, name.c_str());
  }
}

// A chara bitmap gives four surfaces: video plain, video mirrored, system
// plain, system mirrored (drawing reads 4n - 4 + facing and 4n - 2 + facing).
void cPlayScene::LoadCharaBitmaps() {
  LoadGroups(g_Database.m_BmpCharaExcs, g_CharaBmpSurfaces, g_CharaBmpFiles, 4, "専用bmp %s 読み込み失敗！"_sj,
             [](const cBmpCharaExc& e, DDFILEDATA* r, DDSURFACEDATA* s) {
               const int mirror = e.m_bWideCells ? e.m_nCellUnits * 32 : 32;
               r[0] = GroupRecord(e.m_strImage, 0, nullptr, 0);
               r[1] = GroupRecord(e.m_strImage, 0, nullptr, mirror);
               r[2] = GroupRecord(e.m_strImage, 1, &s[0], 0);
               r[3] = GroupRecord(e.m_strImage, 1, &s[1], mirror);
               return e.m_strImage;
             });
}

// A sword type gives four surfaces: its left image in video and system
// memory, then its right image the same way.
void cPlayScene::LoadSwordImages() {
  LoadGroups(g_Database.m_SwordTypes, g_SwordSurfaces, g_SwordFiles, 4, "ソード %s 読み込み失敗！"_sj,
             [](const cSwordType& e, DDFILEDATA* r, DDSURFACEDATA* s) {
               r[0] = GroupRecord(e.m_strImageLeft, 0, nullptr, 0);
               r[1] = GroupRecord(e.m_strImageLeft, 1, &s[0], 0);
               r[2] = GroupRecord(e.m_strImageRight, 0, nullptr, 0);
               r[3] = GroupRecord(e.m_strImageRight, 1, &s[2], 0);
               return e.m_strName;
             });
}

// An effect gives two surfaces: video memory (2n - 2) and system memory
// (2n - 1).
void cPlayScene::LoadEffectImages() {
  LoadGroups(g_Database.m_Effects, g_EffectSurfaces, g_EffectFiles, 2, "エフェクト %s 読み込み失敗！"_sj,
             [](const cEffectDef& e, DDFILEDATA* r, DDSURFACEDATA* s) {
               r[0] = GroupRecord(e.m_strImage, 0, nullptr, 0);
               r[1] = GroupRecord(e.m_strImage, 1, &s[0], 0);
               return e.m_strImage;
             });
}

void ReleaseStageImages() {
  DDReleaseSurfaceVector(g_CharaBmpSurfaces);
  DDReleaseSurfaceVector(g_SwordSurfaces);
  DDReleaseSurfaceVector(g_EffectSurfaces);
  g_CharaBmpSurfaces.clear();
  g_SwordSurfaces.clear();
  g_EffectSurfaces.clear();
  g_CharaBmpFiles.clear();
  g_SwordFiles.clear();
  g_EffectFiles.clear();
}

void cPlayScene::ClearPictures() {
  DDReleaseSurfaceList(g_PictureSurfaces);
  g_PictureSurfaces.clear();
  g_PictureFiles.clear();
  m_Pictures.clear();
}
