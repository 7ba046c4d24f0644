/*
 * Asks the window's X server for direct-rendering extensions by name; the first one found settles
 * the answer.
 */
#include "platform/x11_gl.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <initializer_list>

namespace platform {

bool OffersHardwareGl(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL reads this version before it fills info, so it must be set first.
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
    return true;
  for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
    int opcode = 0, event = 0, error = 0;
    if (XQueryExtension(info.info.x11.display, extension, &opcode, &event, &error)) return true;
  }
  return false;
}

}  // namespace platform
