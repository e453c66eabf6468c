// The native window system behind SDL: display descriptors, X11 window ids and names, asking
// the window manager to activate a window, and popups shown without the keyboard focus.
#include "sdl_native.h"

#include <dlfcn.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstring>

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

// A function of the X client library that SDL has already loaded; the program does not
// link the library itself.
template <typename Function>
Function X11Function(const char* name)
{
    void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr) {
        return nullptr;
    }
    auto function = reinterpret_cast<Function>(dlsym(library, name));
    // The library stays loaded by SDL, so the function outlives this handle.
    dlclose(library);
    return function;
}

// Picks the focus changes made from the given request on, so that they can be taken out of
// the queue before SDL reads them.
Bool IsFocusChangeSince(Display*, XEvent* event, XPointer firstSerial)
{
    unsigned long first = *reinterpret_cast<unsigned long*>(firstSerial);
    // Serials wrap around; the difference tells which side of the first one an event lies.
    return (event->type == FocusIn || event->type == FocusOut) &&
           static_cast<long>(event->xany.serial - first) >= 0;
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

void NativeSetX11Name(SDL_Window* window, const char* title)
{
    SDL_SysWMinfo info;
    if (!WindowInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    using InternAtom = Atom (*)(Display*, const char*, Bool);
    using ChangeProperty = int (*)(Display*, Window, Atom, Atom, int, int, const unsigned char*, int);
    auto internAtom = X11Function<InternAtom>("XInternAtom");
    auto changeProperty = X11Function<ChangeProperty>("XChangeProperty");
    if (internAtom == nullptr || changeProperty == nullptr) {
        return;
    }
    Display* display = info.info.x11.display;
    Atom utf8 = internAtom(display, "UTF8_STRING", False);
    changeProperty(display, info.info.x11.window, XA_WM_NAME, utf8, 8, PropModeReplace,
                   reinterpret_cast<const unsigned char*>(title), static_cast<int>(strlen(title)));
}

void NativeX11Activate(SDL_Window* window)
{
    SDL_SysWMinfo info;
    if (!WindowInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    using InternAtom = Atom (*)(Display*, const char*, Bool);
    using SendEvent = Status (*)(Display*, Window, Bool, long, XEvent*);
    using Flush = int (*)(Display*);
    auto internAtom = X11Function<InternAtom>("XInternAtom");
    auto sendEvent = X11Function<SendEvent>("XSendEvent");
    auto flush = X11Function<Flush>("XFlush");
    if (internAtom == nullptr || sendEvent == nullptr || flush == nullptr) {
        return;
    }
    Display* display = info.info.x11.display;
    XEvent event;
    memset(&event, 0, sizeof(event));
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = info.info.x11.window;
    event.xclient.message_type = internAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    // The request is made for the user, who has just started the program again, so it says
    // so (source 2) rather than passing as the program's own wish that focus-stealing
    // prevention may refuse.
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = CurrentTime;
    sendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
              &event);
    flush(display);
}

bool NativeX11CopyArea(SDL_Window* window, void** gc, int x, int y, int width, int height, int dx, int dy)
{
    SDL_SysWMinfo info;
    if (!WindowInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    using CreateGc = GC (*)(Display*, Drawable, unsigned long, XGCValues*);
    using CopyArea = int (*)(Display*, Drawable, Drawable, GC, int, int, unsigned, unsigned, int, int);
    using Flush = int (*)(Display*);
    auto copyArea = X11Function<CopyArea>("XCopyArea");
    auto flush = X11Function<Flush>("XFlush");
    if (copyArea == nullptr || flush == nullptr) {
        return false;
    }
    Display* display = info.info.x11.display;
    if (*gc == nullptr) {
        auto createGc = X11Function<CreateGc>("XCreateGC");
        if (createGc == nullptr) {
            return false;
        }
        // Graphics exposures stay on: a part of the source that another window hides has no
        // pixels on a server without backing store, and the server says where they are missing.
        XGCValues values;
        memset(&values, 0, sizeof(values));
        values.graphics_exposures = True;
        *gc = createGc(display, info.info.x11.window, GCGraphicsExposures, &values);
        if (*gc == nullptr) {
            return false;
        }
    }
    copyArea(display, info.info.x11.window, info.info.x11.window, static_cast<GC>(*gc), x, y,
             static_cast<unsigned>(width), static_cast<unsigned>(height), x + dx, y + dy);
    flush(display);
    return true;
}

void NativeX11FreeGc(SDL_Window* window, void* gc)
{
    SDL_SysWMinfo info;
    if (gc == nullptr || !WindowInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    if (auto freeGc = X11Function<int (*)(Display*, GC)>("XFreeGC")) {
        freeGc(info.info.x11.display, static_cast<GC>(gc));
    }
}

unsigned long NativeX11Exposed(const SDL_SysWMmsg* message)
{
    if (message == nullptr || message->subsystem != SDL_SYSWM_X11 ||
        message->msg.x11.event.type != GraphicsExpose) {
        return 0;
    }
    return static_cast<unsigned long>(message->msg.x11.event.xgraphicsexpose.drawable);
}

void NativeShowWithoutFocus(SDL_Window* window)
{
    SDL_SysWMinfo info;
    using GetInputFocus = int (*)(Display*, Window*, int*);
    using SetInputFocus = int (*)(Display*, Window, int, Time);
    using NextRequest = unsigned long (*)(Display*);
    using Sync = int (*)(Display*, Bool);
    using CheckIfEvent = Bool (*)(Display*, XEvent*, Bool(*)(Display*, XEvent*, XPointer), XPointer);
    auto getInputFocus = X11Function<GetInputFocus>("XGetInputFocus");
    auto setInputFocus = X11Function<SetInputFocus>("XSetInputFocus");
    auto nextRequest = X11Function<NextRequest>("XNextRequest");
    auto sync = X11Function<Sync>("XSync");
    auto checkIfEvent = X11Function<CheckIfEvent>("XCheckIfEvent");
    if (!WindowInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || getInputFocus == nullptr ||
        setInputFocus == nullptr || nextRequest == nullptr || sync == nullptr || checkIfEvent == nullptr) {
        SDL_ShowWindow(window);
        return;
    }
    Display* display = info.info.x11.display;
    Window before = 0, after = 0;
    int revertBefore = RevertToNone, revertAfter = RevertToNone;
    getInputFocus(display, &before, &revertBefore);
    unsigned long firstSerial = nextRequest(display);
    SDL_ShowWindow(window);
    getInputFocus(display, &after, &revertAfter);
    if (after != info.info.x11.window || before == after) {
        return;  // a window manager keeps override-redirect windows out of the focus itself
    }
    setInputFocus(display, before, revertBefore, CurrentTime);
    sync(display, False);
    // The focus went to the popup and came straight back. SDL would read that as the owner
    // losing and regaining the keyboard and synthesise releases and presses of the keys held;
    // the user changed nothing, so SDL is not told.
    XEvent event;
    while (checkIfEvent(display, &event, IsFocusChangeSince, reinterpret_cast<XPointer>(&firstSerial))) {
    }
}

NativeDensity NativeX11Density()
{
    // No window exists yet when the factor is chosen, so the display is opened for the
    // question alone; XResourceManagerString holds the root window's RESOURCE_MANAGER as it
    // was read at opening.
    NativeDensity density;
    auto open = X11Function<Display* (*)(const char*)>("XOpenDisplay");
    auto close = X11Function<int (*)(Display*)>("XCloseDisplay");
    auto resources = X11Function<char* (*)(Display*)>("XResourceManagerString");
    auto screen = X11Function<int (*)(Display*)>("XDefaultScreen");
    auto width = X11Function<int (*)(Display*, int)>("XDisplayWidth");
    auto widthMm = X11Function<int (*)(Display*, int)>("XDisplayWidthMM");
    if (open == nullptr || close == nullptr || resources == nullptr || screen == nullptr ||
        width == nullptr || widthMm == nullptr) {
        return density;
    }
    Display* display = open(nullptr);
    if (display == nullptr) {
        return density;
    }
    if (const char* text = resources(display)) {
        density.resources = text;
    }
    int number = screen(display);
    density.widthPx = width(display, number);
    density.widthMm = widthMm(display, number);
    close(display);
    return density;
}

}  // namespace backend
