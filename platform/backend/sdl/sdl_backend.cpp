// Surfaces, frames, icons and cursors on SDL windows. Event translation and waiting are in
// sdl_events.cpp.
#include "sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "sdl_native.h"
#include "sdl_scale.h"
#include "sdl_wayland.h"

namespace backend {

namespace {

// Length of the well-formed UTF-8 sequence at the start of `text`, or 0 if it does not
// start one: overlong forms, surrogates and code points past U+10FFFF are not well formed.
size_t SequenceLength(const unsigned char* text, size_t left)
{
    unsigned char lead = text[0];
    if (lead < 0x80) {
        return 1;
    }
    size_t length;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (left < length || text[1] < low || text[1] > high) {
        return 0;
    }
    for (size_t i = 2; i < length; i++) {
        if (text[i] < 0x80 || text[i] > 0xBF) {
            return 0;
        }
    }
    return length;
}

// The display takes titles as UTF-8 only, and a title that is not would be dropped or
// shown as another encoding; each byte that starts no well-formed sequence becomes U+FFFD.
std::string WellFormedTitle(const std::string& title)
{
    std::string result;
    result.reserve(title.size());
    const unsigned char* text = reinterpret_cast<const unsigned char*>(title.data());
    size_t i = 0;
    while (i < title.size()) {
        size_t length = SequenceLength(text + i, title.size() - i);
        if (length == 0) {
            result += "\xEF\xBF\xBD";
            i++;
        } else {
            result.append(title, i, length);
            i += length;
        }
    }
    return result;
}

// The frame's pixel layout: 0x00RRGGBB in a 32-bit word.
constexpr Uint32 FRAME_FORMAT = SDL_PIXELFORMAT_RGB888;

// Cursor images kept before the cache starts over; the program uses a handful.
constexpr size_t MAX_CACHED_CURSORS = 64;

// Hints that make SDL behave as a desktop program's display layer rather than a game's.
void SetDesktopHints()
{
    // The window framebuffer is then the X shared-memory image (or wl_shm) instead of a GL
    // texture: a fraction of the memory and of the start-up time.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A Wayland session is served by its own compositor first; X11 (its compatibility server
    // or a separate one) is the fallback SDL tries when the Wayland driver cannot start, and
    // the only choice when the compositor offers no seat, on which SDL's driver would crash.
    // Only the desktop's own display servers: a console program must not take over the screen
    // through KMS when there is no desktop. A driver whose display is not named is not tried,
    // so it cannot add complaints of its own to ours. A user's SDL_VIDEODRIVER still wins.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    bool hasWayland = wayland != nullptr && *wayland != '\0' && WaylandUsable(wayland);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, hasWayland ? "wayland,x11" : "x11");
    // An editor must not keep the screen saver away nor turn off the compositor.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Ctrl+C and SIGTERM keep their ordinary meaning; the window manager alone decides when
    // the program ends, so closing the last window is only a close request.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A drag that leaves the window keeps reporting real coordinates, as under capture.
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "1");
    // A click that activates a window is delivered to it, as on Windows; SDL would drop one
    // read within a few milliseconds of the focus, as the first click on a window just shown
    // is when the program is slow to read its events.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // A composition of more than a few Japanese characters reaches the program whole instead
    // of cut at 32 bytes.
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
}

std::string NoDisplayReason()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    bool none = (x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0');
    if (none) {
        return "no X11 or Wayland display is available";
    }
    std::string reason = "cannot connect to the display";
    if (x11 != nullptr && *x11 != '\0') {
        reason += " ";
        reason += x11;
    } else {
        reason += " ";
        reason += wayland;
    }
    const char* detail = SDL_GetError();
    if (detail != nullptr && *detail != '\0') {
        reason += ": ";
        reason += detail;
    }
    // The reason is one line, whatever the driver wrote.
    std::replace(reason.begin(), reason.end(), '\n', ' ');
    return reason;
}

// An SDL surface over ARGB pixels that stay owned by the caller.
SDL_Surface* WrapArgb(const uint32_t* argb, int width, int height)
{
    return SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb), width, height, 32, width * 4,
                                              SDL_PIXELFORMAT_ARGB8888);
}

}  // namespace

}  // namespace backend

#if defined(__SANITIZE_ADDRESS__)
#define ZANSO_LEAK_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZANSO_LEAK_CHECKS 1
#endif
#endif

#ifdef ZANSO_LEAK_CHECKS
// The session bus library, which SDL opens for input methods and the screen saver, keeps a
// buffer to the end of the process. It is not ours to free, and a sanitizer build of every
// program on this display would otherwise fail its leak check at exit.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
#endif

namespace backend {

SdlBackend::SdlBackend() = default;

SdlBackend::~SdlBackend()
{
    Shutdown();
}

bool SdlBackend::Init(std::string* error)
{
    if (initialised_) {
        return true;
    }
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    bool named = (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    bool userDriver = driver != nullptr && *driver != '\0';
    SetDesktopHints();
    if ((!named && !userDriver) || SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (error != nullptr) {
            *error = NoDisplayReason();
        }
        return false;
    }
    initialised_ = true;
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    SDL_EventState(SDL_DROPBEGIN, SDL_ENABLE);
    SDL_EventState(SDL_DROPCOMPLETE, SDL_ENABLE);
    SDL_EventState(SDL_DROPTEXT, SDL_DISABLE);
    const char* current = SDL_GetCurrentVideoDriver();
    if (current != nullptr && std::strcmp(current, "wayland") == 0) {
        // SDL's Wayland driver has no framebuffer of its own; the window surface is then a
        // texture of a renderer, which the hint above would forbid.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
        // On an output the compositor scales, windows ask for buffers at the output's own
        // density (SDL_WINDOW_ALLOW_HIGHDPI) and the renderer enlarges each frame into them by
        // whole pixels, never blurring them as a filter would.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        wayland_ = true;
        // Nor can it place a window by its parent: popups are drawn into their owner.
        composePopups_ = true;
    } else {
        // On X11 SDL would hold the pointer inside its reading of a press, a round trip to
        // the server before the press reaches the program, and let it go inside its reading
        // of the release, two more. UpdateCapture holds it instead when the program waits
        // after handling the press, and a click whose release came with its press is not
        // held at all.
        SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
        captureOnWait_ = true;
        // The server reports the parts of a copy inside a window it could not make as native
        // events, which SDL hands on only when asked to.
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        NativeX11WatchConnection();
    }
    scale_ = scale::ChooseFactor(wayland_);
    trace_.Line("driver", 0, current != nullptr ? current : "none");
    return true;
}

void SdlBackend::Shutdown()
{
    // A display that has gone away takes its windows with it; asking it to destroy them
    // would wait for it for ever.
    if (!initialised_ || NativeX11ConnectionLost()) {
        return;
    }
    for (auto& [id, surface] : surfaces_) {
        if (surface.window != nullptr) {
            NativeX11FreeGc(surface.window, surface.copyGc);
            SDL_DestroyWindow(surface.window);
        }
    }
    surfaces_.clear();
    byWindowId_.clear();
    pending_.clear();
    heldModifiers_.clear();
    dropFiles_.clear();
    dropping_ = false;
    FreeCursors();
    displayFd_ = NO_DISPLAY_FD_YET;
    wayland_ = false;
    composePopups_ = false;
    captureOnWait_ = false;
    captured_ = false;
    buttons_ = 0;
    scratch_.clear();
    SDL_Quit();
    initialised_ = false;
}

SdlBackend::Surface* SdlBackend::Find(SurfaceId id)
{
    auto it = surfaces_.find(id);
    return it == surfaces_.end() ? nullptr : &it->second;
}

SurfaceId SdlBackend::FromWindowId(uint32_t windowId) const
{
    auto it = byWindowId_.find(windowId);
    return it == byWindowId_.end() ? 0 : it->second;
}

SurfaceId SdlBackend::CreateSurface(const SurfaceDesc& desc)
{
    if (!initialised_) {
        return 0;
    }
    if (desc.kind == SurfaceKind::Popup && composePopups_) {
        // Without an owner to be drawn into, the popup falls back to a window of its own.
        if (SurfaceId owner = ComposedOwner(desc.owner)) {
            SurfaceId id = CreateComposedPopup(desc, owner);
            selfTest_.Created(id, desc.kind);
            return id;
        }
    }
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (wayland_) {
        // Window coordinates stay the compositor's logical ones, and the buffer follows the
        // output's scale.
        flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    }
    switch (desc.kind) {
    case SurfaceKind::Normal:
        flags |= SDL_WINDOW_RESIZABLE;
        break;
    case SurfaceKind::Dialog:
        flags |= SDL_WINDOW_SKIP_TASKBAR;
        if (desc.resizable) {
            flags |= SDL_WINDOW_RESIZABLE;
        }
        break;
    case SurfaceKind::Popup:
        // On X11 this makes an override-redirect window: no frame, placed exactly where asked
        // and never given the focus by the desktop's window manager.
        flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP |
                 SDL_WINDOW_SKIP_TASKBAR;
        if (wayland_) {
            // This SDL's Wayland driver fails on showing a window marked as a menu: it has no
            // popup surfaces placed by their parent. A popup without an owner to be drawn into
            // is a borderless window of its own, kept above its owner, which the compositor
            // places where it likes.
            flags &= ~(SDL_WINDOW_POPUP_MENU | SDL_WINDOW_ALWAYS_ON_TOP);
        }
        break;
    }
    Surface* owner = desc.kind == SurfaceKind::Normal ? nullptr : Find(desc.owner);
    int width = std::max(1, desc.width);
    int height = std::max(1, desc.height);
    std::string title = WellFormedTitle(desc.title);
    SDL_Window* window = SDL_CreateWindow(title.c_str(), desc.x * scale_, desc.y * scale_, width * scale_,
                                          height * scale_, flags);
    if (window == nullptr) {
        return 0;
    }
    NativeSetX11Name(window, title.c_str());
    // A dialog whose owner is not on the screen (a message box before the main window has
    // appeared) stands on its own, rather than being kept with a window the user cannot see.
    bool ownerShown = owner != nullptr && owner->window != nullptr &&
                      (SDL_GetWindowFlags(owner->window) & SDL_WINDOW_SHOWN) != 0;
    if (owner != nullptr && (ownerShown || desc.kind == SurfaceKind::Popup)) {
        // Keeps the dialog or popup above its owner; a driver without the notion refuses, and
        // the surface is still usable.
        SDL_SetWindowModalFor(window, owner->window);
    }
    NativeRole role = desc.kind == SurfaceKind::Normal   ? NativeRole::Normal
                      : desc.kind == SurfaceKind::Dialog ? NativeRole::Dialog
                      : desc.list                        ? NativeRole::DropDownMenu
                                                         : NativeRole::PopupMenu;
    SDL_Window* ownerWindow = owner != nullptr ? owner->window : nullptr;
    NativeX11Describe(window, role, ownerWindow,
                      ownerShown || desc.kind == SurfaceKind::Popup ? ownerWindow : nullptr, desc.resizable);
    if (desc.kind == SurfaceKind::Dialog && owner != nullptr && owner->disabled) {
        NativeX11SetModal(window, true);
    }
    SurfaceId id = nextId_++;
    Surface& surface = surfaces_[id];
    surface.window = window;
    surface.width = width;
    surface.height = height;
    surface.x = desc.x;
    surface.y = desc.y;
    surface.popup = desc.kind == SurfaceKind::Popup;
    surface.dialog = desc.kind == SurfaceKind::Dialog;
    surface.resizable = desc.resizable;
    surface.owner = owner != nullptr ? desc.owner : 0;
    byWindowId_[SDL_GetWindowID(window)] = id;
    const char* kindNames[] = {"normal", "dialog", "popup"};
    trace_.Line("create", id, kindNames[static_cast<int>(desc.kind)]);
    selfTest_.Created(id, desc.kind);
    return id;
}

void SdlBackend::DestroySurface(SurfaceId id)
{
    Surface* surface = Find(id);
    if (surface == nullptr) {
        return;
    }
    if (surface->composed) {
        ShowComposed(*surface, false);
    } else {
        byWindowId_.erase(SDL_GetWindowID(surface->window));
        NativeX11FreeGc(surface->window, surface->copyGc);
        SDL_DestroyWindow(surface->window);
    }
    surfaces_.erase(id);
    trace_.Line("destroy", id);
    selfTest_.Destroyed(id);
    // Events already translated for the surface would name an id the window manager has let
    // go of; they are dropped here rather than handed on.
    std::erase_if(pending_, [id](const Event& e) { return e.surface == id; });
    std::erase_if(heldModifiers_, [id](const auto& held) { return held.second == id; });
    if (keyboardSurface_ == id) {
        keyboardSurface_ = 0;
    }
    if (dropSurface_ == id) {
        dropping_ = false;
        dropSurface_ = 0;
        dropFiles_.clear();
    }
}

void SdlBackend::MoveSurface(SurfaceId id, int x, int y, int width, int height)
{
    Surface* surface = Find(id);
    if (surface == nullptr) {
        return;
    }
    width = std::max(1, width);
    height = std::max(1, height);
    if (surface->composed) {
        if (x != surface->x || y != surface->y || width != surface->width || height != surface->height) {
            MoveComposed(id, *surface, x, y, width, height);
        }
        return;
    }
    // SDL waits a moment for the display server to confirm each change, so an unchanged
    // position or size is not asked for again.
    if (x != surface->x || y != surface->y) {
        SDL_SetWindowPosition(surface->window, x * scale_, y * scale_);
        surface->x = x;
        surface->y = y;
    }
    if (width != surface->width || height != surface->height) {
        SDL_SetWindowSize(surface->window, width * scale_, height * scale_);
        surface->width = width;
        surface->height = height;
    }
}

void SdlBackend::ShowSurface(SurfaceId id, bool show)
{
    Surface* surface = Find(id);
    if (surface == nullptr) {
        return;
    }
    if (surface->composed) {
        ShowComposed(*surface, show);
    } else if (show && surface->popup) {
        NativeShowWithoutFocus(surface->window);
    } else if (show) {
        Surface* owner = surface->dialog ? Find(surface->owner) : nullptr;
        if (owner != nullptr && owner->window != nullptr &&
            (SDL_GetWindowFlags(owner->window) & SDL_WINDOW_SHOWN)) {
            // An owner that was not on the screen when the dialog was made may be now.
            NativeX11Describe(surface->window, NativeRole::Dialog, owner->window, owner->window,
                              surface->resizable);
        }
        SDL_ShowWindow(surface->window);
        if (surface->dialog) {
            // A dialog comes up with the keyboard, as it does on Windows; a window manager
            // would otherwise leave it with the window the user was typing in.
            NativeX11TakeFocus(surface->window, NativeX11HasWindowManager(surface->window));
        }
    } else {
        bool hadKeyboard = surface->dialog && (keyboardSurface_ == id || NativeX11HasFocus(surface->window));
        SDL_HideWindow(surface->window);
        // The keyboard goes back to the window the dialog belonged to; with no window
        // manager X would leave it with no window at all.
        Surface* owner = hadKeyboard ? Find(surface->owner) : nullptr;
        if (owner != nullptr && owner->window != nullptr &&
            (SDL_GetWindowFlags(owner->window) & SDL_WINDOW_SHOWN)) {
            NativeX11TakeFocus(owner->window, NativeX11HasWindowManager(owner->window));
        }
    }
    if (show && wayland_ && !surface->composed) {
        // This SDL's Wayland driver makes the toplevel only when the window is shown, and
        // drops a parent named before; named now, the compositor keeps the window with its
        // owner.
        Surface* owner = Find(surface->owner);
        if (owner != nullptr && owner->window != nullptr &&
            (SDL_GetWindowFlags(owner->window) & SDL_WINDOW_SHOWN)) {
            SDL_SetWindowModalFor(surface->window, owner->window);
        }
    }
    trace_.Line(show ? "show" : "hide", id);
    selfTest_.Shown(id, show);
}

void SdlBackend::SetTitle(SurfaceId id, const std::string& title)
{
    if (Surface* surface = Find(id); surface != nullptr && surface->window != nullptr) {
        std::string wellFormed = WellFormedTitle(title);
        SDL_SetWindowTitle(surface->window, wellFormed.c_str());
        NativeSetX11Name(surface->window, wellFormed.c_str());
    }
}

void SdlBackend::SetIcon(SurfaceId id, const uint32_t* argb, int width, int height)
{
    Surface* surface = Find(id);
    if (surface == nullptr || surface->window == nullptr || argb == nullptr || width <= 0 || height <= 0) {
        return;
    }
    // SDL copies the pixels into the window's icon property, so the wrapper can go at once.
    // This SDL's Wayland driver ignores the icon: a Wayland compositor shows the icon of the
    // desktop entry named by the window's application id, which SDL takes from the program's
    // file name ("zanso", as the installed entry zanso.desktop).
    if (SDL_Surface* icon = WrapArgb(argb, width, height)) {
        SDL_SetWindowIcon(surface->window, icon);
        SDL_FreeSurface(icon);
        trace_.Line("icon", id, (std::to_string(width) + "x" + std::to_string(height)).c_str());
    }
}

void SdlBackend::Present(SurfaceId id, const uint32_t* pixels, int width, int height, int stride,
                         const std::vector<Rect>& dirty)
{
    Surface* surface = Find(id);
    if (surface == nullptr || pixels == nullptr || width <= 0 || height <= 0 || stride < width ||
        dirty.empty()) {
        return;
    }
    if (surface->composed) {
        PresentComposed(id, *surface, pixels, width, height, stride, dirty);
        return;
    }
    if (composePopups_) {
        // The window keeps its own frame, so that its popups can be drawn over it and taken
        // off again.
        KeepOwnerFrame(*surface, pixels, width, height, stride, dirty);
        PaintOwner(id, dirty);
        return;
    }
    if (pixels == surface->memory) {
        // Composed in the window surface itself: only the server's copy is left. A surface that
        // a resize has made stale refuses the update, and the resize brings a new frame.
        std::vector<SDL_Rect> rects;
        rects.reserve(dirty.size());
        for (const Rect& r : dirty) {
            int x0 = std::max(0, r.x), y0 = std::max(0, r.y);
            int x1 = std::min(width, r.x + std::max(0, r.width)),
                y1 = std::min(height, r.y + std::max(0, r.height));
            if (x0 < x1 && y0 < y1) {
                rects.push_back(SDL_Rect{x0, y0, x1 - x0, y1 - y0});
            }
        }
        if (!rects.empty()) {
            SDL_UpdateWindowSurfaceRects(surface->window, rects.data(), (int)rects.size());
            TracePresent(id, *surface);
        }
        return;
    }
    WriteFrame(id, *surface, pixels, width, height, stride, dirty);
}

void SdlBackend::WriteFrame(SurfaceId id, Surface& surface, const uint32_t* pixels, int width, int height,
                            int stride, const std::vector<Rect>& dirty)
{
    SDL_Surface* target = SDL_GetWindowSurface(surface.window);
    if (target == nullptr) {
        return;
    }
    // While a resize is on its way the frame and the window may differ; what both cover is
    // shown, and the next frame brings the rest.
    int limitW = std::min(width, target->w / scale_);
    int limitH = std::min(height, target->h / scale_);
    bool direct =
        target->format->format == FRAME_FORMAT || target->format->format == SDL_PIXELFORMAT_ARGB8888;
    std::vector<SDL_Rect> rects;
    rects.reserve(dirty.size());
    if (SDL_MUSTLOCK(target)) {
        SDL_LockSurface(target);
    }
    for (const Rect& r : dirty) {
        int x0 = std::max(0, r.x);
        int y0 = std::max(0, r.y);
        int x1 = std::min(limitW, r.x + std::max(0, r.width));
        int y1 = std::min(limitH, r.y + std::max(0, r.height));
        if (x0 >= x1 || y0 >= y1) {
            continue;
        }
        if (scale_ > 1) {
            // Converting scaled pixels is not done: SDL's X11 and Wayland framebuffers are
            // always 32-bit RGB, so the direct path is the one that runs.
            if (direct) {
                scale::Replicate(pixels, stride, Rect{x0, y0, x1 - x0, y1 - y0}, scale_,
                                 static_cast<uint32_t*>(target->pixels), target->pitch / 4);
            }
            rects.push_back(SDL_Rect{x0 * scale_, y0 * scale_, (x1 - x0) * scale_, (y1 - y0) * scale_});
            continue;
        }
        const uint32_t* from = pixels + (size_t)y0 * stride + x0;
        auto* to = static_cast<uint8_t*>(target->pixels) + (size_t)y0 * target->pitch +
                   (size_t)x0 * target->format->BytesPerPixel;
        if (direct) {
            size_t bytes = (size_t)(x1 - x0) * 4;
            for (int y = y0; y < y1; ++y) {
                std::memcpy(to, from, bytes);
                from += stride;
                to += target->pitch;
            }
        } else {
            SDL_ConvertPixels(x1 - x0, y1 - y0, FRAME_FORMAT, from, stride * 4, target->format->format, to,
                              target->pitch);
        }
        rects.push_back(SDL_Rect{x0, y0, x1 - x0, y1 - y0});
    }
    if (SDL_MUSTLOCK(target)) {
        SDL_UnlockSurface(target);
    }
    if (!rects.empty()) {
        SDL_UpdateWindowSurfaceRects(surface.window, rects.data(), (int)rects.size());
        TracePresent(id, surface);
    }
}

void SdlBackend::TracePresent(SurfaceId id, Surface& surface)
{
    if (trace_.Enabled()) {
        // The size of the buffer the display shows, in its own pixels, whenever it changes:
        // on a scaled Wayland output it is the window's size times the output's scale.
        int width = 0, height = 0;
        SDL_GetWindowSizeInPixels(surface.window, &width, &height);
        if (width != surface.tracedWidth || height != surface.tracedHeight) {
            surface.tracedWidth = width;
            surface.tracedHeight = height;
            trace_.Line("pixels", id, (std::to_string(width) + "x" + std::to_string(height)).c_str());
        }
        trace_.Line("present", id);
    }
    selfTest_.Presented(id);
}

bool SdlBackend::CopyArea(SurfaceId id, const Rect& area, int dx, int dy)
{
    Surface* surface = Find(id);
    // Only an X11 server copies inside a window; where popups are drawn into their owner, the
    // owner's frame is put together anew at each present.
    if (surface == nullptr || surface->composed || surface->window == nullptr || composePopups_ || wayland_) {
        return false;
    }
    if (!NativeX11CopyArea(surface->window, &surface->copyGc, area.x * scale_, area.y * scale_,
                           area.width * scale_, area.height * scale_, dx * scale_, dy * scale_)) {
        return false;
    }
    trace_.Line("copy", id);
    return true;
}

void SdlBackend::TranslateSystemEvent(const SDL_Event& sdl)
{
    unsigned long window = NativeX11Exposed(sdl.syswm.msg);
    if (window == 0) {
        return;
    }
    for (auto& [id, surface] : surfaces_) {
        if (surface.window != nullptr && NativeX11Window(surface.window) == window) {
            Event e;
            e.type = Event::Expose;
            e.surface = id;
            pending_.push_back(e);
            return;
        }
    }
}

uint32_t* SdlBackend::SurfaceMemory(SurfaceId id, int width, int height, int* stride)
{
    Surface* surface = Find(id);
    if (surface == nullptr || stride == nullptr) {
        return nullptr;
    }
    surface->memory = nullptr;
    // A scaled window's surface holds each logical pixel as a block, so the frame cannot be
    // composed in it: the frame stays the window manager's own and Present scales it over.
    // Nor can it where popups are drawn over the window's pixels.
    if (scale_ != 1 || composePopups_) {
        return nullptr;
    }
    // On X11 the window surface is the shared-memory image the server copies from, where the
    // server offers one; getting it again after a resize makes a new one of the new size.
    SDL_Surface* target = SDL_GetWindowSurface(surface->window);
    if (target == nullptr || SDL_MUSTLOCK(target) || target->w < width || target->h < height ||
        target->pitch % 4 != 0 ||
        (target->format->format != FRAME_FORMAT && target->format->format != SDL_PIXELFORMAT_ARGB8888)) {
        return nullptr;
    }
    surface->memory = target->pixels;
    *stride = target->pitch / 4;
    return static_cast<uint32_t*>(target->pixels);
}

void SdlBackend::FreeCursors()
{
    if (currentCursor_ != nullptr && initialised_) {
        SDL_SetCursor(SDL_GetDefaultCursor());
    }
    for (auto& image : cursors_) {
        SDL_FreeCursor(image->cursor);
    }
    cursors_.clear();
    if (arrow_ != nullptr) {
        SDL_FreeCursor(arrow_);
        arrow_ = nullptr;
    }
    currentCursor_ = nullptr;
}

void SdlBackend::SetCursor(const uint32_t* argb, int width, int height, int hotX, int hotY)
{
    if (!initialised_) {
        return;
    }
    SDL_Cursor* wanted = nullptr;
    if (argb == nullptr || width <= 0 || height <= 0) {
        if (arrow_ == nullptr) {
            arrow_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
        }
        wanted = arrow_;
    } else {
        // The window manager sets the cursor at every pointer move, so an image already made
        // is found by its content and nothing reaches the display server.
        size_t count = (size_t)width * height;
        for (auto& image : cursors_) {
            if (image->width == width && image->height == height && image->hotX == hotX &&
                image->hotY == hotY && std::memcmp(image->pixels.data(), argb, count * 4) == 0) {
                wanted = image->cursor;
                break;
            }
        }
        if (wanted == nullptr) {
            if (cursors_.size() >= MAX_CACHED_CURSORS) {
                FreeCursors();
            }
            scale::Cursor scaled = scale::ScaleCursor(argb, width, height, std::clamp(hotX, 0, width - 1),
                                                      std::clamp(hotY, 0, height - 1), scale_);
            SDL_Surface* picture = WrapArgb(scaled.pixels.data(), scaled.width, scaled.height);
            if (picture == nullptr) {
                return;
            }
            SDL_Cursor* cursor = SDL_CreateColorCursor(picture, scaled.hotX, scaled.hotY);
            SDL_FreeSurface(picture);
            if (cursor == nullptr) {
                return;
            }
            auto image = std::make_unique<CursorImage>();
            image->width = width;
            image->height = height;
            image->hotX = hotX;
            image->hotY = hotY;
            image->pixels.assign(argb, argb + count);
            image->cursor = cursor;
            cursors_.push_back(std::move(image));
            wanted = cursor;
        }
    }
    if (wanted != nullptr && wanted != currentCursor_) {
        SDL_SetCursor(wanted);
        currentCursor_ = wanted;
        if (trace_.Enabled()) {
            // The image as the seam gave it, in logical pixels: "arrow" or WxH+HOTX+HOTY.
            std::string what = wanted == arrow_ ? std::string("arrow")
                                                : std::to_string(width) + "x" + std::to_string(height) + "+" +
                                                      std::to_string(hotX) + "+" + std::to_string(hotY);
            trace_.Line("cursor", 0, what.c_str());
        }
    }
}

void SdlBackend::Raise(SurfaceId id)
{
    Surface* surface = Find(id);
    if (surface == nullptr || surface->window == nullptr) {
        return;
    }
    SDL_RaiseWindow(surface->window);
    if (SDL_GetWindowFlags(surface->window) & SDL_WINDOW_SHOWN) {
        // Without a window manager nobody answers the activation request, so the focus is
        // also set directly.
        NativeX11Activate(surface->window);
        SDL_SetWindowInputFocus(surface->window);
    }
}

void SdlBackend::EnableSurface(SurfaceId id, bool enabled)
{
    Surface* surface = Find(id);
    if (surface == nullptr || surface->disabled == !enabled) {
        return;
    }
    surface->disabled = !enabled;
    for (auto& [ownedId, owned] : surfaces_) {
        if (owned.owner == id && owned.dialog && owned.window != nullptr) {
            NativeX11SetModal(owned.window, !enabled);
        }
    }
}

void SdlBackend::FocusOnPress(SurfaceId id)
{
    Surface* surface = Find(id);
    if (surface == nullptr || surface->window == nullptr || surface->popup || surface->composed ||
        surface->disabled || wayland_ || keyboardSurface_ == id) {
        return;
    }
    if (!NativeX11HasFocus(surface->window) && !NativeX11HasWindowManager(surface->window)) {
        NativeX11TakeFocus(surface->window, false);
    }
}

void SdlBackend::ScreenSize(int* width, int* height)
{
    SDL_Rect bounds = {0, 0, 0, 0};
    if (!initialised_ || SDL_GetDisplayBounds(0, &bounds) != 0) {
        bounds.w = 0;
        bounds.h = 0;
    }
    if (width != nullptr) {
        *width = bounds.w / scale_;
    }
    if (height != nullptr) {
        *height = bounds.h / scale_;
    }
}

void SdlBackend::PointerPosition(int* x, int* y)
{
    int px = 0, py = 0;
    if (initialised_) {
        SDL_GetGlobalMouseState(&px, &py);
    }
    if (x != nullptr) {
        *x = scale::ToLogical(px, scale_);
    }
    if (y != nullptr) {
        *y = scale::ToLogical(py, scale_);
    }
}

bool SdlBackend::SetClipboardText(const std::string& text)
{
    return initialised_ && SDL_SetClipboardText(text.c_str()) == 0;
}

bool SdlBackend::GetClipboardText(std::string* text)
{
    if (!initialised_ || !SDL_HasClipboardText()) {
        return false;
    }
    char* got = SDL_GetClipboardText();
    if (got == nullptr) {
        return false;
    }
    *text = got;
    SDL_free(got);
    return true;
}

void SdlBackend::EnableTextInput(bool enable)
{
    if (!initialised_) {
        return;
    }
    if (enable) {
        SDL_StartTextInput();
    } else {
        SDL_StopTextInput();
    }
}

void SdlBackend::SetTextInputArea(SurfaceId id, const Rect& area)
{
    if (!initialised_ || Find(id) == nullptr) {
        return;
    }
    Rect physical = scale::ToPhysical(area, scale_);
    SDL_Rect r = {physical.x, physical.y, physical.width, physical.height};
    SDL_SetTextInputRect(&r);
}

uint32_t SdlBackend::Ticks()
{
    return SDL_GetTicks();
}

unsigned long SdlBackend::NativeWindow(SurfaceId id)
{
    Surface* surface = Find(id);
    return surface == nullptr || surface->window == nullptr ? 0 : NativeX11Window(surface->window);
}

}  // namespace backend
