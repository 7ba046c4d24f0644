#include <filesystem>
#include <cstdio>

#include "make_demo/demo.h"
#include "platform/files.h"
#include "records/record.h"

namespace demo {
namespace {

std::vector<std::string>& Written() {
  static std::vector<std::string> files;
  return files;
}

// Every level of the folder that holds gamePath.
bool MakeFoldersFor(const std::string& gamePath) {
  for (size_t i = 0; i < gamePath.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(gamePath[i]);
    // Skip the trail byte of a double-byte character.
    if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
      ++i;
      continue;
    }
    if (c == '\\' && !platform::MakeFolder(gamePath.substr(0, i))) return false;
  }
  return true;
}

// The folders the player works in; it makes them itself, but a fresh game
// folder shows its whole shape.
const char* const kFolders[] = {
    "default\\stg4\\old_ver",
    "default\\work",
    "default\\plt4",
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

// The generated trees; user_data, the data folder and the player's log stay.
const char* const kGeneratedTrees[] = {"default", "bmp", "wave", "bgm"};

// A data folder that a start of the player made from the default folder is
// made again from the new one: the game played is the demo as written now,
// and the player does not ask again for the data folder.
int RefreshDataFolder() {
  std::error_code error;
  if (!std::filesystem::is_directory("data", error)) return 1;
  std::filesystem::remove_all("data", error);
  if (!error) std::filesystem::copy("default", "data", std::filesystem::copy_options::recursive, error);
  if (error) {
    std::fprintf(stderr, "make_demo: cannot make the data folder anew: %s\n", error.message().c_str());
    return 0;
  }
  return 1;
}

int WriteSystemIni() {
  // Direct3D renderer in a window at the desktop's depth, no start-up
  // dialog and no frame counter.
  return WriteGameFile("System.ini", "Direct3D=1\nWindowMode=1\nBpp=0\nVSync=1\nShowFps=0\nExit\n");
}

}  // namespace

int WriteGameFile(const std::string& gamePath, const std::string& bytes) {
  if (!MakeFoldersFor(gamePath)) {
    std::fprintf(stderr, "make_demo: cannot make the folder of %s\n", gamePath.c_str());
    return 0;
  }
  platform::AtomicFileWriter writer;
  if (!writer.Open(gamePath) || std::fwrite(bytes.data(), 1, bytes.size(), writer.File()) != bytes.size() ||
      !writer.Commit()) {
    std::fprintf(stderr, "make_demo: cannot write %s\n", gamePath.c_str());
    return 0;
  }
  NoteWritten(gamePath);
  return 1;
}

int SaveRecordFile(cRecord& record, const std::string& gamePath) {
  if (!MakeFoldersFor(gamePath) || !record.SaveFile(gamePath.c_str())) {
    std::fprintf(stderr, "make_demo: cannot write %s\n", gamePath.c_str());
    return 0;
  }
  NoteWritten(gamePath);
  return 1;
}

void NoteWritten(const std::string& gamePath) { Written().push_back(gamePath); }

const std::vector<std::string>& WrittenFiles() { return Written(); }

int WriteGame() {
  Written().clear();
  for (const char* tree : kGeneratedTrees) {
    std::error_code error;
    std::filesystem::remove_all(tree, error);
    if (error) {
      std::fprintf(stderr, "make_demo: cannot remove the old %s: %s\n", tree, error.message().c_str());
      return 0;
    }
  }
  for (const char* folder : kFolders) {
    if (!MakeFoldersFor(std::string(folder) + "\\")) {
      std::fprintf(stderr, "make_demo: cannot make the folder %s\n", folder);
      return 0;
    }
  }
  return WriteSystemIni() && WriteBitmaps() && WriteSounds() && WriteSongs() && WriteProjectData() &&
         RefreshDataFolder();
}

}  // namespace demo
