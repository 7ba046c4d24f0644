#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A fresh temporary folder that is the current folder while the object
// lives; removed with everything in it afterwards.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;
  const std::string& path() const { return path_; }  // native path

 private:
  std::string path_;
  std::string previous_;
};

// Whether this build runs under a sanitizer (address or thread): their
// shadow memory does not fit a bounded address space, and valgrind does
// not run them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitizerBuild = true;
#else
inline constexpr bool kSanitizerBuild = false;
#endif
#else
inline constexpr bool kSanitizerBuild = false;
#endif

// Whole content of a native file; empty when it cannot be read.
std::string ReadNativeFile(const std::string& path);
void WriteNativeFile(const std::string& path, const std::string& bytes);
bool NativeFileExists(const std::string& path);

// Called in a forked child before it runs a program that lives until it is
// told to stop (a window, an X server): the child is sent SIGTERM when the
// test program ends, however it ends, so that nothing it started stays
// behind holding the test's output open. parent: the test program's pid.
void EndWithTheTestProgram(int parent);

// A line "Key: N kB" of /proc/self/status (key with its colon), in bytes;
// 0 where it has none. "VmSize:" is what the process has mapped, as the
// kernel counts it.
uint64_t ProcessStatusBytes(const char* key);

// Output of a shell command; empty when it cannot run.
std::string RunCommand(const std::string& command);
// Whether a program of that name is on the PATH.
bool HaveTool(const char* name);

// Tests of the real window load the desktop's software GL driver and unload
// it again when the window goes. The leak checker reports the driver's own
// process-long allocations only at exit, and by then it can no longer name
// the library they came from, so tests/lsan.supp could not leave them out.
// Keeping the driver loaded for the whole run lets it name them.
void KeepDisplayDriverLoaded();

// An X display of the test's own (a fresh Xvfb on a number the server
// chose), so that no other test's window takes the focus or the keys;
// DISPLAY names it while the object lives. ok() is false when no server could be started (DISPLAY is then
// left as it was).
class ScopedXDisplay {
 public:
  // screen: Xvfb's size and depth of its screen.
  explicit ScopedXDisplay(const std::string& screen = "800x600x24");
  ~ScopedXDisplay();
  ScopedXDisplay(const ScopedXDisplay&) = delete;
  ScopedXDisplay& operator=(const ScopedXDisplay&) = delete;
  bool ok() const { return server_ > 0; }
  // Why a test that types into a real window cannot run here (no display,
  // no xdotool, no server of its own); empty when it can.
  std::string Missing() const;
  // The display's name (":N"); empty without a server.
  const std::string& name() const { return name_; }
  // Ends the server now, as a desktop that logs out or a dropped remote
  // display does (SIGTERM); its clients lose their connection. DISPLAY
  // keeps naming it.
  void End();

 private:
  int server_ = -1;
  std::string name_;
  std::string previous_;
};

// Signal to noise in dB of a pure tone in frames [from, to) of one side of
// stereo output at the mixing rate: the tone of frequency hz that fits best
// (least squares, any phase) against what is left.
double ToneSnrDb(const std::vector<float>& stereo, int side, double hz, int from, int to);
