/*
 * Fills the hooks and the scene table through which the shell reaches the menus and dialogs
 * without knowing their classes. It has to run before a scene is created by its id or a hook is
 * expected to lead here.
 */
#include "frontend/frontend_hooks.h"

#include <memory>

#include "app/hooks.h"
#include "app/scene.h"
#include "behaviour/flow_cmds.h"
#include "frontend/entry_dialogs.h"
#include "frontend/option_scene.h"
#include "frontend/scene_members.h"
#include "playerdata/player_files.h"
#include "playerdata/replay.h"
#include "frontend/stage_select_scene.h"
#include "frontend/title_scene.h"
#include "frontend/world_map_menu_scene.h"
#include "frontend/world_map_scene.h"
#include "scene/play_scene.h"
#include "world/world_hash.h"

void InstallFrontEnd() {
  InstallFlowCommands();
  InstallPlayerDataHooks();
  InstallReplayHooks();
  // What is registered is a factory, not a scene: each call builds a new object, so a scene starts
  // from its default members.
  cSceneManager::RegisterScene(SCENEID_TITLE, [] { return std::make_unique<cTitleScene>(); });
  cSceneManager::RegisterScene(SCENEID_OPTION, [] { return std::make_unique<cOptionScene>(); });
  cSceneManager::RegisterScene(SCENEID_WORLDMAP, [] { return std::make_unique<cWorldMapScene>(); });
  cSceneManager::RegisterScene(SCENEID_WORLDMAPMENU, [] { return std::make_unique<cWorldMapMenuScene>(); });
  cSceneManager::RegisterScene(SCENEID_STAGESELECT, [] { return std::make_unique<cStageSelectScene>(); });
  InstallPlayScene();
  g_ShellHooks.startStageFile = [](const std::string& path, int fromStartUp) {
    // A stage named at start-up takes its highest numbered variant.
    return StartStageFile(path.c_str(), fromStartUp);
  };
  g_ShellHooks.nameEntryDialog = [] { return RunNameDialog(); };
  g_ShellHooks.fileDialog = [](int mode, std::string& path) { return RunFileDialog(mode, path); };
  // The scene is looked up when the hash is taken, not now. One that is none of the front end's
  // classes adds nothing here.
  g_HashFrontEnd = [](cStateHash& hash) {
    VisitCurrentScene(hash, g_SceneManager.GetScene(g_SceneManager.m_nCurScene));
  };
}
