#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/app.h"
#include "app/hooks.h"
#include "app/main_window.h"
#include "app/paths.h"
#include "app/scene.h"
#include "app/settings.h"
#include "app/slots.h"
#include "app/start_dialog.h"
#include "foundation/sjis_literal.h"
#include "records/arrange_params.h"
#include "foundation/globals.h"
#include "foundation/input.h"
#include "foundation/log.h"
#include "foundation/msgbox.h"
#include "foundation/music.h"
#include "foundation/random.h"
#include "foundation/sound.h"
#include "foundation/text.h"
#include "graphics/dd.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/display_lost.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/folder_tree.h"
#include "platform/program.h"
#include "platform/sysinfo.h"
#include "platform/synth.h"
#include "platform/window.h"
#include "platform/window_modes.h"
#include "records/database.h"
#include "records/record.h"
#include "records/stage/palette.h"
#include "records/stage/stage_load.h"
#include "records/system_data.h"
#include "records/world_map.h"

int g_bAppWindowed = 0;
int g_nAppBpp = 0;
int g_bStartedFromFile = 0;
int g_bTitleAfterFileStart = 0;

// database_forms.cpp
int LoadDatabaseAndForms();

namespace {

bool Fail(const char* debugText) {
  DebugLog(debugText);
  return false;
}

// The palette picture could not be read: the start ends, naming it.
bool FailOnPalette(const char* file) {
  DebugLog("DDLoadPaletteFromFile失敗"_sj);
  StopOnUnusablePicture(file, "the palette picture");
  return false;
}

// A game path (Shift-JIS, backslashes) as the person reads it.
std::string Shown(const std::string& gamePath) { return platform::ShownGamePathUtf8(gamePath); }

void SetFreeStage(const char* path) {
  std::strncpy(g_Settings.m_szFreeStage, path, sizeof g_Settings.m_szFreeStage - 1);
  g_Settings.m_szFreeStage[sizeof g_Settings.m_szFreeStage - 1] = '\0';
}

// Where the game is and where the player's files go, for the report log.
void LogPlayerFilesFolder() {
  std::string game;
  platform::GetCurrentFolder(game);
  Log("Game folder : %s", platform::ShownGamePath(game).c_str());
  const std::string& home = platform::PlayerFilesFolder();
  if (home.empty())
    Log("Player files : the game folder");
  else
    Log("Player files : %s (the game folder cannot be written)",
        platform::ShownGamePath(platform::NativeToGamePath(home)).c_str());
}

// What this run plays with, after the system report: the program's version,
// the drivers of the window and the sound, and the sound font of the MIDI
// music, once the window and the sound have started.
void LogRunReport() {
  Log("Program : %s %s", platform::kProgramName, platform::ProgramVersion());
  Log("Video : %s", platform::VideoDriverName().c_str());
  Log("Audio : %s", platform::AudioDriverName().c_str());
  const std::string font = platform::SoundFontPath();
  if (std::filesystem::is_regular_file(font))
    Log("SoundFont : %s", platform::ShownGamePath(platform::NativeToGamePath(font)).c_str());
  else
    Log("SoundFont : none (%s is missing; the MIDI music is silent)",
        platform::ShownGamePath(platform::NativeToGamePath(font)).c_str());
}

// The renderer choice of the start-up dialog; 0 when the player cancels.
int AskRenderer() {
  if (g_ShellHooks.startDialog) return g_ShellHooks.startDialog(g_BootData);
  return RunStartDialog(g_BootData);
}

}  // namespace

int CheckScreenMode(int desktopBpp) {
  cSettings& s = g_Settings;
  const bool d3d = s.m_nDirect3D != 0;
  g_bAppWindowed = s.m_nWindowMode != 0 ? 1 : 0;
  if (d3d) {
    if (s.m_nVSync >= 2) s.m_nVSync = 1;
  } else if (g_bAppWindowed) {
    s.m_nVSync = 0;
  } else if (s.m_nVSync >= 2) {
    s.m_nVSync = IsWindowsVersionAtLeast(6, 0) ? 0 : 1;
  }
  const bool directColour = g_SystemData.m_nImageMode != 0;
  int bpp = s.m_nBpp;
  const bool automatic = bpp == 0;
  if (bpp == 0) {
    if (g_bAppWindowed)
      bpp = desktopBpp;
    else if (d3d)
      bpp = g_SystemData.m_nD3DDepth == 1 ? 16 : 32;
    else if (g_SystemData.m_nDDDepth == 1)
      bpp = 16;
    else if (g_SystemData.m_nDDDepth == 2)
      bpp = directColour ? 32 : 8;
    else
      bpp = 32;
  }
  s.m_nBpp = bpp;
  g_nAppBpp = bpp;
  const bool eightBits = !d3d && !g_bAppWindowed && !directColour;
  const bool drawn = bpp == 16 || bpp == 32 || (eightBits && bpp == 8);
  if (!drawn || (g_bAppWindowed && bpp != desktopBpp)) {
    // The setting the depth came from, as the person wrote it.
    std::string written = s.m_strWritten[2];
    if (!written.empty() && written.back() == '\r') written.pop_back();
    const bool fromIni = !written.empty() && g_SystemData.m_IniKeys.size() > 2;
    const std::string setting = fromIni ? g_SystemData.m_IniKeys[2].m_Name + "=" + written
                                        : "a colour depth of " + std::to_string(bpp) + " bits a pixel";
    const std::string desktop = "the desktop's " + std::to_string(desktopBpp) + " bits a pixel";
    std::string cause;
    if (drawn)
      cause = setting + " is not " + desktop + ", which a window must have";
    else if (automatic)
      cause = desktop + " is not a colour depth the game draws in a window (16 or 32)";
    else
      cause = setting + " is not a colour depth the game draws " + (eightBits ? "(8, 16 or 32)" : "here (16 or 32)");
    SetStopFailure(fromIni ? "System.ini" : "", platform::Cp932ToUtf8Lossy(cause));
    const char* text =
        g_bAppWindowed && drawn
            ? "画面モードが不正です！\nウインドウモードではSystem.iniの設定と画面の色の設定を合わせて下さい！"_sj
            : "画面モードが不正です！\nSystem.iniと画面の設定を見直して下さい！"_sj;
    LogAndDebug("%s%s", text, CauseLine(cause).c_str());
    ErrBox(text + CauseLine(cause));
    return 0;
  }
  if (d3d && s.m_nWindowMode == 2) g_MainWindow.AddStyle(platform::WS_THICKFRAME);
  return 1;
}

namespace {

// The bytes of a game file; false when it cannot be read.
bool ReadWholeFile(const std::string& gamePath, std::string& bytes) {
  std::FILE* file = platform::OpenFile(gamePath, "rb");
  if (!file) return false;
  bytes.clear();
  char chunk[65536];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, got);
  const bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}

// A folder of the path table ("data\\") as the person reads it: "data/".
std::string ShownFolder(const std::string& gamePath) {
  std::string shown = Shown(gamePath);
  if (shown.empty() || shown.back() != '/') shown += '/';
  return shown;
}

// What mends a file of data/ that cannot be read: data/ made anew from
// default/, unless the file's copy in default/ is missing, unreadable or
// holds the same bytes, in which case only the game's own files mend it.
std::string GameDataRemedy(const std::string& gamePath) {
  std::string data = g_PathTable[PATH_DATA], original = g_PathTable[PATH_DEFAULT];
  if (data.empty() || data.back() != '\\') data += '\\';
  if (original.empty() || original.back() != '\\') original += '\\';
  if (gamePath.compare(0, data.size(), data) != 0) return "";
  const std::string pristine = original + gamePath.substr(data.size());
  if (!platform::IsFolder(g_PathTable[PATH_DEFAULT]))
    return "there is no " + ShownFolder(original) + " to make it anew from (install the game again)";
  std::string made, bytes;
  if (!ReadWholeFile(pristine, bytes)) {
    const std::string why = platform::WhyUnreadable(pristine);
    return Shown(pristine) + ", from which it is made, cannot be read either (" + (why.empty() ? "unreadable" : why) +
           "): install the game again";
  }
  if (ReadWholeFile(gamePath, made) && made == bytes)
    return Shown(pristine) + ", from which it was made, is damaged the same way: install the game again";
  return "remove " + ShownFolder(data) + " to make it anew from " + ShownFolder(original);
}

// The start's failure line for a file of the game's data that cannot be
// read: the file, why, and what mends it.
void FailOnGameData(const std::string& what, const std::string& gamePath) {
  std::string cause = LoadFailureOf(gamePath.c_str());
  if (cause.empty()) cause = "missing or damaged";
  std::string line = what + " " + Shown(gamePath) + " could not be read: " + cause;
  if (const std::string remedy = GameDataRemedy(gamePath); !remedy.empty()) line += "; " + remedy;
  SetStartFailure(line);
}

// A start begins at the title with the tables as made: nothing is kept of
// an earlier run in this process (the fonts' cache modes and faces, the
// slots' links, the scene and the file start).
void ResetStartState() {
  InitBitmapSlots();
  InitFontTable();
  g_bStartedFromFile = 0;
  g_bTitleAfterFileStart = 0;
  g_bZoomMenuAdded = 0;
  g_SceneManager.m_nCurScene = SCENEID_TITLE;
  g_SceneManager.m_nNextScene = SCENEID_TITLE;
  g_SceneManager.m_nPrevScene = SCENEID_TITLE;
}

// The random numbers seeded, the data version and text rules this player
// reads by, and the arrangement parameters.
void PrepareRun() {
  SeedRandom(static_cast<uint32_t>(platform::NowMs()));
  g_nDataVersion = kDataVersion;
  g_bStripCR = 1;
  g_bFileTooNew = 0;
  BuildArrangeParams();
  LogPlayerFilesFolder();
}

// The data folder, made from the pristine copy when missing, and the work
// folders; the temporary files of interrupted saves are removed.
bool MakeFolders() {
  if (!EnsureDataFolder(g_MainWindow.m_hWnd)) {
    // Not made because nobody said yes: nothing is wrong with default/.
    if (DataFolderRefused()) {
      std::string why = WhyNobodyAnswered();
      if (why.empty()) why = "answered no";
      SetStartFailure(Shown(g_PathTable[PATH_DATA]) + " not made: " + why);
      Log("%s not made: %s", platform::ShownGamePath(g_PathTable[PATH_DATA]).c_str(), why.c_str());
      return false;
    }
    // In a game's folder the copy names the file it stopped at.
    const std::string& copy = platform::LastFolderCopyFailure();
    const bool game = platform::IsFolder(g_PathTable[PATH_DEFAULT]);
    if (game)
      SetStartFailure(ShownFolder(g_PathTable[PATH_DATA]) + " could not be made from " +
                      ShownFolder(g_PathTable[PATH_DEFAULT]) + ": " +
                      (copy.empty() ? std::string("the copy failed") : copy));
    else
      SetStartFailure("no game data here: " + Shown(g_PathTable[PATH_DATA]) + " could not be made from " +
                      Shown(g_PathTable[PATH_DEFAULT]) + "; start the player in a game's folder");
    if (game && !copy.empty())
      LogError("「data」フォルダの作成に失敗…\n「default」フォルダに問題がある可能性があります。\n(%s)"_sj,
               platform::ShownGamePath(platform::NativeToGamePath(copy)).c_str());
    else
      LogError("「data」フォルダの作成に失敗…\n「default」フォルダに問題がある可能性があります。"_sj);
    return false;
  }
  MakeWorkFolders();
  if (const int leftovers = platform::RemoveLeftoverTempFiles())
    Log("Removed %d temporary file(s) that interrupted saves left behind", leftovers);
  return true;
}

// The game's database with its forms, and the game's settings.
bool LoadGameData() {
  if (!LoadDatabaseAndForms()) {
    FailOnGameData("the game's database file", DatabaseFailurePath());
    LogError("データベースの読み込みに失敗…"_sj);
    return false;
  }
  if (!g_SystemData.LoadFile(g_PathTable[PATH_SYSTEM].c_str())) {
    FailOnGameData("the game's settings", g_PathTable[PATH_SYSTEM]);
    LogError("%s の読み込みに失敗…%s"_sj, platform::ShownGamePath(g_PathTable[PATH_SYSTEM]).c_str(),
             LoadCauseLine(g_PathTable[PATH_SYSTEM].c_str()).c_str());
    return false;
  }
  if (g_ShellHooks.settingsLoaded) g_ShellHooks.settingsLoaded();
  return true;
}

// System.ini over the game's defaults; an unreadable file leaves the defaults.
void ReadPlayerSettings() {
  SetSystemIniDefaults(&g_Settings, g_SystemData.m_IniKeys);
  std::string why;
  if (!ReadSystemIni("System.ini", &g_Settings, g_SystemData.m_IniKeys, &why)) {
    LogError("System.ini の読み込みに失敗しました！%s"_sj, CauseLine(why).c_str());
    SetSystemIniDefaults(&g_Settings, g_SystemData.m_IniKeys);
  }
}

// The renderer the settings leave to the person, asked in the start-up
// dialog unless the boot file says not to ask; false when cancelled.
bool ChooseRenderer() {
  if (g_Settings.m_nDirect3D < 2) return true;
  // A missing or unreadable file leaves the defaults, not what an earlier
  // start in this process chose.
  g_BootData = cBootData();
  g_BootData.LoadFile(g_PathTable[PATH_BOOT].c_str());
  if (!g_BootData.m_bNoAsk && !AskRenderer()) {
    SetStartCancelled();
    return false;
  }
  g_Settings.m_nDirect3D = g_BootData.m_nChoice == 1 ? 1 : 0;
  return true;
}

// A stage file named on the command line is played at once; a test play
// takes its stage from there too.
void TakeStageFromCommandLine(const char* lpCmdLine) {
  if (g_bTestPlay) {
    if (lpCmdLine && *lpCmdLine)
      SetFreeStage(lpCmdLine);
    else if (g_SystemData.m_bDirectStartMode)
      g_Settings.m_szFreeStage[0] = '\0';
  } else if (lpCmdLine && *lpCmdLine) {
    SetFreeStage(lpCmdLine);
  }
}

// The frame rate, the fade speed and the keys' repeat.
void SetPaceAndRepeat() {
  g_SceneManager.m_nFps = 60;
  g_SceneManager.m_nFadeSpeed = 10;
  for (size_t i = 0; i < g_Input.size(); ++i) g_Input[static_cast<int>(i)].SetRepeat(18, 6);
}

// The window made and captioned, and the renderer started on it: a
// Direct3D renderer that does not start gives way to the page renderer.
bool StartRenderer(platform::WindowHandle hwnd) {
  g_MainWindow.Init(0, platform::WindowHandle{}, nullptr);
  g_hWnd = hwnd;
  platform::SetWindowCaption(hwnd, g_SystemData.m_Caption);
  if (g_nAppBpp == 8) g_Settings.m_nDDVideoStretch = 0;
  const int vsync = g_Settings.m_nVSync != 0 ? 1 : 0;
  if (!DDInit(g_Settings.m_nDirect3D, hwnd, 640, 480, g_nAppBpp, vsync, g_bAppWindowed, 1, 60, vsync, g_BitmapSurfaces,
              g_BitmapSlots, kBitmapSlotCount, 0)) {
    if (g_Settings.m_nDirect3D != 1) return Fail("DDInit失敗"_sj);
    DDRelease();
    g_Settings.m_nDirect3D = 0;
    if (!DDInit(0, hwnd, 640, 480, g_nAppBpp, vsync, g_bAppWindowed, 1, 60, vsync, g_BitmapSurfaces, g_BitmapSlots,
                kBitmapSlotCount, 0))
      return Fail("DDInit失敗"_sj);
  }
  platform::AttachDisplayToWindow(hwnd);
  if (lpDTCon) {
    lpDTCon->strTextureErr =
        "テクスチャの作成に失敗しました！\nビデオカードの性能が十分ではないかもしれません。\nSystem.iniファイルで「Direct3D=0」に変更してDirect3Dを無効にすれば改善される可能性があります。"_sj;
    LinkBitmapSlots();
  }
  return true;
}

// The window's usable area: that of the screen the stored window stood on
// (the one that holds its middle), or else of the screen the game has.
platform::Rect StoredWindowsArea(int outerW, int outerH) {
  platform::Rect area{0, 0, 0, 0};
  if (!platform::GetWorkAreaAt(g_WindowData.m_nX + outerW / 2, g_WindowData.m_nY + outerH / 2, area))
    platform::GetWorkArea(area);
  return area;
}

// The stored client size of a resizable window, or, when the window with
// its frame would not fit the usable area, the largest zoom that fits.
void FitStoredSize(platform::WindowHandle hwnd) {
  platform::Rect frame;
  if (!platform::GetFrameExtents(hwnd, frame)) frame = platform::Rect{};
  const int frameW = frame.left + frame.right, frameH = frame.top + frame.bottom;
  int w = g_WindowData.m_nWidth, h = g_WindowData.m_nHeight;
  if (w <= 0 || h <= 0) return;
  const platform::Rect area = StoredWindowsArea(w + frameW, h + frameH);
  if (w + frameW > area.Width() || h + frameH > area.Height()) {
    int n = 5;
    while (n > 1 && !(n * 640 + frameW <= area.Width() && n * 480 + frameH <= area.Height())) --n;
    w = n * 640;
    h = n * 480;
  }
  platform::Rect client;
  if (!platform::GetClientRect(hwnd, client) || client.Width() != w || client.Height() != h)
    g_MainWindow.SetClientSize(w, h);
}

// Where the window stands: at its stored place, brought wholly (its frame
// and caption with it) onto the screen the game has now. False before the
// window has a rectangle.
bool StoredPlaceOnScreen(platform::WindowHandle hwnd, int& x, int& y) {
  platform::Rect outer;
  if (!platform::GetWindowRect(hwnd, outer)) return false;
  x = g_WindowData.m_nX;
  y = g_WindowData.m_nY;
  FitWindowOnScreen(StoredWindowsArea(outer.Width(), outer.Height()), outer.Width(), outer.Height(), x, y);
  return true;
}

// The window at its stored placement, then shown (full screen unless
// windowed). A place stored on a larger screen (a laptop taken off its
// monitor) is brought onto this one. A headless run has no screen: it
// neither reads nor stores a place (its imaginary desktop would decide
// where the next real window opens).
void PlaceAndShowWindow(platform::WindowHandle hwnd) {
  bool maximize = false;
  bool placed = false;
  const bool remembered = g_Settings.m_nWindowMode != 0 && !platform::IsHeadless();
  const bool resizable = lpDTCon && g_Settings.m_nWindowMode == 2;
  const char* stored = g_PathTable[PATH_WINDOW].c_str();
  if (remembered) placed = g_WindowData.LoadFile(stored) != 0;
  // A placement that is there and cannot be used is named; a missing one
  // is the first start's.
  if (remembered && !placed && platform::FileExists(stored)) {
    const std::string why = LoadFailureOf(stored);
    ReportFileSetAside(stored, why.empty() ? "damaged" : why, "the window takes its first place");
  }
  if (placed) {
    if (resizable) FitStoredSize(hwnd);
    if (int x = 0, y = 0; StoredPlaceOnScreen(hwnd, x, y)) g_MainWindow.Move(x, y);
    if (g_WindowData.m_bMaximized) maximize = true;
  }
  if (!g_bAppWindowed) platform::SetWindowFullScreen(hwnd, true);
  platform::ShowWindow(hwnd, true);
  // A desktop may place a window anew when it first shows it, and its frame
  // is known only then: the place is given again until the window stands
  // there.
  for (int tries = 0; placed && tries < 40; ++tries) {
    platform::PumpWindowEvents();
    if (resizable && tries == 0) FitStoredSize(hwnd);
    int x = 0, y = 0;
    if (!StoredPlaceOnScreen(hwnd, x, y)) break;
    platform::Rect rect;
    if (platform::GetWindowRect(hwnd, rect) && rect.left == x && rect.top == y && tries > 0) break;
    g_MainWindow.Move(x, y);
    platform::SleepMs(5);
  }
  if (maximize) platform::MaximizeWindow(hwnd);
}

// What the display runs at, into the report log.
void ReportDisplay() {
  DisplayReport display;
  // What the window is on the screen: a full screen that the desktop did
  // not give is reported as the window it is.
  display.windowed = g_bAppWindowed != 0 || !platform::IsWindowFullScreen(g_hWnd.load());
  display.headless = platform::IsHeadless();
  display.bpp = g_nAppBpp;
  display.hasDirectDraw = lpDDCon != nullptr;
  display.refreshRate = static_cast<unsigned>(platform::GetDesktopMode().refreshRate);
  display.direct3D = lpDTCon != nullptr;
  WriteDisplayReport(display, 0);
  DebugLog("DDInit成功"_sj);
}

// The project's palette and its transparent colour. The page renderer
// keeps a palette object at every depth.
bool LoadProjectPalette() {
  if (!lpDTCon && !(lpDDCon && g_lpDDPalette)) return true;
  if (!DDLoadPaletteFromFile(g_Palette, g_BitmapSlots[BMP_PALETTE].szFileName))
    return FailOnPalette(g_BitmapSlots[BMP_PALETTE].szFileName);
  std::memcpy(g_BasePalette, g_Palette, sizeof g_BasePalette);
  const uint8_t* rgb = g_SystemData.m_TransparentRGB;
  if (g_SystemData.m_nImageMode == 0) {
    if (!DDSetTransmit(g_BitmapSlots[BMP_PALETTE].szFileName)) return Fail("DDSetTransmit失敗"_sj);
  } else if (g_nBpp == 16) {
    if (!DDSetTransmit(g_BitmapSlots[BMP_PALETTE].szFileName)) return Fail("DDSetTransmit失敗"_sj);
    RGBTRIPLE key{};
    key.rgbtRed = rgb[0];
    key.rgbtGreen = rgb[1];
    key.rgbtBlue = rgb[2];
    if (lpDTCon) lpDTCon->rgbTransmitKey = key;
    if (lpDDCon) lpDDCon->rgbTransmitKey = key;
  } else {
    DDSetTransmit(rgb[0], rgb[1], rgb[2]);
  }
  return true;
}

// The loading picture shown, then the pictures the first screens need.
bool ShowLoadingScreen() {
  const int loading[] = {BMP_LOADING};
  DDLoadSurfaceTable(g_BitmapSurfaces, loading, 1);
  DrawLoadingScreen();
  const int first[] = {BMP_DEBUG, BMP_SYMBOL, BMP_LOADING};
  return DDLoadSurfaceTable(g_BitmapSurfaces, first, 3) != 0;
}

// The fonts in the game's face and the renderer's cache mode, and their
// digit pictures.
bool CreateGameFonts() {
  for (FONTSPEC& desc : g_FontSpecs) {
    const int face = g_SystemData.m_nFontFace;
    if (face >= 0 && face < kFontFaceCount)
      std::snprintf(desc.szFace, sizeof desc.szFace, "%s", g_FontFaceNames[face].c_str());
    if (desc.nCacheMode == 2) desc.nCacheMode = lpDTCon ? g_Settings.m_nD3DFontCache : g_Settings.m_nDDFontCache;
  }
  if (!CreateFonts(g_Fonts, g_FontSpecs, kFontCount)) return false;
  g_Fonts[0].m_bLetters = 0;
  g_Fonts[1].m_bLetters = g_SystemData.m_bLetterImage;
  g_Fonts[1].m_bCenter = g_SystemData.m_bCenterGlyphs;
  g_Fonts[2].m_bLetters = 0;
  return CreateDigitSurfaces(g_DigitSurfaces, g_DigitFiles, kFontCount, g_Fonts, g_FontSpecs) != 0;
}

// The pads' buttons, the key configuration and the person's options.
StartOptions ReadControlsAndOptions() {
  for (size_t i = 0; i < g_Input.size(); ++i) g_Input[static_cast<int>(i)].InitJoyButtons();
  if (std::string why; !LoadKeyConfig(g_PathTable[PATH_KEYCONFIG], g_KeyConfig, &why)) {
    if (!why.empty()) ReportFileSetAside(g_PathTable[PATH_KEYCONFIG], why, "the default keys are used");
    SetDefaultKeyConfig(g_KeyConfig);
  }
  StartOptions options;
  if (g_ShellHooks.loadOptions) g_ShellHooks.loadOptions(options);
  return options;
}

// The music switched on when the options ask for it.
void StartMusic(const StartOptions& options) {
  if (!g_bWindow) g_Settings.m_nMidiDirectMusic = 0;
  if (options.bMusic) SwitchMusic(1);
}

// The sound table: the system sounds, then the database's; the sound
// started and the table loaded at the options' volume.
bool StartSound(platform::WindowHandle hwnd, const StartOptions& options) {
  const int sounds = static_cast<int>(g_Database.m_Sounds.size());
  const int n = std::max(17, 16 + sounds);
  g_SoundTable.resize(n);
  g_SoundFiles.resize(n);
  for (int i = 0; i < n; ++i) {
    SOUNDFILE file{};
    if (i <= 16) {
      if (i < static_cast<int>(g_SystemData.m_SystemSounds.size()))
        std::snprintf(file.szPath, sizeof file.szPath, "%s", g_SystemData.m_SystemSounds[i].c_str());
    } else {
      std::snprintf(file.szPath, sizeof file.szPath, "%s", g_Database.m_Sounds[i - 16].m_strFile.c_str());
    }
    file.nCopies = 1;
    file.nVolume = 0;
    file.nReserved = 1;
    g_SoundFiles[i] = file;
  }
  if (!DS_Init(hwnd, 22050, 8, 1)) return Fail("DS_Init失敗！"_sj);
  DebugLog("DSCreate");
  LogRunReport();
  const int volume = std::clamp(options.nSoundVolume, 0, 10);
  DSLoadSoundTable(g_SoundTable, g_SoundFiles, g_SoundVolumeSteps[volume]);
  return true;
}

// The world map and the common palette.
bool LoadWorldMapAndCommonPalette() {
  if (!g_WorldMap.LoadFile(g_PathTable[PATH_WORLDMAP].c_str())) {
    FailOnGameData("the world map", g_PathTable[PATH_WORLDMAP]);
    LogError("%s のロードに失敗！%s"_sj, platform::ShownGamePath(g_PathTable[PATH_WORLDMAP]).c_str(),
             LoadCauseLine(g_PathTable[PATH_WORLDMAP].c_str()).c_str());
    return false;
  }
  if (!g_CommonPalette.LoadFile(g_PathTable[PATH_COMMON_PALETTE].c_str())) {
    FailOnGameData("the common palette", g_PathTable[PATH_COMMON_PALETTE]);
    LogError("%s のロードに失敗！%s"_sj, platform::ShownGamePath(g_PathTable[PATH_COMMON_PALETTE]).c_str(),
             LoadCauseLine(g_PathTable[PATH_COMMON_PALETTE].c_str()).c_str());
    return false;
  }
  return true;
}

// The stage file named on the command line, loaded and played at once; a
// file that is not there leaves the title (still a start).
bool StartStageFromFile() {
  if (!g_Settings.m_szFreeStage[0]) return true;
  std::string path = g_Settings.m_szFreeStage;
  FindLastNumberedFile(path, g_Settings.m_szFreeStage, g_FileKinds[FILEKIND_STAGE].c_str());
  if (!platform::IsThere(path)) {
    LogAndDebug("「%s」の読み込みに失敗しました！"_sj, platform::ShownGamePath(path).c_str());
    g_Settings.m_szFreeStage[0] = '\0';
    return true;
  }
  g_bStartedFromFile = 1;
  if (g_SystemData.m_bDirectStartMode && !g_bTestPlay) {
    g_bTitleAfterFileStart = 1;
    g_SceneManager.m_bRanking = 0;
  } else {
    g_SceneManager.m_bRanking = 1;
  }
  const int started = g_ShellHooks.startStageFile ? g_ShellHooks.startStageFile(path, 1)
                                                  : LoadStageFile(path.c_str(), 0, &g_StageSnapshot, &g_HeroDef);
  if (!started) {
    StopOnUnplayableStage(g_Stage.m_strPath.empty() ? path : g_Stage.m_strPath);
    return false;
  }
  g_SceneManager.m_nPlayMode = PLAYMODE_FREE;
  g_SceneManager.m_nTitleCmd = TITLECMD_FREE;
  g_SceneManager.m_nCurScene = SCENEID_PLAY;
  g_SceneManager.m_nPrevScene = SCENEID_TITLE;
  return true;
}

}  // namespace

bool InitApp(const char* lpCmdLine) {
  ResetStartState();
  PrepareRun();
  // A display that went away ends the start after the step it went away
  // in: nothing more is loaded or shown for a game nobody can see, and the
  // start closes at once (WinMain tells the loss).
  const auto gone = [] { return platform::DisplayLost(); };
  if (!MakeFolders() || !LoadGameData() || gone()) return false;
  ReadPlayerSettings();
  if (!ChooseRenderer() || gone()) return false;
  TakeStageFromCommandLine(lpCmdLine);
  SetPaceAndRepeat();
  if (!CheckScreenMode(platform::GetDesktopMode().bitsPerPixel) || gone()) return false;

  const platform::WindowHandle hwnd = g_MainWindow.m_hWnd;
  if (!StartRenderer(hwnd) || gone()) return false;
  PlaceAndShowWindow(hwnd);
  ReportDisplay();
  if (!LoadProjectPalette() || gone()) return false;
  DecideFramePacing(true);
  if (!ShowLoadingScreen() || gone() || !CreateGameFonts() || gone()) return false;

  const StartOptions options = ReadControlsAndOptions();
  if (g_nBpp == 8 && !LoadHbtPalette(options.nPaletteLevel)) return false;
  StartMusic(options);
  if (!StartSound(hwnd, options) || gone() || !LoadWorldMapAndCommonPalette() || gone()) return false;
  if (g_ShellHooks.freshProgress) g_ShellHooks.freshProgress();
  return StartStageFromFile();
}

void DecideFramePacing(bool atStart) {
  // What the settings ask for: the Direct3D present's v-sync as the
  // renderer's start left it, or the page flip of a full screen.
  static bool asked = false;
  if (atStart) asked = lpDTCon ? g_bVSync != 0 : (!g_bAppWindowed && g_Settings.m_nVSync != 0);
  if (!lpDTCon && !lpDDCon) return;
  const int fps = g_SceneManager.m_nFps > 0 ? g_SceneManager.m_nFps : 60;
  platform::SetPresentVSync(asked);
  const double measured = platform::MeasurePresentRate();
  // Trusted only when a present came at the frame rate: within 1.5 %, as a
  // 59.94 Hz display does and a 62.5 Hz one (a virtual display's 16 ms
  // timer) does not.
  const bool paced = asked && measured >= fps * 0.985 && measured <= fps * 1.015;
  if (!paced) platform::SetPresentVSync(false);
  if (lpDTCon)
    g_bVSync = paced ? 1 : 0;
  else
    g_bSelfPace = (g_bAppWindowed || !paced) ? 1 : 0;
  // The rate is the one measured before the pacing was chosen: without
  // v-sync as fast as the presents go, not the game's frame rate. A
  // headless run presents to no display: there is nothing to tell.
  if (!platform::IsHeadless())
    Log("Present : %.1f presents/s measured before pacing; paced by %s", measured,
        paced ? "v-sync" : "the frame limiter");
}

void ReleaseApp() {
  if (lpDTCon || lpDDCon) {
    if (g_Fonts[0].m_lpFastFont_FullAdd) Log("Font10 : %d", g_Fonts[0].m_lpFastFont_FullAdd->nCount);
    if (g_Fonts[1].m_lpFastFont_FullAdd) Log("Font16 : %d", g_Fonts[1].m_lpFastFont_FullAdd->nCount);
  }
  DSRelease();
  g_Music.Release();
  g_SceneManager.DeleteScenes();
  for (int i = 0; i < kFontCount; ++i) g_Fonts[i].Release();
  for (DDSURFACEDATA& digits : g_DigitSurfaces) DDReleaseSurface(&digits);
  if (g_bDDInit) {
    if (g_bAppWindowed)
      DDEnd();
    else
      DDRelease();
  }
}
