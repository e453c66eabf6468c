// Helpers for scenario tests: the real program on the headless backend.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_window.h"
#include "platform/backend/headless/headless.h"
#include "tests/support/layout.h"
#include "tests/support/map_files.h"

namespace scenario {

// The main window's layout on its surface, the same as on a real display.
using namespace support::layout;

// The view's top on the surface now: below the palette at its current height.
inline int ViewTop()
{
    RECT palette;
    GetWindowRect(PaletteWindow, &palette);
    return MENU_BAR_HEIGHT + (palette.bottom - palette.top) + VIEW_EDGE;
}

using testmap::MapCell;
using testmap::WriteMap;

// The main window's surface: the first visible normal surface.
inline backend::SurfaceId MainSurface()
{
    for (const headless::SurfaceInfo& info : headless::Surfaces()) {
        if (info.kind == backend::SurfaceKind::Normal && info.visible) {
            return info.id;
        }
    }
    return 0;
}

// A presented pixel of the view at a client position.
inline uint32_t ViewPixel(int x, int y)
{
    return headless::Pixel(MainSurface(), VIEW_LEFT + x, ViewTop() + y);
}

// Screen position of a view client position, for pointer input.
inline void ViewToScreen(int x, int y, int* screenX, int* screenY)
{
    *screenX = VIEW_LEFT + x;
    *screenY = ViewTop() + y;
    headless::SurfaceToScreen(MainSurface(), screenX, screenY);
}

inline void ClickView(int x, int y)
{
    int sx, sy;
    ViewToScreen(x, y, &sx, &sy);
    headless::Click(sx, sy);
}

}  // namespace scenario
