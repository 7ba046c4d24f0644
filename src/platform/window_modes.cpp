/*
 * Switches a window between its windowed shape and covering its display, and reports its
 * full-screen, minimised and maximised states. SetWindowFullScreen takes one of three paths:
 * without an SDL window it records the handle's id, without a window manager it resizes the window
 * itself, and otherwise it asks through SDL. The first two paths keep their state by handle id
 * under one mutex.
 */
#include "platform/window_modes.h"

#include <SDL.h>

#include <map>
#include <mutex>
#include <set>

#include "platform/display.h"
#include "platform/display_lost.h"
#include "platform/window_sdl.h"
#include "platform/window_x11.h"

namespace platform {

bool AttachDisplayToWindow(WindowHandle hwnd) {
  if (!IsWindowObject(hwnd)) return false;
  SDL_Window* window = GetSdlWindow(hwnd);
  if (window) AttachDisplayWindow(window);
  return true;
}

namespace {

// The windowed place and shape of a window that covers its display by
// itself, kept to go back to; and the headless windows made full screen.
struct Windowed {
  // A maxWidth of 0 means no maximum size was set, so the limit is neither raised nor restored.
  int x = 0, y = 0, width = 0, height = 0, maxWidth = 0, maxHeight = 0;
  bool bordered = true;
};
// Held only while the two containers are read or changed, not across SDL calls.
std::mutex g_m;
std::map<uint32_t, Windowed> g_covering;
std::set<uint32_t> g_headlessFull;

// Without a window manager the window is its own full screen: no frame, at
// the origin of its display, its size.
bool CoverDisplay(WindowHandle hwnd, SDL_Window* window) {
  const int display = SDL_GetWindowDisplayIndex(window);
  SDL_Rect b;
  if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &b) != 0) return false;
  Windowed was;
  SDL_GetWindowPosition(window, &was.x, &was.y);
  SDL_GetWindowSize(window, &was.width, &was.height);
  SDL_GetWindowMaximumSize(window, &was.maxWidth, &was.maxHeight);
  was.bordered = (SDL_GetWindowFlags(window) & SDL_WINDOW_BORDERLESS) == 0;
  {
    std::lock_guard lk(g_m);
    // Saved before the first change below, since afterwards SDL would report the covering shape.
    g_covering.emplace(hwnd.id, was);
  }
  SDL_SetWindowBordered(window, SDL_FALSE);
  // SDL cuts a requested size to the maximum, so the limit is raised first: with a limit of 800 x
  // 600 on a 1920 x 1080 display, the window would otherwise stay at 800 x 600.
  if (was.maxWidth > 0 && (was.maxWidth < b.w || was.maxHeight < b.h)) SDL_SetWindowMaximumSize(window, b.w, b.h);
  SDL_SetWindowPosition(window, b.x, b.y);
  SDL_SetWindowSize(window, b.w, b.h);
  return true;
}

void UncoverDisplay(WindowHandle hwnd, SDL_Window* window) {
  Windowed was;
  {
    std::lock_guard lk(g_m);
    auto it = g_covering.find(hwnd.id);
    // Going back without having covered the display changes nothing.
    if (it == g_covering.end()) return;
    was = it->second;
    g_covering.erase(it);
  }
  SDL_SetWindowBordered(window, was.bordered ? SDL_TRUE : SDL_FALSE);
  SDL_SetWindowSize(window, was.width, was.height);
  if (was.maxWidth > 0) SDL_SetWindowMaximumSize(window, was.maxWidth, was.maxHeight);
  SDL_SetWindowPosition(window, was.x, was.y);
}

}  // namespace

bool SetWindowFullScreen(WindowHandle hwnd, bool fullScreen) {
  if (!IsWindowObject(hwnd)) return false;
  SDL_Window* window = GetSdlWindow(hwnd);
  if (!window) {
    std::lock_guard lk(g_m);
    if (fullScreen)
      g_headlessFull.insert(hwnd.id);
    else
      g_headlessFull.erase(hwnd.id);
    return true;
  }
  if (DisplayLost()) return false;
  if (!HasWindowManager(window)) {
    if (!fullScreen) {
      UncoverDisplay(hwnd, window);
      return true;
    }
    {
      std::lock_guard lk(g_m);
      if (g_covering.count(hwnd.id)) return true;
    }
    return CoverDisplay(hwnd, window);
  }
  if (SDL_SetWindowFullscreen(window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return false;
  // A shown window is full screen once the manager has made it so.
  if (fullScreen && (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN))
    AwaitDesktopClientRect(window, 1000, [](const Rect& now) { return FillsItsDisplay(now); });
  // The wait's result is not used: true means the request was accepted, even if the window does
  // not fill its display within 1000 ms.
  return true;
}

bool IsWindowFullScreen(WindowHandle hwnd) {
  SDL_Window* window = GetSdlWindow(hwnd);
  if (!window) {
    std::lock_guard lk(g_m);
    return g_headlessFull.count(hwnd.id) != 0;
  }
  Rect client;
  // The measured rectangle decides when X11 can give it, so a window that covered its display
  // itself counts too; SDL's flag is only the fallback.
  if (DesktopClientRect(window, client)) return FillsItsDisplay(client);
  return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
}

bool MaximizeWindow(WindowHandle hwnd) {
  if (!IsWindowObject(hwnd)) return false;
  if (SDL_Window* window = GetSdlWindow(hwnd); window && !DisplayLost()) SDL_MaximizeWindow(window);
  // True even when nothing was maximised, as without an SDL window or after the display is lost.
  return true;
}

bool IsWindowMinimized(WindowHandle hwnd) {
  SDL_Window* window = GetSdlWindow(hwnd);
  return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0;
}

bool IsWindowMaximized(WindowHandle hwnd) {
  SDL_Window* window = GetSdlWindow(hwnd);
  return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED) != 0;
}

}  // namespace platform
