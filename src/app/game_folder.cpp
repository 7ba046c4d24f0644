#include "app/game_folder.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/app.h"
#include "app/paths.h"
#include "app/start_end.h"
#include "foundation/log.h"
#include "foundation/msgbox.h"
#include "foundation/sjis_literal.h"
#include "foundation/text.h"
#include "platform/dialog.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/program.h"

namespace {

bool EqualsNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool IsSystemIni(const std::filesystem::path& file) { return EqualsNoCase(file.filename().string(), "System.ini"); }

// The stage file named on the command line is there: as named, or as the
// last of its numbered files (which is what the start plays). Before the
// first start a stage in data/ is still in default/, from which data/ is
// made.
bool StageFileIsThere(const std::string& gamePath) {
  auto there = [](const std::string& path) {
    std::string found;
    return platform::IsThere(path) || FindLastNumberedFile(found, path, g_FileKinds[FILEKIND_STAGE].c_str());
  };
  if (there(gamePath)) return true;
  bool absolute = false;
  std::vector<std::string> names = platform::SplitGamePath(gamePath, absolute);
  if (absolute || names.size() < 2 || !EqualsNoCase(names[0], "data") || platform::IsFolder("data")) return false;
  std::string pristine = "default";
  for (size_t i = 1; i < names.size(); ++i) pristine += "\\" + names[i];
  return there(pristine);
}

// A folder of the game's that an earlier player kept straight in the data
// home and this start moved; logged once the report log is open.
std::string g_movedDataHome;

// Started with no game folder and not inside one (from a desktop menu):
// the person chooses the game's System.ini or one of its stage files. The
// game folder (native form); "" when the choice was cancelled.
std::string AskForGameFolder() {
  platform::FileChooser desc;
  desc.title = "ゲームフォルダの選択 - Choose the game"_sj;
  // Short enough for its one line beside the buttons.
  desc.filter = "System.ini / *.stg4_* / *.rpl4_*";
  desc.patterns = "System.ini;*.stg4_*;*.rpl4_*";
  for (;;) {
    std::string folder;
    std::vector<std::string> names;
    if (!platform::ChooseFiles(desc, platform::WindowHandle{}, folder, names)) return "";
    std::string native;
    if (platform::ToNativePath(folder + "\\" + names[0], native))
      if (std::string game = GameFolderOfFile(native); !game.empty()) return game;
    MesBox(
        "ゲームのフォルダではありません。\nゲームのSystem.iniかステージファイルを選んで下さい。\n\nThis is not in a game's folder: choose the game's System.ini or one of its stage files."_sj,
        "ゲームフォルダの選択"_sj, platform::MB_OK);
    desc.folder = folder;
  }
}

}  // namespace

bool IsGameFolder(const std::string& nativeFolder) {
  std::error_code error;
  const std::string folder = std::filesystem::absolute(nativeFolder.empty() ? "." : nativeFolder, error).string();
  const std::string game = platform::NativeToGamePath(folder);
  return platform::FileExists(game + "\\System.ini") || platform::IsFolder(game + "\\data") ||
         platform::IsFolder(game + "\\default");
}

std::string GameFolderOfFile(const std::string& nativeFile) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path file = fs::absolute(nativeFile, error).lexically_normal();
  if (IsSystemIni(file)) return file.parent_path().string();
  // A stage file lies in the game's data/stg4/ (a replay in
  // user_data/rpl4/), or in a folder of the game's that the person chose.
  fs::path folder = file.parent_path();
  for (int up = 0; up < 3 && !folder.empty(); ++up, folder = folder.parent_path()) {
    if (IsGameFolder(folder.string())) return folder.string();
    if (folder == folder.root_path()) break;
  }
  return "";
}

std::string PlayerFilesFolderFor(const std::string& gameFolder) {
  if (gameFolder.empty() && !IsGameFolder(".")) {
    const std::string home = platform::DataHomeFolderFor(".");
    return "nowhere yet: no game folder is given and this folder holds no game. The\n"
           "  player asks for the game's folder; its files go there, or, where it cannot\n"
           "  be written, to\n  " +
           home.substr(0, home.rfind('/')) + "/<the game folder's name>-<a hash of its path>";
  }
  const std::string folder = gameFolder.empty() ? "." : gameFolder;
  std::error_code error;
  std::string full = std::filesystem::absolute(folder, error).lexically_normal().string();
  while (full.size() > 1 && full.back() == '/') full.pop_back();
  if (platform::IsWritableFolder(folder)) return full + " (the game folder)";
  return platform::DataHomeFolderFor(folder) + " (the game folder cannot be written)";
}

int FindTheGame(PlayerOptions& options) {
  if (!options.gameFolder.empty() || IsGameFolder(".")) return kGoOn;
  std::string stage;
  if (!options.stageFile.empty() && platform::ToNativePath(options.stageFile, stage)) {
    options.gameFolder = GameFolderOfFile(stage);
    std::error_code error;
    const std::filesystem::path file = std::filesystem::absolute(stage, error);
    // A game's System.ini names only its folder.
    if (!options.gameFolder.empty())
      options.stageFile = IsSystemIni(file) ? "" : platform::NativeToGamePath(file.string());
  } else if (options.stageFile.empty()) {
    options.gameFolder = AskForGameFolder();
    if (options.gameFolder.empty()) {
      // Cancelled: the person chose to play nothing.
      const std::string why = WhyNobodyAnswered();
      if (why.empty()) return 0;
      std::fprintf(stderr, "%s: no game chosen: %s\n", platform::kProgramName, why.c_str());
      return 1;
    }
  }
  return kGoOn;
}

int EnterTheGameFolder(PlayerOptions& options) {
  const char* const name = platform::kProgramName;
  if (!options.gameFolder.empty()) {
    std::error_code error;
    if (!options.inputFile.empty()) options.inputFile = std::filesystem::absolute(options.inputFile, error).string();
  }
  if (!options.gameFolder.empty() && ::chdir(options.gameFolder.c_str()) != 0) {
    std::fprintf(stderr, "%s: cannot enter the game folder %s\n", name, options.gameFolder.c_str());
    return 1;
  }
  if (std::string native; !options.stageFile.empty() && platform::ToNativePath(options.stageFile, native) &&
                          GameFolderOfFile(native).empty()) {
    std::fprintf(stderr, "%s: not in a game folder: %s\n", name,
                 platform::Cp932ToUtf8Lossy(platform::ShownGamePath(options.stageFile)).c_str());
    return 1;
  }
  return kGoOn;
}

int PlaceThePlayersFiles(const PlayerOptions& options) {
  const char* const name = platform::kProgramName;
  RegisterPlayerFileNames();
  platform::SetPlayerFilesFolder("");
  const bool readOnly = !platform::IsWritableFolder(".");
  const std::string home = readOnly ? platform::DataHomeFolderFor(".") : "";
  platform::SetPlayerFilesFolder(home);
  if (!options.stageFile.empty() && !StageFileIsThere(options.stageFile)) {
    std::fprintf(stderr, "%s: no such stage file: %s\n", name,
                 platform::Cp932ToUtf8Lossy(platform::ShownGamePath(options.stageFile)).c_str());
    platform::SetPlayerFilesFolder("");
    return 1;
  }
  if (readOnly) {
    g_movedDataHome = platform::MoveEarlierDataHomeFolder(".");
    std::error_code made;
    std::filesystem::create_directories(home, made);
    if (made) {
      std::fprintf(stderr, "%s: the game folder cannot be written, and neither can %s: %s\n", name, home.c_str(),
                   made.message().c_str());
      return 2;
    }
  }
  return kGoOn;
}

void LogMovedDataHome() {
  if (g_movedDataHome.empty()) return;
  Log("Player files : moved from %s (where earlier players kept them)",
      platform::ShownGamePath(platform::NativeToGamePath(g_movedDataHome)).c_str());
  g_movedDataHome.clear();
}
