// What the backend needs from the native window system under SDL. Kept in a file of its own
// because the native headers define macros (None, Status, ...) that clash with the seam.
#pragma once

struct SDL_Window;

namespace backend {

// The descriptor of the display connection the window lives on, -1 when the driver has none
// that can be waited on.
int NativeDisplayFd(SDL_Window* window);

// The X11 window id of the window; 0 on other drivers.
unsigned long NativeX11Window(SDL_Window* window);

}  // namespace backend
