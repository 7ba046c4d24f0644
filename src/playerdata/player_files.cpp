#include "playerdata/player_files.h"

#include "app/hooks.h"
#include "foundation/log.h"
#include "playerdata/option_data.h"
#include "playerdata/save_data.h"
#include "platform/files.h"
#include "records/system_data.h"

int CanReplacePlayerFile(const char* path, cRecord& scratch) {
  if (!platform::FileExists(path)) return 1;
  if (scratch.LoadFile(path)) return 1;
  if (g_bFileTooNew)
    Log("%s was written by a newer version of the player; it is kept and not overwritten",
        platform::ShownGamePath(path).c_str());
  else
    Log("%s cannot be read; it is kept and not overwritten", platform::ShownGamePath(path).c_str());
  return 0;
}

void InstallPlayerDataHooks() {
  g_ShellHooks.loadOptions = [](StartOptions& options) {
    LoadOptionData();
    options.nPaletteLevel = g_OptionData.m_nPaletteLevel;
    options.bMusic = g_OptionData.m_bBgm;
    options.nSoundVolume = g_OptionData.m_nSeVolume;
  };
  g_ShellHooks.freshProgress = [] { g_SaveData.ResetProgress(g_SystemData.m_nStageCount); };
}
