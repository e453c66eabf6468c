// The main window's layout and the colours the tests look for, shared by the scenario tests
// on the headless backend, the end-to-end tests and the start-up benchmark on a real display.
#pragma once

#include <cstdint>

namespace support::layout {

// The menu bar strip, then the view's client edge, then the view's client area.
constexpr int MENU_BAR_HEIGHT = 20;
constexpr int VIEW_EDGE = 2;
constexpr int VIEW_LEFT = VIEW_EDGE;
constexpr int VIEW_TOP = MENU_BAR_HEIGHT + VIEW_EDGE;
constexpr int SCROLL_BAR = 17;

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
