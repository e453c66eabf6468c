// Helpers for scenario tests: the real program on the headless backend.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend/headless/headless.h"
#include "tests/map_bytes.h"

namespace scenario {

// The main window's layout on its surface: the menu bar strip, then the view's client edge.
constexpr int MENU_BAR_HEIGHT = 20;
constexpr int VIEW_EDGE = 2;
constexpr int VIEW_LEFT = VIEW_EDGE;
constexpr int VIEW_TOP = MENU_BAR_HEIGHT + VIEW_EDGE;
constexpr int SCROLL_BAR = 17;

constexpr uint32_t BLACK = 0x000000;
constexpr uint32_t CELL_GREY = 0xC0C0C0;
constexpr uint32_t GRID = 0x646400;
constexpr uint32_t BLUE = 0x0000FF;
constexpr uint32_t CYAN = 0x00FFFF;

using testmap::MapCell;

inline std::string WriteMap(const std::string& name, int width, int height, const std::vector<MapCell>& cells)
{
    return testmap::WriteMap(testing::TempDir(), name, width, height, cells);
}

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
    return headless::Pixel(MainSurface(), VIEW_LEFT + x, VIEW_TOP + y);
}

// Screen position of a view client position, for pointer input.
inline void ViewToScreen(int x, int y, int* screenX, int* screenY)
{
    *screenX = VIEW_LEFT + x;
    *screenY = VIEW_TOP + y;
    headless::SurfaceToScreen(MainSurface(), screenX, screenY);
}

inline void ClickView(int x, int y)
{
    int sx, sy;
    ViewToScreen(x, y, &sx, &sy);
    headless::Click(sx, sy);
}

}  // namespace scenario
