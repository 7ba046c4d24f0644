#include "platform/window_modes.h"

#include <SDL.h>

#include "platform/display.h"
#include "platform/window_sdl.h"

namespace platform {

bool AttachDisplayToWindow(WindowHandle hwnd) {
  if (!IsWindowObject(hwnd)) return false;
  SDL_Window* window = GetSdlWindow(hwnd);
  if (window) AttachDisplayWindow(window);
  return true;
}

bool SetWindowFullScreen(WindowHandle hwnd, bool fullScreen) {
  if (!IsWindowObject(hwnd)) return false;
  SDL_Window* window = GetSdlWindow(hwnd);
  if (!window) return true;
  return SDL_SetWindowFullscreen(window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}

bool MaximizeWindow(WindowHandle hwnd) {
  if (!IsWindowObject(hwnd)) return false;
  if (SDL_Window* window = GetSdlWindow(hwnd)) SDL_MaximizeWindow(window);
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
