// Window scroll bars: their records, the documented clamping, appearing and vanishing with
// the range, drawing, and the modal tracking loop with auto-repeat.
#include <windows.h>

#include <algorithm>

#include "message_internal.h"
#include "nc_paint_internal.h"
#include "window_internal.h"

namespace user {

namespace {

// The least thumb length in pixels. A page of 10 in a range of 1000 on a 200-pixel track works out
// at 2 and is raised to 8; a track shorter than 8 gets no thumb at all.
constexpr int MIN_THUMB = 8;
// A held arrow or page area sends its code on the press, again once this pause is over, and from
// then on at the shorter interval below.
constexpr int FIRST_REPEAT_MS = 350;
constexpr int REPEAT_MS = 50;

// Null for any bar other than SB_HORZ and SB_VERT, SB_BOTH included. The pointer leads into the
// Window itself, so look it up again after anything that may run a window procedure.
ScrollBar* BarOf(Window* w, int bar)
{
    return bar == SB_HORZ ? &w->hbar : bar == SB_VERT ? &w->vbar : nullptr;
}

// The highest position the documented clamping allows.
int MaxPosition(const ScrollBar& b)
{
    // With 0..99 and a page of 10 this is 90, where the last page shows 90 to 99. Pages of 0 and 1
    // both allow the full maximum.
    return b.max - std::max(static_cast<int>(b.page) - 1, 0);
}

// Whether there is anything to scroll. This decides visibility in SetScrollInfo, and whether a bar
// has a thumb and reacts to the mouse.
bool Needed(const ScrollBar& b)
{
    if (b.max <= b.min) {
        return false;
    }
    // For 0..99 a page of 99 still needs the bar, while a page of 100 shows everything and does
    // not. The subtraction is done in 64 bits because the ends of an int range can lie further
    // apart than an int holds.
    return b.page == 0 || static_cast<long long>(b.page) <= static_cast<long long>(b.max) - b.min;
}

// Up means towards the bar's start, so on a horizontal bar LineUp and PageUp are the left-hand
// parts.
enum class Part { None, LineUp, PageUp, Thumb, PageDown, LineDown };

// Lengths along the bar in pixels: the whole bar, the arrows, the thumb and its offset from
// the bar's start (both 0 when there is no room for a thumb).
struct Layout {
    RECT rect;  // window coordinates
    bool vertical;
    int length;
    int arrow;
    int thumbStart;
    int thumbLength;
};

// Drawing, hit testing and dragging all take their geometry from here, so they agree on where each
// part lies. The position is a parameter because a dragged thumb is drawn at trackPos while hit
// tests use pos. A hidden bar has an empty rectangle and so comes back with every length 0.
Layout LayoutOf(const Window* w, int bar, int position)
{
    const ScrollBar& b = bar == SB_HORZ ? w->hbar : w->vbar;
    Layout l;
    l.rect = ScrollBarRect(w, bar);
    l.vertical = bar == SB_VERT;
    l.length = l.vertical ? l.rect.bottom - l.rect.top : l.rect.right - l.rect.left;
    // On a bar too short for two full arrows each gets half: with 16-pixel arrows, a length of 20
    // gives two of 10 and no track.
    l.arrow =
        std::min(l.vertical ? GetSystemMetrics(SM_CYVSCROLL) : GetSystemMetrics(SM_CXHSCROLL), l.length / 2);
    int track = l.length - 2 * l.arrow;
    l.thumbStart = 0;
    l.thumbLength = 0;
    if (!b.enabled || !Needed(b) || track <= 0) {
        return l;
    }
    long long range = static_cast<long long>(b.max) - b.min + 1;
    // The thumb takes the share of the track that the page takes of the range. A 200-pixel track,
    // 0..99 and a page of 10 give a thumb of 20; it can then travel 180 pixels over 90 positions,
    // so position 45 puts it 90 pixels past the arrow.
    int thumb = b.page == 0 ? GetSystemMetrics(l.vertical ? SM_CYVTHUMB : SM_CXHTHUMB)
                            : static_cast<int>(track * static_cast<long long>(b.page) / range);
    thumb = std::max(thumb, MIN_THUMB);
    if (thumb > track) {
        return l;
    }
    int span = MaxPosition(b) - b.min;
    int offset = span > 0 ? static_cast<int>(static_cast<long long>(track - thumb) *
                                             (std::clamp(position, b.min, MaxPosition(b)) - b.min) / span)
                          : 0;
    l.thumbStart = l.arrow + offset;
    l.thumbLength = thumb;
    return l;
}

// The arrows are tested before the thumb, so they can be hit even when there is no thumb; the
// track between them then counts as no part. Each part includes its first pixel and ends before
// the next one's.
Part PartAt(const Layout& l, POINT p)
{
    if (!PtInRect(&l.rect, p)) {
        return Part::None;
    }
    int at = l.vertical ? p.y - l.rect.top : p.x - l.rect.left;
    if (at < l.arrow) {
        return Part::LineUp;
    }
    if (at >= l.length - l.arrow) {
        return Part::LineDown;
    }
    if (l.thumbLength == 0) {
        return Part::None;
    }
    if (at < l.thumbStart) {
        return Part::PageUp;
    }
    if (at >= l.thumbStart + l.thumbLength) {
        return Part::PageDown;
    }
    return Part::Thumb;
}

// Turns a stretch along the bar, with `to` exclusive, into window coordinates across the bar's
// full thickness.
RECT Along(const Layout& l, int from, int to)
{
    return l.vertical ? RECT{l.rect.left, l.rect.top + from, l.rect.right, l.rect.top + to}
                      : RECT{l.rect.left + from, l.rect.top, l.rect.left + to, l.rect.bottom};
}

// A small filled triangle pointing away from the track's middle.
void DrawArrow(FramePainter& p, const RECT& box, bool vertical, bool towardsStart, uint32_t color)
{
    int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    for (int i = 0; i < 4; i++) {
        // The strips are 1, 3, 5 and 7 pixels wide as i grows. Counting the rows forwards puts the
        // narrow one first, towards the start; counting backwards puts it last.
        int row = towardsStart ? i : 3 - i;
        if (vertical) {
            int y = cy - 2 + row;
            p.Fill(RECT{cx - i, y, cx + i + 1, y + 1}, color);
        } else {
            int x = cx - 2 + row;
            p.Fill(RECT{x, cy - i, x + 1, cy + i + 1}, color);
        }
    }
}

void DrawBar(const Window* w, int bar, FramePainter& painter, Part pressed)
{
    const ScrollBar& b = bar == SB_HORZ ? w->hbar : w->vbar;
    // During a drag the thumb follows trackPos, as pos changes only when the program sets it.
    Layout l = LayoutOf(w, bar, b.tracking ? b.trackPos : b.pos);
    painter.Fill(l.rect, LOOK_TRACK);
    bool active = b.enabled && Needed(b);
    uint32_t arrowColor = active ? LOOK_ARROW : LOOK_ARROW_DISABLED;
    RECT first = Along(l, 0, l.arrow), last = Along(l, l.length - l.arrow, l.length);
    painter.Fill(first, pressed == Part::LineUp ? LOOK_ARROW_PRESSED : LOOK_FACE);
    painter.Fill(last, pressed == Part::LineDown ? LOOK_ARROW_PRESSED : LOOK_FACE);
    DrawArrow(painter, first, l.vertical, true, arrowColor);
    DrawArrow(painter, last, l.vertical, false, arrowColor);
    if (l.thumbLength > 0) {
        RECT thumb = Along(l, l.thumbStart, l.thumbStart + l.thumbLength);
        // The thumb sits inside the track with a one-pixel gap on each side.
        if (l.vertical) {
            InflateRect(&thumb, -2, 0);
        } else {
            InflateRect(&thumb, 0, -2);
        }
        painter.Fill(thumb, pressed == Part::Thumb ? LOOK_THUMB_PRESSED : LOOK_THUMB);
    }
}

Part PressedPart(const Window* w, int bar);

// What a bar's pixels depend on besides the part held down: where it is, whether it is
// active and where its thumb is.
struct Look {
    RECT rect;
    bool active;
    int thumbStart, thumbLength;
    bool operator==(const Look& o) const
    {
        return EqualRect(&rect, &o.rect) && active == o.active && thumbStart == o.thumbStart &&
               thumbLength == o.thumbLength;
    }
};

// Picks the position as DrawBar does, so equal looks mean equal pixels, the pressed part aside.
// SetScrollInfo relies on this to skip repainting: on a 200-pixel track with 0..9999 and a page of
// 1000, positions 0 to 49 all leave the thumb at the same pixel.
Look LookOf(const Window* w, int bar)
{
    const ScrollBar& b = bar == SB_HORZ ? w->hbar : w->vbar;
    Layout l = LayoutOf(w, bar, b.tracking ? b.trackPos : b.pos);
    return Look{l.rect, b.enabled && Needed(b), l.thumbStart, l.thumbLength};
}

// Shows or hides a bar; the client area changes, which sends WM_SIZE.
void SetBarVisible(HWND handle, int bar, bool visible)
{
    Window* w = GetWindow(handle);
    ScrollBar* b = BarOf(w, bar);
    // Without this return a WM_SIZE handler that sets the same scroll values again would set off
    // another WM_SIZE.
    if (b->visible == visible) {
        return;
    }
    // Has to be measured before the flag and the style change, since NonClientChanged is given the
    // old client area.
    RECT oldClient = ClientInWindow(w);
    b->visible = visible;
    DWORD bit = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
    w->style = visible ? w->style | bit : w->style & ~bit;
    NonClientChanged(handle, oldClient);
}

// The one bar held down by the mouse; a null window means that none is.
struct Tracking {
    HWND window = nullptr;
    int bar = SB_VERT;
    Part part = Part::None;
};

Tracking& CurrentTracking()
{
    static Tracking t;
    return t;
}

// The part is fixed for as long as the button is held, so an arrow stays drawn as pressed even
// when the pointer slides off it.
Part PressedPart(const Window* w, int bar)
{
    const Tracking& t = CurrentTracking();
    return t.window == w->handle && t.bar == bar ? t.part : Part::None;
}

// Draws a bar again at once, as its pressed part or its thumb changed.
void Redraw(HWND handle, int bar)
{
    InvalidateScrollBar(handle, bar);
    PaintFrameIfNeeded(handle);
}

void Send(HWND handle, int bar, int code, int position)
{
    UINT message = bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
    // Only the low 16 bits of the position fit: 70000 arrives as 4464. A handler gets the full
    // value from GetScrollInfo with SIF_TRACKPOS during a drag. The zero lParam marks a window's
    // own bar rather than a scroll bar control.
    SendMessageA(handle, message, MAKEWPARAM(code, static_cast<WORD>(position)), 0);
}

int CodeFor(Part part)
{
    switch (part) {
    case Part::LineUp:
        return SB_LINEUP;
    case Part::LineDown:
        return SB_LINEDOWN;
    case Part::PageUp:
        return SB_PAGEUP;
    case Part::PageDown:
        return SB_PAGEDOWN;
    default:
        return SB_ENDSCROLL;
    }
}

// The position that the thumb's leading edge at `thumbStart` stands for.
int PositionForThumb(const Window* w, int bar, int thumbStart)
{
    // The reverse of LayoutOf, rounded to the nearest position. With 180 pixels of travel over 90
    // positions, an offset of 91 gives (91 * 90 + 90) / 180 = 46. Passing pos to LayoutOf is
    // harmless here because only the lengths are used, and they do not depend on the position.
    const ScrollBar& b = bar == SB_HORZ ? w->hbar : w->vbar;
    Layout l = LayoutOf(w, bar, b.pos);
    int track = l.length - 2 * l.arrow - l.thumbLength;
    if (track <= 0) {
        return b.pos;
    }
    int offset = std::clamp(thumbStart - l.arrow, 0, track);
    return b.min +
           static_cast<int>((static_cast<long long>(offset) * (MaxPosition(b) - b.min) + track / 2) / track);
}

POINT WindowPointOf(HWND handle, const MSG& m)
{
    // The coordinates must be read as signed: while the mouse is captured, the pointer can be left
    // of or above the client area.
    POINT p = {GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
    Window* w = GetWindow(handle);
    RECT c = ClientInWindow(w);
    return POINT{p.x + c.left, p.y + c.top};
}

}  // namespace

// The bar's place in window coordinates, inside the border and below a top-level window's menu
// bar; empty when the bar is hidden. The std::max calls keep the rectangle from turning inside out
// in a window smaller than the bar.
RECT ScrollBarRect(const Window* w, int bar)
{
    int edge = (w->exStyle & WS_EX_CLIENTEDGE) ? GetSystemMetrics(SM_CXEDGE) : 0;
    if (!IsTopLevel(w) && (w->style & WS_BORDER)) {
        edge += GetSystemMetrics(SM_CXBORDER);
    }
    int top = edge + ((IsTopLevel(w) && w->menu != nullptr) ? w->menuBarHeight : 0);
    int right = Width(w) - edge, bottom = Height(w) - edge;
    int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
    if (bar == SB_VERT && w->vbar.visible) {
        // With both bars shown, each stops short of the corner where they would cross. In a
        // borderless 300 by 200 window with 16-pixel bars, the vertical one covers y 0 to 184 and
        // the horizontal one x 0 to 284.
        return RECT{std::max(right - cx, edge), top, right,
                    w->hbar.visible ? std::max(bottom - cy, top) : bottom};
    }
    if (bar == SB_HORZ && w->hbar.visible) {
        return RECT{edge, std::max(bottom - cy, top), w->vbar.visible ? std::max(right - cx, edge) : right,
                    bottom};
    }
    return RECT{0, 0, 0, 0};
}

void DrawScrollBar(const Window* w, int bar, FramePainter& painter)
{
    if ((bar == SB_HORZ ? w->hbar : w->vbar).visible) {
        DrawBar(w, bar, painter, PressedPart(w, bar));
    }
}

void DrawScrollBars(const Window* w, FramePainter& painter)
{
    if (w->vbar.visible) {
        DrawBar(w, SB_VERT, painter, PressedPart(w, SB_VERT));
    }
    if (w->hbar.visible) {
        DrawBar(w, SB_HORZ, painter, PressedPart(w, SB_HORZ));
    }
    // The corner square belongs to neither bar, so it has to be filled separately.
    if (w->vbar.visible && w->hbar.visible) {
        RECT v = ScrollBarRect(w, SB_VERT), h = ScrollBarRect(w, SB_HORZ);
        painter.Fill(RECT{v.left, h.top, v.right, h.bottom}, LOOK_FACE);
    }
}

// Runs its own message loop until the button is released, the capture is lost, the window is
// destroyed or WM_QUIT arrives. Every message sent or dispatched here can destroy the window,
// which is why `w` and `b` are looked up again instead of being kept across turns.
void TrackScrollBar(HWND handle, int bar, POINT windowPoint)
{
    Window* w = GetWindow(handle);
    ScrollBar* b = w != nullptr ? BarOf(w, bar) : nullptr;
    if (b == nullptr || !b->visible || !b->enabled || !Needed(*b)) {
        return;
    }
    Layout l = LayoutOf(w, bar, b->pos);
    Part part = PartAt(l, windowPoint);
    if (part == Part::None) {
        return;
    }
    Tracking& t = CurrentTracking();
    // Set before anything is sent or drawn, since PressedPart reads it when the bar is painted.
    t = Tracking{handle, bar, part};
    SetCapture(handle);
    // How far into the thumb it was gripped, so that it does not jump to the pointer. A thumb
    // starting at 106 and pressed at 113 gives 7; moving the pointer to 123 then asks for a start
    // of 116.
    int grab = (l.vertical ? windowPoint.y - l.rect.top : windowPoint.x - l.rect.left) - l.thumbStart;
    if (part == Part::Thumb) {
        b->tracking = true;
        b->trackPos = b->pos;
    } else {
        Send(handle, bar, CodeFor(part), 0);
    }
    Redraw(handle, bar);
    DWORD nextRepeat = Now() + FIRST_REPEAT_MS;
    POINT pointer = windowPoint;
    bool quit = false;
    int quitCode = 0;
    for (;;) {
        // Checked on every turn, as any handler may have destroyed the window or moved the capture
        // elsewhere.
        if (GetWindow(handle) == nullptr || GetCapture() != handle) {
            break;
        }
        MSG m;
        if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) {
                // PeekMessageA has already removed the message, so it is posted again at the end
                // for the loop that called us.
                quit = true;
                quitCode = static_cast<int>(m.wParam);
                break;
            }
            if (m.hwnd == handle && m.message == WM_LBUTTONUP) {
                break;
            }
            if (m.hwnd == handle && m.message == WM_MOUSEMOVE) {
                pointer = WindowPointOf(handle, m);
                if (part == Part::Thumb && (w = GetWindow(handle)) != nullptr) {
                    int along = l.vertical ? pointer.y - l.rect.top : pointer.x - l.rect.left;
                    int position = PositionForThumb(w, bar, along - grab);
                    b = BarOf(w, bar);
                    // Several pixels can stand for one position; only a real change is drawn and
                    // reported.
                    if (position != b->trackPos) {
                        b->trackPos = position;
                        Redraw(handle, bar);
                        Send(handle, bar, SB_THUMBTRACK, position);
                    }
                }
                continue;
            }
            if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) {
                continue;  // other buttons do nothing while the bar is held
            }
            TranslateMessage(&m);
            DispatchMessageA(&m);
            continue;
        }
        if (part == Part::Thumb) {
            // A held thumb has nothing to repeat, so there is no deadline to wait for.
            WaitForWork(-1);
            continue;
        }
        // The signed difference stays right when the tick count wraps: a deadline of 0x10 seen
        // from 0xFFFFFFF0 is 32 ms away.
        int left = static_cast<int32_t>(nextRepeat - Now());
        if (left > 0) {
            WaitForWork(left);
            continue;
        }
        // Auto-repeat while the pointer stays over the part that was pressed; a page area
        // stops repeating once the thumb has reached the pointer.
        if ((w = GetWindow(handle)) == nullptr) {
            break;
        }
        if (PartAt(LayoutOf(w, bar, BarOf(w, bar)->pos), pointer) == part) {
            Send(handle, bar, CodeFor(part), 0);
        }
        // Moved on even when nothing was sent; otherwise the loop would spin while the pointer is
        // off the part. Counting from after the handler's return keeps a slow handler from
        // building up a backlog.
        nextRepeat = Now() + REPEAT_MS;
    }
    // Cleared before the closing messages, so that painting from here on shows the part released.
    t = Tracking{};
    if ((w = GetWindow(handle)) != nullptr) {
        b = BarOf(w, bar);
        if (part == Part::Thumb) {
            // From here the thumb is drawn at pos again. If the program does not take over the
            // position sent next, the thumb springs back to where the drag began.
            b->tracking = false;
            Send(handle, bar, SB_THUMBPOSITION, b->trackPos);
        }
        // The handler of SB_THUMBPOSITION may have destroyed the window.
        if (GetWindow(handle) != nullptr) {
            Send(handle, bar, SB_ENDSCROLL, 0);
        }
        // Another window may have taken the capture, and that one must keep it.
        if (GetCapture() == handle) {
            ReleaseCapture();
        }
        Redraw(handle, bar);
    }
    if (quit) {
        PostQuitMessage(quitCode);
    }
}

}  // namespace user

using namespace user;

// Stores the fields named in the mask, then clamps page and position whatever the mask was, and
// shows or hides the bar to match. Returns the clamped position, or 0 when the arguments are
// refused.
int WINAPI SetScrollInfo(HWND handle, int bar, LPCSCROLLINFO info, BOOL redraw)
{
    Window* w = GetWindow(handle);
    ScrollBar* b = w != nullptr ? BarOf(w, bar) : nullptr;
    if (b == nullptr || info == nullptr || info->cbSize != sizeof(SCROLLINFO)) {
        return 0;
    }
    const bool wasVisible = b->visible;
    // Taken before any field changes, to be compared at the end.
    const Look before = LookOf(w, bar);
    if (info->fMask & SIF_RANGE) {
        b->min = info->nMin;
        b->max = info->nMax;
    }
    if (info->fMask & SIF_PAGE) {
        b->page = info->nPage;
    }
    if (info->fMask & SIF_POS) {
        b->pos = info->nPos;
    }
    if (b->max < b->min) {
        b->max = b->min;
    }
    long long range = static_cast<long long>(b->max) - b->min + 1;
    // A page of 500 for 0..99 becomes 100. The whole range then fits, so the position falls to 0
    // and the bar is not needed.
    if (static_cast<long long>(b->page) > range) {
        b->page = static_cast<UINT>(range);
    }
    // A new range or page alone can move the position: at 90 in 0..99 with a page of 10, raising
    // the page to 30 pulls it back to 70.
    b->pos = std::clamp(b->pos, b->min, std::max(b->min, MaxPosition(*b)));
    // Kept in a local because showing or hiding the bar sends messages, after which `b` may no
    // longer be valid.
    int position = b->pos;
    bool needed = Needed(*b);
    // With SIF_DISABLENOSCROLL a bar with nothing to scroll stays on screen greyed instead of
    // vanishing. In all other cases the call enables the bar, even one that EnableScrollBar had
    // turned off.
    bool keepDisabled = (info->fMask & SIF_DISABLENOSCROLL) && !needed;
    b->enabled = needed || !keepDisabled ? true : false;
    if (keepDisabled) {
        b->enabled = false;
        SetBarVisible(handle, bar, true);
    } else {
        SetBarVisible(handle, bar, needed);
    }
    // A bar that appears or goes changes the whole non-client area, which is then drawn
    // again; otherwise only this bar is, and only if it looks different now.
    if (redraw && (w = GetWindow(handle)) != nullptr && (b = BarOf(w, bar))->visible == wasVisible &&
        !(LookOf(w, bar) == before)) {
        InvalidateScrollBar(handle, bar);
    }
    return position;
}

BOOL WINAPI GetScrollInfo(HWND handle, int bar, LPSCROLLINFO info)
{
    Window* w = GetWindow(handle);
    ScrollBar* b = w != nullptr ? BarOf(w, bar) : nullptr;
    // A mask that asks for none of the known fields is a failure. Fields that were not asked for
    // are left as the caller had them.
    if (b == nullptr || info == nullptr || info->cbSize != sizeof(SCROLLINFO) || !(info->fMask & SIF_ALL)) {
        return FALSE;
    }
    if (info->fMask & SIF_RANGE) {
        info->nMin = b->min;
        info->nMax = b->max;
    }
    if (info->fMask & SIF_PAGE) {
        info->nPage = b->page;
    }
    if (info->fMask & SIF_POS) {
        info->nPos = b->pos;
    }
    if (info->fMask & SIF_TRACKPOS) {
        // Outside a drag the track position is simply the current one.
        info->nTrackPos = b->tracking ? b->trackPos : b->pos;
    }
    return TRUE;
}

int WINAPI SetScrollPos(HWND handle, int bar, int position, BOOL redraw)
{
    Window* w = GetWindow(handle);
    ScrollBar* b = w != nullptr ? BarOf(w, bar) : nullptr;
    if (b == nullptr) {
        return 0;
    }
    int old = b->pos;
    // The zeros for range and page are ignored, as the mask names only the position. SetScrollInfo
    // does the clamping, so the position stored may differ from the one asked for.
    SCROLLINFO si = {sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, position, 0};
    SetScrollInfo(handle, bar, &si, redraw);
    return old;
}

int WINAPI GetScrollPos(HWND handle, int bar)
{
    Window* w = GetWindow(handle);
    ScrollBar* b = w != nullptr ? BarOf(w, bar) : nullptr;
    // A result of 0 can mean either position 0 or no such window or bar.
    return b != nullptr ? b->pos : 0;
}

BOOL WINAPI SetScrollRange(HWND handle, int bar, int minimum, int maximum, BOOL redraw)
{
    // Tested here because the result of SetScrollInfo cannot tell a failure from position 0.
    if (GetWindow(handle) == nullptr || (bar != SB_HORZ && bar != SB_VERT)) {
        return FALSE;
    }
    // An empty range such as 0..0 hides the bar, since SetScrollInfo then finds nothing to scroll.
    SCROLLINFO si = {sizeof(SCROLLINFO), SIF_RANGE, minimum, maximum, 0, 0, 0};
    SetScrollInfo(handle, bar, &si, redraw);
    return TRUE;
}

BOOL WINAPI GetScrollRange(HWND handle, int bar, int* minimum, int* maximum)
{
    Window* w = GetWindow(handle);
    ScrollBar* b = w != nullptr ? BarOf(w, bar) : nullptr;
    if (b == nullptr || minimum == nullptr || maximum == nullptr) {
        return FALSE;
    }
    *minimum = b->min;
    *maximum = b->max;
    return TRUE;
}

// Changes visibility only; the next successful SetScrollInfo decides it afresh from the range and
// page.
BOOL WINAPI ShowScrollBar(HWND handle, int bar, BOOL show)
{
    if (GetWindow(handle) == nullptr) {
        return FALSE;
    }
    if (bar == SB_HORZ || bar == SB_BOTH) {
        SetBarVisible(handle, SB_HORZ, show != FALSE);
    }
    // Changing the horizontal bar sends WM_SIZE, whose handler may destroy the window, and
    // SetBarVisible needs a live one.
    if ((bar == SB_VERT || bar == SB_BOTH) && GetWindow(handle) != nullptr) {
        SetBarVisible(handle, SB_VERT, show != FALSE);
    }
    return TRUE;
}

BOOL WINAPI EnableScrollBar(HWND handle, UINT bar, UINT arrows)
{
    Window* w = GetWindow(handle);
    if (w == nullptr) {
        return FALSE;
    }
    // There is one flag for the whole bar, so disabling a single arrow leaves both working. A
    // disabled bar loses its thumb in LayoutOf and ignores presses in TrackScrollBar.
    bool enable = arrows != ESB_DISABLE_BOTH;
    if (bar == SB_HORZ || bar == SB_BOTH) {
        w->hbar.enabled = enable;
    }
    if (bar == SB_VERT || bar == SB_BOTH) {
        w->vbar.enabled = enable;
    }
    InvalidateFrame(handle);
    return TRUE;
}
