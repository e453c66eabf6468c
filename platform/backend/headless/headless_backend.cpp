// The headless backend's side of the seam: every entry of backend::Backend, for a display
// that lives in memory. This is the file to copy (with headless_backend_internal.h) when
// writing a new backend: each entry below does what backend.h asks of a display, and the
// places where a real window system acts by itself (focus on show and raise, the stacking
// order, where the pointer is) are the helpers at the end, which a new backend replaces with
// the system's own answers. Only WaitEvent knows about the test: when the program has
// nothing left to do it parks in the lockstep (lockstep.cpp) instead of blocking on a
// display connection.
#include <poll.h>

#include <algorithm>

#include "headless_backend_internal.h"
#include "lockstep_internal.h"

namespace headless {

bool AnyReadable(const std::vector<int>& fds, int timeoutMs)
{
    if (fds.empty()) {
        return false;
    }
    std::vector<pollfd> polled;
    for (int fd : fds) {
        polled.push_back(pollfd{fd, POLLIN, 0});
    }
    return poll(polled.data(), polled.size(), timeoutMs) > 0;
}

backend::Event MakeEvent(backend::Event::Type type, backend::SurfaceId surface)
{
    backend::Event e;
    e.type = type;
    e.surface = surface;
    return e;
}

HeadlessBackend& Instance()
{
    static HeadlessBackend instance;
    return instance;
}

bool HeadlessBackend::Init(std::string*)
{
    return true;
}

void HeadlessBackend::Shutdown()
{
    surfaces_.clear();
    stacking_.clear();
}

backend::SurfaceId HeadlessBackend::CreateSurface(const backend::SurfaceDesc& desc)
{
    backend::SurfaceId id = nextId_++;
    auto surface = std::make_unique<Surface>();
    surface->desc = desc;
    surface->desc.width = std::max(desc.width, 0);
    surface->desc.height = std::max(desc.height, 0);
    surface->frame.assign(static_cast<size_t>(surface->desc.width) * surface->desc.height, 0);
    surfaces_.emplace_back(id, std::move(surface));
    stacking_.push_back(id);
    return id;
}

void HeadlessBackend::DestroySurface(backend::SurfaceId id)
{
    std::erase_if(surfaces_, [id](const auto& s) { return s.first == id; });
    std::erase(stacking_, id);
    if (focused_ == id) {
        focused_ = 0;
    }
    if (grabbed_ == id) {
        grabbed_ = 0;
    }
}

void HeadlessBackend::MoveSurface(backend::SurfaceId id, int x, int y, int width, int height)
{
    if (Surface* s = Find(id)) {
        s->desc.x = x;
        s->desc.y = y;
        Resize(s, width, height);
    }
}

void HeadlessBackend::ShowSurface(backend::SurfaceId id, bool show)
{
    Surface* s = Find(id);
    if (s == nullptr) {
        return;
    }
    s->visible = show;
    // A window system gives a newly shown window the focus; popups never take it.
    if (show && s->desc.kind != backend::SurfaceKind::Popup) {
        Raise(id);
    } else if (!show && focused_ == id) {
        SetFocusSurface(s->desc.owner);
    }
}

void HeadlessBackend::SetTitle(backend::SurfaceId id, const std::string& title)
{
    if (Surface* s = Find(id)) {
        s->desc.title = title;
    }
}

void HeadlessBackend::SetIcon(backend::SurfaceId id, const uint32_t* argb, int width, int height)
{
    if (Surface* s = Find(id)) {
        s->icon = CursorImage{};
        if (argb != nullptr && width > 0 && height > 0) {
            s->icon.argb.assign(argb, argb + static_cast<size_t>(width) * height);
            s->icon.width = width;
            s->icon.height = height;
        }
    }
}

void HeadlessBackend::Present(backend::SurfaceId id, const uint32_t* pixels, int width, int height,
                              int stride, const std::vector<backend::Rect>& dirty)
{
    Surface* s = Find(id);
    if (s == nullptr || pixels == nullptr) {
        return;
    }
    s->presents++;
    int w = std::min(width, s->desc.width);
    int h = std::min(height, s->desc.height);
    // Only the dirty rectangles reach the screen, exactly as on a real display, so a window
    // manager that forgets one shows stale pixels here too.
    for (const backend::Rect& r : dirty) {
        int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
        int x1 = std::min(r.x + r.width, w), y1 = std::min(r.y + r.height, h);
        for (int y = y0; y < y1; y++) {
            std::copy(pixels + static_cast<size_t>(y) * stride + x0,
                      pixels + static_cast<size_t>(y) * stride + x1,
                      s->frame.begin() + static_cast<size_t>(y) * s->desc.width + x0);
        }
        s->presentedPixels += x1 > x0 && y1 > y0 ? static_cast<long long>(x1 - x0) * (y1 - y0) : 0;
    }
}

bool HeadlessBackend::CopyArea(backend::SurfaceId id, const backend::Rect& area, int dx, int dy)
{
    Surface* s = Find(id);
    if (s == nullptr) {
        return false;
    }
    // As a display copies inside a window: only the part whose source and destination both
    // lie on the surface moves.
    const int w = s->desc.width, h = s->desc.height;
    int x0 = std::max({area.x, 0, -dx}), y0 = std::max({area.y, 0, -dy});
    int x1 = std::min({area.x + area.width, w, w - dx}), y1 = std::min({area.y + area.height, h, h - dy});
    s->copies++;
    if (x0 >= x1 || y0 >= y1 || (dx == 0 && dy == 0)) {
        return true;
    }
    for (int i = 0; i < y1 - y0; i++) {
        int y = dy > 0 ? y1 - 1 - i : y0 + i;
        auto from = s->frame.begin() + static_cast<size_t>(y) * w + x0;
        auto to = s->frame.begin() + static_cast<size_t>(y + dy) * w + x0 + dx;
        if (dx > 0) {
            std::copy_backward(from, from + (x1 - x0), to + (x1 - x0));
        } else {
            std::copy(from, from + (x1 - x0), to);
        }
    }
    return true;
}

uint32_t* HeadlessBackend::SurfaceMemory(backend::SurfaceId id, int width, int height, int* stride)
{
    Surface* s = Find(id);
    if (s == nullptr || stride == nullptr || width < 1 || height < 1 || width != s->desc.width ||
        height != s->desc.height) {
        return nullptr;
    }
    if (s->memoryWidth != width || s->memoryHeight != height) {
        // A display's new image holds no picture yet; a pattern, not zeros, so that a frame
        // relying on it being black shows up as wrong.
        s->memory.assign(static_cast<size_t>(width) * height, 0x00FF00FF);
        s->memoryWidth = width;
        s->memoryHeight = height;
    }
    *stride = width;
    return s->memory.data();
}

void HeadlessBackend::SetCursor(const uint32_t* argb, int width, int height, int hotX, int hotY)
{
    cursor_ = CursorImage{};
    if (argb != nullptr && width > 0 && height > 0) {
        cursor_.argb.assign(argb, argb + static_cast<size_t>(width) * height);
        cursor_ = CursorImage{cursor_.argb, width, height, hotX, hotY};
    }
}

void HeadlessBackend::Raise(backend::SurfaceId id)
{
    if (Find(id) == nullptr) {
        return;
    }
    std::erase(stacking_, id);
    stacking_.push_back(id);
    SetFocusSurface(id);
}

void HeadlessBackend::EnableSurface(backend::SurfaceId id, bool enabled)
{
    if (Surface* s = Find(id)) {
        s->enabled = enabled;
    }
}

void HeadlessBackend::ScreenSize(int* width, int* height)
{
    *width = SCREEN_WIDTH;
    *height = SCREEN_HEIGHT;
}

void HeadlessBackend::PointerPosition(int* x, int* y)
{
    *x = pointerX_;
    *y = pointerY_;
}

void HeadlessBackend::SetTextInputArea(backend::SurfaceId id, const backend::Rect& area)
{
    textInputSurface_ = id;
    textInputArea_ = area;
}

bool HeadlessBackend::SetClipboardText(const std::string& text)
{
    clipboard_ = text;
    return true;
}

bool HeadlessBackend::GetClipboardText(std::string* text)
{
    *text = clipboard_;
    return true;
}

void HeadlessBackend::EnableTextInput(bool enable)
{
    textInput_ = enable;
}

bool HeadlessBackend::WaitEvent(backend::Event* event, int timeoutMs, const std::vector<int>& extraFds)
{
    uint64_t deadline = static_cast<uint64_t>(clock_) + static_cast<uint64_t>(std::max(timeoutMs, 0));
    waitFds_ = extraFds;
    for (;;) {
        if (!events_.empty()) {
            *event = std::move(events_.front());
            events_.pop_front();
            return true;
        }
        // Other processes run on real time, not on the test's clock: what they sent is
        // handed out at once, and the test waits for them with WaitForOtherProcesses.
        if (AnyReadable(waitFds_, 0)) {
            *event = MakeEvent(backend::Event::Wakeup, 0);
            return true;
        }
        if (timeoutMs == 0 || (timeoutMs > 0 && clock_ >= deadline)) {
            return false;
        }
        if (!ParkProgramThread()) {
            return false;
        }
        // The test may have changed the program's state while it was parked (an invalidation,
        // say); hand control back so the program looks at its queue again.
        if (events_.empty()) {
            return false;
        }
    }
}

uint32_t HeadlessBackend::Ticks()
{
    return clock_;
}

Surface* HeadlessBackend::Find(backend::SurfaceId id)
{
    for (auto& [sid, s] : surfaces_) {
        if (sid == id) {
            return s.get();
        }
    }
    return nullptr;
}

void HeadlessBackend::Resize(Surface* s, int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == s->desc.width && height == s->desc.height) {
        return;
    }
    std::vector<uint32_t> frame(static_cast<size_t>(width) * height, 0);
    for (int y = 0; y < std::min(height, s->desc.height); y++) {
        for (int x = 0; x < std::min(width, s->desc.width); x++) {
            frame[static_cast<size_t>(y) * width + x] = s->frame[static_cast<size_t>(y) * s->desc.width + x];
        }
    }
    s->frame = std::move(frame);
    s->desc.width = width;
    s->desc.height = height;
}

void HeadlessBackend::SetFocusSurface(backend::SurfaceId id)
{
    if (focused_ == id) {
        return;
    }
    if (focused_ != 0) {
        Push(MakeEvent(backend::Event::FocusOut, focused_));
    }
    focused_ = id;
    if (id != 0) {
        focusFollowsPointer_ = false;
        Push(MakeEvent(backend::Event::FocusIn, id));
    }
}

backend::SurfaceId HeadlessBackend::KeyboardTarget()
{
    return focused_ == 0 && focusFollowsPointer_ ? SurfaceAt(pointerX_, pointerY_) : focused_;
}

backend::SurfaceId HeadlessBackend::SurfaceAt(int x, int y)
{
    for (auto it = stacking_.rbegin(); it != stacking_.rend(); ++it) {
        Surface* s = Find(*it);
        if (s != nullptr && s->visible && x >= s->desc.x && y >= s->desc.y && x < s->desc.x + s->desc.width &&
            y < s->desc.y + s->desc.height) {
            return *it;
        }
    }
    return 0;
}

backend::SurfaceId HeadlessBackend::PointerTarget()
{
    return grabbed_ != 0 ? grabbed_ : SurfaceAt(pointerX_, pointerY_);
}

backend::Event HeadlessBackend::PointerEvent(backend::Event::Type type, backend::SurfaceId id)
{
    backend::Event e;
    e.type = type;
    e.surface = id;
    if (Surface* s = Find(id)) {
        e.x = pointerX_ - s->desc.x;
        e.y = pointerY_ - s->desc.y;
    }
    e.buttons = buttons_;
    return e;
}

void HeadlessBackend::Push(backend::Event event)
{
    events_.push_back(std::move(event));
}

}  // namespace headless
