#pragma once
#include <cstdio>
#include <functional>
#include <string>

#include "app/app.h"
#include "app/hooks.h"
#include "app/scene.h"
#include "frontend/frontend_hooks.h"
#include "playerdata/option_data.h"
#include "playerdata/player_files.h"
#include "playerdata/ranking.h"
#include "playerdata/save_data.h"
#include "platform/files.h"
#include "platform/local_time.h"
#include "platform/local_time_testing.h"
#include "platform/msgbox.h"
#include "records/stage_fixture.h"
#include "records/world_map.h"
#include "support/player_run.h"
#include "support/test_support.h"

// The local time of the tests' saves: 2017/01/30 12:34.
inline void FixLocalTime() {
  platform::LocalTime t;
  t.year = 2017;
  t.month = 1;
  t.day = 30;
  t.hour = 12;
  t.minute = 34;
  platform::testing::SetFixedLocalTime(t);
}

// Tests of the player's own files: a fresh current folder with the user_data
// folders, default project settings and world map, and a fixed clock.
class PlayerDataTest : public StageRecordTest {
 protected:
  void SetUp() override {
    StageRecordTest::SetUp();
    ResetPlayerGlobals();
    for (const char* folder : {"user_data", "user_data\\story", "user_data\\challenge", "user_data\\free"})
      platform::MakeFolder(folder);
    FixLocalTime();
  }
  void TearDown() override {
    platform::testing::ClearFixedLocalTime();
    ResetPlayerGlobals();
    StageRecordTest::TearDown();
  }
  static void ResetPlayerGlobals() {
    g_SystemData.ResetToDefaults();
    g_WorldMap = cWorldMap();
    g_SaveData.ResetProgress(0);
    g_SaveSlots.assign(kSaveSlots, cSaveSlotInfo());
    g_OptionData.Reset();
    g_Ranking.Reset();
  }

  // A small stage with a hero, as a stage file at path.
  static void WriteHeroStage(const char* path) {
    cStageData stage;
    stage.m_nWidth = 20;
    stage.m_Backgrounds.resize(2);
    stage.m_PlacedCharas.resize(2);
    stage.m_PlacedCharas[1].m_Operator = 0;
    stage.m_PlacedCharas[1].m_GraphicNumber = 3;
    stage.m_PlacedBlocks.resize(4);
    ASSERT_EQ(stage.SaveFile(path), 1);
  }

  static std::string SlotPath(int n) {
    std::string name;
    StorySlotFileName(name, n);
    std::string native;
    platform::ToNativePath(name, native);
    return native;
  }
};

// Whole-program runs of the demo game (written into demoDir by the build):
// a copy of it as the current folder, an instance lock of its own, the
// front end installed, the scene manager at the title and the fixed clock
// of the saves. Frames written with --shots go into shots/.
class DemoGameRun : public testing::Test {
 protected:
  explicit DemoGameRun(const char* demoDir) : demoDir_(demoDir) {}
  void SetUp() override {
    if (!player_run::CopyDemoGame(demoDir_, dir_.path())) GTEST_SKIP() << "the demo game has not been written";
    player_run::UseOwnInstanceLock(dir_.path());
    platform::TakeShownBoxes();
    ResetFrontEnd();
    InstallFrontEnd();
    FixLocalTime();
  }
  void TearDown() override {
    platform::testing::ClearFixedLocalTime();
    ResetFrontEnd();
  }
  static void ResetFrontEnd() {
    cSceneManager& sm = g_SceneManager;
    sm.m_nTitleCmd = sm.m_nCurScene = sm.m_nNextScene = sm.m_nPrevScene = 0;
    sm.m_nSelCursor = sm.m_nSelTop = 0;
    g_OptionData.Reset();
  }
  // The settings file starts the given stage file (data\stg4\NAME.stg4)
  // at once, without the title.
  static void StartAtStage(const std::string& name) {
    std::string ini = ReadNativeFile("System.ini");
    const size_t exit = ini.find("Exit");
    ASSERT_NE(exit, std::string::npos);
    ini.insert(exit, "FreeStage=data\\stg4\\" + name + ".stg4\n");
    WriteNativeFile("System.ini", ini);
  }
  static std::string Shot(int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "shots/frame_%05d.png", frame);
    return name;
  }
  static bool SameFrame(const std::string& a, const std::string& b) { return ReadNativeFile(a) == ReadNativeFile(b); }
  // look(frame) runs on every shown frame of a run given --world-hash, on
  // the game thread, with the world as it stands after that frame.
  static void WatchWorld(std::function<void(int frame)> look) {
    std::function<uint64_t()> hash = g_ShellHooks.worldHash;
    g_ShellHooks.worldHash = [hash, look = std::move(look), frame = 0]() mutable {
      look(++frame);
      return hash ? hash() : 0;
    };
  }

  const char* demoDir_;
  ScopedTempDir dir_;
};
