#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/slots.h"
#include "foundation/log.h"
#include "foundation/smf.h"
#include "foundation/sound.h"
#include "foundation/text.h"
#include "make_demo/demo.h"
#include "platform/files.h"
#include "platform/image.h"
#include "records/database.h"
#include "records/flow.h"
#include "records/flow_vocab.h"
#include "records/stage/palette.h"
#include "records/stage/stage.h"
#include "records/system_data.h"
#include "records/world_map.h"
#include "support/test_support.h"

namespace {

// The game folder is written once for the whole suite; every test reads
// it, and the record tests load it into fresh globals.
class DemoGame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new ScopedTempDir();
    written_ = demo::WriteGame();
    firstWritten_ = new std::set<std::string>(demo::WrittenFiles().begin(), demo::WrittenFiles().end());
    // The player's first start copies the pristine project to data.
    std::filesystem::copy("default", "data", std::filesystem::copy_options::recursive);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
    delete firstWritten_;
    firstWritten_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(written_);
    ASSERT_TRUE(InitLog(dir_->path() + "/Report_Game.txt"));
  }
  static std::string Report() { return ReadNativeFile(dir_->path() + "/Report_Game.txt"); }
  static std::string Native(const std::string& gamePath) {
    std::string native;
    platform::ToNativePath(gamePath, native);
    return native;
  }

  static ScopedTempDir* dir_;
  static int written_;
  static std::set<std::string>* firstWritten_;
};
std::set<std::string>* DemoGame::firstWritten_ = nullptr;
ScopedTempDir* DemoGame::dir_ = nullptr;
int DemoGame::written_ = 0;

std::string Bytes(const std::string& native) { return ReadNativeFile(native); }

std::string FormatSlot(int slot, const std::string& file, const std::string& error) {
  return "slot " + std::to_string(slot) + " " + file + ": " + error;
}

// ---- Project files ------------------------------------------------------------

TEST_F(DemoGame, RecordFilesLoadWithoutAReportAndSaveToTheSameBytes) {
  // Each file is loaded by its own loader into a fresh global, in the order
  // of the player's start, and written again beside the file it was read from.
  g_Database.ResetToDefaults();
  ASSERT_TRUE(g_Database.Load());
  ASSERT_TRUE(demo::SaveDatabaseFiles(g_Database, "resaved"));
  for (const char* path : kDatabasePaths) {
    const std::string name = std::filesystem::path(Native(path)).filename().string();
    EXPECT_EQ(Bytes(Native(path)), Bytes("resaved/database/" + name)) << path;
  }

  struct Case {
    cRecord* record;
    std::string path;
  };
  std::vector<Case> cases = {{&g_SystemData, "data\\System.dat"},
                             {&g_CommonPalette, "data\\CommonPalette.cplt4"},
                             {&g_WorldMap, "data\\WorldMap.dat"}};
  g_SystemData.ResetToDefaults();
  g_CommonPalette = cPalette();
  g_WorldMap = cWorldMap();
  for (const std::string& file : demo::StageFiles()) cases.push_back({&g_Stage, "data\\" + file});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    if (c.record == &g_Stage) g_Stage = cStageData();
    ASSERT_TRUE(c.record->LoadFile(c.path.c_str()));
    ASSERT_TRUE(c.record->SaveFile("resaved\\file"));
    EXPECT_EQ(Bytes(Native(c.path)), Bytes("resaved/file"));
    if (c.record == &g_Stage) {
      // Validation on the way in keeps every behaviour the generator gave.
      ASSERT_TRUE(g_Stage.HasHero());
      EXPECT_GE(g_Stage.m_PlacedCharas[g_Stage.FindHeroIndex()].m_Flows.size(), 5u);
      for (const cCharaDef& chara : g_Stage.m_PlacedCharas) EXPECT_FALSE(chara.m_Flows.empty());
      // Scenery (no contact) has no commands to keep.
      for (const cItemDef& item : g_Stage.m_PlacedItems)
        if (item.m_PickupKind != 2) {
          EXPECT_FALSE(item.m_Commands.empty());
        }
    }
  }
  EXPECT_EQ(Report(), "");
}

TEST_F(DemoGame, StagesAreFoundByTheNamesThePlayerForms) {
  g_SystemData.ResetToDefaults();
  ASSERT_TRUE(g_SystemData.LoadFile("data\\System.dat"));
  ASSERT_TRUE(g_WorldMap.LoadFile("data\\WorldMap.dat"));
  std::vector<std::string> names;
  // The challenge list ("%s%02d-1."), and the second part of stage 1 ("%s-%d").
  for (int n = 1; n <= g_SystemData.m_nStageCount; ++n) {
    std::string name;
    FormatString(name, "data\\stg4\\c%02d-1.", n);
    names.push_back(name);
  }
  names.push_back("data\\stg4\\c01-2.");
  ASSERT_GE(g_WorldMap.m_Objects.size(), 3u);
  for (const cWorldMapObject& object : g_WorldMap.m_Objects)
    for (const cWorldStageNode& node : object.m_Nodes)
      if (node.m_nKind == 0) names.push_back(node.m_strStageFile);
  for (const std::string& name : names) {
    std::string found;
    EXPECT_TRUE(FindLastNumberedFile(found, name, "stg4")) << name;
  }
}

// Every chara effect kind (1-16) and every screen effect kind (1-13) is
// started by a chara or an item of a stage, so that a run of the stages
// draws each.
TEST_F(DemoGame, TheStagesStartEveryKindOfCharaEffectAndScreenEffect) {
  g_Database.ResetToDefaults();
  ASSERT_TRUE(g_Database.Load());
  std::set<int> charaKinds, screenKinds;
  auto note = [&](const cFlowItem& command) {
    const int kind = command.FlowKind();
    if (command.m_vParam.empty()) return;
    const size_t n = static_cast<size_t>(command.m_vParam[0]);
    if (kind == FLOWCMD_CHARA_EFFECT && n > 0 && n < g_Database.m_CharaEffects.size())
      charaKinds.insert(g_Database.m_CharaEffects[n].m_nKind);
    if (kind == FLOWCMD_SCREEN_EFFECT && n > 0 && n < g_Database.m_ScrEffects.size())
      screenKinds.insert(g_Database.m_ScrEffects[n].m_nKind);
  };
  for (const std::string& file : demo::StageFiles()) {
    g_Stage = cStageData();
    ASSERT_TRUE(g_Stage.LoadFile(("data\\" + file).c_str())) << file;
    for (const cCharaDef& chara : g_Stage.m_PlacedCharas) {
      if (chara.m_CharaEffect > 0)
        charaKinds.insert(g_Database.m_CharaEffects[static_cast<size_t>(chara.m_CharaEffect)].m_nKind);
      for (const cFlow& flow : chara.m_Flows)
        for (const cFlowItem& command : flow.m_vItem) note(command);
    }
    for (const cItemDef& item : g_Stage.m_PlacedItems)
      for (const cFlowItem& command : item.m_Commands) note(command);
  }
  std::set<int> allChara, allScreen;
  for (int kind = 1; kind <= 16; ++kind) allChara.insert(kind);
  for (int kind = 1; kind <= 13; ++kind) allScreen.insert(kind);
  EXPECT_EQ(charaKinds, allChara);
  EXPECT_EQ(screenKinds, allScreen);
}

// ---- Pictures -------------------------------------------------------------------

TEST_F(DemoGame, EveryBitmapSlotFileLoads) {
  // The player's own slot table: every file slot but the stage backgrounds
  // (each stage names its own) must load, the optional ones too: our own
  // game leaves none out, so the play scene logs no missing picture.
  InitBitmapSlots();
  std::vector<std::string> missing;
  int loaded = 0;
  for (int slot = 0; slot < kBitmapSlotCount; ++slot) {
    const DDFILEDATA& record = g_BitmapSlots[slot];
    const std::string file = record.szFileName;
    if (file == "E" || (slot >= BMP_BACK_FIRST && slot < BMP_BACK_FIRST + 8)) continue;
    platform::BitmapImage image;
    std::string error;
    if (!platform::LoadBitmapFile(file, image, &error)) {
      missing.push_back(FormatSlot(slot, file, error));
      continue;
    }
    EXPECT_EQ(image.bitCount, 8) << file;
    ++loaded;
  }
  EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
  // Every file slot is there, the optional ones too: the seven further
  // chara sheets the play scene loads (two slots of each in both sets), the
  // loading picture, the title's picture menu and the world map's back
  // picture.
  EXPECT_EQ(loaded, 56);
  for (int slot : {int{BMP_LOADING}, 49, int{BMP_WORLDBACK}})
    EXPECT_TRUE(platform::FileExists(g_BitmapSlots[slot].szFileName));
}

TEST_F(DemoGame, SheetsHaveTheSizesThePlayerCutsThemBy) {
  struct Size {
    const char* file;
    int width, height;  // at least
  };
  const Size sizes[] = {
      {"bmp\\plt\\Palette.bmp", 16, 24}, {"bmp\\Block.bmp", 32, 480},    {"bmp\\Character1.bmp", 512, 480},
      {"bmp\\Shot.bmp", 128, 480},       {"bmp\\Item.bmp", 64, 480},     {"bmp\\Item_Mini.bmp", 32, 240},
      {"bmp\\Mark.bmp", 32, 480},        {"bmp\\Window.bmp", 640, 480},  {"bmp\\StatusWindow.bmp", 640, 20},
      {"bmp\\Title.bmp", 640, 480},      {"bmp\\Loading.bmp", 640, 480}, {"bmp\\Accessory.bmp", 128, 128},
      {"bmp\\Symbol.bmp", 416, 16},      {"bmp\\Word.bmp", 320, 128},    {"bmp\\WorldMapChip.bmp", 160, 32},
      {"bmp\\WorldBack.bmp", 640, 480},
  };
  for (const Size& s : sizes) {
    platform::BitmapImage image;
    ASSERT_TRUE(platform::LoadBitmapFile(s.file, image)) << s.file;
    EXPECT_GE(image.width, s.width) << s.file;
    EXPECT_GE(image.height, s.height) << s.file;
  }
  // The palette bitmap: (0, 0) is the transparent colour, the 16 x 16 block
  // from row 8 holds every entry in order.
  platform::BitmapImage palette;
  ASSERT_TRUE(platform::LoadBitmapFile("bmp\\plt\\Palette.bmp", palette));
  EXPECT_EQ(palette.indices[0], 0);
  EXPECT_EQ(palette.colorCount, 256);
  for (int n = 0; n < 256; ++n)
    ASSERT_EQ(palette.indices[static_cast<size_t>((8 + n / 16) * palette.width + n % 16)], n);
  // Its transparent colour is the one the settings name.
  g_SystemData.ResetToDefaults();
  ASSERT_TRUE(g_SystemData.LoadFile("data\\System.dat"));
  const uint32_t key = palette.colors[0];
  EXPECT_EQ(key, (uint32_t{g_SystemData.m_TransparentRGB[0]} << 16) |
                     (uint32_t{g_SystemData.m_TransparentRGB[1]} << 8) | g_SystemData.m_TransparentRGB[2]);
}

// The world map draws its hero from the accessory sheet, two cells for
// each way he faces (down, up, left, right): none of them is empty.
TEST_F(DemoGame, TheMapHeroHasCellsForEveryFacing) {
  platform::BitmapImage sheet;
  ASSERT_TRUE(platform::LoadBitmapFile("bmp\\Accessory.bmp", sheet));
  for (int y : {64, 96})
    for (int x = 0; x < 128; x += 32) {
      int drawn = 0;
      for (int j = 0; j < 32; ++j)
        for (int i = 0; i < 32; ++i) drawn += sheet.indices[static_cast<size_t>((y + j) * sheet.width + x + i)] != 0;
      EXPECT_GT(drawn, 100) << x << ", " << y;
    }
}

TEST_F(DemoGame, BlendTablesMixThePaletteColours) {
  platform::BitmapImage palette;
  ASSERT_TRUE(platform::LoadBitmapFile("bmp\\plt\\Palette.bmp", palette));
  for (int level = 0; level < 24; ++level) {
    std::string name;
    FormatString(name, "bmp\\hbt\\hbt%02d.dat", level);
    const std::string table = ReadNativeFile(Native(name));
    ASSERT_EQ(table.size(), 65536u) << level;
    if (level != 0) continue;
    // Level 0 is the palette as it stands: a colour mixed with itself is
    // that colour, and a mix does not depend on the order.
    for (int a = 1; a < 256; ++a) {
      EXPECT_EQ(palette.colors[static_cast<uint8_t>(table[static_cast<size_t>(a * 257)])], palette.colors[a]) << a;
      for (int b = 0; b < 256; b += 17)
        EXPECT_EQ(table[static_cast<size_t>(a * 256 + b)], table[static_cast<size_t>(b * 256 + a)]);
    }
  }
}

TEST_F(DemoGame, EveryPictureTheProjectNamesLoads) {
  g_Database.ResetToDefaults();
  ASSERT_TRUE(g_Database.Load());
  ASSERT_TRUE(g_WorldMap.LoadFile("data\\WorldMap.dat"));
  std::set<std::string> files;
  for (const cBmpCharaExc& e : g_Database.m_BmpCharaExcs) files.insert(e.m_strImage);
  for (const cSwordType& e : g_Database.m_SwordTypes) files.insert({e.m_strImageLeft, e.m_strImageRight});
  for (const cEffectDef& e : g_Database.m_Effects) files.insert(e.m_strImage);
  for (const cPictureDef& e : g_Database.m_Pictures) files.insert(e.m_strImage);
  files.insert(g_WorldMap.m_strBackPicture);
  for (const std::string& file : demo::StageFiles()) {
    ASSERT_TRUE(g_Stage.LoadFile(("data\\" + file).c_str()));
    for (const cBackground& back : g_Stage.m_Backgrounds) files.insert(back.m_strFile);
  }
  files.erase("");
  EXPECT_GE(files.size(), 10u);
  for (const std::string& file : files) {
    platform::BitmapImage image;
    std::string error;
    EXPECT_TRUE(platform::LoadBitmapFile(file, image, &error)) << file << ": " << error;
  }
}

// ---- Sounds and music -----------------------------------------------------------

TEST_F(DemoGame, SoundsAreEightAndSixteenBitPcmAndAllLoad) {
  g_Database.ResetToDefaults();
  ASSERT_TRUE(g_Database.Load());
  g_SystemData.ResetToDefaults();
  ASSERT_TRUE(g_SystemData.LoadFile("data\\System.dat"));
  std::vector<std::string> files(g_SystemData.m_SystemSounds.begin(), g_SystemData.m_SystemSounds.end());
  ASSERT_EQ(files.size(), 17u);
  // Entry 0 of the sound list is never loaded.
  for (size_t i = 1; i < g_Database.m_Sounds.size(); ++i) files.push_back(g_Database.m_Sounds[i].m_strFile);
  std::set<int> depths;
  for (const std::string& file : files) {
    WAVEREAD wave;
    ASSERT_TRUE(DSReadWave(file.c_str(), &wave)) << file;
    EXPECT_EQ(wave.wfx.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_GT(wave.nSize, 0) << file;
    depths.insert(wave.wfx.wBitsPerSample);
    DSFreeWave(&wave);
  }
  EXPECT_EQ(depths, (std::set<int>{8, 16}));
  EXPECT_EQ(Report(), "");
}

TEST_F(DemoGame, SongsAreMidiAndOneOggThatDecode) {
  g_Database.ResetToDefaults();
  ASSERT_TRUE(g_Database.Load());
  int midi = 0, ogg = 0;
  for (size_t i = 1; i < g_Database.m_Bgms.size(); ++i) {
    const std::string& file = g_Database.m_Bgms[i].m_strFile;
    if (file.ends_with(".mid")) {
      cSmfFile smf(file.c_str());
      ASSERT_NE(smf.m_lpImage, nullptr) << file;
      // More than the header and an End of Track.
      EXPECT_GT(smf.ImageEnd(), 200) << file;
      ++midi;
    } else {
      OggVorbis_File vf;
      ASSERT_EQ(ov_fopen(Native(file).c_str(), &vf), 0) << file;
      EXPECT_GT(ov_time_total(&vf, -1), 5.0);
      ov_clear(&vf);
      ++ogg;
    }
  }
  EXPECT_GE(midi, 4);
  EXPECT_EQ(ogg, 1);
  // The screens' music names songs of the list.
  g_SystemData.ResetToDefaults();
  ASSERT_TRUE(g_SystemData.LoadFile("data\\System.dat"));
  for (int32_t bgm : g_SystemData.m_ScreenBgm) EXPECT_GT(bgm, 0);
  EXPECT_EQ(Report(), "");
}

// ---- The folder itself -------------------------------------------------------------

TEST_F(DemoGame, SettingsFileEndsWithExitAndAWriteStartsAfresh) {
  const std::string ini = ReadNativeFile("System.ini");
  EXPECT_TRUE(ini.ends_with("Exit\n"));
  // A second run replaces the generated trees and keeps the player's own;
  // the data folder a start of the player made is made anew from the new
  // default folder, so the player asks no question and plays the new demo.
  std::filesystem::create_directories("user_data");
  WriteNativeFile("user_data/Option.dat", "mine");
  WriteNativeFile("bmp/stale.bmp", "old");
  ASSERT_TRUE(NativeFileExists("data"));
  WriteNativeFile("data/System.dat", "stale");
  WriteNativeFile("data/stale.dat", "old");
  ASSERT_TRUE(demo::WriteGame());
  EXPECT_FALSE(NativeFileExists("bmp/stale.bmp"));
  EXPECT_FALSE(NativeFileExists("data/stale.dat"));
  EXPECT_EQ(ReadNativeFile("data/System.dat"), ReadNativeFile("default/System.dat"));
  EXPECT_EQ(ReadNativeFile("user_data/Option.dat"), "mine");
  EXPECT_EQ(std::set<std::string>(demo::WrittenFiles().begin(), demo::WrittenFiles().end()), *firstWritten_);
}

}  // namespace
