#pragma once
// Starting the whole program inside a test: the command line, its own
// instance lock, a copy of the demo game to play in, and what the run left.
// For test programs that link the app library.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/paths.h"
#include "platform/image.h"
#include "platform/msgbox.h"
#include "support/permissions.h"

namespace player_run {

// PlayerMain with args after the program's name.
inline int RunPlayer(std::vector<std::string> args) {
  args.insert(args.begin(), "player");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  return PlayerMain(static_cast<int>(argv.size()), argv.data());
}

// The instance lock lives in dir, so each test's start takes a lock of its
// own.
inline void UseOwnInstanceLock(const std::string& dir) {
  setenv("PLAYER_INSTANCE_LOCK", (dir + "/player.lock").c_str(), 1);
}

// Copies the demo game from demoDir into dir, without what a run of the
// player (scripts/play) left in the demo folder: that is not the game.
// False when the demo game has not been written.
inline bool CopyDemoGame(const std::string& demoDir, const std::string& dir) {
  namespace fs = std::filesystem;
  if (!fs::exists(fs::path(demoDir) / "System.ini")) return false;
  fs::copy(demoDir, dir, fs::copy_options::recursive);
  for (const char* written : {"Report_Game.txt", "user_data", "data"}) fs::remove_all(fs::path(dir) / written);
  return true;
}

// What RunWithReadOnlyFolder gives back when the folder cannot be made
// read-only here.
constexpr int kNoReadOnlyFolder = 77;

// Runs body in a child process in which folder cannot be written, and
// returns its exit status (body's result). The folder's write permission
// is taken away for the run; as root the child also gives up the
// capabilities that would pass over it.
inline int RunWithReadOnlyFolder(const std::string& folder, const std::function<int()>& body) {
  const bool root = ::geteuid() == 0;
  struct stat before {};
  if (::stat(folder.c_str(), &before) != 0) return kNoReadOnlyFolder;
  if (::chmod(folder.c_str(), 0555) != 0) return kNoReadOnlyFolder;
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    if (root && !DropPermissionOverride()) ::_exit(kNoReadOnlyFolder);
    // The proof that the folder is closed to this process.
    if (::access(folder.c_str(), W_OK) == 0) ::_exit(kNoReadOnlyFolder);
    ::_exit(body());
  }
  int status = 0;
  const bool waited = child > 0 && ::waitpid(child, &status, 0) == child;
  ::chmod(folder.c_str(), before.st_mode & 07777);
  return waited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool HasBox(const std::vector<platform::ShownBox>& boxes, const std::string& text) {
  for (const auto& b : boxes)
    if (b.text == text) return true;
  return false;
}

// Every work folder the start makes exists under the current folder.
inline void ExpectWorkFoldersMade() {
  for (const char* folder : g_WorkFolders) {
    std::string native = folder;
    for (char& c : native)
      if (c == '\\') c = '/';
    EXPECT_TRUE(std::filesystem::is_directory(native)) << native;
  }
}

// A presented frame against its reference goldenDir/name.png, pixel for
// pixel (PLAYER_UPDATE_GOLDEN=1 writes the reference anew).
inline void ExpectFrameMatches(const std::string& shot, const std::string& goldenDir, const std::string& name) {
  std::vector<uint32_t> pixels, ref;
  int w = 0, h = 0, rw = 0, rh = 0;
  ASSERT_TRUE(platform::LoadPng(shot, pixels, w, h)) << shot;
  const std::string golden = goldenDir + "/" + name + ".png";
  const char* update = std::getenv("PLAYER_UPDATE_GOLDEN");
  if (update && *update == '1') {
    ASSERT_TRUE(platform::SavePng(golden, pixels.data(), w, h));
    return;
  }
  ASSERT_TRUE(platform::LoadPng(golden, ref, rw, rh)) << "no reference image " << golden;
  ASSERT_EQ(rw, w);
  ASSERT_EQ(rh, h);
  int differ = 0;
  for (size_t i = 0; i < ref.size(); ++i) differ += ref[i] != pixels[i];
  EXPECT_EQ(differ, 0) << name;
}

}  // namespace player_run
