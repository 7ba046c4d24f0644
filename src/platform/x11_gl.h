#pragma once

struct SDL_Window;

// For the display only: what the window's X server offers for drawing.
namespace platform {

// Whether GL on the window's X server could draw on a graphics card:
// the server offers direct rendering (DRI) or a card maker's own GL
// extension. Without them (a virtual or remote X server) GL draws in
// software, dearer than the library's own software renderer and slow to
// start. True when the window is not an X window.
bool OffersHardwareGl(SDL_Window* window);

}  // namespace platform
