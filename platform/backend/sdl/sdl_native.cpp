// The native window system behind SDL: display descriptors, X11 window ids and names, what
// each window is to the window manager, asking it to activate a window or setting the focus
// where none runs, and popups shown without the keyboard focus.
#include "sdl_native.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>

#include <cstring>
#include <vector>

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

std::atomic<bool> connectionLost{false};

// The client library calls this when the connection to the server breaks, and ends the process
// once it returns. The process's exit handlers then run, and a window destroyed there would
// wait for an answer from a server that is gone.
int NoteConnectionLost(Display*)
{
    connectionLost = true;
    static const char line[] = "zanso: the connection to the display was lost\n";
    ssize_t written = write(STDERR_FILENO, line, sizeof(line) - 1);
    (void)written;
    return 0;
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

// The X client calls the window-manager conventions and the copies inside a window need, found
// once.
struct X11Calls {
    Atom (*internAtom)(Display*, const char*, Bool) = nullptr;
    int (*changeProperty)(Display*, Window, Atom, Atom, int, int, const unsigned char*, int) = nullptr;
    int (*deleteProperty)(Display*, Window, Atom) = nullptr;
    int (*getWindowProperty)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                             unsigned long*, unsigned char**) = nullptr;
    int (*free)(void*) = nullptr;
    XWMHints* (*getWMHints)(Display*, Window) = nullptr;
    int (*setWMHints)(Display*, Window, XWMHints*) = nullptr;
    Status (*sendEvent)(Display*, Window, Bool, long, XEvent*) = nullptr;
    int (*sync)(Display*, Bool) = nullptr;
    XErrorHandler (*setErrorHandler)(XErrorHandler) = nullptr;
    int (*getInputFocus)(Display*, Window*, int*) = nullptr;
    int (*setInputFocus)(Display*, Window, int, Time) = nullptr;
    Bool (*checkIfEvent)(Display*, XEvent*, Bool (*)(Display*, XEvent*, XPointer), XPointer) = nullptr;
    Status (*getWindowAttributes)(Display*, Window, XWindowAttributes*) = nullptr;
    GC (*createGc)(Display*, Drawable, unsigned long, XGCValues*) = nullptr;
    int (*freeGc)(Display*, GC) = nullptr;
    int (*copyArea)(Display*, Drawable, Drawable, GC, int, int, unsigned, unsigned, int, int) = nullptr;
    int (*flush)(Display*) = nullptr;
    bool ok = false;
};

const X11Calls& X11()
{
    static X11Calls calls = [] {
        X11Calls c;
        c.internAtom = X11Function<decltype(c.internAtom)>("XInternAtom");
        c.changeProperty = X11Function<decltype(c.changeProperty)>("XChangeProperty");
        c.deleteProperty = X11Function<decltype(c.deleteProperty)>("XDeleteProperty");
        c.getWindowProperty = X11Function<decltype(c.getWindowProperty)>("XGetWindowProperty");
        c.free = X11Function<decltype(c.free)>("XFree");
        c.getWMHints = X11Function<decltype(c.getWMHints)>("XGetWMHints");
        c.setWMHints = X11Function<decltype(c.setWMHints)>("XSetWMHints");
        c.sendEvent = X11Function<decltype(c.sendEvent)>("XSendEvent");
        c.sync = X11Function<decltype(c.sync)>("XSync");
        c.setErrorHandler = X11Function<decltype(c.setErrorHandler)>("XSetErrorHandler");
        c.getInputFocus = X11Function<decltype(c.getInputFocus)>("XGetInputFocus");
        c.setInputFocus = X11Function<decltype(c.setInputFocus)>("XSetInputFocus");
        c.checkIfEvent = X11Function<decltype(c.checkIfEvent)>("XCheckIfEvent");
        c.getWindowAttributes = X11Function<decltype(c.getWindowAttributes)>("XGetWindowAttributes");
        c.createGc = X11Function<decltype(c.createGc)>("XCreateGC");
        c.freeGc = X11Function<decltype(c.freeGc)>("XFreeGC");
        c.copyArea = X11Function<decltype(c.copyArea)>("XCopyArea");
        c.flush = X11Function<decltype(c.flush)>("XFlush");
        c.ok = c.internAtom && c.changeProperty && c.deleteProperty && c.getWindowProperty && c.free &&
               c.getWMHints && c.setWMHints && c.sendEvent && c.sync && c.setErrorHandler &&
               c.getInputFocus && c.setInputFocus && c.checkIfEvent && c.getWindowAttributes && c.createGc &&
               c.freeGc && c.copyArea && c.flush;
        return c;
    }();
    return calls;
}

// The X11 display and window of an SDL window, when it has them and the calls were found.
struct X11Target {
    Display* display = nullptr;
    Window window = 0;
    explicit operator bool() const { return display != nullptr && window != 0; }
};

X11Target TargetOf(SDL_Window* window)
{
    SDL_SysWMinfo info;
    if (!X11().ok || !WindowInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return {};
    }
    return X11Target{info.info.x11.display, info.info.x11.window};
}

int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// Requests about windows that another client owns (the window manager's) may fail when that
// window has gone; Xlib's default answer to an error would end the program. While the trap
// stands, errors are dropped; it waits for the server at both ends so that only its own
// requests fall under it.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display) : display_(display)
    {
        X11().sync(display_, False);
        previous_ = X11().setErrorHandler(IgnoreXError);
    }
    ~ErrorTrap()
    {
        X11().sync(display_, False);
        X11().setErrorHandler(previous_);
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

private:
    Display* display_;
    XErrorHandler previous_ = nullptr;
};

Atom AtomNamed(Display* display, const char* name)
{
    return X11().internAtom(display, name, False);
}

// The first value of a 32-bit property, 0 when it is missing.
unsigned long FirstValue(Display* display, Window window, Atom property, Atom type)
{
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    unsigned long value = 0;
    if (X11().getWindowProperty(display, window, property, 0, 1, False, type, &actual, &format, &count,
                                &after, &data) == Success &&
        data != nullptr) {
        if (actual == type && format == 32 && count >= 1) {
            value = reinterpret_cast<unsigned long*>(data)[0];
        }
        X11().free(data);
    }
    return value;
}

bool Viewable(Display* display, Window window)
{
    XWindowAttributes attributes;
    return X11().getWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// Picks the property change that TimeNow makes.
struct TimeProbe {
    Window window;
    Atom property;
};

Bool IsTimeProbe(Display*, XEvent* event, XPointer probe)
{
    const TimeProbe* p = reinterpret_cast<const TimeProbe*>(probe);
    return event->type == PropertyNotify && event->xproperty.window == p->window &&
           event->xproperty.atom == p->property;
}

// The server's current time, read from the notice of an empty change to a property of the
// window (SDL listens for property changes on its windows); CurrentTime when none comes.
Time TimeNow(Display* display, Window window)
{
    TimeProbe probe{window, AtomNamed(display, "_ZANSO_TIME")};
    X11().changeProperty(display, window, probe.property, XA_CARDINAL, 32, PropModeAppend, nullptr, 0);
    X11().sync(display, False);
    XEvent event;
    if (X11().checkIfEvent(display, &event, IsTimeProbe, reinterpret_cast<XPointer>(&probe))) {
        return event.xproperty.time;
    }
    return CurrentTime;
}

void SetAtoms(Display* display, Window window, const char* property, const std::vector<Atom>& atoms)
{
    X11().changeProperty(display, window, AtomNamed(display, property), XA_ATOM, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*>(atoms.data()),
                         static_cast<int>(atoms.size()));
}

std::vector<Atom> GetAtoms(Display* display, Window window, const char* property)
{
    std::vector<Atom> atoms;
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (X11().getWindowProperty(display, window, AtomNamed(display, property), 0, 64, False, XA_ATOM, &actual,
                                &format, &count, &after, &data) == Success &&
        data != nullptr) {
        if (actual == XA_ATOM && format == 32) {
            const unsigned long* values = reinterpret_cast<const unsigned long*>(data);
            atoms.assign(values, values + count);
        }
        X11().free(data);
    }
    return atoms;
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

namespace {}  // namespace

bool NativeX11CopyArea(SDL_Window* window, void** gc, int x, int y, int width, int height, int dx, int dy)
{
    SDL_SysWMinfo info;
    const X11Calls& calls = X11();
    if (!calls.ok || !WindowInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    Display* display = info.info.x11.display;
    if (*gc == nullptr) {
        // Graphics exposures stay on: a part of the source that another window hides has no
        // pixels on a server without backing store, and the server says where they are missing.
        XGCValues values;
        memset(&values, 0, sizeof(values));
        values.graphics_exposures = True;
        *gc = calls.createGc(display, info.info.x11.window, GCGraphicsExposures, &values);
        if (*gc == nullptr) {
            return false;
        }
    }
    calls.copyArea(display, info.info.x11.window, info.info.x11.window, static_cast<GC>(*gc), x, y,
                   static_cast<unsigned>(width), static_cast<unsigned>(height), x + dx, y + dy);
    // Sent at once, so that the server copies while the program paints what was uncovered.
    calls.flush(display);
    return true;
}

void NativeX11FreeGc(SDL_Window* window, void* gc)
{
    SDL_SysWMinfo info;
    if (gc == nullptr || !X11().ok || !WindowInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    X11().freeGc(info.info.x11.display, static_cast<GC>(gc));
}

unsigned long NativeX11Exposed(const SDL_SysWMmsg* message)
{
    if (message == nullptr || message->subsystem != SDL_SYSWM_X11 ||
        message->msg.x11.event.type != GraphicsExpose) {
        return 0;
    }
    return static_cast<unsigned long>(message->msg.x11.event.xgraphicsexpose.drawable);
}

void NativeX11Describe(SDL_Window* window, NativeRole role, SDL_Window* owner, SDL_Window* transientFor,
                       bool resizable)
{
    X11Target target = TargetOf(window);
    if (!target) {
        return;
    }
    Display* display = target.display;
    const char* type = "_NET_WM_WINDOW_TYPE_NORMAL";
    switch (role) {
    case NativeRole::Normal:
        break;
    case NativeRole::Dialog:
        type = "_NET_WM_WINDOW_TYPE_DIALOG";
        break;
    case NativeRole::PopupMenu:
        type = "_NET_WM_WINDOW_TYPE_POPUP_MENU";
        break;
    case NativeRole::DropDownMenu:
        type = "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU";
        break;
    }
    SetAtoms(display, target.window, "_NET_WM_WINDOW_TYPE", {AtomNamed(display, type)});

    // SDL names a group leader that is no window at all; the group is the owner's, whose
    // leader is itself, so that the window manager treats a dialog and its main window as
    // one program.
    X11Target leader = owner != nullptr ? TargetOf(owner) : target;
    if (XWMHints* hints = X11().getWMHints(display, target.window)) {
        hints->flags |= WindowGroupHint;
        hints->window_group = leader ? leader.window : target.window;
        X11().setWMHints(display, target.window, hints);
        X11().free(hints);
    } else {
        XWMHints fresh = {};
        fresh.flags = InputHint | WindowGroupHint;
        fresh.input = True;
        fresh.window_group = leader ? leader.window : target.window;
        X11().setWMHints(display, target.window, &fresh);
    }

    Atom transientAtom = AtomNamed(display, "WM_TRANSIENT_FOR");
    X11Target parent = transientFor != nullptr ? TargetOf(transientFor) : X11Target{};
    if (parent) {
        X11().changeProperty(display, target.window, transientAtom, XA_WINDOW, 32, PropModeReplace,
                             reinterpret_cast<const unsigned char*>(&parent.window), 1);
    } else {
        // SDL marks a window transient for the root when no window manager runs.
        X11().deleteProperty(display, target.window, transientAtom);
    }

    if (role == NativeRole::Dialog) {
        // The Motif hints, which window managers read for the buttons and the actions they
        // offer: a dialog moves and closes, and resizes only when its style says so.
        constexpr long FUNCTIONS = 1, DECORATIONS = 2;
        constexpr long FUNC_RESIZE = 2, FUNC_MOVE = 4, FUNC_CLOSE = 32;
        constexpr long DECOR_BORDER = 2, DECOR_RESIZEH = 4, DECOR_TITLE = 8, DECOR_MENU = 16;
        long motif[5] = {FUNCTIONS | DECORATIONS, FUNC_MOVE | FUNC_CLOSE | (resizable ? FUNC_RESIZE : 0),
                         DECOR_BORDER | DECOR_TITLE | DECOR_MENU | (resizable ? DECOR_RESIZEH : 0), 0, 0};
        Atom motifAtom = AtomNamed(display, "_MOTIF_WM_HINTS");
        X11().changeProperty(display, target.window, motifAtom, motifAtom, 32, PropModeReplace,
                             reinterpret_cast<const unsigned char*>(motif), 5);
    }
}

void NativeX11SetModal(SDL_Window* window, bool modal)
{
    X11Target target = TargetOf(window);
    if (!target) {
        return;
    }
    Display* display = target.display;
    Atom modalAtom = AtomNamed(display, "_NET_WM_STATE_MODAL");
    if (Viewable(display, target.window) && NativeX11HasWindowManager(window)) {
        // The window manager owns the state of a shown window and is asked to change it.
        XEvent event;
        memset(&event, 0, sizeof(event));
        event.xclient.type = ClientMessage;
        event.xclient.display = display;
        event.xclient.window = target.window;
        event.xclient.message_type = AtomNamed(display, "_NET_WM_STATE");
        event.xclient.format = 32;
        event.xclient.data.l[0] = modal ? 1 : 0;
        event.xclient.data.l[1] = static_cast<long>(modalAtom);
        event.xclient.data.l[3] = 1;
        X11().sendEvent(display, DefaultRootWindow(display), False,
                        SubstructureRedirectMask | SubstructureNotifyMask, &event);
        return;
    }
    std::vector<Atom> states = GetAtoms(display, target.window, "_NET_WM_STATE");
    std::erase(states, modalAtom);
    if (modal) {
        states.push_back(modalAtom);
    }
    SetAtoms(display, target.window, "_NET_WM_STATE", states);
}

bool NativeX11HasWindowManager(SDL_Window* window)
{
    X11Target target = TargetOf(window);
    if (!target) {
        return false;
    }
    // A conforming window manager names a window of its own on the root, which names itself
    // again; a stale name left by one that has gone names a window that is no more.
    Display* display = target.display;
    Atom check = AtomNamed(display, "_NET_SUPPORTING_WM_CHECK");
    unsigned long named = FirstValue(display, DefaultRootWindow(display), check, XA_WINDOW);
    if (named == 0) {
        return false;
    }
    ErrorTrap trap(display);
    return FirstValue(display, named, check, XA_WINDOW) == named;
}

bool NativeX11HasFocus(SDL_Window* window)
{
    X11Target target = TargetOf(window);
    if (!target) {
        return false;
    }
    Window focus = 0;
    int revert = RevertToNone;
    X11().getInputFocus(target.display, &focus, &revert);
    return focus == target.window;
}

void NativeX11TakeFocus(SDL_Window* window, bool manager)
{
    X11Target target = TargetOf(window);
    if (!target) {
        return;
    }
    Display* display = target.display;
    Time now = TimeNow(display, target.window);
    if (manager) {
        XEvent event;
        memset(&event, 0, sizeof(event));
        event.xclient.type = ClientMessage;
        event.xclient.display = display;
        event.xclient.window = target.window;
        event.xclient.message_type = AtomNamed(display, "_NET_ACTIVE_WINDOW");
        event.xclient.format = 32;
        event.xclient.data.l[0] = 1;  // asked by the program itself
        event.xclient.data.l[1] = static_cast<long>(now);
        X11().sendEvent(display, DefaultRootWindow(display), False,
                        SubstructureRedirectMask | SubstructureNotifyMask, &event);
        X11().sync(display, False);
        return;
    }
    // A window that is not viewable cannot take the focus, and asking would be an error.
    ErrorTrap trap(display);
    if (Viewable(display, target.window)) {
        // When the window goes, the focus falls back to the root, where the keys follow the
        // pointer, instead of to no window at all.
        X11().setInputFocus(display, target.window, RevertToPointerRoot, now);
    }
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

void NativeX11WatchConnection()
{
    using SetIOErrorHandler = int (*(*)(int (*)(Display*)))(Display*);
    if (auto set = X11Function<SetIOErrorHandler>("XSetIOErrorHandler")) {
        set(NoteConnectionLost);
    }
}

bool NativeX11ConnectionLost()
{
    return connectionLost;
}

}  // namespace backend
