/*
 * Detects an X server on which no window manager has announced itself, and there lays a window
 * over its display with direct Xlib calls. Both entry points first get the X handles through one
 * helper, and without them answer false or do nothing.
 */
#include "platform/app/sdl/bare_x11.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace platform::sdl {

namespace {

bool X11Of(SDL_Window* window, SDL_SysWMinfo& info) {
  // SDL reads the caller's version from the struct to know its layout, so this must be set before
  // the query.
  SDL_VERSION(&info.version);
  return window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
}

}  // namespace

bool OnBareX11(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  if (!X11Of(window, info)) return false;
  Display* d = info.info.x11.display;
  // Passing True looks the atom up without creating it: None means no client has ever named it, so
  // no window manager has announced itself.
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return true;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // A missing property still returns Success, with a count of zero, so the status alone proves
  // nothing.
  const bool announced = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW,
                                            &type, &format, &count, &after, &data) == Success &&
                         data && count > 0;
  if (data) XFree(data);
  return !announced;
#else
  (void)window;
  return false;
#endif
}

void CoverDisplay(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  if (!X11Of(window, info)) return;
  SDL_Rect bounds;
  if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &bounds) != 0) return;
  Display* d = info.info.x11.display;
  XMoveResizeWindow(d, info.info.x11.window, bounds.x, bounds.y, static_cast<unsigned>(bounds.w),
                    static_cast<unsigned>(bounds.h));
  XRaiseWindow(d, info.info.x11.window);
  XSync(d, False);
#else
  (void)window;
#endif
}

}  // namespace platform::sdl
