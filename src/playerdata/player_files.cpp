/*
 * Puts two captureless functions into the shell's hooks; they read the global records when called,
 * not when installed.
 */
#include "playerdata/player_files.h"

#include "app/hooks.h"
#include "playerdata/option_data.h"
#include "playerdata/save_data.h"
#include "records/system_data.h"

void InstallPlayerDataHooks() {
  g_ShellHooks.loadOptions = [](StartOptions& options) {
    // A failed read is not passed on: the values already held are used.
    LoadOptionData();
    options.nPaletteLevel = g_OptionData.m_nPaletteLevel;
    options.bMusic = g_OptionData.m_bBgm;
    options.nSoundVolume = g_OptionData.m_nSeVolume;
  };
  g_ShellHooks.freshProgress = [] { g_SaveData.ResetProgress(g_SystemData.m_nStageCount); };
}
