#pragma once
#include <cstdint>
#include <string>

// What the machine says of itself, for the start-up report.
namespace platform {

struct OsInfo {
  std::string name;     // system name, release and machine, from uname
  std::string version;  // the kernel's version text
};
OsInfo GetOsInfo();

// CPU vendor and brand texts from CPUID; both empty where there is none.
void GetCpuIdTexts(std::string& vendor, std::string& brand);
// Processor clock in Hz. With measureMs > 0 it counts the time-stamp counter
// against the monotonic clock from the moment the program was loaded, over
// at least measureMs (waiting, not spinning, for what is still missing);
// otherwise (or where there is no such counter) it takes the clock the
// kernel reports, or 0.
double GetCpuClockHz(uint32_t measureMs);

struct MemoryInfo {
  uint64_t totalPhys = 0, availPhys = 0, totalVirtual = 0, availVirtual = 0;
};
MemoryInfo GetMemoryInfo();

// Where the control groups of this process and their files are read
// (tests give fixture files).
struct ControlGroupFiles {
  std::string membership = "/proc/self/cgroup";
  std::string root = "/sys/fs/cgroup";
};
// The room left under the memory limits of the control groups this process
// runs in: a group's limit less what the kernel could not take back from
// the group (memory.max and memory.current of the unified hierarchy,
// memory.limit_in_bytes and memory.usage_in_bytes of the memory
// controller's; the page cache a group holds is given back when it needs
// the memory, so its file pages, "file" or "total_cache" of memory.stat,
// less those of shared memory, which have nowhere to go, count as room),
// the tightest of the group and the groups above it. UINT64_MAX where none
// sets a limit.
uint64_t ControlGroupMemoryRoom(const ControlGroupFiles& files = {});
// Where the memory this process can still take is read (tests give
// fixture files; the address-space limit is always the process's own).
struct MemorySources {
  std::string meminfo = "/proc/meminfo";
  ControlGroupFiles groups;
};
// The memory this process can still take: the least of the room under its
// address-space limit, the room its control groups leave and the memory
// the machine has available.
uint64_t MemoryHeadroom(const MemorySources& sources = {});

// Desktop size in pixels; 0 x 0 when no display answers.
void GetDesktopSize(int& width, int& height);

struct SystemFontInfo {
  std::string face;  // Shift-JIS
  int width = 0;
  int height = 0;
  unsigned pitchAndFamily = 0;
};
// The desktop's user-interface font as fontconfig matches it.
SystemFontInfo GetSystemFont();

// The drivers the window and sound library runs with ("x11", "wayland",
// "pulseaudio", "dummy", ...); "none" where that part has not started, and
// for the sound where no device could be opened.
std::string VideoDriverName();
std::string AudioDriverName();

}  // namespace platform
