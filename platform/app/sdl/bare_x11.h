#pragma once
// An X server with no window manager (Xvfb, a kiosk) honours no fullscreen request: SDL then
// records the screen's size for the window while the X window keeps its own, and the game would
// lay out for a screen it does not cover. These put the window over the screen by hand there.
struct SDL_Window;

namespace platform::sdl {

// Whether the window is on X with no window manager running (none has announced itself on the
// root window); false on any other video driver.
bool OnBareX11(SDL_Window* window);
// Moves and sizes the X window to cover its display, on top, and waits for the server.
void CoverDisplay(SDL_Window* window);

}  // namespace platform::sdl
