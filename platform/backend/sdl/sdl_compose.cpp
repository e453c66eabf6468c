// Popups drawn into their owner's frame. This SDL's Wayland driver can place no window by its
// parent, so there a popup (a menu, a drop-down list) gets no window of its own: its frames are
// kept here and drawn over the owner's last frame where the window manager put the popup, and
// the pointer over that part, which the display reports in the owner's pixels, reaches the
// popup through the window manager's routing by position.
#include "sdl_compose.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "sdl_backend.h"

namespace backend {

namespace compose {

Rect Intersect(const Rect& a, const Rect& b)
{
    int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    if (x0 >= x1 || y0 >= y1) {
        return Rect{x0, y0, 0, 0};
    }
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

void CopyArea(const uint32_t* from, int fromStride, int originX, int originY, const Rect& area, uint32_t* to,
              int toStride)
{
    if (area.width <= 0 || area.height <= 0) {
        return;
    }
    const uint32_t* row = from + (size_t)(area.y - originY) * fromStride + (area.x - originX);
    uint32_t* out = to + (size_t)area.y * toStride + area.x;
    for (int y = 0; y < area.height; ++y) {
        std::memcpy(out, row, (size_t)area.width * 4);
        row += fromStride;
        out += toStride;
    }
}

}  // namespace compose

SurfaceId SdlBackend::ComposedOwner(SurfaceId owner)
{
    // A popup of a popup (a submenu, a list opened from a menu) is drawn into the window that
    // holds them all.
    for (int depth = 0; depth < 16; ++depth) {
        Surface* surface = Find(owner);
        if (surface == nullptr) {
            return 0;
        }
        if (!surface->composed) {
            return owner;
        }
        owner = surface->owner;
    }
    return 0;
}

SurfaceId SdlBackend::CreateComposedPopup(const SurfaceDesc& desc, SurfaceId owner)
{
    SurfaceId id = nextId_++;
    Surface& surface = surfaces_[id];
    surface.composed = true;
    surface.popup = true;
    surface.owner = owner;
    surface.width = std::max(1, desc.width);
    surface.height = std::max(1, desc.height);
    surface.x = desc.x;
    surface.y = desc.y;
    surface.pixels.assign((size_t)surface.width * surface.height, 0);
    trace_.Line("create", id, "popup");
    PlaceComposed(id, surface);
    return id;
}

Rect SdlBackend::PopupArea(SurfaceId owner)
{
    int width = 0, height = 0;
    ScreenSize(&width, &height);
    const Surface* host = composePopups_ ? Find(ComposedOwner(owner)) : nullptr;
    if (host == nullptr) {
        return Rect{0, 0, width, height};
    }
    // Drawn into that window, a popup is seen only inside it.
    return Rect{host->x, host->y, host->width, host->height};
}

Rect SdlBackend::PlaceInOwner(const Surface& popup)
{
    Surface* owner = Find(popup.owner);
    if (owner == nullptr) {
        return Rect{};
    }
    return Rect{popup.x - owner->x, popup.y - owner->y, popup.width, popup.height};
}

void SdlBackend::PlaceComposed(SurfaceId id, Surface& popup)
{
    // The popup stays where the window manager put it, inside the owner as PopupArea told it;
    // what still reaches past the owner's edge is cut there. Moved inside here instead, it could
    // come to lie over the control it dropped from, whose button release would then choose an
    // item of it.
    if (trace_.Enabled()) {
        // OWNER:X,Y,WIDTHxHEIGHT, in the owner's pixels.
        Rect place = PlaceInOwner(popup);
        std::string where = std::to_string(popup.owner) + ":" + std::to_string(place.x) + "," +
                            std::to_string(place.y) + "," + std::to_string(place.width) + "x" +
                            std::to_string(place.height);
        trace_.Line("place", id, where.c_str());
    }
}

void SdlBackend::MoveComposed(SurfaceId id, Surface& popup, int x, int y, int width, int height)
{
    Rect before = PlaceInOwner(popup);
    if (width != popup.width || height != popup.height) {
        // The pixels that both sizes cover stay; the window manager presents the rest.
        std::vector<uint32_t> pixels((size_t)width * height, 0);
        Rect kept = compose::Intersect(Rect{0, 0, popup.width, popup.height}, Rect{0, 0, width, height});
        compose::CopyArea(popup.pixels.data(), popup.width, 0, 0, kept, pixels.data(), width);
        popup.pixels = std::move(pixels);
        popup.width = width;
        popup.height = height;
    }
    popup.x = x;
    popup.y = y;
    PlaceComposed(id, popup);
    if (popup.shown && popup.presented) {
        PaintOwner(popup.owner, {before, PlaceInOwner(popup)});
    }
}

void SdlBackend::ShowComposed(Surface& popup, bool show)
{
    if (show == popup.shown) {
        return;
    }
    popup.shown = show;
    popup.order = ++composedOrder_;
    // Hidden, the owner's own pixels come back; shown again, the popup's last frame, as a
    // display keeps a hidden window's contents. A popup never presented appears with its first
    // frame.
    if (popup.presented) {
        PaintOwner(popup.owner, {PlaceInOwner(popup)});
    }
}

void SdlBackend::KeepOwnerFrame(Surface& owner, const uint32_t* pixels, int width, int height, int stride,
                                const std::vector<Rect>& dirty)
{
    if (owner.frameWidth != width || owner.frameHeight != height) {
        std::vector<uint32_t> frame((size_t)width * height, 0);
        Rect kept =
            compose::Intersect(Rect{0, 0, owner.frameWidth, owner.frameHeight}, Rect{0, 0, width, height});
        compose::CopyArea(owner.pixels.data(), owner.frameWidth, 0, 0, kept, frame.data(), width);
        owner.pixels = std::move(frame);
        owner.frameWidth = width;
        owner.frameHeight = height;
    }
    for (const Rect& r : dirty) {
        Rect area = compose::Intersect(r, Rect{0, 0, width, height});
        compose::CopyArea(pixels, stride, 0, 0, area, owner.pixels.data(), width);
    }
}

void SdlBackend::PresentComposed(SurfaceId id, Surface& popup, const uint32_t* pixels, int width, int height,
                                 int stride, const std::vector<Rect>& dirty)
{
    Rect frame = compose::Intersect(Rect{0, 0, width, height}, Rect{0, 0, popup.width, popup.height});
    std::vector<Rect> areas;
    Rect place = PlaceInOwner(popup);
    for (const Rect& r : dirty) {
        Rect area = compose::Intersect(r, frame);
        if (area.width > 0) {
            compose::CopyArea(pixels, stride, 0, 0, area, popup.pixels.data(), popup.width);
            areas.push_back(Rect{place.x + area.x, place.y + area.y, area.width, area.height});
        }
    }
    if (!popup.shown) {
        return;
    }
    if (!popup.presented) {
        // The first frame shows all of it: what came before it was never drawn.
        popup.presented = true;
        areas = {place};
    }
    PaintOwner(popup.owner, areas);
    trace_.Line("present", id);
    selfTest_.Presented(id);
}

void SdlBackend::PaintOwner(SurfaceId ownerId, const std::vector<Rect>& areas)
{
    Surface* owner = Find(ownerId);
    if (owner == nullptr || owner->window == nullptr || owner->frameWidth < 1 || owner->frameHeight < 1) {
        return;
    }
    int width = owner->frameWidth, height = owner->frameHeight;
    Rect whole{0, 0, width, height};
    std::vector<const Surface*> popups;
    for (const auto& [id, surface] : surfaces_) {
        if (surface.composed && surface.owner == ownerId && surface.shown && surface.presented) {
            popups.push_back(&surface);
        }
    }
    std::vector<Rect> clipped;
    for (const Rect& r : areas) {
        Rect area = compose::Intersect(r, whole);
        if (area.width > 0) {
            clipped.push_back(area);
        }
    }
    if (clipped.empty()) {
        return;
    }
    if (popups.empty()) {
        WriteFrame(ownerId, *owner, owner->pixels.data(), width, height, width, clipped);
        return;
    }
    // The later shown lies on top: a submenu over the menu it came from.
    std::sort(popups.begin(), popups.end(),
              [](const Surface* a, const Surface* b) { return a->order < b->order; });
    scratch_.resize((size_t)width * height);
    for (const Rect& area : clipped) {
        compose::CopyArea(owner->pixels.data(), width, 0, 0, area, scratch_.data(), width);
        for (const Surface* popup : popups) {
            Rect place = PlaceInOwner(*popup);
            Rect over = compose::Intersect(area, place);
            if (over.width > 0) {
                compose::CopyArea(popup->pixels.data(), popup->width, place.x, place.y, over, scratch_.data(),
                                  width);
            }
        }
    }
    WriteFrame(ownerId, *owner, scratch_.data(), width, height, width, clipped);
}

}  // namespace backend
