// Painting: update regions, WM_PAINT and WM_NCPAINT, the DCs handed to window procedures,
// and the non-client look drawn into each top-level window's frame.
#include <windows.h>

#include <algorithm>

#include "nc_paint_internal.h"
#include "platform/gdi/gdi_internal.h"
#include "window_internal.h"

namespace user {

namespace {

// Invalidation draws nothing here: it gathers client areas in a window's update region and sets
// flags for its frame and scroll bars. NextWindowToPaint draws pending non-client parts and then
// names a window whose update region is not empty, and BeginPaint takes that region over as the
// clip of a DC. DCs draw straight into the frame's pixels, and a record of the open ones pairs
// them with their window and clip, so that closing one can mark what it may have changed. Sending
// a message can run window code that destroys the window, so pointers are looked up again by
// handle before they are used after such a call.
struct OpenDC {
    HDC dc;
    HWND window;
    gdi::Region clip;  // surface pixels the DC may change
};

std::vector<OpenDC>& OpenDCs()
{
    static std::vector<OpenDC> list;
    return list;
}

// DCs of windows that have no frame (no backend, or hidden parts) draw into this, clipped
// to nothing.
gdi::Surface NowhereSurface()
{
    // Static because the returned surface points at it after the call; its fixed address also lets
    // MakeDC recognise this surface.
    static uint32_t pixel = 0;
    return gdi::Surface{&pixel, 1, 1, 1};
}

// One hidden ancestor, or one with redraw switched off, is enough to make the window undrawable. A
// null window yields true, so callers test for null themselves.
bool Drawable(const Window* w)
{
    for (const Window* n = w; n != nullptr; n = GetWindow(n->parent)) {
        if (!(n->style & WS_VISIBLE) || !n->redraw) {
            return false;
        }
    }
    return true;
}

// `origin` is where the DC's (0, 0) lies in the frame, and `clip` is in frame pixels too. The DC
// is recorded under `handle`, which is null for a DC without a window.
HDC MakeDC(HWND handle, const Window* w, POINT origin, gdi::Region clip)
{
    Frame* f = w != nullptr ? FrameOf(w) : nullptr;
    if (f == nullptr || !Drawable(w)) {
        // An undrawable window still gets a usable DC, but with an empty clip, so drawing through
        // it changes nothing and closing it marks nothing.
        clip.Clear();
    }
    gdi::Surface surface = f != nullptr && f->width > 0 && f->height > 0
                               ? gdi::Surface{f->Pixels(), f->width, f->height, f->Stride()}
                               : NowhereSurface();
    if (surface.pixels == NowhereSurface().pixels) {
        clip.Clear();
    }
    // The clip's rectangles are read here, before the region itself is moved into the record
    // below.
    HDC dc = gdi::CreateSurfaceDC(surface, origin, clip.Rects());
    if (dc != nullptr) {
        OpenDCs().push_back(OpenDC{dc, handle, std::move(clip)});
    }
    return dc;
}

// Serves both EndPaint and ReleaseDC. A DC that is not in the list, such as one from
// FramePainter::CreateDc, is refused and left alone.
bool CloseDC(HDC dc)
{
    auto& list = OpenDCs();
    auto it = std::find_if(list.begin(), list.end(), [dc](const OpenDC& o) { return o.dc == dc; });
    if (it == list.end()) {
        return false;
    }
    // The window may have been destroyed while its DC was open, and then there is nothing to mark.
    // Otherwise the whole clip counts as changed, because single drawing calls are not tracked.
    if (Window* w = GetWindow(it->window)) {
        MarkDirty(w, it->clip);
    }
    list.erase(it);
    gdi::DeleteSurfaceDC(dc);
    return true;
}

RECT ClientSize(const Window* w)
{
    RECT c = ClientInWindow(w);
    return RECT{0, 0, c.right - c.left, c.bottom - c.top};
}

// The sunken 3D edge of WS_EX_CLIENTEDGE, two pixels on every side.
void DrawEdge3D(FramePainter& p, RECT r)
{
    // The shadow lines stop one pixel short, so the bottom and right lines own the corners they
    // share: in a 10 by 10 rectangle the top line covers x 0 to 8 and the right line the whole of
    // column 9.
    p.Fill(RECT{r.left, r.top, r.right - 1, r.top + 1}, LOOK_SHADOW);
    p.Fill(RECT{r.left, r.top, r.left + 1, r.bottom - 1}, LOOK_SHADOW);
    p.Fill(RECT{r.left, r.bottom - 1, r.right, r.bottom}, LOOK_HIGHLIGHT);
    p.Fill(RECT{r.right - 1, r.top, r.right, r.bottom}, LOOK_HIGHLIGHT);
    // The same pattern follows one pixel further in, with the inner pair of colours.
    InflateRect(&r, -1, -1);
    p.Fill(RECT{r.left, r.top, r.right - 1, r.top + 1}, LOOK_DARK_SHADOW);
    p.Fill(RECT{r.left, r.top, r.left + 1, r.bottom - 1}, LOOK_DARK_SHADOW);
    p.Fill(RECT{r.left, r.bottom - 1, r.right, r.bottom}, LOOK_LIGHT);
    p.Fill(RECT{r.right - 1, r.top, r.right, r.bottom}, LOOK_LIGHT);
}

}  // namespace

void FramePainter::Fill(const RECT& windowRect, uint32_t rgb)
{
    if (frame_ == nullptr) {
        return;
    }
    RECT r = windowRect;
    OffsetRect(&r, origin_.x, origin_.y);
    // The clip is already in frame coordinates and is the sole bound on the writes below, so it
    // must never reach outside the frame.
    for (const RECT& c : clip_.Rects()) {
        RECT part;
        if (!IntersectRect(&part, &r, &c)) {
            continue;
        }
        for (int y = part.top; y < part.bottom; y++) {
            std::fill_n(frame_->Pixels() + static_cast<size_t>(y) * frame_->Stride() + part.left,
                        part.right - part.left, rgb);
        }
    }
}

// This DC does not enter the list of open DCs, so deleting it marks nothing dirty; that falls to
// the code that owns the painter, as in DrawNonClient.
HDC FramePainter::CreateDc() const
{
    std::vector<RECT> clip = clip_.Rects();
    gdi::Surface surface = NowhereSurface();
    if (frame_ != nullptr && frame_->width > 0 && frame_->height > 0) {
        surface = gdi::Surface{frame_->Pixels(), frame_->width, frame_->height, frame_->Stride()};
    } else {
        clip.clear();
    }
    return gdi::CreateSurfaceDC(surface, origin_, clip);
}

// `clientRect` is in client coordinates, and null means the whole client area. An undrawable
// window gathers nothing, so showing it has to invalidate it anew.
void InvalidateWindow(HWND handle, const RECT* clientRect, bool erase, bool children)
{
    Window* w = GetWindow(handle);
    if (w == nullptr || !Drawable(w)) {
        return;
    }
    RECT size = ClientSize(w);
    RECT r = size;
    if (clientRect != nullptr && !IntersectRect(&r, clientRect, &size)) {
        return;
    }
    w->update.Union(r);
    // A request to erase sticks until the region is painted or validated; a later call without
    // erase does not withdraw it.
    w->erase = w->erase || erase;
    // Without WS_CLIPCHILDREN the parent's painting can run over its children, so they are
    // invalidated even when the caller did not ask for it.
    if (!children && (w->style & WS_CLIPCHILDREN)) {
        return;
    }
    for (HWND child : w->children) {
        Window* ch = GetWindow(child);
        RECT part;
        if (!(ch->style & WS_VISIBLE) || !IntersectRect(&part, &r, &ch->rect)) {
            continue;
        }
        // From the parent's client coordinates to the child's window coordinates, and below to its
        // client coordinates. For a child at (20, 10) with a 2-pixel edge, the parent's point (30,
        // 30) becomes (10, 20) and then (8, 18).
        OffsetRect(&part, -ch->rect.left, -ch->rect.top);
        RECT c = ClientInWindow(ch);
        RECT inClient;
        if (!EqualRect(&part, &c) || part.left < c.left || part.top < c.top || part.right > c.right ||
            part.bottom > c.bottom) {
            InvalidateFrame(child);
        }
        if (IntersectRect(&inClient, &part, &c)) {
            OffsetRect(&inClient, -c.left, -c.top);
            InvalidateWindow(child, &inClient, erase, children);
        }
    }
}

void InvalidateFrame(HWND handle)
{
    if (Window* w = GetWindow(handle)) {
        w->frameInvalid = true;
    }
}

void InvalidateScrollBar(HWND handle, int bar)
{
    if (Window* w = GetWindow(handle)) {
        // One bit for each bar: SB_HORZ (0) sets 1 and SB_VERT (1) sets 2.
        w->barsInvalid |= 1u << bar;
    }
}

namespace {

// Draws the scroll bars named by `bars` on their own, as a change of their records or of
// the part held down asks for; the rest of the non-client area keeps its pixels.
void DrawScrollBarsAlone(Window* w, unsigned bars)
{
    Frame* f = FrameOf(w);
    if (f == nullptr) {
        return;
    }
    POINT origin = WindowOrigin(w);
    gdi::Region area;
    for (int bar : {SB_HORZ, SB_VERT}) {
        if (bars & (1u << bar)) {
            RECT r = ScrollBarRect(w, bar);
            OffsetRect(&r, origin.x, origin.y);
            area.Union(r);
        }
    }
    // Cutting the visible region down to the bars keeps both the drawing and the dirty area away
    // from the rest of the frame.
    gdi::Region clip = VisibleWindowRegion(w);
    clip.Intersect(area);
    if (clip.Empty()) {
        return;
    }
    FramePainter painter(f, origin, clip);
    for (int bar : {SB_HORZ, SB_VERT}) {
        if (bars & (1u << bar)) {
            DrawScrollBar(w, bar, painter);
        }
    }
    MarkDirty(w, clip);
}

}  // namespace

// An undrawable window keeps its flags, so the work is done once it can be drawn. The WM_NCPAINT
// sent here can run window code, which is why callers fetch the window again afterwards.
void PaintFrameIfNeeded(HWND handle)
{
    Window* w = GetWindow(handle);
    if (w == nullptr || (!w->frameInvalid && w->barsInvalid == 0) || !Drawable(w)) {
        return;
    }
    const unsigned bars = w->barsInvalid;
    // The flags are cleared before drawing, so that an invalidation made meanwhile is kept for the
    // next round. A full frame paint includes the bars, hence both kinds are settled together.
    w->barsInvalid = 0;
    if (!w->frameInvalid) {
        DrawScrollBarsAlone(w, bars);
        return;
    }
    w->frameInvalid = false;
    // A wParam of 1 stands for the whole frame instead of a region handle.
    SendMessageA(handle, WM_NCPAINT, 1, 0);
}

// With a filter, only that window and its descendants are considered. The update region is left as
// it is, so the same window can be returned again until something clears it.
HWND NextWindowToPaint(HWND filter)
{
    for (HWND h : WindowsInPaintOrder()) {
        Window* w = GetWindow(h);
        if (w == nullptr || !Drawable(w)) {
            continue;
        }
        if (filter != nullptr && h != filter && !IsChild(filter, h)) {
            continue;
        }
        // The frame is painted even for a window whose client area needs nothing; such a window is
        // then passed over.
        PaintFrameIfNeeded(h);
        w = GetWindow(h);
        if (w != nullptr && !w->update.Empty()) {
            return h;
        }
    }
    return nullptr;
}

void DrawNonClient(HWND handle)
{
    Window* w = GetWindow(handle);
    Frame* f = w != nullptr ? FrameOf(w) : nullptr;
    if (f == nullptr || !Drawable(w)) {
        return;
    }
    POINT origin = WindowOrigin(w);
    RECT c = ClientInWindow(w);
    gdi::Region clip = VisibleWindowRegion(w);
    // Taking the client area out of the clip keeps edges and bars from painting over the window's
    // own picture.
    clip.Subtract(RECT{origin.x + c.left, origin.y + c.top, origin.x + c.right, origin.y + c.bottom});
    if (clip.Empty()) {
        return;
    }
    FramePainter painter(f, origin, clip);
    int top = 0;
    if (IsTopLevel(w) && w->menu != nullptr) {
        int h = w->menuBarHeight;
        DrawMenuBarStrip(w->menu, painter, RECT{0, 0, Width(w), h});
        // The edge or border below starts under the menu bar, not at the top of the window.
        top = h;
    }
    if (w->exStyle & WS_EX_CLIENTEDGE) {
        DrawEdge3D(painter, RECT{0, top, Width(w), Height(w)});
    } else if (!IsTopLevel(w) && (w->style & WS_BORDER)) {
        RECT r = {0, top, Width(w), Height(w)};
        painter.Fill(RECT{r.left, r.top, r.right, r.top + 1}, 0x646464);
        painter.Fill(RECT{r.left, r.bottom - 1, r.right, r.bottom}, 0x646464);
        painter.Fill(RECT{r.left, r.top, r.left + 1, r.bottom}, 0x646464);
        painter.Fill(RECT{r.right - 1, r.top, r.right, r.bottom}, 0x646464);
    }
    DrawScrollBars(w, painter);
    MarkDirty(w, clip);
}

}  // namespace user

using namespace user;

// Takes over the pending region and returns a DC limited to its visible part. EndPaint must
// follow, since closing the DC is what marks the pixels dirty.
HDC WINAPI BeginPaint(HWND handle, LPPAINTSTRUCT paint)
{
    Window* w = GetWindow(handle);
    if (w == nullptr || paint == nullptr) {
        return nullptr;
    }
    PaintFrameIfNeeded(handle);
    if ((w = GetWindow(handle)) == nullptr) {
        return nullptr;
    }
    RECT size = ClientSize(w);
    gdi::Region update = w->update;
    // The region may date from before the window shrank, so it is cut to the present client area.
    update.Intersect(size);
    bool erase = w->erase;
    // Emptied before the window draws: this ends the request for WM_PAINT, while areas invalidated
    // during painting gather for the next one.
    w->update.Clear();
    w->erase = false;

    POINT origin = ClientOrigin(w);
    gdi::Region clip = update;
    clip.Offset(origin.x, origin.y);
    clip.Intersect(VisibleClientRegion(w));
    // The window is asked to paint all of its update region, so what it leaves there is its
    // picture, whatever the frame held before.
    if (Frame* f = FrameOf(w)) {
        RefreshStale(*f, clip);
    }
    HDC dc = MakeDC(handle, w, origin, clip);

    *paint = PAINTSTRUCT{};
    paint->hdc = dc;
    // In client coordinates and not reduced by visibility, so it can be larger than what the DC
    // lets through.
    paint->rcPaint = update.Bounds();
    paint->fErase = FALSE;
    if (erase && dc != nullptr) {
        // fErase becomes TRUE when the window did not erase the background itself, which leaves
        // that to the painting code.
        paint->fErase = SendMessageA(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    }
    return dc;
}

// The window argument is not needed, because the DC's record names its window.
BOOL WINAPI EndPaint(HWND, const PAINTSTRUCT* paint)
{
    if (paint == nullptr || paint->hdc == nullptr) {
        return FALSE;
    }
    return CloseDC(paint->hdc) ? TRUE : FALSE;
}

HDC WINAPI GetDC(HWND handle)
{
    // Without a window the DC has no frame behind it, and nothing drawn into it appears.
    if (handle == nullptr) {
        return MakeDC(nullptr, nullptr, POINT{0, 0}, gdi::Region());
    }
    Window* w = GetWindow(handle);
    if (w == nullptr) {
        return nullptr;
    }
    // Unlike BeginPaint, this clips to the whole visible client area, whatever the update region
    // holds.
    return MakeDC(handle, w, ClientOrigin(w), VisibleClientRegion(w));
}

HDC WINAPI GetWindowDC(HWND handle)
{
    Window* w = GetWindow(handle);
    if (w == nullptr) {
        return nullptr;
    }
    return MakeDC(handle, w, WindowOrigin(w), VisibleWindowRegion(w));
}

int WINAPI ReleaseDC(HWND, HDC dc)
{
    return CloseDC(dc) ? 1 : 0;
}

BOOL WINAPI InvalidateRect(HWND handle, const RECT* rect, BOOL erase)
{
    // A null handle repaints every top-level window with its frame and children.
    if (handle == nullptr) {
        for (uintptr_t h : Windows().Handles()) {
            Window* w = Windows().Get(h);
            if (IsTopLevel(w)) {
                InvalidateFrame(w->handle);
                InvalidateWindow(w->handle, nullptr, erase != FALSE, true);
            }
        }
        return TRUE;
    }
    if (GetWindow(handle) == nullptr) {
        return FALSE;
    }
    InvalidateWindow(handle, rect, erase != FALSE, false);
    return TRUE;
}

BOOL WINAPI InvalidateRgn(HWND handle, HRGN region, BOOL erase)
{
    if (region == nullptr) {
        return InvalidateRect(handle, nullptr, erase);
    }
    // The region's bounding box stands for it: invalidating a little more than asked only
    // repaints pixels that are already right.
    RECT box;
    // An empty region gives an empty box, which InvalidateWindow drops, so for a valid window the
    // call succeeds without adding anything.
    if (GetRgnBox(region, &box) == ERROR) {
        return FALSE;
    }
    return InvalidateRect(handle, &box, erase);
}

BOOL WINAPI ValidateRect(HWND handle, const RECT* rect)
{
    Window* w = GetWindow(handle);
    if (w == nullptr) {
        return FALSE;
    }
    if (rect == nullptr) {
        w->update.Clear();
        w->erase = false;
    } else {
        w->update.Subtract(*rect);
        // While part of the region is still waiting, the erase it asked for has to stay.
        if (w->update.Empty()) {
            w->erase = false;
        }
    }
    return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND handle, LPRECT rect, BOOL erase)
{
    Window* w = GetWindow(handle);
    if (w == nullptr) {
        return FALSE;
    }
    RECT bounds = w->update.Bounds();
    if (rect != nullptr) {
        *rect = bounds;
    }
    bool any = !w->update.Empty();
    if (any && erase && w->erase) {
        HDC dc = GetDC(handle);
        // Cleared before the message goes out, so BeginPaint does not erase the same background
        // again. The window is not touched after the send, because `any` and the bounds were taken
        // beforehand.
        w->erase = false;
        SendMessageA(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        ReleaseDC(handle, dc);
    }
    return any ? TRUE : FALSE;
}

int WINAPI GetUpdateRgn(HWND handle, HRGN region, BOOL)
{
    Window* w = GetWindow(handle);
    if (w == nullptr || region == nullptr) {
        return ERROR;
    }
    // The caller's region may hold anything, so it is emptied first and then built up rectangle by
    // rectangle.
    SetRectRgn(region, 0, 0, 0, 0);
    for (const RECT& r : w->update.Rects()) {
        HRGN part = CreateRectRgnIndirect(&r);
        CombineRgn(region, region, part, RGN_OR);
        DeleteObject(part);
    }
    return w->update.Empty() ? NULLREGION : w->update.IsRect() ? SIMPLEREGION : COMPLEXREGION;
}

BOOL WINAPI UpdateWindow(HWND handle)
{
    Window* w = GetWindow(handle);
    if (w == nullptr) {
        return FALSE;
    }
    PaintFrameIfNeeded(handle);
    if ((w = GetWindow(handle)) != nullptr && !w->update.Empty() && Drawable(w)) {
        SendMessageA(handle, WM_PAINT, 0, 0);
        if ((w = GetWindow(handle)) != nullptr) {
            // A handler that never calls BeginPaint would leave its region standing, and
            // NextWindowToPaint would go on returning the window.
            w->update.Clear();
            w->erase = false;
        }
    }
    return TRUE;
}

BOOL WINAPI RedrawWindow(HWND handle, const RECT* rect, HRGN region, UINT flags)
{
    if (GetWindow(handle) == nullptr) {
        return FALSE;
    }
    RECT box;
    const RECT* area = rect;
    // A region takes precedence over the rectangle and is represented by its bounding box.
    if (region != nullptr && GetRgnBox(region, &box) != ERROR) {
        area = &box;
    }
    if (flags & RDW_FRAME) {
        InvalidateFrame(handle);
    }
    if (flags & RDW_INVALIDATE) {
        InvalidateWindow(handle, area, (flags & RDW_ERASE) != 0, (flags & RDW_ALLCHILDREN) != 0);
    }
    if (flags & RDW_VALIDATE) {
        ValidateRect(handle, area);
    }
    // Comes after the invalidation, so an area added by this very call is painted before it
    // returns.
    if (flags & RDW_UPDATENOW) {
        UpdateWindow(handle);
        if (flags & RDW_ALLCHILDREN) {
            // The window itself has been painted by now; IsChild also holds for deeper
            // descendants, so the whole tree below it follows.
            for (HWND h : WindowsInPaintOrder()) {
                if (IsChild(handle, h)) {
                    UpdateWindow(h);
                }
            }
        }
    }
    return TRUE;
}

int WINAPI ScrollWindowEx(HWND handle, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update,
                          LPRECT updateRect, UINT flags)
{
    Window* w = GetWindow(handle);
    if (w == nullptr) {
        return ERROR;
    }
    // A window whose drawing is switched off shows nothing and gathers nothing.
    gdi::Region uncovered;
    RECT size = ClientSize(w);
    if ((dx != 0 || dy != 0) && Drawable(w) && !IsRectEmpty(&size)) {
        RECT area = size, bounds = size, source = {};
        if (scroll != nullptr && !IntersectRect(&area, scroll, &size)) {
            area = RECT{};
        }
        if (clip != nullptr && !IntersectRect(&bounds, clip, &size)) {
            bounds = RECT{};
        }
        // `area` is what the caller wants scrolled and `bounds` where pixels may change; the
        // source is what lies in both.
        IntersectRect(&source, &area, &bounds);
        // Only pixels that can be seen where they are and where they go are moved; the rest of
        // the scrolled area and of its destination is left to be painted.
        const POINT origin = ClientOrigin(w);
        gdi::Region visible = VisibleClientRegion(w);
        visible.Offset(-origin.x, -origin.y);
        gdi::Region moved(source);
        moved.Intersect(visible);
        moved.Offset(dx, dy);
        moved.Intersect(bounds);
        // The first cut by `visible` drops pixels covered where they are, this one those that
        // would land under something else.
        moved.Intersect(visible);
        // One rectangle can be moved in a single copy. With a more broken shape, or no frame,
        // nothing is moved and the whole source and destination count as uncovered.
        if (FrameOf(w) != nullptr && moved.IsRect()) {
            RECT from = moved.Rects()[0];
            // Leads back from the destination to where the pixels are now, in frame coordinates:
            // with dy = -10, rows 0 to 90 are fetched from rows 10 to 100 below the client origin.
            OffsetRect(&from, origin.x - dx, origin.y - dy);
            // A DC open on the same frame may draw anywhere in it, and what it draws must be
            // found where the scroll moves it.
            HWND top = TopLevelOf(handle);
            bool drawing = std::any_of(OpenDCs().begin(), OpenDCs().end(), [top](const OpenDC& o) {
                return o.window != nullptr && TopLevelOf(o.window) == top;
            });
            ScrollFrame(GetWindow(top), from, dx, dy, !drawing);
        } else {
            moved.Clear();
        }
        gdi::Region destination(source);
        destination.Offset(dx, dy);
        destination.Intersect(bounds);
        uncovered = gdi::Region::Union(gdi::Region(source), destination);
        // For a fully visible client 100 high scrolled by -10, source and destination together
        // span 0 to 100 and the moved part 0 to 90, which leaves rows 90 to 100 to paint.
        uncovered.Subtract(moved);
        // What was waiting to be painted in the scrolled area moves with its pixels.
        gdi::Region pending = w->update;
        pending.Intersect(source);
        pending.Offset(dx, dy);
        pending.Intersect(bounds);
        // Taken out at the old place before it is added at the new one: with dy = -10, a pending
        // strip at rows 50 to 60 waits at 40 to 50 afterwards.
        w->update.Subtract(source);
        w->update.Union(pending);
        if (flags & SW_SCROLLCHILDREN) {
            // Works on a copy of the list, because moving a child may run code that changes the
            // original. Children that touch the area move as a whole.
            for (HWND child : std::vector<HWND>(w->children)) {
                Window* ch = GetWindow(child);
                RECT part;
                if (ch != nullptr && IntersectRect(&part, &ch->rect, &area)) {
                    SetWindowPos(child, nullptr, ch->rect.left + dx, ch->rect.top + dy, 0, 0,
                                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                }
            }
        }
        // Without SW_INVALIDATE the uncovered area is merely reported through the output
        // arguments, and painting it is up to the caller.
        if ((flags & SW_INVALIDATE) && GetWindow(handle) != nullptr) {
            for (const RECT& r : uncovered.Rects()) {
                InvalidateWindow(handle, &r, (flags & SW_ERASE) != 0, (flags & SW_SCROLLCHILDREN) != 0);
            }
        }
    }
    if (updateRect != nullptr) {
        *updateRect = uncovered.Bounds();
    }
    if (update != nullptr) {
        gdi::SetRegionOf(update, uncovered);
    }
    return uncovered.Empty() ? NULLREGION : uncovered.IsRect() ? SIMPLEREGION : COMPLEXREGION;
}
