#include "platform/sysinfo.h"

#include <SDL.h>
#include <fontconfig/fontconfig.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define PLAYER_HAVE_CPUID 1
#endif

#include "platform/audio.h"
#include "platform/backend.h"
#include "platform/encoding.h"
#include "platform/window_x11.h"

namespace platform {

OsInfo GetOsInfo() {
  OsInfo info;
  struct utsname u;
  if (::uname(&u) == 0) {
    info.name = std::string(u.sysname) + " " + u.release + " " + u.machine;
    info.version = u.version;
  }
  return info;
}

void GetCpuIdTexts(std::string& vendor, std::string& brand) {
  vendor.clear();
  brand.clear();
#ifdef PLAYER_HAVE_CPUID
  unsigned a, b, c, d;
  if (__get_cpuid(0, &a, &b, &c, &d) && a > 0) {
    char v[13] = {};
    std::memcpy(v, &b, 4);
    std::memcpy(v + 4, &d, 4);
    std::memcpy(v + 8, &c, 4);
    vendor = v;
  }
  if (__get_cpuid(0x80000000u, &a, &b, &c, &d) && a >= 0x80000004u) {
    char s[49] = {};
    for (unsigned leaf = 0; leaf < 3; ++leaf) {
      __get_cpuid(0x80000002u + leaf, &a, &b, &c, &d);
      std::memcpy(s + leaf * 16, &a, 4);
      std::memcpy(s + leaf * 16 + 4, &b, 4);
      std::memcpy(s + leaf * 16 + 8, &c, 4);
      std::memcpy(s + leaf * 16 + 12, &d, 4);
    }
    brand = s;
  }
#endif
}

namespace {
double KernelCpuHz() {
  std::ifstream f("/proc/cpuinfo");
  std::string line;
  while (std::getline(f, line)) {
    if (line.rfind("cpu MHz", 0) == 0) {
      auto colon = line.find(':');
      if (colon != std::string::npos) return std::atof(line.c_str() + colon + 1) * 1e6;
    }
  }
  return 0.0;
}
}  // namespace

#ifdef PLAYER_HAVE_CPUID
namespace {
// A reading of the time-stamp counter with the monotonic time it was taken
// at: the middle of two clock reads around it. A reading that was
// interrupted between them is taken again, so the time is good to a few
// microseconds.
struct CounterReading {
  std::chrono::steady_clock::time_point at;
  unsigned long long ticks = 0;
};

CounterReading ReadCounter() {
  using clock = std::chrono::steady_clock;
  CounterReading r;
  for (int tries = 0; tries < 16; ++tries) {
    const auto before = clock::now();
    r.ticks = __rdtsc();
    const auto after = clock::now();
    r.at = before + (after - before) / 2;
    if (after - before < std::chrono::microseconds(20)) break;
  }
  return r;
}

// The first reading is taken as the program loads, so the interval the
// clock is counted over lies behind the start-up and is seldom waited for.
const CounterReading g_loadReading = ReadCounter();
}  // namespace
#endif

double GetCpuClockHz(uint32_t measureMs) {
#ifdef PLAYER_HAVE_CPUID
  if (measureMs > 0) {
    std::this_thread::sleep_until(g_loadReading.at + std::chrono::milliseconds(measureMs));
    const CounterReading now = ReadCounter();
    const double elapsed = std::chrono::duration<double>(now.at - g_loadReading.at).count();
    if (elapsed > 0) return static_cast<double>(now.ticks - g_loadReading.ticks) / elapsed;
  }
#else
  (void)measureMs;
#endif
  return KernelCpuHz();
}

namespace {
MemoryInfo ReadMemoryInfo(const std::string& meminfo) {
  MemoryInfo m;
  std::ifstream f(meminfo);
  std::string key;
  uint64_t value;
  std::string unit;
  while (f >> key >> value) {
    std::getline(f, unit);
    if (key == "MemTotal:") m.totalPhys = value * 1024;
    if (key == "MemAvailable:") m.availPhys = value * 1024;
  }
  // The address space of this process: its limit (or the whole user space
  // of the machine) and what is not yet mapped.
  struct rlimit rl;
  uint64_t total = (sizeof(void*) >= 8) ? (uint64_t{1} << 47) : (uint64_t{3} << 30);
  if (::getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) total = rl.rlim_cur;
  uint64_t used = 0;
  std::ifstream st("/proc/self/statm");
  uint64_t pages = 0;
  if (st >> pages) used = pages * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
  m.totalVirtual = total;
  m.availVirtual = total > used ? total - used : 0;
  return m;
}
}  // namespace

MemoryInfo GetMemoryInfo() { return ReadMemoryInfo("/proc/meminfo"); }

namespace {

// The first number of a file; false when it holds none (or "max").
bool ReadNumber(const std::string& path, uint64_t& value) {
  std::ifstream f(path);
  std::string text;
  if (!(f >> text) || text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  value = std::strtoull(text.c_str(), nullptr, 10);
  return true;
}

// The value of a key of a "key value" file; 0 where it has none.
uint64_t ReadKey(const std::string& path, const std::string& wanted) {
  std::ifstream f(path);
  std::string key;
  uint64_t value = 0;
  while (f >> key >> value)
    if (key == wanted) return value;
  return 0;
}

// The files a hierarchy keeps a group's memory in: its limit, its use, and
// in its statistics the page cache and the part of it that is shared
// memory.
struct GroupMemoryFiles {
  const char* limit;
  const char* use;
  const char* cache;
  const char* shared;
};
constexpr GroupMemoryFiles kUnifiedFiles = {"memory.max", "memory.current", "file", "shmem"};
constexpr GroupMemoryFiles kControllerFiles = {"memory.limit_in_bytes", "memory.usage_in_bytes", "total_cache",
                                               "total_shmem"};

// The room under the limit of one group folder and of the folders above it
// up to root: limit less what the group holds and cannot give back, where a
// limit is set.
uint64_t RoomUpFrom(const std::string& root, std::string group, const GroupMemoryFiles& names) {
  // A limit this high is the kernel's way of saying "none".
  constexpr uint64_t kNoLimit = uint64_t{1} << 60;
  uint64_t room = UINT64_MAX;
  for (;;) {
    const std::string folder = root + group;
    uint64_t limit = 0, used = 0;
    if (ReadNumber(folder + "/" + names.limit, limit) && limit < kNoLimit) {
      ReadNumber(folder + "/" + names.use, used);
      const std::string stat = folder + "/memory.stat";
      const uint64_t cache = ReadKey(stat, names.cache), shared = ReadKey(stat, names.shared);
      const uint64_t reclaimable = std::min(used, cache > shared ? cache - shared : 0);
      used -= reclaimable;
      room = std::min(room, limit > used ? limit - used : 0);
    }
    if (group.empty() || group == "/") break;
    const size_t slash = group.find_last_of('/');
    group = slash == 0 || slash == std::string::npos ? "/" : group.substr(0, slash);
  }
  return room;
}

}  // namespace

uint64_t ControlGroupMemoryRoom(const ControlGroupFiles& files) {
  std::ifstream f(files.membership);
  std::string line;
  uint64_t room = UINT64_MAX;
  // Lines "id:controllers:path": the unified hierarchy has id 0 and no
  // controllers; the memory controller's names "memory" among them.
  while (std::getline(f, line)) {
    const size_t first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string group = line.substr(second + 1);
    if (controllers.empty()) {
      // The unified hierarchy stands at the root, or beside the others.
      room = std::min(room, RoomUpFrom(files.root, group, kUnifiedFiles));
      room = std::min(room, RoomUpFrom(files.root + "/unified", group, kUnifiedFiles));
    } else {
      std::string names = "," + controllers + ",";
      if (names.find(",memory,") != std::string::npos)
        room = std::min(room, RoomUpFrom(files.root + "/memory", group, kControllerFiles));
    }
  }
  return room;
}

uint64_t MemoryHeadroom(const MemorySources& sources) {
  const MemoryInfo m = ReadMemoryInfo(sources.meminfo);
  uint64_t room = std::min(m.availVirtual, ControlGroupMemoryRoom(sources.groups));
  if (m.availPhys > 0) room = std::min(room, m.availPhys);
  return room;
}

void GetDesktopSize(int& width, int& height) {
  width = height = 0;
  if (IsHeadless()) return;
  bool started = SDL_WasInit(SDL_INIT_VIDEO) != 0;
  CatchDisplayLoss();
  if (!started && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
    width = mode.w;
    height = mode.h;
  }
  if (!started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

SystemFontInfo GetSystemFont() {
  SystemFontInfo info;
  if (!FcInit()) return info;
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=ja"));
  if (!pat) return info;
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  if (match) {
    FcChar8* family = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch) {
      std::string sjis;
      const char* utf8 = reinterpret_cast<const char*>(family);
      info.face = Utf8ToCp932(utf8, sjis) ? sjis : std::string(utf8);
    }
    double px = 0;
    if (FcPatternGetDouble(match, FC_PIXEL_SIZE, 0, &px) == FcResultMatch) info.height = -static_cast<int>(px + 0.5);
    int spacing = FC_PROPORTIONAL;
    FcPatternGetInteger(match, FC_SPACING, 0, &spacing);
    // Pitch in the low bits (1 fixed, 2 variable), family in the high ones
    // (0x30 modern for fixed faces, 0x20 swiss for the others).
    info.pitchAndFamily = (spacing == FC_MONO || spacing == FC_CHARCELL) ? 0x31u : 0x22u;
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pat);
  return info;
}

std::string VideoDriverName() {
  const char* name = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
  return name ? name : "none";
}

std::string AudioDriverName() {
  // A driver whose device could not be opened plays nothing.
  const char* name = SDL_WasInit(SDL_INIT_AUDIO) && IsAudioRealTime() ? SDL_GetCurrentAudioDriver() : nullptr;
  return name ? name : "none";
}

}  // namespace platform
