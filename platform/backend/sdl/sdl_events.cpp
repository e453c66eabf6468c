// SDL's events as backend events, and the wait for the next one that sleeps on the display
// connection and the caller's descriptors together.
#include <poll.h>

#include <SDL.h>

#include <algorithm>

#include "sdl_backend.h"
#include "sdl_keymap.h"
#include "sdl_native.h"
#include "sdl_scale.h"
#include "sdl_signals.h"

namespace backend {

namespace {

// For a short while after the last event the wait wakes every few milliseconds. Some input
// reaches SDL through channels other than the display connection (an input method's reply on
// the session bus, above all), and it is picked up this way while the user is active; once
// the program has been idle for the quiet period it sleeps until the display or a descriptor
// has something.
constexpr uint32_t QUIET_PERIOD_MS = 250;
constexpr int ACTIVE_SLICE_MS = 10;

int ButtonFromSdl(Uint8 button)
{
    switch (button) {
    case SDL_BUTTON_LEFT:
        return BUTTON_LEFT;
    case SDL_BUTTON_RIGHT:
        return BUTTON_RIGHT;
    case SDL_BUTTON_MIDDLE:
        return BUTTON_MIDDLE;
    default:
        return 0;
    }
}

int ButtonsFromSdl(Uint32 state)
{
    int buttons = 0;
    if (state & SDL_BUTTON_LMASK) {
        buttons |= BUTTON_LEFT;
    }
    if (state & SDL_BUTTON_RMASK) {
        buttons |= BUTTON_RIGHT;
    }
    if (state & SDL_BUTTON_MMASK) {
        buttons |= BUTTON_MIDDLE;
    }
    return buttons;
}

}  // namespace

int SdlBackend::DisplayFd()
{
    if (displayFd_ != NO_DISPLAY_FD_YET || surfaces_.empty()) {
        return displayFd_ >= 0 ? displayFd_ : -1;
    }
    // Every window shares the one connection, so any window tells it.
    auto withWindow = std::find_if(surfaces_.begin(), surfaces_.end(),
                                   [](const auto& entry) { return entry.second.window != nullptr; });
    if (withWindow == surfaces_.end()) {
        return -1;
    }
    displayFd_ = NativeDisplayFd(withWindow->second.window);
    if (displayFd_ < 0) {
        displayFd_ = DISPLAY_FD_BROKEN;
        return -1;
    }
    return displayFd_;
}

void SdlBackend::ReleaseModifiers(SurfaceId surface)
{
    // A modifier held while the focus goes elsewhere is released out of our sight; without
    // these key-ups the window manager would believe it still held.
    for (const auto& [scancode, heldOn] : heldModifiers_) {
        Event up;
        up.type = Event::KeyUp;
        up.surface = heldOn != 0 ? heldOn : surface;
        up.vk = VirtualKeyFromSdl(SDL_GetKeyFromScancode((SDL_Scancode)scancode), scancode);
        pending_.push_back(up);
    }
    heldModifiers_.clear();
}

SurfaceId SdlBackend::DropSurface(uint32_t windowId)
{
    if (SurfaceId id = FromWindowId(windowId)) {
        return id;
    }
    // This SDL's Wayland driver names no window for a drop. The drop went where the pointer
    // is, and while a drag is on the pointer belongs to it, so the window last under the
    // pointer or else the one with the keyboard is taken.
    SDL_Window* under = SDL_GetMouseFocus();
    SurfaceId id = under != nullptr ? FromWindowId(SDL_GetWindowID(under)) : 0;
    return id != 0 ? id : keyboardSurface_;
}

void SdlBackend::FinishDrop()
{
    if (dropSurface_ != 0 && !dropFiles_.empty()) {
        trace_.Line("drop", dropSurface_, std::to_string(dropFiles_.size()).c_str());
        Event drop;
        drop.type = Event::DropFiles;
        drop.surface = dropSurface_;
        // SDL tells no drop position; the pointer is where the user let go.
        int px = 0, py = 0, wx = 0, wy = 0;
        SDL_GetGlobalMouseState(&px, &py);
        if (Surface* surface = Find(dropSurface_)) {
            SDL_GetWindowPosition(surface->window, &wx, &wy);
        }
        drop.x = scale::ToLogical(px - wx, scale_);
        drop.y = scale::ToLogical(py - wy, scale_);
        drop.files = std::move(dropFiles_);
        pending_.push_back(std::move(drop));
    }
    dropFiles_.clear();
    dropping_ = false;
    dropSurface_ = 0;
}

void SdlBackend::TranslateWindowEvent(const SDL_Event& sdl)
{
    SurfaceId id = FromWindowId(sdl.window.windowID);
    Surface* surface = Find(id);
    if (surface == nullptr) {
        return;
    }
    Event e;
    e.surface = id;
    switch (sdl.window.event) {
    case SDL_WINDOWEVENT_EXPOSED:
        e.type = Event::Expose;
        break;
    case SDL_WINDOWEVENT_MOVED: {
        // Positions and sizes the window manager asked for itself are already known to it.
        int x = scale::ToLogical(sdl.window.data1, scale_);
        int y = scale::ToLogical(sdl.window.data2, scale_);
        if (x == surface->x && y == surface->y) {
            return;
        }
        surface->x = x;
        surface->y = y;
        e.type = Event::Moved;
        e.x = surface->x;
        e.y = surface->y;
        break;
    }
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        // A physical size that is not a multiple of the factor leaves its last odd row and
        // column unpainted rather than half a logical pixel.
        int width = std::max(1, sdl.window.data1 / scale_);
        int height = std::max(1, sdl.window.data2 / scale_);
        if (width == surface->width && height == surface->height) {
            return;
        }
        surface->width = width;
        surface->height = height;
        e.type = Event::Resize;
        e.width = surface->width;
        e.height = surface->height;
        break;
    }
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        keyboardSurface_ = id;
        e.type = Event::FocusIn;
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        ReleaseModifiers(id);
        if (keyboardSurface_ == id) {
            keyboardSurface_ = 0;
        }
        e.type = Event::FocusOut;
        break;
    case SDL_WINDOWEVENT_CLOSE:
        e.type = Event::CloseRequest;
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        e.type = Event::Minimized;
        break;
    case SDL_WINDOWEVENT_RESTORED:
        // SDL also says this when a maximised window is restored; the window manager then
        // finds nothing minimised and ignores it.
        e.type = Event::Restored;
        break;
    case SDL_WINDOWEVENT_LEAVE:
        e.type = Event::PointerLeave;
        break;
    default:
        return;
    }
    pending_.push_back(std::move(e));
}

SurfaceId SdlBackend::KeyboardSurface(uint32_t windowId)
{
    SurfaceId id = FromWindowId(windowId);
    if (id == 0) {
        id = keyboardSurface_;
    }
    if (id == 0) {
        // With the focus following the pointer (X without a window manager) SDL names no
        // window for the keys, yet they came to ours: to the one under the pointer.
        SDL_Window* under = SDL_GetMouseFocus();
        id = under != nullptr ? FromWindowId(SDL_GetWindowID(under)) : 0;
    }
    return id;
}

void SdlBackend::TranslateKey(const SDL_Event& sdl)
{
    SurfaceId id = KeyboardSurface(sdl.key.windowID);
    int scancode = sdl.key.keysym.scancode;
    int vk = VirtualKeyFromSdl(sdl.key.keysym.sym, scancode);
    if (id == 0 || vk == 0) {
        return;
    }
    Event e;
    e.surface = id;
    e.vk = vk;
    if (sdl.type == SDL_KEYDOWN) {
        e.type = Event::KeyDown;
        e.repeat = sdl.key.repeat != 0;
        if (IsModifierScancode(scancode)) {
            heldModifiers_[scancode] = id;
        }
    } else {
        e.type = Event::KeyUp;
        // A modifier already released at a focus loss is not released twice.
        if (IsModifierScancode(scancode) && heldModifiers_.erase(scancode) == 0) {
            return;
        }
    }
    pending_.push_back(std::move(e));
}

void SdlBackend::Translate(const SDL_Event& sdl)
{
    Event e;
    switch (sdl.type) {
    case SDL_WINDOWEVENT:
        TranslateWindowEvent(sdl);
        return;
    case SDL_SYSWMEVENT:
        TranslateSystemEvent(sdl);
        return;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        TranslateKey(sdl);
        return;
    case SDL_MOUSEMOTION:
        e.type = Event::PointerMove;
        e.surface = FromWindowId(sdl.motion.windowID);
        e.x = scale::ToLogical(sdl.motion.x, scale_);
        e.y = scale::ToLogical(sdl.motion.y, scale_);
        e.buttons = ButtonsFromSdl(sdl.motion.state);
        buttons_ = e.buttons;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        e.type = sdl.type == SDL_MOUSEBUTTONDOWN ? Event::ButtonDown : Event::ButtonUp;
        e.surface = FromWindowId(sdl.button.windowID);
        e.x = scale::ToLogical(sdl.button.x, scale_);
        e.y = scale::ToLogical(sdl.button.y, scale_);
        e.button = ButtonFromSdl(sdl.button.button);
        if (e.button == 0) {
            return;
        }
        // SDL's own button state is already that after the whole batch of events; the mask
        // is followed event by event instead.
        if (sdl.type == SDL_MOUSEBUTTONDOWN) {
            buttons_ |= e.button;
            FocusOnPress(e.surface);
        } else {
            buttons_ &= ~e.button;
        }
        e.buttons = buttons_;
        break;
    case SDL_MOUSEWHEEL:
        e.type = Event::Wheel;
        e.surface = FromWindowId(sdl.wheel.windowID);
        e.x = scale::ToLogical(sdl.wheel.mouseX, scale_);
        e.y = scale::ToLogical(sdl.wheel.mouseY, scale_);
        e.wheel = sdl.wheel.y * 120;
        if (sdl.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
            e.wheel = -e.wheel;
        }
        if (e.wheel == 0) {
            return;
        }
        break;
    case SDL_TEXTINPUT:
        e.type = Event::Text;
        e.surface = KeyboardSurface(sdl.text.windowID);
        e.text = sdl.text.text;
        break;
    case SDL_TEXTEDITING:
        e.type = Event::Composition;
        e.surface = KeyboardSurface(sdl.edit.windowID);
        e.text = sdl.edit.text;
        e.x = sdl.edit.start;
        break;
    case SDL_TEXTEDITING_EXT:
        e.type = Event::Composition;
        e.surface = KeyboardSurface(sdl.editExt.windowID);
        e.text = sdl.editExt.text != nullptr ? sdl.editExt.text : "";
        e.x = sdl.editExt.start;
        SDL_free(sdl.editExt.text);
        break;
    case SDL_DROPBEGIN:
        dropping_ = true;
        dropSurface_ = DropSurface(sdl.drop.windowID);
        dropFiles_.clear();
        return;
    case SDL_DROPFILE:
        if (sdl.drop.file != nullptr) {
            if (!dropping_) {
                dropping_ = true;
                dropSurface_ = DropSurface(sdl.drop.windowID);
            }
            dropFiles_.emplace_back(sdl.drop.file);
            SDL_free(sdl.drop.file);
        }
        return;
    case SDL_DROPTEXT:
        SDL_free(sdl.drop.file);
        return;
    case SDL_DROPCOMPLETE:
        FinishDrop();
        return;
    default:
        return;
    }
    if (e.surface != 0) {
        pending_.push_back(std::move(e));
    }
}

bool SdlBackend::PollDescriptors(const std::vector<int>& extraFds, int timeoutMs, bool* displayReadable)
{
    std::vector<pollfd> fds;
    fds.reserve(extraFds.size() + 1);
    int display = DisplayFd();
    if (display >= 0) {
        fds.push_back(pollfd{display, POLLIN, 0});
    }
    for (int fd : extraFds) {
        if (fd >= 0) {
            fds.push_back(pollfd{fd, POLLIN, 0});
        }
    }
    *displayReadable = false;
    int ready = poll(fds.data(), fds.size(), timeoutMs);
    if (ready <= 0) {
        return false;
    }
    size_t first = 0;
    if (display >= 0) {
        first = 1;
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            // The connection is gone or broken: SDL reports that at its next pump; until then
            // the wait must not spin on it.
            displayFd_ = DISPLAY_FD_BROKEN;
        }
        *displayReadable = fds[0].revents != 0;
    }
    for (size_t i = first; i < fds.size(); ++i) {
        // A descriptor the caller has closed (POLLNVAL) would wake us forever; it is ignored.
        if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
            return true;
        }
    }
    return false;
}

void SdlBackend::UpdateCapture()
{
    // Held, a drag that leaves the window keeps reporting real coordinates. It is taken
    // when the program next waits, before SDL reads the events after the press: until then
    // the window system's own hold during a press brings them to the window, but SDL would
    // drop those outside it. SDL refuses while no window of the program has the keyboard;
    // the next wait tries again.
    if (!captureOnWait_) {
        return;
    }
    const bool wanted = buttons_ != 0;
    if (wanted != captured_ && (SDL_CaptureMouse(wanted ? SDL_TRUE : SDL_FALSE) == 0 || !wanted)) {
        captured_ = wanted;
    }
}

bool SdlBackend::WaitEvent(Event* event, int timeoutMs, const std::vector<int>& extraFds)
{
    if (!initialised_ || event == nullptr) {
        return false;
    }
    uint32_t start = SDL_GetTicks();
    // The pipe of the quit signals is waited on beside the caller's descriptors.
    std::vector<int> fds(extraFds);
    fds.push_back(QuitSignalDescriptor());
    for (;;) {
        if (TakeQuitSignal()) {
            *event = Event{};
            event->type = Event::Quit;
            return true;
        }
        // Not while the program only drains what is ready: it has events to handle first,
        // and the hold, a round trip to the server, can wait until it has drawn them.
        if (timeoutMs != 0) {
            UpdateCapture();
        }
        // Pumping drains everything the connection has buffered, so nothing sits unseen in
        // the client library's queue while we sleep on the descriptor below.
        SDL_PumpEvents();
        SDL_Event sdl;
        while (SDL_PeepEvents(&sdl, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
            Translate(sdl);
        }
        selfTest_.Feed(&pending_);

        uint32_t now = SDL_GetTicks();
        int remaining = -1;
        if (timeoutMs >= 0) {
            remaining = std::max(0, timeoutMs - (int)(now - start));
        }
        int wait = pending_.empty() ? remaining : 0;
        if (wait != 0 && (DisplayFd() < 0 || now - lastActivity_ < QUIET_PERIOD_MS)) {
            wait = wait < 0 ? ACTIVE_SLICE_MS : std::min(wait, ACTIVE_SLICE_MS);
        }
        bool displayReadable = false;
        bool wakeup = false;
        wakeup = PollDescriptors(fds, wait, &displayReadable);
        if (TakeQuitSignal()) {
            *event = Event{};
            event->type = Event::Quit;
            return true;
        }
        // A descriptor that stays readable must not starve the display, nor the display it.
        if (wakeup && (pending_.empty() || !lastWasWakeup_)) {
            *event = Event{};
            event->type = Event::Wakeup;
            lastWasWakeup_ = true;
            return true;
        }
        if (!pending_.empty()) {
            *event = std::move(pending_.front());
            pending_.pop_front();
            lastWasWakeup_ = false;
            lastActivity_ = SDL_GetTicks();
            return true;
        }
        if (remaining == 0 && !displayReadable) {
            return false;
        }
    }
}

}  // namespace backend
