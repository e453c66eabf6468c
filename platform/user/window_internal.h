// The window manager's shared state: classes, windows and their tree, the geometry of the
// non-client area, and the per-surface frames that windows are composed into.
// Layer-internal.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "backend.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/region_internal.h"
#include "platform/handles/handle_table_internal.h"

namespace user {

struct WindowClass {
    std::string name;
    UINT style = 0;
    WNDPROC procedure = nullptr;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON smallIcon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
};

// One of a window's two scroll bars, drawn in its non-client area.
struct ScrollBar {
    int min = 0;
    int max = 0;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
    bool visible = false;
    bool enabled = true;
    bool tracking = false;  // the thumb is being dragged: it is drawn at trackPos
};

// The pixels of a top-level window's surface and the parts changed since the last present.
// Where the backend offers the surface's own memory, the frame is that memory, so that a
// present costs the display's copy alone; until then, and after each resize until the next
// present, it is memory of its own.
struct Frame {
    gdi::FramePixels own;
    uint32_t* display = nullptr;  // the surface's memory, while the frame lies there
    int displayStride = 0;
    int width = 0;
    int height = 0;
    gdi::Region dirty;
    // Where the frame's pixels are not what the display shows: a scroll that the display made
    // itself (a copy inside the window) and the frame did not follow, since moving megabytes
    // of pixels at every step of a scroll costs more than the step. Nothing here is ever
    // presented; a part that must be shown again is painted again by its window, as the system
    // asks a window to paint whatever it uncovers. A paint of a window makes its part right.
    gdi::Region stale;

    uint32_t* Pixels() { return display != nullptr ? display : own.data(); }
    int Stride() const { return display != nullptr ? displayStride : width; }
};

struct Window {
    HWND handle = nullptr;
    const WindowClass* windowClass = nullptr;
    HWND parent = nullptr;
    HWND owner = nullptr;        // top-level windows: the top-level window that owns this one
    std::vector<HWND> children;  // in stacking order, topmost first
    DWORD style = 0;
    DWORD exStyle = 0;
    WNDPROC procedure = nullptr;
    LONG_PTR userData = 0;
    UINT_PTR id = 0;
    HINSTANCE instance = nullptr;
    HMENU menu = nullptr;  // top-level windows: the menu bar
    // The menu bar's height as last laid out for the window's width: one strip for each row
    // its titles take.
    int menuBarHeight = 0;
    std::string text;
    RECT rect = {};  // in the parent's client coordinates; for top-level windows, the screen

    gdi::Region update;  // in client coordinates
    bool erase = false;
    bool frameInvalid = true;  // the non-client area must be painted again
    // Scroll bars to draw again without the rest of the non-client area: bit 1 << SB_HORZ and
    // 1 << SB_VERT.
    unsigned barsInvalid = 0;
    bool redraw = true;    // WM_SETREDRAW
    bool created = false;  // WM_NCCREATE has been answered
    bool destroying = false;
    int sizeNesting = 0;
    bool sizePending = false;

    ScrollBar hbar;
    ScrollBar vbar;

    // Top-level windows only.
    backend::SurfaceId surface = 0;
    Frame frame;
};

using WindowTable = handles::OwningTable<Window, handles::Tag::Window>;
WindowTable& Windows();

Window* GetWindow(HWND handle);
bool IsTopLevel(const Window* w);
HWND TopLevelOf(HWND handle);
// Where a popup opened for `owner` can be seen, in screen pixels: the screen, or on a display
// that draws popups into their window, that window.
RECT PopupAreaOf(HWND owner);
// Walks the tree of a window, parents before their children, topmost child first.
std::vector<HWND> WindowsInPaintOrder();

// Geometry. Window coordinates have (0, 0) at the window's top-left corner.
int Width(const Window* w);
int Height(const Window* w);
// The client area in window coordinates, after the menu bar, the edges and the scroll bars.
RECT ClientInWindow(const Window* w);
// Top-left corners in the pixels of the window's surface.
POINT WindowOrigin(const Window* w);
POINT ClientOrigin(const Window* w);
// Top-left corner of the client area on the screen.
POINT ClientScreenOrigin(const Window* w);
// The part of the window, in surface pixels, that is not hidden by ancestors or by siblings
// above it; empty while the window or an ancestor is hidden.
gdi::Region VisibleWindowRegion(const Window* w);
// The visible client area in surface pixels, without the children when WS_CLIPCHILDREN is set.
gdi::Region VisibleClientRegion(const Window* w);
bool IsShown(const Window* w);

// The frame that a window is composed into, or null while it has none.
Frame* FrameOf(const Window* w);
// Resizes a top-level window's frame to its window size, keeping the old pixels where both
// sizes reach; black beyond.
void ResizeFrame(Window* w);
// Makes a top-level window's frame anew, black, at the size the display has just given its
// surface, in the surface's new memory where the display offers it: for a window that is about
// to be painted again whole, whose paint then lands where the display reads it instead of
// being copied there. The surface's old memory is not read.
void RemakeFrame(Window* w, int width, int height);
// Moves a frame that lies in the surface's memory into memory of its own, keeping its pixels:
// before that memory may go (a resize, the surface's end).
void LeaveSurfaceMemory(Frame& f);
// Records that pixels of a surface changed, in surface coordinates.
void MarkDirty(const Window* w, const gdi::Region& surfaceRegion);
// Moves the pixels of a top-level window's frame in `from` (surface pixels) by (dx, dy), where
// source and destination lie inside the frame, and has the display move what it shows alike.
// With `lazy`, a move that the display makes itself leaves the frame's pixels where they are
// and marks the destination stale (Frame::stale); without, for a DC open on the frame that may
// draw anywhere in it, the frame's pixels are moved too.
void ScrollFrame(Window* top, const RECT& from, int dx, int dy, bool lazy);
// Marks the part of a frame that a painter is about to draw over in full as right again.
void RefreshStale(Frame& f, const gdi::Region& drawn);
// Presents every surface with changes. Called when message retrieval runs idle. True when a
// window was asked to paint again first (a stale part of its frame was to be shown), so that
// retrieval goes on before it waits.
bool PresentFrames();

// Painting (paint.cpp).
void InvalidateWindow(HWND handle, const RECT* clientRect, bool erase, bool children);
void InvalidateFrame(HWND handle);
// Sends WM_NCPAINT to a window whose non-client area needs it.
void PaintFrameIfNeeded(HWND handle);
// Asks for one scroll bar (SB_HORZ or SB_VERT) to be drawn again at the next paint of the
// non-client area, without the rest of it.
void InvalidateScrollBar(HWND handle, int bar);
// Draws the non-client area (edges, scroll bars, menu bar) into the frame.
void DrawNonClient(HWND handle);

// Sends WM_SIZE after the client area changed size; nested size changes from inside the
// handler are collected and sent once the handler returns, so layouts settle.
void NotifyClientSize(HWND handle);
// Lays the menu bar out again for the window's width; its height is part of the non-client
// area from then on.
void UpdateMenuBarHeight(Window* w);
// Called after the scroll bars or the menu bar changed which space they take.
void NonClientChanged(HWND handle, const RECT& oldClient);
// Minimises a top-level window or shows it again, as its surface was: a minimised window has
// an empty client area, and a restored one the client area it had, each told by WM_SIZE.
void SetMinimized(HWND handle, bool minimized);

// Windows being destroyed or already destroyed are no longer valid targets.
void ForgetWindowInInput(HWND handle);

}  // namespace user
