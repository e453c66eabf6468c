// Window geometry: the non-client layout, coordinates, moving, sizing and showing windows,
// and the frames that top-level windows are composed into.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "input_internal.h"
#include "window_internal.h"

namespace user {

namespace {

// Space the non-client parts take on each side, in pixels.
struct Insets {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Adds up what lies between the window's edge and its client area: the menu bar at the top, edges
// on all four sides, then scroll bars at the right and bottom. With a 2-pixel client edge and a
// 17-pixel vertical bar the insets are 2 on the left and 19 on the right. Hit testing, painting
// and sizing that go through ClientInWindow all rest on these numbers.
Insets NonClientInsets(const Window* w)
{
    Insets in;
    if (IsTopLevel(w) && w->menu != nullptr && !(w->style & WS_CHILD)) {
        in.top += w->menuBarHeight;
    }
    int edge = 0;
    if (w->exStyle & WS_EX_CLIENTEDGE) {
        edge += GetSystemMetrics(SM_CXEDGE);
    }
    // The system draws the frame and caption of top-level windows; only children have a
    // border of ours.
    if (!IsTopLevel(w) && (w->style & WS_BORDER)) {
        edge += GetSystemMetrics(SM_CXBORDER);
    }
    in.left += edge;
    in.top += edge;
    in.right += edge;
    in.bottom += edge;
    // A bar counts only while it is visible, so showing or hiding one changes the client size;
    // NonClientChanged deals with the consequences.
    if (w->vbar.visible) {
        in.right += GetSystemMetrics(SM_CXVSCROLL);
    }
    if (w->hbar.visible) {
        in.bottom += GetSystemMetrics(SM_CYHSCROLL);
    }
    return in;
}

// The handle must be live, as the window is used without a check. A minimised window reports a
// size of 0 by 0, because ClientInWindow gives it no client area.
void SendSize(HWND handle)
{
    Window* w = GetWindow(handle);
    RECT c = ClientInWindow(w);
    // Minimised is tested first, so a maximised window that is then minimised, with both style
    // bits set, reports SIZE_MINIMIZED.
    UINT kind = (w->style & WS_MINIMIZE)   ? SIZE_MINIMIZED
                : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                           : SIZE_RESTORED;
    SendMessageA(handle, WM_SIZE, kind, MAKELPARAM(c.right - c.left, c.bottom - c.top));
}

}  // namespace

int Width(const Window* w)
{
    return w->rect.right - w->rect.left;
}
int Height(const Window* w)
{
    return w->rect.bottom - w->rect.top;
}

// The client area relative to the window's own top-left corner, not to its parent or the screen.
RECT ClientInWindow(const Window* w)
{
    // A minimised window keeps its place and size for its return, but has no client area.
    if (IsTopLevel(w) && (w->style & WS_MINIMIZE)) {
        return RECT{0, 0, 0, 0};
    }
    Insets in = NonClientInsets(w);
    RECT r;
    // The clamps keep the rectangle from turning inside out when the window is smaller than its
    // insets. A window 10 wide with insets of 2 and 19 gets left 2 and right max(2, -9) = 2: an
    // empty area, not a negative one.
    r.left = std::min(in.left, Width(w));
    r.top = std::min(in.top, Height(w));
    r.right = std::max(r.left, Width(w) - in.right);
    r.bottom = std::max(r.top, Height(w) - in.bottom);
    return r;
}

// The window's corner in the pixels of its top-level window's surface. It and ClientOrigin call
// each other up the parent chain until a top-level window answers (0, 0). A child at x 10 in a
// top-level window whose client area starts at x 2 has its origin at x 12.
POINT WindowOrigin(const Window* w)
{
    if (IsTopLevel(w)) {
        return POINT{0, 0};
    }
    const Window* parent = GetWindow(w->parent);
    POINT p = ClientOrigin(parent);
    return POINT{p.x + w->rect.left, p.y + w->rect.top};
}

POINT ClientOrigin(const Window* w)
{
    POINT p = WindowOrigin(w);
    RECT c = ClientInWindow(w);
    return POINT{p.x + c.left, p.y + c.top};
}

// The rectangle of a top-level window is in screen coordinates, so adding its corner turns surface
// pixels into screen pixels.
POINT ClientScreenOrigin(const Window* w)
{
    POINT p = ClientOrigin(w);
    const Window* top = GetWindow(TopLevelOf(w->handle));
    return POINT{p.x + top->rect.left, p.y + top->rect.top};
}

// A window counts as shown only if it and all its ancestors have WS_VISIBLE; hiding a parent hides
// its children without touching their styles.
bool IsShown(const Window* w)
{
    while (w != nullptr) {
        if (!(w->style & WS_VISIBLE)) {
            return false;
        }
        w = GetWindow(w->parent);
    }
    return true;
}

// The part of the window not covered by others in the same surface, in surface pixels. It starts
// as the whole window rectangle and is cut down at each level on the way up to the top-level
// window. The window's own children are not taken out here.
gdi::Region VisibleWindowRegion(const Window* w)
{
    if (!IsShown(w)) {
        return gdi::Region();
    }
    POINT o = WindowOrigin(w);
    gdi::Region region(o.x, o.y, o.x + Width(w), o.y + Height(w));
    const Window* node = w;
    while (!IsTopLevel(node)) {
        const Window* parent = GetWindow(node->parent);
        POINT po = ClientOrigin(parent);
        RECT pc = ClientInWindow(parent);
        region.Intersect(RECT{po.x, po.y, po.x + pc.right - pc.left, po.y + pc.bottom - pc.top});
        // Siblings above this one in the stacking order cover it.
        for (HWND sibling : parent->children) {
            // The list runs from the topmost down, so whatever comes after this window lies
            // beneath it and covers nothing.
            if (sibling == node->handle) {
                break;
            }
            const Window* s = GetWindow(sibling);
            if (s->style & WS_VISIBLE) {
                region.Subtract(RECT{po.x + s->rect.left, po.y + s->rect.top, po.x + s->rect.right,
                                     po.y + s->rect.bottom});
            }
        }
        // The siblings of each ancestor can cover the window as well, so the same clipping is
        // repeated one level up.
        node = parent;
    }
    return region;
}

// The region the window may paint its client area in, in surface pixels. Visible children are cut
// out only under WS_CLIPCHILDREN; without that style the window paints beneath them too.
gdi::Region VisibleClientRegion(const Window* w)
{
    gdi::Region region = VisibleWindowRegion(w);
    POINT o = ClientOrigin(w);
    RECT c = ClientInWindow(w);
    region.Intersect(RECT{o.x, o.y, o.x + c.right - c.left, o.y + c.bottom - c.top});
    if (w->style & WS_CLIPCHILDREN) {
        for (HWND child : w->children) {
            const Window* ch = GetWindow(child);
            if (ch->style & WS_VISIBLE) {
                region.Subtract(RECT{o.x + ch->rect.left, o.y + ch->rect.top, o.x + ch->rect.right,
                                     o.y + ch->rect.bottom});
            }
        }
    }
    return region;
}

// The frame belongs to the top-level window, and its children draw into that same one. Null when
// the top-level window has no surface, so callers must check.
Frame* FrameOf(const Window* w)
{
    Window* top = GetWindow(TopLevelOf(w->handle));
    return top != nullptr && top->surface != 0 ? &top->frame : nullptr;
}

// Gives the window a new frame and drops the old pixels. The pixels live in one of two places: in
// the surface's memory when f.display is set, otherwise in f.own. Negative sizes become zero,
// which leaves an empty frame of its own.
void RemakeFrame(Window* w, int width, int height)
{
    Frame& f = w->frame;
    width = std::max(width, 0);
    height = std::max(height, 0);
    backend::Backend* b = backend::Current();
    int stride = 0;
    // From here on the surface's old memory is gone, whatever the answer.
    uint32_t* memory = b != nullptr && w->surface != 0 && width > 0 && height > 0
                           ? b->SurfaceMemory(w->surface, width, height, &stride)
                           : nullptr;
    // The stride is counted in pixels, not bytes. One smaller than the width would make
    // neighbouring rows overlap, so such memory is not used.
    if (memory != nullptr && stride >= width) {
        for (int y = 0; y < height; y++) {
            std::fill_n(memory + static_cast<size_t>(y) * stride, width, 0u);
        }
        f.own = gdi::FramePixels();
        f.display = memory;
        f.displayStride = stride;
    } else {
        f.own = gdi::FramePixels(static_cast<size_t>(width) * height);
        f.display = nullptr;
    }
    f.width = width;
    f.height = height;
    // The display shows none of it yet.
    f.dirty = gdi::Region(RECT{0, 0, width, height});
    // Stale parts describe old pixels that the display still shows correctly; with all pixels
    // replaced there are none.
    f.stale.Clear();
}

// Changes the frame's size and keeps the pixels both sizes share. Going from 100x50 to 120x40
// keeps 100 columns of 40 rows and blackens columns 100 to 119. The result is in the frame's own
// memory, whatever it was before; EnterSurfaceMemory moves it back at the next present if the
// backend agrees.
void ResizeFrame(Window* w)
{
    int width = std::max(Width(w), 0), height = std::max(Height(w), 0);
    Frame& f = w->frame;
    if (f.width == width && f.height == height) {
        return;
    }
    // Every pixel is written below, the old ones where both sizes reach and black beyond.
    gdi::FramePixels pixels(static_cast<size_t>(width) * height, gdi::FramePixels::Contents::Undefined);
    // The old pixels are read with the old stride, so f.own, f.display and the size may be
    // replaced only after the copy loop.
    const uint32_t* from = f.Pixels();
    const int kept = std::min(width, f.width), keptRows = std::min(height, f.height);
    for (int y = 0; y < height; y++) {
        uint32_t* row = pixels.data() + static_cast<size_t>(y) * width;
        int copied = 0;
        if (y < keptRows) {
            std::copy_n(from + static_cast<size_t>(y) * f.Stride(), kept, row);
            copied = kept;
        }
        std::fill(row + copied, row + width, 0u);
    }
    f.own = std::move(pixels);
    f.display = nullptr;
    f.width = width;
    f.height = height;
    // Both regions are in frame pixels, so anything beyond the new size must go. Growing adds
    // nothing to them here.
    f.dirty.Intersect(RECT{0, 0, width, height});
    f.stale.Intersect(RECT{0, 0, width, height});
}

// Copies the pixels out of the surface's memory so that the frame no longer depends on it. The
// copy is packed, with one row directly after another, so padding at the end of the surface's rows
// is left behind. Does nothing for a frame that already has its own memory.
void LeaveSurfaceMemory(Frame& f)
{
    if (f.display == nullptr) {
        return;
    }
    gdi::FramePixels pixels(static_cast<size_t>(f.width) * f.height);
    for (int y = 0; y < f.height; y++) {
        std::copy_n(f.display + static_cast<size_t>(y) * f.displayStride, f.width,
                    pixels.data() + static_cast<size_t>(y) * f.width);
    }
    f.own = std::move(pixels);
    f.display = nullptr;
}

namespace {

// Moves a frame of its own into the surface's memory where the backend has it. The memory
// shows what was presented last, and the frame's pixels outside the dirty parts are just
// that, so copying them all in once keeps every later present to its dirty parts.
void EnterSurfaceMemory(backend::Backend* b, Window* w)
{
    Frame& f = w->frame;
    if (f.display != nullptr || f.width < 1 || f.height < 1) {
        return;
    }
    int stride = 0;
    uint32_t* memory = b->SurfaceMemory(w->surface, f.width, f.height, &stride);
    // On refusal the frame simply stays in its own memory and is presented from there; the next
    // present asks again.
    if (memory == nullptr || stride < f.width) {
        return;
    }
    for (int y = 0; y < f.height; y++) {
        std::copy_n(f.own.data() + static_cast<size_t>(y) * f.width, f.width,
                    memory + static_cast<size_t>(y) * stride);
    }
    f.own = gdi::FramePixels();
    f.display = memory;
    f.displayStride = stride;
}

}  // namespace

// Takes surface pixels, not client ones. Clipping to the frame keeps PresentFrames from handing
// the backend a rectangle outside the pixels. Without a surface there is nothing to mark.
void MarkDirty(const Window* w, const gdi::Region& surfaceRegion)
{
    if (Frame* f = FrameOf(w)) {
        f->dirty.Union(surfaceRegion);
        f->dirty.Intersect(RECT{0, 0, f->width, f->height});
    }
}

namespace {

// Moves rows of the frame's pixels from `from` by (dx, dy), in the order that reads each
// source row before it is overwritten.
void MovePixels(Frame& f, const RECT& from, int dx, int dy)
{
    uint32_t* pixels = f.Pixels();
    const size_t stride = static_cast<size_t>(f.Stride());
    const size_t bytes = static_cast<size_t>(from.right - from.left) * sizeof(uint32_t);
    const int rows = from.bottom - from.top;
    for (int i = 0; i < rows; i++) {
        // Moving three rows from 0 down by 1 handles rows 2, 1, 0 in turn; starting at row 0 would
        // overwrite row 1 before it was read.
        int row = dy > 0 ? from.top + rows - 1 - i : from.top + i;
        // A purely sideways move has source and target overlapping in the same row, which memmove
        // allows and memcpy does not.
        std::memmove(pixels + (row + dy) * stride + from.left + dx, pixels + row * stride + from.left, bytes);
    }
}

}  // namespace

// What has just been drawn is up to date in the frame again, so it stops being stale.
void RefreshStale(Frame& f, const gdi::Region& drawn)
{
    if (!f.stale.Empty()) {
        f.stale.Subtract(drawn);
    }
}

// Moves a rectangle of the surface, on the display itself where the backend can. With `lazy` the
// frame's own pixels may be left behind; the target is then recorded as stale, meaning the display
// is right and the frame is not. PresentFrames must not send stale pixels and has them painted
// again instead.
void ScrollFrame(Window* top, const RECT& from, int dx, int dy, bool lazy)
{
    Frame& f = top->frame;
    RECT to = from;
    OffsetRect(&to, dx, dy);
    const RECT all = {0, 0, f.width, f.height};
    // Each rectangle must equal its intersection with the frame, that is, lie wholly inside it;
    // otherwise nothing moves, as MovePixels does no clipping of its own.
    RECT check;
    if (IsRectEmpty(&from) || (dx == 0 && dy == 0) || !IntersectRect(&check, &from, &all) ||
        !EqualRect(&check, &from) || !IntersectRect(&check, &to, &all) || !EqualRect(&check, &to)) {
        return;
    }
    // What the display shows is what was presented last, which differs from the frame only
    // where the frame is dirty or stale, and both move below as the pixels do.
    backend::Backend* b = backend::Current();
    // If the whole target is already dirty it will be presented anyway, so moving it on the
    // display would gain nothing.
    gdi::Region unseen(to);
    unseen.Subtract(f.dirty);
    // CopyArea comes last in the chain because it changes the display: it must run only once all
    // other conditions hold.
    const bool displayMoved =
        !unseen.Empty() && b != nullptr && top->surface != 0 && (top->style & WS_VISIBLE) &&
        b->CopyArea(top->surface,
                    backend::Rect{from.left, from.top, from.right - from.left, from.bottom - from.top}, dx,
                    dy);
    // Taken before f.dirty changes, since source and target usually overlap.
    gdi::Region movedDirty = f.dirty;
    movedDirty.Intersect(from);
    // The frame need not follow a move the display made, unless pixels waiting to be presented
    // are among those moved.
    const bool follow = !displayMoved || !lazy || !movedDirty.Empty();
    movedDirty.Offset(dx, dy);
    // The move overwrites the target, so its old dirty parts no longer count, only those that came
    // along. Moving rows 10 to 100 up by 10 with rows 50 to 60 dirty clears rows 0 to 90 and then
    // marks rows 40 to 50.
    f.dirty.Subtract(to);
    f.dirty.Union(movedDirty);
    // The display still shows the old picture in the target, so all of it has to be presented.
    if (!displayMoved) {
        f.dirty.Union(to);
    }
    if (!follow) {
        f.stale.Union(to);
        return;
    }
    // Stale pixels stay stale when they are copied, so their marks travel with them just as the
    // dirty ones do.
    gdi::Region movedStale = f.stale;
    movedStale.Intersect(from);
    movedStale.Offset(dx, dy);
    f.stale.Subtract(to);
    f.stale.Union(movedStale);
    MovePixels(f, from, dx, dy);
}

namespace {

// Has the windows of a surface paint again the part of a region (surface pixels) that lies in
// their client areas; what lies in none of them is no longer held back from the display.
// True when a window was asked to paint.
bool RepaintStale(Window* top, gdi::Region region)
{
    bool asked = false;
    Frame& f = top->frame;
    for (HWND handle : WindowsInPaintOrder()) {
        Window* w = GetWindow(handle);
        if (w == nullptr || TopLevelOf(handle) != top->handle || !(w->style & WS_VISIBLE)) {
            continue;
        }
        gdi::Region part = VisibleClientRegion(w);
        part.Intersect(region);
        if (part.Empty()) {
            continue;
        }
        // Each pixel is asked of one window only, the first in paint order that shows it. What
        // remains after the loop belongs to no client area.
        region.Subtract(part);
        const POINT origin = ClientOrigin(w);
        // The region is in surface pixels, while InvalidateWindow is given client coordinates
        // here.
        part.Offset(-origin.x, -origin.y);
        for (const RECT& r : part.Rects()) {
            InvalidateWindow(handle, &r, false, false);
        }
        asked = true;
    }
    f.stale.Subtract(region);
    f.dirty.Union(region);
    return asked;
}

}  // namespace

// Sends the dirty parts of every visible surface to the backend. Parts both dirty and stale are
// held back and painted again first; true means such painting was asked for, so a later call is
// needed to show it. Hidden windows are skipped and keep their dirty parts.
bool PresentFrames()
{
    backend::Backend* b = backend::Current();
    if (b == nullptr) {
        return false;
    }
    // A stale part that is to be presented is painted again instead, before anything is sent.
    std::vector<std::pair<HWND, gdi::Region>> repaint;
    Windows().ForEach([&](uintptr_t, Window* w) {
        if (w->surface == 0 || w->frame.stale.Empty() || !(w->style & WS_VISIBLE)) {
            return;
        }
        gdi::Region again = w->frame.dirty;
        again.Intersect(w->frame.stale);
        if (!again.Empty()) {
            // Out of the dirty region, these pixels are not sent below, where they would replace
            // the right picture on the display with an outdated one.
            w->frame.dirty.Subtract(again);
            repaint.emplace_back(w->handle, std::move(again));
        }
    });
    bool asked = false;
    // Done after the walk over the windows, by handle, so that each window is looked up afresh
    // before it is touched.
    for (auto& [handle, region] : repaint) {
        if (Window* w = GetWindow(handle)) {
            // The call stands before `|| asked` so that it runs for every window, even once one
            // has already been asked.
            asked = RepaintStale(w, std::move(region)) || asked;
        }
    }
    Windows().ForEach([&](uintptr_t, Window* w) {
        if (w->surface == 0 || w->frame.dirty.Empty() || !(w->style & WS_VISIBLE)) {
            return;
        }
        std::vector<backend::Rect> dirty;
        for (const RECT& r : w->frame.dirty.Rects()) {
            dirty.push_back(backend::Rect{r.left, r.top, r.right - r.left, r.bottom - r.top});
        }
        // Must come before the Present call, because it can change both the pixel pointer and the
        // stride passed there.
        EnterSurfaceMemory(b, w);
        b->Present(w->surface, w->frame.Pixels(), w->frame.width, w->frame.height, w->frame.Stride(), dirty);
        w->frame.dirty.Clear();
    });
    return asked;
}

// Sends WM_SIZE for the current client size. The handler may destroy the window, so it is looked
// up again after every send.
void NotifyClientSize(HWND handle)
{
    Window* w = GetWindow(handle);
    if (w == nullptr) {
        return;
    }
    // A WM_SIZE handler that changes the scroll bars changes the client size again. A few
    // nested rounds are allowed, as the layout needs them to settle; beyond that the next
    // size is sent once the current handler has returned, so a layout that keeps toggling
    // its bars cannot recurse without end.
    if (w->sizeNesting >= 4) {
        w->sizePending = true;
        return;
    }
    w->sizeNesting++;
    SendSize(handle);
    int rounds = 0;
    // Only the outermost call, at nesting 1, sends the postponed size, and at most four times. The
    // flag is cleared before each send so that the handler can set it again.
    while ((w = GetWindow(handle)) != nullptr && w->sizeNesting == 1 && w->sizePending && rounds++ < 4) {
        w->sizePending = false;
        SendSize(handle);
    }
    if ((w = GetWindow(handle)) != nullptr) {
        w->sizeNesting--;
        if (w->sizeNesting == 0) {
            // A size still pending after the last round is dropped, so it cannot set off an extra
            // WM_SIZE in a later, unrelated call.
            w->sizePending = false;
        }
    }
}

// Call it after a menu, border or scroll bar has changed, with the ClientInWindow result from
// before the change. The frame is repainted in any case; the client area is repainted and WM_SIZE
// sent only if the area moved or changed size.
void NonClientChanged(HWND handle, const RECT& oldClient)
{
    Window* w = GetWindow(handle);
    if (w == nullptr) {
        return;
    }
    InvalidateFrame(handle);
    RECT now = ClientInWindow(w);
    if (now.right - now.left != oldClient.right - oldClient.left ||
        now.bottom - now.top != oldClient.bottom - oldClient.top || now.left != oldClient.left ||
        now.top != oldClient.top) {
        InvalidateWindow(handle, nullptr, true, true);
        NotifyClientSize(handle);
    }
}

// Applies to top-level windows and does nothing if the state is already as asked. The rectangle
// stays untouched; the style bit alone makes ClientInWindow empty, so WM_SIZE carries 0 by 0 on
// minimising and the full client size on return.
void SetMinimized(HWND handle, bool minimized)
{
    Window* w = GetWindow(handle);
    if (w == nullptr || !IsTopLevel(w) || ((w->style & WS_MINIMIZE) != 0) == minimized) {
        return;
    }
    if (minimized) {
        w->style |= WS_MINIMIZE;
    } else {
        w->style &= ~WS_MINIMIZE;
        // The layout changed while the window was minimised: all of it is painted again.
        InvalidateFrame(handle);
        InvalidateWindow(handle, nullptr, true, true);
    }
    NotifyClientSize(handle);
}

}  // namespace user

using namespace user;

// Applies the changes first and sends WM_SIZE and WM_MOVE last, so handlers see the final
// rectangle. For a child x and y are relative to the parent's client area, for a top-level window
// to the screen.
BOOL WINAPI SetWindowPos(HWND handle, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    Window* w = GetWindow(handle);
    if (w == nullptr) {
        return FALSE;
    }
    RECT old = w->rect;
    // Must be taken before anything changes, as it is compared with the new client area at the
    // end.
    RECT oldClient = ClientInWindow(w);
    if (flags & SWP_NOMOVE) {
        x = old.left;
        y = old.top;
    }
    if (flags & SWP_NOSIZE) {
        cx = old.right - old.left;
        cy = old.bottom - old.top;
    }
    cx = std::max(cx, 0);
    cy = std::max(cy, 0);
    bool moved = x != old.left || y != old.top;
    bool sized = cx != old.right - old.left || cy != old.bottom - old.top;
    bool wasShown = IsShown(w);
    if (!(flags & SWP_NOZORDER) && !IsTopLevel(w)) {
        Window* parent = GetWindow(w->parent);
        auto& list = parent->children;
        // Removed first and then put back at its new place, so the handle stays in the list just
        // once. The front of the list is the top.
        std::erase(list, handle);
        if (insertAfter == HWND_BOTTOM) {
            list.push_back(handle);
        } else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST ||
                   GetWindow(insertAfter) == nullptr) {
            list.insert(list.begin(), handle);
        } else {
            // The window goes directly beneath insertAfter: with A, B, C, placing C after A gives
            // A, C, B. A window that is not a sibling puts it on top instead.
            auto it = std::find(list.begin(), list.end(), insertAfter);
            list.insert(it == list.end() ? list.begin() : it + 1, handle);
        }
    }
    w->rect = RECT{x, y, x + cx, y + cy};
    // The menu bar's height is part of the insets, so it has to be brought up to date before the
    // new client area is worked out.
    if (sized) {
        UpdateMenuBarHeight(w);
    }
    if (IsTopLevel(w)) {
        if (sized) {
            ResizeFrame(w);
        }
        if ((moved || sized) && w->surface != 0 && backend::Current() != nullptr) {
            backend::Current()->MoveSurface(w->surface, x, y, cx, cy);
        }
    } else if ((moved || sized) && wasShown && !(flags & SWP_NOREDRAW)) {
        // What the window covered before must be painted by its parent and siblings now.
        InvalidateWindow(w->parent, &old, true, true);
    }
    if (sized || moved) {
        InvalidateFrame(handle);
        if (!(flags & SWP_NOREDRAW)) {
            InvalidateWindow(handle, nullptr, true, true);
        }
    }
    if (flags & SWP_SHOWWINDOW) {
        ShowWindow(handle, SW_SHOWNA);
    } else if (flags & SWP_HIDEWINDOW) {
        ShowWindow(handle, SW_HIDE);
    }
    // Showing or hiding sends messages whose handlers may destroy the window; the move itself has
    // still succeeded.
    if (GetWindow(handle) == nullptr) {
        return TRUE;
    }
    RECT nowClient = ClientInWindow(GetWindow(handle));
    if (sized || nowClient.right - nowClient.left != oldClient.right - oldClient.left ||
        nowClient.bottom - nowClient.top != oldClient.bottom - oldClient.top) {
        NotifyClientSize(handle);
    }
    if (moved && (w = GetWindow(handle)) != nullptr) {
        POINT c = ClientOrigin(w);
        POINT o = WindowOrigin(w);
        POINT p = IsTopLevel(w) ? POINT{w->rect.left + c.x - o.x, w->rect.top + c.y - o.y}
                                : POINT{w->rect.left + c.x - o.x, w->rect.top + c.y - o.y};
        // WM_MOVE carries the corner of the client area, not of the window: a child at (10, 20)
        // with a 2-pixel edge reports (12, 22).
        SendMessageA(handle, WM_MOVE, 0, MAKELPARAM(p.x, p.y));
    }
    return TRUE;
}

BOOL WINAPI MoveWindow(HWND handle, int x, int y, int width, int height, BOOL repaint)
{
    return SetWindowPos(handle, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Returns whether the window was visible before, not whether the call succeeded. When the
// visibility would not change it returns at once, with no message and no activation.
BOOL WINAPI ShowWindow(HWND handle, int command)
{
    Window* w = GetWindow(handle);
    if (w == nullptr) {
        return FALSE;
    }
    bool wasVisible = (w->style & WS_VISIBLE) != 0;
    bool show = command != SW_HIDE;
    if (command == SW_MINIMIZE || command == SW_SHOWMINIMIZED || command == SW_SHOWMINNOACTIVE) {
        show = true;
    }
    if (show == wasVisible) {
        return wasVisible;
    }
    // Sent while the style still has its old value. The handler may destroy the window, hence the
    // new lookup.
    SendMessageA(handle, WM_SHOWWINDOW, show, 0);
    if ((w = GetWindow(handle)) == nullptr) {
        return wasVisible;
    }
    if (show) {
        w->style |= WS_VISIBLE;
        InvalidateFrame(handle);
        InvalidateWindow(handle, nullptr, true, true);
        if (w->surface != 0 && backend::Current() != nullptr) {
            Frame& f = w->frame;
            // Nothing is presented while a window is hidden, so the whole frame is sent again once
            // it appears.
            f.dirty.Union(RECT{0, 0, f.width, f.height});
            backend::Current()->ShowSurface(w->surface, true);
        }
        if (IsTopLevel(w) && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE) {
            ActivateWindow(handle);
        }
    } else {
        // Has to be read before WS_VISIBLE is cleared, as IsShown would be false afterwards and
        // the parent would not repaint the uncovered area.
        bool shown = IsShown(w);
        w->style &= ~WS_VISIBLE;
        if (w->surface != 0 && backend::Current() != nullptr) {
            backend::Current()->ShowSurface(w->surface, false);
        }
        if (!IsTopLevel(w) && shown) {
            InvalidateWindow(w->parent, &w->rect, true, true);
        }
        WindowHidden(handle);
    }
    return wasVisible;
}

BOOL WINAPI IsWindowVisible(HWND handle)
{
    Window* w = GetWindow(handle);
    return w != nullptr && IsShown(w);
}

// Returns whether the window was disabled before the call.
BOOL WINAPI EnableWindow(HWND handle, BOOL enable)
{
    Window* w = GetWindow(handle);
    if (w == nullptr) {
        return FALSE;
    }
    bool wasDisabled = (w->style & WS_DISABLED) != 0;
    // Both sides say "disabled", before and as asked; if they agree there is nothing to change and
    // no WM_ENABLE is sent.
    if (wasDisabled == !enable) {
        return wasDisabled;
    }
    if (enable) {
        w->style &= ~WS_DISABLED;
    } else {
        w->style |= WS_DISABLED;
        WindowDisabled(handle);
    }
    if ((w = GetWindow(handle)) != nullptr && w->surface != 0 && backend::Current() != nullptr) {
        backend::Current()->EnableSurface(w->surface, enable != FALSE);
    }
    SendMessageA(handle, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

// Looks at the window's own style only; unlike IsWindowVisible it does not ask the parents.
BOOL WINAPI IsWindowEnabled(HWND handle)
{
    Window* w = GetWindow(handle);
    return w != nullptr && !(w->style & WS_DISABLED);
}

BOOL WINAPI GetClientRect(HWND handle, LPRECT rect)
{
    Window* w = GetWindow(handle);
    if (w == nullptr || rect == nullptr) {
        return FALSE;
    }
    RECT c = ClientInWindow(w);
    *rect = RECT{0, 0, c.right - c.left, c.bottom - c.top};
    return TRUE;
}

BOOL WINAPI GetWindowRect(HWND handle, LPRECT rect)
{
    Window* w = GetWindow(handle);
    if (w == nullptr || rect == nullptr) {
        return FALSE;
    }
    // In surface pixels, (0, 0) for a top-level window; adding the top-level corner gives screen
    // coordinates for both kinds.
    POINT o = WindowOrigin(w);
    const Window* top = GetWindow(TopLevelOf(handle));
    int x = top->rect.left + o.x, y = top->rect.top + o.y;
    *rect = RECT{x, y, x + Width(w), y + Height(w)};
    return TRUE;
}

BOOL WINAPI ScreenToClient(HWND handle, LPPOINT point)
{
    Window* w = GetWindow(handle);
    if (w == nullptr || point == nullptr) {
        return FALSE;
    }
    POINT o = ClientScreenOrigin(w);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

BOOL WINAPI ClientToScreen(HWND handle, LPPOINT point)
{
    Window* w = GetWindow(handle);
    if (w == nullptr || point == nullptr) {
        return FALSE;
    }
    POINT o = ClientScreenOrigin(w);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

// A null window stands for the screen, whose origin is (0, 0). The result packs the horizontal
// shift into the low word and the vertical one into the high word, so a shift of -3 appears as
// 0xFFFD. Zero means either an unknown window or no shift at all.
int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    POINT a = {0, 0}, b = {0, 0};
    if (from != nullptr) {
        Window* w = GetWindow(from);
        if (w == nullptr) {
            return 0;
        }
        a = ClientScreenOrigin(w);
    }
    if (to != nullptr) {
        Window* w = GetWindow(to);
        if (w == nullptr) {
            return 0;
        }
        b = ClientScreenOrigin(w);
    }
    int dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; points != nullptr && i < count; i++) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

// The reverse of NonClientInsets: grows a wanted client rectangle to the window rectangle. With a
// 2-pixel edge and a 1-pixel child border, 100x50 becomes 106x56. Scroll bars are not counted, and
// the menu is taken as SM_CYMENU high rather than measured.
BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle)
{
    if (rect == nullptr) {
        return FALSE;
    }
    if (menu && !(style & WS_CHILD)) {
        rect->top -= GetSystemMetrics(SM_CYMENU);
    }
    int edge = (exStyle & WS_EX_CLIENTEDGE) ? GetSystemMetrics(SM_CXEDGE) : 0;
    if ((style & WS_CHILD) && (style & WS_BORDER)) {
        edge += GetSystemMetrics(SM_CXBORDER);
    }
    InflateRect(rect, edge, edge);
    return TRUE;
}

HWND WINAPI WindowFromPoint(POINT point)
{
    return WindowAtScreenPoint(point, nullptr);
}

// The point is in the parent's client coordinates, as are the children's rectangles, so no
// conversion is needed. The topmost child containing it wins, hidden and disabled ones included.
// Outside the client area the answer is null; inside it but over no child, the parent itself.
HWND WINAPI ChildWindowFromPoint(HWND parent, POINT point)
{
    Window* p = GetWindow(parent);
    if (p == nullptr) {
        return nullptr;
    }
    RECT c = ClientInWindow(p);
    if (point.x < 0 || point.y < 0 || point.x >= c.right - c.left || point.y >= c.bottom - c.top) {
        return nullptr;
    }
    for (HWND child : p->children) {
        Window* ch = GetWindow(child);
        if (PtInRect(&ch->rect, point)) {
            return child;
        }
    }
    return parent;
}
