// Drawing of the non-client area (edges, scroll bars, menu bar) straight into a window's
// frame; the look is the layer's own, so it needs no DC. Layer-internal.
#pragma once

#include <windows.h>

#include "window_internal.h"

namespace user {

// Colours of the look, as 0x00RRGGBB frame pixels.
constexpr uint32_t LOOK_FACE = 0xF0F0F0;
constexpr uint32_t LOOK_TRACK = 0xF0F0F0;
constexpr uint32_t LOOK_THUMB = 0xCDCDCD;
constexpr uint32_t LOOK_THUMB_PRESSED = 0xA6A6A6;
constexpr uint32_t LOOK_ARROW = 0x606060;
constexpr uint32_t LOOK_ARROW_DISABLED = 0xBFBFBF;
constexpr uint32_t LOOK_ARROW_PRESSED = 0xDADADA;
constexpr uint32_t LOOK_SHADOW = 0xA0A0A0;
constexpr uint32_t LOOK_DARK_SHADOW = 0x696969;
constexpr uint32_t LOOK_LIGHT = 0xE3E3E3;
constexpr uint32_t LOOK_HIGHLIGHT = 0xFFFFFF;
constexpr uint32_t LOOK_MENU = 0xF0F0F0;

// Fills rectangles given in window coordinates, clipped to what of the window may be drawn.
class FramePainter {
public:
    FramePainter(Frame* frame, POINT origin, gdi::Region clip)
        : frame_(frame), origin_(origin), clip_(std::move(clip))
    {}
    void Fill(const RECT& windowRect, uint32_t rgb);
    void Pixel(int x, int y, uint32_t rgb) { Fill(RECT{x, y, x + 1, y + 1}, rgb); }
    // A DC onto the same frame, origin and clip, for text; release it with gdi::DeleteSurfaceDC.
    HDC CreateDc() const;

private:
    Frame* frame_;
    POINT origin_;
    gdi::Region clip_;
};

// Scroll bars (scrollbar.cpp).
RECT ScrollBarRect(const Window* w, int bar);
void DrawScrollBars(const Window* w, FramePainter& painter);
// One visible bar (SB_HORZ or SB_VERT) alone, as it looks now.
void DrawScrollBar(const Window* w, int bar, FramePainter& painter);
// Handles a press on a scroll bar: a modal tracking loop until the button is released.
void TrackScrollBar(HWND window, int bar, POINT windowPoint);

// The menu bar (menu_bar.cpp).
void DrawMenuBarStrip(HMENU menu, FramePainter& painter, const RECT& strip);
// Where each title of a menu bar stands in a bar whose first row starts at (left, top) and
// whose rows end at `right`, in rows of SM_CYMENU as many as the titles need.
std::vector<RECT> MenuBarTitleRects(HMENU menu, int left, int top, int right);

}  // namespace user
