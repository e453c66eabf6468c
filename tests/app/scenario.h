// Helpers for scenario tests: the real program on the headless backend.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/backend/headless/headless.h"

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

struct MapCell {
    int column, row, chip;
};

inline std::string WriteMap(const std::string& name, int width, int height, const std::vector<MapCell>& cells)
{
    // Tests run in parallel processes; each writes into a folder of its own.
    std::string folder = testing::TempDir() + "zanso-" + std::to_string(getpid()) + "/";
    mkdir(folder.c_str(), 0700);
    std::string path = folder + name;
    std::vector<unsigned char> bytes = {'Z', 'A', 'N', 'S', 'O', 0};
    for (int value : {width, height}) {
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back((unsigned char)(value >> shift));
        }
    }
    std::vector<unsigned char> grid((size_t)width * height, 0);
    for (const MapCell& cell : cells) {
        grid[(size_t)cell.row * width + cell.column] = (unsigned char)cell.chip;
    }
    bytes.insert(bytes.end(), grid.begin(), grid.end());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    return path;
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
inline uint32_t ViewPixel(int x, int y) { return headless::Pixel(MainSurface(), VIEW_LEFT + x, VIEW_TOP + y); }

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
