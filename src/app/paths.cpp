/*
 * Names the game's files and folders and readies the data folder for a start. Other code finds
 * paths by index in one table, and the data check, the player's file names and the copy from the
 * pristine folder all take their names from it. EnsureDataFolder clears leftovers, judges the
 * existing folder, asks and then copies; a refusal is remembered so that the caller can tell it
 * from a failed copy, which also gives 0.
 */
#include "app/paths.h"

#include <utility>

#include "foundation/log.h"
#include "foundation/msgbox.h"
#include "foundation/sjis_literal.h"
#include "platform/files.h"
#include "platform/folder_tree.h"

// The order must match the PATH_ numbers. From 6 to 37 the entries come in pairs, the project's
// file at the even index and its pristine counterpart right after it; IsDataFolderCut depends on
// that.
std::string g_PathTable[kPathCount] = {
    "data\\",
    "default\\",
    "data\\stg4\\old_ver\\",
    "data\\work\\",
    "e_data\\SheetSize.dat",
    "e_data\\EditConfig.dat",
    "data\\PrjOption.dat",
    "default\\PrjOption.dat",
    "data\\CommonPalette.cplt4",
    "default\\CommonPalette.cplt4",
    "data\\GValInfo.dat",
    "default\\GValInfo.dat",
    "data\\stg4\\Default.stg4_***",
    "default\\stg4\\Default.stg4_***",
    "data\\WorldMap.dat",
    "default\\WorldMap.dat",
    "data\\database\\AnimeSet.dat",
    "default\\database\\AnimeSet.dat",
    "data\\database\\Anime.dat",
    "default\\database\\Anime.dat",
    "data\\database\\Bmp_CharaExc.dat",
    "default\\database\\Bmp_CharaExc.dat",
    "data\\database\\SwordType.dat",
    "default\\database\\SwordType.dat",
    "data\\database\\Effect.dat",
    "default\\database\\Effect.dat",
    "data\\database\\CharaEffect.dat",
    "default\\database\\CharaEffect.dat",
    "data\\database\\ScrEffect.dat",
    "default\\database\\ScrEffect.dat",
    "data\\database\\Picture.dat",
    "default\\database\\Picture.dat",
    "data\\database\\Sound.dat",
    "default\\database\\Sound.dat",
    "data\\database\\Bgm.dat",
    "default\\database\\Bgm.dat",
    "data\\System.dat",
    "default\\System.dat",
    "data\\stg4\\c",
    "user_data\\story\\",
    "user_data\\challenge\\",
    "user_data\\free\\",
    "user_data\\story\\Story",
    "user_data\\challenge\\Challenge.dat",
    "user_data\\Option.dat",
    "user_data\\",
    "user_data\\KeyConfig.dat",
    "user_data\\Boot.dat",
    "user_data\\Window.dat",
};

const char* const kReportLogName = "Report_Game.txt";
const char* const kDebugLogName = "RE_Veri.txt";

std::string g_FileKinds[4] = {"cplt4", "stg4", "plt4", "rkg"};

std::string g_AnimColourNames[11] = {"なし"_sj, "白"_sj,   "黒"_sj,   "赤"_sj,  "緑"_sj, "青"_sj,
                                     "黄"_sj,   "赤紫"_sj, "青紫"_sj, "4色"_sj, ""};

// Each parent stands before its subfolders, so a folder made in this order finds the one above it
// already handled.
const char* const g_WorkFolders[kWorkFolderCount] = {
    "user_data",
    "user_data\\story",
    "user_data\\challenge",
    "user_data\\free",
    "user_data\\rpl4",
    "data",
    "data\\database",
    "data\\stg4",
    "data\\stg4\\old_ver",
    "data\\work",
    "data\\plt4",
    "bmp",
    "bmp\\back",
    "bmp\\chara_sp",
    "bmp\\effect",
    "bmp\\picture",
    "bmp\\sword",
    "bmp\\convert",
    "bmp\\plt",
    "bmp\\hbt",
    "wave",
    "bgm",
};

namespace {
// The person answered no to making the data folder.
bool g_bDataFolderRefused = false;
// A folder path without its trailing separator.
std::string FolderName(const std::string& path) {
  std::string name = path;
  // One separator is taken off: "data\" becomes "data", the form the folder calls here are given.
  if (!name.empty() && name.back() == '\\') name.pop_back();
  return name;
}
}  // namespace

namespace {
// A data folder that lacks a project file the pristine copy has: a copy
// from it that an earlier start did not finish (the start could not read
// it either).
bool IsDataFolderCut() {
  // Starts at 6, the project options, and steps through the pairs up to 36, the system data.
  for (int i = PATH_COMMON_PALETTE - 2; i <= PATH_SYSTEM; i += 2) {
    const std::string& file = g_PathTable[i];
    // The default stage entry is a pattern with asterisks, not the name of a file, so testing for
    // it would say nothing.
    if (file.find('*') != std::string::npos) continue;
    // A file missing from both folders does not count: the pristine copy could not supply it
    // either.
    if (platform::FileExists(g_PathTable[i + 1]) && !platform::FileExists(file)) return true;
  }
  return false;
}
}  // namespace

int EnsureDataFolder(platform::WindowHandle) {
  const std::string data = FolderName(g_PathTable[PATH_DATA]);
  const std::string pristine = FolderName(g_PathTable[PATH_DEFAULT]);
  // Reset on every call, so DataFolderRefused speaks of the latest one and stays false on the
  // returns that come before the question.
  g_bDataFolderRefused = false;
  // A copy that a killed start left in its temporary folder goes first.
  if (const int leftovers = platform::RemoveLeftoverFolderCopies(data))
    Log("Removed %d unfinished copy(ies) of the data folder", leftovers);
  // Both folders must exist for a comparison; without a pristine folder an existing data folder is
  // accepted as it is.
  const bool cut = platform::IsFolder(data) && platform::IsFolder(pristine) && IsDataFolderCut();
  if (platform::IsFolder(data) && !cut) return 1;
  // With nothing to copy from, the question would be pointless, so the call fails without asking.
  if (!platform::IsFolder(pristine)) return 0;
  if (cut)
    Log("%s lacks files of %s: an unfinished copy; it is made anew when asked", platform::ShownGamePath(data).c_str(),
        platform::ShownGamePath(pristine).c_str());
  // Any answer other than yes counts as a refusal, and in that case a cut data folder is left as
  // it was.
  if (MesBox("データが存在しません！デフォルトデータを作成しますか？\n"_sj, "デフォルトデータ作成の確認"_sj,
             platform::MB_YESNO) != platform::IDYES) {
    g_bDataFolderRefused = true;
    return 0;
  }
  if (platform::CopyFolderTreeWhole(pristine, data)) return 1;
  LogAndDebug("「%s」を「%s」へ複写できません"_sj, platform::ShownGamePath(pristine).c_str(),
              platform::ShownGamePath(data).c_str());
  return 0;
}

void RegisterPlayerFileNames() {
  platform::PlayerFileNames names;
  // The names are registered without their trailing separator. They are read from the table at
  // this moment, so a later change to it would not reach the path layer by itself.
  names.folders = {FolderName(g_PathTable[PATH_USER_DATA])};
  names.files = {kReportLogName, kDebugLogName};
  names.madeData = FolderName(g_PathTable[PATH_DATA]);
  platform::SetPlayerFileNames(std::move(names));
}

bool DataFolderRefused() { return g_bDataFolderRefused; }

int MakeWorkFolders() {
  int ok = 1;
  // A failure does not end the loop: the remaining folders are still tried, and the 0 says that at
  // least one could not be made.
  for (const char* folder : g_WorkFolders)
    if (!platform::MakeFolder(folder)) ok = 0;
  return ok;
}
