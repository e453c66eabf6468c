// Rendering of the map view into an off-screen bitmap that is kept from one paint to the next.
#pragma once

#include <windows.h>

constexpr COLORREF GRID_COLOR = RGB(100, 100, 0);

extern BYTE ShowGrid;
extern HBITMAP OffscreenBitmap;

HBITMAP CreateOffscreenBitmap(int width, int height, int bitsPerPixel, void** pixels);
// Paints the part `area` of a view of width x height client pixels (the client size of the
// last WM_SIZE) into dc: the picture of that part is composed into OffscreenBitmap and copied
// to dc in one BitBlt.
void PaintMap(HDC dc, int width, int height, const RECT& area);
