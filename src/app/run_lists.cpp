#include "app/run_lists.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/hooks.h"
#include "app/start_end.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/first_frame.h"
#include "platform/image.h"
#include "platform/program.h"

RunLimits g_RunLimits;
std::FILE* g_WorldHashFile = nullptr;
std::FILE* g_PlayFactsFile = nullptr;

namespace {

// The first fault the world's check of its kept hashes found, with its
// frame: the run ends with a failure.
std::string g_worldHashFault;

// Frames shown by the game thread since the start, the main loop's and the
// nested loops' in one sequence: the numbers of the frame pictures.
int g_nShownFrames = 0;

void WriteShot(int frame) {
  if (g_RunLimits.shotsDir.empty() || g_RunLimits.shotEvery <= 0 || frame % g_RunLimits.shotEvery != 0) return;
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  if (!platform::GetLastPresentedFrame(pixels, w, h)) return;
  char name[32];
  std::snprintf(name, sizeof name, "/frame_%05d.png", frame);
  platform::SavePng(g_RunLimits.shotsDir + name, pixels.data(), w, h);
}

// The hash of the last presented picture; 0 before the first. The
// picture is read into one buffer of the game thread's, frame after frame.
uint64_t PresentedPictureHash() {
  thread_local std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  if (!platform::GetLastPresentedFrame(pixels, w, h)) return 0;
  return PictureHash(pixels, w, h);
}

void WriteWorldHash(int frame) {
  if (!g_WorldHashFile) return;
  const uint64_t hash = g_ShellHooks.worldHash ? g_ShellHooks.worldHash() : 0;
  std::fprintf(g_WorldHashFile, "%d %016llx %016llx\n", frame, static_cast<unsigned long long>(hash),
               static_cast<unsigned long long>(PresentedPictureHash()));
  if (g_worldHashFault.empty() && g_ShellHooks.worldHashFault) {
    const std::string fault = g_ShellHooks.worldHashFault();
    if (!fault.empty()) g_worldHashFault = "frame " + std::to_string(frame) + ": " + fault;
  }
}

void WritePlayFacts(int frame) {
  if (!g_PlayFactsFile) return;
  const std::string facts = g_ShellHooks.playFacts ? g_ShellHooks.playFacts() : "";
  if (!facts.empty()) std::fprintf(g_PlayFactsFile, "%d %s\n", frame, facts.c_str());
}

}  // namespace

uint64_t PictureHash(const std::vector<uint32_t>& pixels, int width, int height) {
  uint64_t hash = 0xCBF29CE484222325ull;
  auto add = [&hash](uint32_t word) {
    for (int shift = 0; shift < 32; shift += 8) hash = (hash ^ ((word >> shift) & 0xFF)) * 0x100000001B3ull;
  };
  add(static_cast<uint32_t>(width));
  add(static_cast<uint32_t>(height));
  for (const uint32_t *pixel = pixels.data(), *end = pixel + pixels.size(); pixel != end; ++pixel) add(*pixel);
  return hash;
}

void CloseRunLists() {
  for (std::FILE** list : {&g_WorldHashFile, &g_PlayFactsFile}) {
    if (*list) std::fclose(*list);
    *list = nullptr;
  }
}

namespace {

// Why a file or folder of the run's could not be made, from the system's
// error number.
std::string WhyNotMade(int error) {
  switch (error) {
    case ENOENT: return "the folder it goes into is not there";
    case EEXIST: return "a file of that name is there";
    default: return platform::ReadFailureOf(error);
  }
}

}  // namespace

int OpenRunOutputs(PlayerOptions& options) {
  const char* const name = platform::kProgramName;
  if (!options.shotsDir.empty()) {
    std::error_code error;
    options.shotsDir = std::filesystem::absolute(options.shotsDir, error).string();
    if (!platform::MakeNativeFolder(options.shotsDir)) {
      std::fprintf(stderr, "%s: cannot make the folder %s: %s\n", name, options.shotsDir.c_str(),
                   WhyNotMade(errno).c_str());
      return 2;
    }
  }
  for (auto [path, list] :
       {std::pair{&options.worldHashFile, &g_WorldHashFile}, std::pair{&options.playFactsFile, &g_PlayFactsFile}}) {
    if (!path->empty() && !(*list = std::fopen(path->c_str(), "w"))) {
      const int error = errno;
      std::fprintf(stderr, "%s: cannot write %s: %s\n", name, path->c_str(), WhyNotMade(error).c_str());
      CloseRunLists();
      return 2;
    }
  }
  return kGoOn;
}

void RestartFrameCount() { g_nShownFrames = 0; }

void FrameShown() {
  // The game is on the screen: what its start held back goes on.
  if (g_nShownFrames == 0) platform::EndFirstFrameHold();
  ++g_nShownFrames;
  WriteShot(g_nShownFrames);
  WriteWorldHash(g_nShownFrames);
  WritePlayFacts(g_nShownFrames);
}

void ClearWorldHashFault() { g_worldHashFault.clear(); }
const std::string& WorldHashFault() { return g_worldHashFault; }
