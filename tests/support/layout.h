// The main window's layout and the colours the tests look for, shared by the scenario tests
// on the headless backend, the end-to-end tests and the start-up benchmark on a real display.
#pragma once

#include <cstdint>

namespace support::layout {

// The menu bar strip, the palette, then the view's client edge, then the view's client area.
constexpr int MENU_BAR_HEIGHT = 20;
constexpr int VIEW_EDGE = 2;
constexpr int SCROLL_BAR = 17;
constexpr int FIRST_CLIENT_WIDTH = 345;

// The palette's 45 buttons of 23 x 22 pixels, wrapped into as many rows as a client width
// needs, between a 2-pixel divider above and a 2-pixel gap below.
constexpr int PALETTE_BUTTON_WIDTH = 23;
constexpr int PALETTE_BUTTON_HEIGHT = 22;
constexpr int PALETTE_DIVIDER = 2;
constexpr int PaletteRows(int clientWidth)
{
    int perRow = clientWidth / PALETTE_BUTTON_WIDTH > 0 ? clientWidth / PALETTE_BUTTON_WIDTH : 1;
    return (45 + perRow - 1) / perRow;
}
constexpr int PaletteHeight(int clientWidth)
{
    return PALETTE_DIVIDER + PaletteRows(clientWidth) * PALETTE_BUTTON_HEIGHT + 2;
}

// Where the view lies while the window has its first size.
constexpr int VIEW_LEFT = VIEW_EDGE;
constexpr int VIEW_TOP = MENU_BAR_HEIGHT + PaletteHeight(FIRST_CLIENT_WIDTH) + VIEW_EDGE;

constexpr uint32_t BLACK = 0x000000;
constexpr uint32_t WHITE = 0xFFFFFF;
constexpr uint32_t CELL_GREY = 0xC0C0C0;
constexpr uint32_t GRID = 0x646400;
constexpr uint32_t BLUE = 0x0000FF;
constexpr uint32_t CYAN = 0x00FFFF;

// A window point on the first column's outline, which is GRID once the view has been painted.
constexpr int PAINTED_X = VIEW_LEFT + 3;
constexpr int PAINTED_Y = VIEW_TOP + 10;

}  // namespace support::layout
