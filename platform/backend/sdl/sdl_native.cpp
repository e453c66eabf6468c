#include "sdl_native.h"

#include <dlfcn.h>

#include <SDL.h>
#include <SDL_syswm.h>

namespace backend {

namespace {

bool WindowInfo(SDL_Window* window, SDL_SysWMinfo* info)
{
    SDL_VERSION(&info->version);
    return window != nullptr && SDL_GetWindowWMInfo(window, info);
}

int WaylandDisplayFd(wl_display* display)
{
    // SDL has loaded the Wayland client library itself; the program does not link it.
    void* library = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr) {
        return -1;
    }
    using GetFd = int (*)(wl_display*);
    auto getFd = reinterpret_cast<GetFd>(dlsym(library, "wl_display_get_fd"));
    int fd = getFd != nullptr ? getFd(display) : -1;
    dlclose(library);
    return fd;
}

}  // namespace

int NativeDisplayFd(SDL_Window* window)
{
    SDL_SysWMinfo info;
    if (!WindowInfo(window, &info)) {
        return -1;
    }
    switch (info.subsystem) {
    case SDL_SYSWM_X11:
        return ConnectionNumber(info.info.x11.display);
    case SDL_SYSWM_WAYLAND:
        return WaylandDisplayFd(info.info.wl.display);
    default:
        return -1;
    }
}

unsigned long NativeX11Window(SDL_Window* window)
{
    SDL_SysWMinfo info;
    if (!WindowInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return 0;
    }
    return (unsigned long)info.info.x11.window;
}

}  // namespace backend
