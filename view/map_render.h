// Rendering of the map view into an off-screen bitmap.
#pragma once

#include <windows.h>

constexpr COLORREF GRID_COLOR = RGB(100, 100, 0);

extern BYTE ShowGrid;
extern HBITMAP OffscreenBitmap;

HBITMAP CreateOffscreenBitmap(int width, int height, int bitsPerPixel, void** pixels);
void PaintMap(HDC dc, int width, int height);
