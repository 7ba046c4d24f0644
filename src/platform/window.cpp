#include "platform/window.h"

#include <SDL.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "platform/backend.h"
#include "platform/display.h"
#include "platform/display_lost.h"
#include "platform/encoding.h"
#include "platform/joystick.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/program_icon.h"
#include "platform/window_sdl.h"
#include "platform/window_x11.h"

namespace platform {
namespace {

struct WindowRecord {
  SDL_Window* sdl = nullptr;
  uint32_t sdlId = 0;
  uint32_t style = 0;
  bool dialog = false;
  // Headless geometry: client origin on the desktop and client size.
  int x = 0, y = 0, width = 0, height = 0;
  bool visible = false;
};

struct Desktop {
  std::mutex m;
  std::map<uint32_t, WindowRecord> windows;  // by window object id
  Rect headlessDesktop{0, 0, 1920, 1080};
  Rect headlessWork{0, 0, 1920, 1040};
  int cursorX = 0, cursorY = 0;
  std::atomic<bool> videoStarted{false};
  WindowHandle first;  // the first window still open: the main window
  // The windows a window manager made full screen on its own (its
  // full-screen request), by window object id.
  std::set<uint32_t> managerFull;
};

Desktop& D() {
  static Desktop* d = new Desktop;
  return *d;
}

bool Find(WindowHandle hwnd, WindowRecord& out) {
  std::lock_guard lk(D().m);
  auto it = D().windows.find(hwnd.id);
  if (it == D().windows.end()) return false;
  out = it->second;
  return true;
}

template <class F>
bool Update(WindowHandle hwnd, F&& f) {
  std::lock_guard lk(D().m);
  auto it = D().windows.find(hwnd.id);
  if (it == D().windows.end()) return false;
  f(it->second);
  return true;
}

WindowHandle BySdlId(uint32_t sdlId) {
  std::lock_guard lk(D().m);
  for (auto& [id, rec] : D().windows)
    if (rec.sdl && rec.sdlId == sdlId) return WindowHandle{id};
  return D().first;
}

Rect Borders(SDL_Window* w) {
  int top = 0, left = 0, bottom = 0, right = 0;
  if (w && SDL_GetWindowBordersSize(w, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
  return Rect{left, top, right, bottom};
}

// Every window of the program shows the program's icon.
void ShowProgramIcon(SDL_Window* window) {
  std::vector<uint32_t> icon = ProgramIcon();
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(icon.data(), kProgramIconSize, kProgramIconSize, 32,
                                                      kProgramIconSize * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return;
  SDL_SetWindowIcon(window, s);
  SDL_FreeSurface(s);
}

// The Wayland driver is tried only where a Wayland display is named: its
// probe of the default display prints to the terminal where the user's
// runtime folder is not set. A driver the person asked for stays asked.
void SkipWaylandWithoutItsDisplay() {
  if (const char* asked = std::getenv("SDL_VIDEODRIVER"); asked && *asked) return;
  if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); wayland && *wayland) return;
  std::string drivers;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string name = SDL_GetVideoDriver(i);
    if (name != "wayland") drivers += (drivers.empty() ? "" : ",") + name;
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

bool StartVideo(std::string* error) {
  if (D().videoStarted) return true;
  SkipWaylandWithoutItsDisplay();
  // The windows' class is the program's name, which the desktop entry
  // names too; a class given by the person starting the program stays.
  ::setenv("SDL_VIDEO_X11_WMCLASS", kProgramName, 0);
  ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", kProgramName, 0);
  SDL_SetHint(SDL_HINT_APP_NAME, kProgramName);
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // Joysticks are read whether or not the window has the keyboard, as the
  // system's joystick position calls always were.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  // Dialogs and boxes draw into their window's own surface. Backed by a GL
  // texture, the first draw would make the window anew (unmapped and
  // mapped again): it would blink, and the keys typed meanwhile would be
  // lost with the keyboard focus.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A display that goes away while the library opens it, or before the
  // first window, closes the start in order as one that goes away after.
  bool started = false;
  if (!RunUntilDisplayLoss([&started] {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return;
        started = true;
        // The library starts with text input on: the input method would
        // take the game's keys. Dialogs turn it on while an edit has the
        // focus.
        SDL_StopTextInput();
        // The desktop's own events reach the windows too: a window
        // manager's requests that the library does not pass on by itself.
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        WatchOpenedDisplay();
      })) {
    if (error) *error = DisplayLostReason();
    return false;
  }
  if (!started) {
    if (error) *error = SDL_GetError();
    return false;
  }
  // Joysticks are welcome but not needed.
  SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
  D().videoStarted = true;
  return true;
}

}  // namespace

bool CanShowWindows(std::string* why) {
  if (const char* asked = std::getenv("SDL_VIDEODRIVER"); asked && *asked) return true;
  if (!StartVideo(why)) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string name = driver ? driver : "";
  if (why) *why = "the video driver " + name + " shows nothing";
  return name != "offscreen" && name != "dummy";
}

namespace {

void StopVideoIfUnused() {
  // A display that went away is asked nothing more, its end included: the
  // process ends without it.
  if (DisplayLost()) return;
  {
    std::lock_guard lk(D().m);
    if (!D().videoStarted) return;
    for (auto& [id, rec] : D().windows)
      if (rec.sdl) return;
  }
  ForgetDisplayConnections();
  CloseJoysticks();
  // A display that goes away while the library closes it leaves the
  // library there.
  RunUntilDisplayLoss(
      [] { SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER | SDL_INIT_VIDEO | SDL_INIT_EVENTS); });
  D().videoStarted = false;
}

// Asks the procedure for its limits and hands them to the desktop window.
void ApplyTrackSizes(WindowHandle hwnd, const WindowProc& proc) {
  MinMaxInfo info;
  proc(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<intptr_t>(&info));
  WindowRecord rec;
  if (!Find(hwnd, rec) || !rec.sdl) return;
  Rect b = Borders(rec.sdl);
  int fw = b.left + b.right, fh = b.top + b.bottom;
  int minW = std::max(1, info.minTrackWidth - fw), minH = std::max(1, info.minTrackHeight - fh);
  SDL_SetWindowMinimumSize(rec.sdl, info.minTrackWidth > 0 ? minW : 1, info.minTrackHeight > 0 ? minH : 1);
  if (info.maxTrackWidth > 0 && info.maxTrackHeight > 0)
    SDL_SetWindowMaximumSize(rec.sdl, std::max(minW, info.maxTrackWidth - fw),
                             std::max(minH, info.maxTrackHeight - fh));
}

WindowProc g_noProc;

std::map<uint32_t, WindowProc>& Procs() {
  static auto* p = new std::map<uint32_t, WindowProc>;
  return *p;
}

WindowProc& ProcOf(WindowHandle hwnd) {
  auto it = Procs().find(hwnd.id);
  return it == Procs().end() ? g_noProc : it->second;
}

uintptr_t MouseKeys(uint32_t sdlButtons) {
  uintptr_t mk = 0;
  if (sdlButtons & SDL_BUTTON_LMASK) mk |= MK_LBUTTON;
  if (sdlButtons & SDL_BUTTON_RMASK) mk |= MK_RBUTTON;
  if (sdlButtons & SDL_BUTTON_MMASK) mk |= MK_MBUTTON;
  SDL_Keymod mod = SDL_GetModState();
  if (mod & KMOD_SHIFT) mk |= MK_SHIFT;
  if (mod & KMOD_CTRL) mk |= MK_CONTROL;
  return mk;
}

void OnWindowEvent(const SDL_WindowEvent& e) {
  WindowHandle h = BySdlId(e.windowID);
  if (!h) return;
  switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE: PostMessageTo(h, WM_CLOSE); break;
    case SDL_WINDOWEVENT_MOVED: PostMessageTo(h, WM_MOVE, 0, MakeLParam(e.data1, e.data2)); break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      // The new size shows the last frame whole at once, not the old
      // picture in a corner until the game presents again.
      RedrawDisplayWindow(SDL_GetWindowFromID(e.windowID));
      PostMessageTo(h, WM_SIZE, SIZE_RESTORED, MakeLParam(e.data1, e.data2));
      break;
    case SDL_WINDOWEVENT_MINIMIZED: {
      // A dialog that a manager minimised anyway comes back at once, and
      // brings back the game window minimised with it.
      WindowRecord rec;
      if (Find(h, rec) && rec.sdl && rec.dialog) {
        SDL_RestoreWindow(rec.sdl);
        AskManagerToActivate(rec.sdl);
        break;
      }
      PostMessageTo(h, WM_SIZE, SIZE_MINIMIZED, 0);
      break;
    }
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED: {
      WindowRecord rec;
      if (!Find(h, rec) || !rec.sdl) break;
      int w = 0, hh = 0;
      SDL_GetWindowSize(rec.sdl, &w, &hh);
      PostMessageTo(h, WM_SIZE, e.event == SDL_WINDOWEVENT_MAXIMIZED ? SIZE_MAXIMIZED : SIZE_RESTORED,
                    MakeLParam(w, hh));
      break;
    }
    case SDL_WINDOWEVENT_EXPOSED:
      RedrawDisplayWindow(SDL_GetWindowFromID(e.windowID));
      PostMessageTo(h, WM_PAINT);
      break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED: PostMessageTo(h, WM_DISPLAYCHANGE, static_cast<uintptr_t>(e.data1)); break;
    case SDL_WINDOWEVENT_SHOWN: PostMessageTo(h, WM_SHOWWINDOW, 1); break;
    case SDL_WINDOWEVENT_HIDDEN: PostMessageTo(h, WM_SHOWWINDOW, 0); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      PostMessageTo(h, WM_ACTIVATEAPP, 1);
      PostMessageTo(h, WM_SETFOCUS);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // Keys released while another window has the keyboard never reach
      // us: let go of everything now.
      ReleaseAllKeys();
      PostMessageTo(h, WM_KILLFOCUS);
      PostMessageTo(h, WM_ACTIVATEAPP, 0);
      break;
    default: break;
  }
}

int MouseVk(uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return VK_LBUTTON;
    case SDL_BUTTON_RIGHT: return VK_RBUTTON;
    case SDL_BUTTON_MIDDLE: return VK_MBUTTON;
    default: return 0;
  }
}

void (*g_textSink)(WindowHandle, const char*, bool) = nullptr;

// A window manager's own full-screen request (from its menu, a key of its
// own, a pager), told by the window's states: the window becomes full
// screen as the program's own full screen makes it (the picture scaled
// into the whole screen), and windowed again when the manager takes the
// state back. The library keeps a window that may not be resized at its
// size otherwise, and the manager then shows it in a corner of a black
// screen.
void FollowManagersFullScreen(const SDL_SysWMmsg* message) {
  std::vector<std::pair<uint32_t, SDL_Window*>> mains;
  {
    std::lock_guard lk(D().m);
    for (auto& [id, rec] : D().windows)
      if (rec.sdl && !rec.dialog) mains.emplace_back(id, rec.sdl);
  }
  for (auto [id, window] : mains) {
    if (!StatesChanged(message, window)) continue;
    const bool asked = InFullScreenState(window);
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    if (asked == full) continue;
    bool ours = false;
    {
      std::lock_guard lk(D().m);
      if (asked)
        D().managerFull.insert(id);
      else
        ours = D().managerFull.erase(id) == 0;
    }
    // The program's own full screen stays the program's.
    if (!ours) SDL_SetWindowFullscreen(window, asked ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  }
}

// Whether the library's Wayland display has gone: its compositor ended and
// its socket with it (the library then asks the program to quit, as a
// desktop closing would). The display's name, for the program's line.
bool WaylandDisplayGone(std::string& name) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "wayland") != 0) return false;
  const char* display = std::getenv("WAYLAND_DISPLAY");
  name = display && *display ? display : "wayland-0";
  std::string path = name;
  if (path[0] != '/') {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    path = std::string(runtime) + "/" + name;
  }
  sockaddr_un address{};
  if (path.size() >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool gone = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0;
  ::close(fd);
  return gone;
}

void OnEvent(const SDL_Event& e) {
  // A display that went away tells nothing more (what the library still
  // reads from its queue, among it the events that ended its waits, is not
  // the desktop's).
  if (DisplayLost()) return;
  switch (e.type) {
    case SDL_WINDOWEVENT: OnWindowEvent(e.window); break;
    case SDL_SYSWMEVENT: FollowManagersFullScreen(e.syswm.msg); break;
    case SDL_QUIT: {
      // The library lost its display: as when Xlib tells the connection
      // broken.
      if (std::string name; WaylandDisplayGone(name)) {
        NoteDisplayLost(name.c_str());
        break;
      }
      // The desktop asks the program to end (the session closing); the
      // signals are close_signal.h's.
      std::lock_guard lk(D().m);
      WindowHandle main = D().first;
      if (main) PostMessageTo(main, WM_CLOSE);
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      EnterKey(BySdlId(e.key.windowID), e.key.keysym.scancode, e.type == SDL_KEYDOWN, e.key.repeat != 0,
               (e.key.keysym.mod & KMOD_CTRL) != 0);
      break;
    case SDL_TEXTINPUT: {
      WindowHandle h = BySdlId(e.text.windowID);
      if (h && g_textSink) g_textSink(h, e.text.text, false);
      break;
    }
    case SDL_TEXTEDITING: {
      WindowHandle h = BySdlId(e.edit.windowID);
      if (h && g_textSink) g_textSink(h, e.edit.text, true);
      break;
    }
    case SDL_MOUSEMOTION: {
      WindowHandle h = BySdlId(e.motion.windowID);
      if (h) PostMessageTo(h, WM_MOUSEMOVE, MouseKeys(e.motion.state), MakeLParam(e.motion.x, e.motion.y));
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      bool down = e.type == SDL_MOUSEBUTTONDOWN;
      int vk = MouseVk(e.button.button);
      if (vk) SetMouseButtonDown(vk, down);
      WindowHandle h = BySdlId(e.button.windowID);
      if (!h || !vk) break;
      uint32_t msg = 0;
      bool dbl = down && e.button.clicks == 2;
      if (vk == VK_LBUTTON) msg = down ? (dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP;
      if (vk == VK_RBUTTON) msg = down ? (dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN) : WM_RBUTTONUP;
      if (vk == VK_MBUTTON) msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
      PostMessageTo(h, msg, MouseKeys(SDL_GetMouseState(nullptr, nullptr)), MakeLParam(e.button.x, e.button.y));
      break;
    }
    case SDL_JOYDEVICEADDED: JoystickAdded(e.jdevice.which); break;
    case SDL_JOYDEVICEREMOVED: JoystickRemoved(e.jdevice.which); break;
    default: break;
  }
}

}  // namespace

WindowHandle OpenWindow(const WindowLayout& shape, WindowProc proc, std::string* error) {
  SetUiThread();
  SDL_Window* sdl = nullptr;
  if (!IsHeadless()) {
    // Nothing is shown on a display that went away.
    if (DisplayLost()) {
      if (error) *error = DisplayLostReason();
      return {};
    }
    if (!StartVideo(error)) return {};
    // A dialog is made hidden and shown once the desktop knows what it is
    // and whose: a manager places it when it first shows.
    SDL_Window* owner = shape.dialog ? GetSdlWindow(shape.owner) : nullptr;
    if (owner && !(SDL_GetWindowFlags(owner) & SDL_WINDOW_SHOWN)) owner = nullptr;
    const bool showNow = shape.visible && !shape.dialog;
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | (showNow ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    if (shape.style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
    if (!(shape.style & WS_CAPTION) && !(shape.style & WS_THICKFRAME)) flags |= SDL_WINDOW_BORDERLESS;
    std::string title = Cp932ToUtf8Lossy(shape.caption);
    if (shape.dialog) SDL_SetHint(SDL_HINT_X11_WINDOW_TYPE, "_NET_WM_WINDOW_TYPE_DIALOG");
    sdl = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, shape.clientWidth,
                           shape.clientHeight, flags);
    if (shape.dialog) SDL_SetHint(SDL_HINT_X11_WINDOW_TYPE, "");
    if (!sdl) {
      if (error) *error = SDL_GetError();
      StopVideoIfUnused();
      return {};
    }
    WatchDisplayConnection(sdl);
    ShowProgramIcon(sdl);
    if (shape.dialog) {
      if (owner) SDL_SetWindowModalFor(sdl, owner);
      MarkDialogWindow(sdl, owner != nullptr);
      if (shape.visible && !DisplayLost()) SDL_ShowWindow(sdl);
    }
  }
  // The procedure is reached through the window object; keep a copy for the
  // calls made while the window is being made.
  WindowHandle hwnd = CreateWindowObject(proc);
  {
    std::lock_guard lk(D().m);
    WindowRecord rec;
    rec.sdl = sdl;
    rec.sdlId = sdl ? SDL_GetWindowID(sdl) : 0;
    rec.style = shape.style;
    rec.dialog = shape.dialog;
    rec.width = shape.clientWidth;
    rec.height = shape.clientHeight;
    rec.x = std::max(0, (D().headlessDesktop.Width() - shape.clientWidth) / 2);
    rec.y = std::max(0, (D().headlessDesktop.Height() - shape.clientHeight) / 2);
    rec.visible = shape.visible;
    D().windows[hwnd.id] = rec;
    if (!D().first) D().first = hwnd;
    Procs()[hwnd.id] = proc;
  }
  ApplyTrackSizes(hwnd, proc);
  proc(hwnd, WM_CREATE, 0, 0);
  if (!sdl) {
    // What a desktop would tell a new window.
    if (shape.visible) PostMessageTo(hwnd, WM_SHOWWINDOW, 1);
    PostMessageTo(hwnd, WM_SIZE, SIZE_RESTORED, MakeLParam(shape.clientWidth, shape.clientHeight));
    if (shape.visible) {
      PostMessageTo(hwnd, WM_ACTIVATEAPP, 1);
      PostMessageTo(hwnd, WM_SETFOCUS);
      PostMessageTo(hwnd, WM_PAINT);
    }
  }
  return hwnd;
}

bool CloseWindow(WindowHandle hwnd) {
  WindowRecord rec;
  if (!Find(hwnd, rec)) return false;
  DestroyWindowObject(hwnd);
  {
    std::lock_guard lk(D().m);
    D().windows.erase(hwnd.id);
    Procs().erase(hwnd.id);
    D().managerFull.erase(hwnd.id);
    if (D().first == hwnd) D().first = D().windows.empty() ? WindowHandle{} : WindowHandle{D().windows.begin()->first};
  }
  if (rec.sdl) {
    // The window of a display that went away is left as it is: the library
    // would wait for the display to answer.
    UnwatchWindow(rec.sdl);
    if (!DisplayLost()) SDL_DestroyWindow(rec.sdl);
    ReleaseAllKeys();
    StopVideoIfUnused();
  }
  return true;
}

namespace detail {
void SetTextSink(void (*sink)(WindowHandle, const char*, bool)) { g_textSink = sink; }
}  // namespace detail

void TakeFocusBack(WindowHandle hwnd) {
  WindowRecord rec;
  if (!hwnd || !Find(hwnd, rec)) return;
  if (rec.sdl && !DisplayLost()) {
    const Uint32 flags = SDL_GetWindowFlags(rec.sdl);
    if ((flags & SDL_WINDOW_SHOWN) && !(flags & SDL_WINDOW_MINIMIZED)) {
      SDL_RaiseWindow(rec.sdl);
      SDL_SetWindowInputFocus(rec.sdl);
    }
  }
  PostMessageTo(hwnd, WM_ACTIVATEAPP, 1);
  PostMessageTo(hwnd, WM_SETFOCUS);
}

SDL_Window* GetSdlWindow(WindowHandle hwnd) {
  WindowRecord rec;
  return Find(hwnd, rec) ? rec.sdl : nullptr;
}

bool GetFrameExtents(WindowHandle hwnd, Rect& frame) {
  WindowRecord rec;
  if (!Find(hwnd, rec)) return false;
  frame = Borders(rec.sdl);
  return true;
}

namespace {
// The client area on the desktop as the screen shows it; SDL's record of
// it where the desktop cannot be asked.
bool ClientOnDesktop(const WindowRecord& rec, Rect& client) {
  if (!rec.sdl) {
    client = Rect{rec.x, rec.y, rec.x + rec.width, rec.y + rec.height};
    return true;
  }
  if (DesktopClientRect(rec.sdl, client)) return true;
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(rec.sdl, &x, &y);
  SDL_GetWindowSize(rec.sdl, &w, &h);
  client = Rect{x, y, x + w, y + h};
  return true;
}
}  // namespace

bool GetClientRect(WindowHandle hwnd, Rect& rect) {
  WindowRecord rec;
  Rect client;
  if (!Find(hwnd, rec) || !ClientOnDesktop(rec, client)) return false;
  rect = Rect{0, 0, client.Width(), client.Height()};
  return true;
}

bool ClientToScreen(WindowHandle hwnd, int& x, int& y) {
  WindowRecord rec;
  Rect client;
  if (!Find(hwnd, rec) || !ClientOnDesktop(rec, client)) return false;
  x += client.left;
  y += client.top;
  return true;
}

bool ScreenToClient(WindowHandle hwnd, int& x, int& y) {
  int ox = 0, oy = 0;
  if (!ClientToScreen(hwnd, ox, oy)) return false;
  x -= ox;
  y -= oy;
  return true;
}

bool GetWindowRect(WindowHandle hwnd, Rect& rect) {
  Rect client, frame;
  int x = 0, y = 0;
  if (!GetClientRect(hwnd, client) || !GetFrameExtents(hwnd, frame) || !ClientToScreen(hwnd, x, y)) return false;
  rect = Rect{x - frame.left, y - frame.top, x + client.right + frame.right, y + client.bottom + frame.bottom};
  return true;
}

bool MoveWindowTo(WindowHandle hwnd, int x, int y) {
  WindowRecord rec;
  if (!Find(hwnd, rec)) return false;
  if (rec.sdl) {
    if (DisplayLost()) return false;
    Rect b = Borders(rec.sdl);
    SDL_SetWindowPosition(rec.sdl, x + b.left, y + b.top);
    return true;
  }
  Update(hwnd, [&](WindowRecord& r) {
    r.x = x;
    r.y = y;
  });
  if (rec.x != x || rec.y != y) PostMessageTo(hwnd, WM_MOVE, 0, MakeLParam(x, y));
  return true;
}

bool SetClientSize(WindowHandle hwnd, int width, int height) {
  WindowRecord rec;
  if (!Find(hwnd, rec) || width < 0 || height < 0) return false;
  if (rec.sdl) {
    if (DisplayLost()) return false;
    Rect before;
    const bool asked = DesktopClientRect(rec.sdl, before);
    width = std::max(1, width);
    height = std::max(1, height);
    SDL_SetWindowSize(rec.sdl, width, height);
    if (!asked) return true;
    // The desktop's answer: the size asked for, another one (a tiling
    // manager), or none (a kiosk manager keeps the size it gave). SDL
    // records the size asked for either way; it is told the size the
    // window got, which the frames are then drawn for.
    Rect got = before;
    AwaitDesktopClientRect(rec.sdl, 300, [&](const Rect& now) {
      got = now;
      return (now.Width() == width && now.Height() == height) || now.Width() != before.Width() ||
             now.Height() != before.Height();
    });
    int recordedW = 0, recordedH = 0;
    SDL_GetWindowSize(rec.sdl, &recordedW, &recordedH);
    if (got.Width() > 0 && got.Height() > 0 && (recordedW != got.Width() || recordedH != got.Height()))
      SDL_SetWindowSize(rec.sdl, got.Width(), got.Height());
    return true;
  }
  Update(hwnd, [&](WindowRecord& r) {
    r.width = width;
    r.height = height;
  });
  if (rec.width != width || rec.height != height)
    PostMessageTo(hwnd, WM_SIZE, SIZE_RESTORED, MakeLParam(width, height));
  return true;
}

uint32_t GetWindowStyle(WindowHandle hwnd) {
  WindowRecord rec;
  return Find(hwnd, rec) ? rec.style : 0;
}

bool SetWindowStyle(WindowHandle hwnd, uint32_t style) {
  WindowRecord rec;
  if (!Update(hwnd, [&](WindowRecord& r) {
        r.style = style;
        rec = r;
      }))
    return false;
  if (rec.sdl && !DisplayLost()) {
    SDL_SetWindowResizable(rec.sdl, (style & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowBordered(rec.sdl, (style & (WS_CAPTION | WS_THICKFRAME)) ? SDL_TRUE : SDL_FALSE);
  }
  WindowProc proc;
  {
    std::lock_guard lk(D().m);
    proc = ProcOf(hwnd);
  }
  if (proc) ApplyTrackSizes(hwnd, proc);
  return true;
}

bool SetWindowCaption(WindowHandle hwnd, const std::string& caption) {
  WindowRecord rec;
  if (!Find(hwnd, rec)) return false;
  if (rec.sdl && !DisplayLost()) SDL_SetWindowTitle(rec.sdl, Cp932ToUtf8Lossy(caption).c_str());
  return true;
}

bool ShowWindow(WindowHandle hwnd, bool show) {
  WindowRecord rec;
  if (!Update(hwnd, [&](WindowRecord& r) {
        rec = r;
        r.visible = show;
      }))
    return false;
  if (rec.sdl) {
    if (DisplayLost()) return false;
    if (show) {
      SDL_ShowWindow(rec.sdl);
      // A full-screen window asked for while hidden is made so by the
      // manager as it shows it: the window is full screen once it is.
      if (SDL_GetWindowFlags(rec.sdl) & SDL_WINDOW_FULLSCREEN)
        AwaitDesktopClientRect(rec.sdl, 1000, [&](const Rect& now) { return FillsItsDisplay(now); });
    } else {
      SDL_HideWindow(rec.sdl);
    }
  } else if (rec.visible != show) {
    PostMessageTo(hwnd, WM_SHOWWINDOW, show ? 1 : 0);
  }
  return true;
}

namespace {
int MainDisplay() {
  WindowHandle main;
  {
    std::lock_guard lk(D().m);
    main = D().first;
  }
  SDL_Window* w = GetSdlWindow(main);
  int index = w ? SDL_GetWindowDisplayIndex(w) : 0;
  return index < 0 ? 0 : index;
}
}  // namespace

bool GetDesktopRect(Rect& rect) {
  if (IsHeadless() || !D().videoStarted) {
    std::lock_guard lk(D().m);
    rect = D().headlessDesktop;
    return true;
  }
  SDL_Rect r;
  if (SDL_GetDisplayBounds(MainDisplay(), &r) != 0) return false;
  rect = Rect{r.x, r.y, r.x + r.w, r.y + r.h};
  return true;
}

bool GetWorkArea(Rect& rect) {
  if (IsHeadless() || !D().videoStarted) {
    std::lock_guard lk(D().m);
    rect = D().headlessWork;
    return true;
  }
  SDL_Rect r;
  if (SDL_GetDisplayUsableBounds(MainDisplay(), &r) != 0) return GetDesktopRect(rect);
  rect = Rect{r.x, r.y, r.x + r.w, r.y + r.h};
  return true;
}

bool GetWorkAreaAt(int x, int y, Rect& rect) {
  if (IsHeadless() || !D().videoStarted) return GetWorkArea(rect);
  for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; ++i) {
    SDL_Rect b;
    if (SDL_GetDisplayBounds(i, &b) != 0 || x < b.x || x >= b.x + b.w || y < b.y || y >= b.y + b.h) continue;
    if (SDL_GetDisplayUsableBounds(i, &b) != 0) break;
    rect = Rect{b.x, b.y, b.x + b.w, b.y + b.h};
    return true;
  }
  return GetWorkArea(rect);
}

bool GetCursorPos(int& x, int& y) {
  if (IsHeadless() || !D().videoStarted || DisplayLost()) {
    std::lock_guard lk(D().m);
    x = D().cursorX;
    y = D().cursorY;
    return true;
  }
  SDL_GetGlobalMouseState(&x, &y);
  return true;
}

bool SetCursorPos(int x, int y) {
  if (IsHeadless() || !D().videoStarted || DisplayLost()) {
    SetHeadlessCursorPos(x, y);
    return true;
  }
  return SDL_WarpMouseGlobal(x, y) == 0;
}

int GetSystemMetric(int index) {
  // The frame the desktop puts around the main window, once it has one.
  WindowHandle main;
  {
    std::lock_guard lk(D().m);
    main = D().first;
  }
  Rect b = Borders(GetSdlWindow(main));
  switch (index) {
    case SM_CXFRAME:
    case SM_CXDLGFRAME: return b.left;
    case SM_CYFRAME:
    case SM_CYDLGFRAME: return b.bottom;
    case SM_CYCAPTION: return std::max(0, b.top - b.bottom);
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 16;
    case SM_CYMENU: return 20;
    default: return 0;
  }
}

WindowHandle GetMainWindow() {
  std::lock_guard lk(D().m);
  return D().first;
}

void PumpWindowEvents() {
  // A display that went away sends nothing more.
  if (IsHeadless() || !D().videoStarted || DisplayLost()) return;
  SDL_Event e;
  while (PollDesktopEvent(e)) OnEvent(e);
  UpdateJoysticks();
}

bool GetWindowThreadMessage(Message& msg) {
  for (;;) {
    PumpWindowEvents();
    if (PeekMessage(msg, true)) return msg.message != WM_QUIT;
    bool desktop = !IsHeadless() && D().videoStarted;
    WaitForMessage(desktop ? 5 : 50);
  }
}

void SetHeadlessDesktop(const Rect& desktop, const Rect& workArea) {
  std::lock_guard lk(D().m);
  D().headlessDesktop = desktop;
  D().headlessWork = workArea;
}

void SetHeadlessCursorPos(int x, int y) {
  std::lock_guard lk(D().m);
  D().cursorX = x;
  D().cursorY = y;
}

}  // namespace platform
