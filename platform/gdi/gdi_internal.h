// Entry points of GDI that only the layer itself may use (the window manager and controls).
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace gdi {

// A frame of pixels owned by someone else (a top-level window's frame in the window
// manager): 0x00RRGGBB, rows top-down, stride in pixels.
struct Surface {
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// Makes a DC that draws into the surface. Logical (0, 0) lies at `origin` in surface pixels
// (a window's client or window origin); drawing is clipped to `clip`, a list of rectangles in
// surface pixels (the visible, updatable part of the window). The DC keeps a copy of the list.
HDC CreateSurfaceDC(const Surface& surface, POINT origin, const std::vector<RECT>& clip);
// Releases a DC made by CreateSurfaceDC; the objects selected into it stay alive.
void DeleteSurfaceDC(HDC dc);

// Decodes a BMP file's bytes (1, 4, 8, 24 or 32 bits per pixel, BI_RGB) into 0x00RRGGBB
// rows top-down. False for anything malformed.
bool DecodeBmp(const uint8_t* data, size_t size, std::vector<uint32_t>* pixels, int* width,
               int* height);

}  // namespace gdi
