#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#include "foundation/globals.h"
#include "foundation/log.h"
#include "support/test_support.h"

namespace {

// A main window on the test thread that records what reaches it.
struct FakeMainWindow {
  FakeMainWindow() {
    hwnd = platform::CreateWindowObject(
        [](platform::WindowHandle, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; });
    g_hWnd = hwnd;
    platform::Message m;
    while (platform::PeekMessage(m, true)) {
    }
  }
  ~FakeMainWindow() {
    g_hWnd = platform::WindowHandle{};
    platform::DestroyWindowObject(hwnd);
  }
  // The posted messages not yet taken.
  std::vector<platform::Message> Posted() {
    std::vector<platform::Message> out;
    platform::Message m;
    while (platform::PeekMessage(m, true)) out.push_back(m);
    return out;
  }
  platform::WindowHandle hwnd;
};

}  // namespace

TEST(ReportLog, CreatedEmptyThenEachLogAppendsOneLine) {
  ScopedTempDir dir;
  ASSERT_EQ(InitLog("Report_Game.txt"), 1);
  EXPECT_EQ(ReadNativeFile("Report_Game.txt"), "");
  EXPECT_EQ(Log("a"), 1);
  EXPECT_EQ(Log("%s", "b"), 1);
  EXPECT_EQ(Log("%s", "50%d"), 1);  // a '%' in the text is written as it is
  EXPECT_EQ(ReadNativeFile("Report_Game.txt"), "a\nb\n50%d\n");
  std::remove("Report_Game.txt");
  EXPECT_EQ(Log("c"), 0);
  EXPECT_FALSE(NativeFileExists("Report_Game.txt"));
  EXPECT_EQ(InitLog("no_folder\\Report_Game.txt"), 0);
}

// A held log leaves the file as it is: its lines wait in memory until
// InitLog writes them first, or are forgotten.
TEST(ReportLog, AHeldLogChangesNoFileUntilInitLog) {
  ScopedTempDir dir;
  ASSERT_EQ(HoldLog("Report_Game.txt"), 1);
  EXPECT_FALSE(NativeFileExists("Report_Game.txt")) << "finding out that it can be written made it";
  WriteNativeFile("Report_Game.txt", "running player\n");
  EXPECT_EQ(Log("held %d", 1), 1);
  EXPECT_EQ(WriteDisplayReport(DisplayReport{}, 0), 1);
  EXPECT_EQ(ReadNativeFile("Report_Game.txt"), "running player\n");
  ASSERT_EQ(InitLog("Report_Game.txt"), 1);
  EXPECT_EQ(Log("after"), 1);
  EXPECT_EQ(ReadNativeFile("Report_Game.txt"), "held 1\nMode : Window\nBpp : 0\nafter\n");

  WriteNativeFile("Report_Game.txt", "running player\n");
  ASSERT_EQ(HoldLog("Report_Game.txt"), 1);
  EXPECT_EQ(Log("dropped"), 1);
  DropHeldLog();
  EXPECT_EQ(Log("nowhere"), 0);
  EXPECT_EQ(ReadNativeFile("Report_Game.txt"), "running player\n");
  EXPECT_EQ(HoldLog("no_folder\\Report_Game.txt"), 0);
}

TEST(ReportLog, InitLogTruncatesAnOldLog) {
  ScopedTempDir dir;
  WriteNativeFile("Report_Game.txt", "old run\n");
  ASSERT_EQ(InitLog("Report_Game.txt"), 1);
  EXPECT_EQ(ReadNativeFile("Report_Game.txt"), "");
}

TEST(DebugLog, OffWritesNothingOnTruncatesFirstThenAppends) {
  ScopedTempDir dir;
  FakeMainWindow window;
  SetDebugLog(0, "RE_Veri.txt");
  EXPECT_EQ(DebugLog("x"), 0);
  EXPECT_EQ(DebugLogF("%d", 1), 0);
  EXPECT_FALSE(NativeFileExists("RE_Veri.txt"));
  FatalLogF(window.hwnd, "fatal %d", 1);
  auto posted = window.Posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].message, platform::WM_CLOSE);
  EXPECT_EQ(posted[0].wParam, 0u);

  // Other tests may have written a debug log already: a log of its own
  // name starts afresh all the same.
  WriteNativeFile("first.txt", "older run\n");
  SetDebugLog(1, "first.txt");
  EXPECT_EQ(DebugLog("one"), 1);
  EXPECT_EQ(DebugLogF("%s", "two"), 1);
  EXPECT_EQ(ReadNativeFile("first.txt"), "one\ntwo\n");
  SetDebugLog(0, "first.txt");
  SetDebugLog(1, "first.txt");  // switched on again: the run goes on appending
  EXPECT_EQ(DebugLog("three"), 1);
  EXPECT_EQ(ReadNativeFile("first.txt"), "one\ntwo\nthree\n");
  SetDebugLog(0, "RE_Veri.txt");
}

TEST(SystemReport, LinesInOrderWithTheirFormats) {
  ScopedTempDir dir;
  ASSERT_EQ(InitLog("Report_Game.txt"), 1);
  SystemReport r;
  r.os = "Linux 6.1.0 x86_64 #1 PID 2 Build 0";
  r.cpuVendor = "GenuineIntel";
  r.cpuBrand = "Test CPU";
  r.cpuHz = 2999999999.0;   // MHz truncated
  r.memTotal = 8ull << 30;  // beyond 32 bits: clamped
  r.memFree = 512ull << 20;
  r.virTotal = 2ull << 30;
  r.virFree = 1536ull << 20;
  r.diskFree = 3ll << 30;  // 3 GB shows as 2048 MB
  r.displayWidth = 1920;
  r.displayHeight = 1080;
  r.font.face = "IPAGothic";
  r.font.height = -12;
  r.font.pitchAndFamily = 0x22;
  ASSERT_EQ(WriteSystemReport(r), 1);
  EXPECT_EQ(ReadNativeFile("Report_Game.txt"),
            "OS : Linux 6.1.0 x86_64 #1 PID 2 Build 0\n"
            "CPU : GenuineIntel Test CPU 2999\n"
            "Mem Total : 4096.000MB\n"
            "Mem Free : 512MB\n"
            "Vir Total : 2048.000MB\n"
            "Vir Free : 1536MB\n"
            "HD Free : 2048MB\n"
            "Display : (1920,1080)\n"
            "System Font : IPAGothic (0,-12) 34\n");
}

TEST(SystemReport, RealProbesGiveEveryLine) {
  ScopedTempDir dir;
  ASSERT_EQ(InitLog("Report_Game.txt"), 1);
  ASSERT_EQ(WriteSystemReport(), 1);
  std::string text = ReadNativeFile("Report_Game.txt");
  const char* heads[] = {"OS : ",       "CPU : ",     "Mem Total : ", "Mem Free : ",   "Vir Total : ",
                         "Vir Free : ", "HD Free : ", "Display : (",  "System Font : "};
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  ASSERT_EQ(lines.size(), 9u) << text;
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(heads[i], 0), 0u) << lines[i];
}

#if defined(__x86_64__) || defined(__i386__)
// The clock of the CPU line, counted over the short interval a windowed
// start gives it, agrees within 1 % with the time-stamp counter counted
// here over a fifth of a second of busy waiting.
TEST(Probes, TheShortClockCountAgreesWithALongOne) {
  const double quick = platform::GetCpuClockHz(kCpuClockMeasureMs);
  using clock = std::chrono::steady_clock;
  const auto t0 = clock::now();
  const unsigned long long c0 = __rdtsc();
  auto t1 = t0;
  while ((t1 = clock::now()) - t0 < std::chrono::milliseconds(200)) {
  }
  const unsigned long long c1 = __rdtsc();
  const double reference = static_cast<double>(c1 - c0) / std::chrono::duration<double>(t1 - t0).count();
  EXPECT_NEAR(quick / reference, 1.0, 0.01) << quick << " Hz against " << reference << " Hz";
}
#endif

TEST(DisplayReport, EndsAfterBppWithoutDirectDrawAndAfterRrWithIt) {
  ScopedTempDir dir;
  ASSERT_EQ(InitLog("Report_Game.txt"), 1);
  DisplayReport d;
  d.windowed = true;
  d.bpp = 16;
  ASSERT_EQ(WriteDisplayReport(d, 1), 1);
  d.windowed = false;
  d.bpp = 32;
  d.hasDirectDraw = true;
  d.vramTotalMB = 64;
  d.vramFreeMB = 32.5;
  d.refreshRate = 60;
  d.direct3D = true;  // no adapter diagnostics here: nothing more
  ASSERT_EQ(WriteDisplayReport(d, 1), 1);
  // Headless there is no display: no mode of one, no memory, no rate.
  d.headless = true;
  ASSERT_EQ(WriteDisplayReport(d, 1), 1);
  EXPECT_EQ(ReadNativeFile("Report_Game.txt"),
            "Mode : Window\nBpp : 16\n"
            "Mode : Fullscreen\nBpp : 32\nVRAM Total : 64.000MB\nVRAM Free : 32.500MB\nRR : 60\n"
            "Mode : Headless (no window, no display)\nBpp : 32\n");
}

TEST(Probes, VersionAndDriverAnswers) {
  int major = 0, minor = 0;
  std::string text;
  GetWindowsVersion(&text, &major, &minor);
  EXPECT_NE(text.find(" PID 2 Build "), std::string::npos);
  EXPECT_TRUE(IsWindowsVersionAtLeast(6, 0));
  EXPECT_TRUE(IsWindowsVersionAtLeast(major, minor));
  EXPECT_FALSE(IsWindowsVersionAtLeast(major, minor + 1));
  EXPECT_FALSE(IsWindowsVersionAtLeast(major + 1, 0));
  EXPECT_EQ(GetDDIVersion(), 9);
  EXPECT_EQ(WriteDxDiagReport(nullptr, 1), 0);
  EXPECT_GE(GetDiskFreeBytes(nullptr), 0);
}
