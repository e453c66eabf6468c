// Paints the view flicker-free: the picture of the part to repaint is composed into a 32-bit
// DIB section the size of the view, which lives from one paint to the next, and reaches the
// window in one BitBlt. The bitmap is made again when the view's size changes; the main
// window's WM_CLOSE deletes it.
#include "view/map_render.h"

#include <algorithm>
#include <cstdint>

#include "view/map_compose.h"
#include "view/map_view.h"

BYTE ShowGrid = 1;
HBITMAP OffscreenBitmap = nullptr;

namespace {

// The pixels and size of OffscreenBitmap, valid while it is held.
uint32_t* OffscreenPixels = nullptr;
int OffscreenWidth = 0;
int OffscreenHeight = 0;

// Makes sure OffscreenBitmap is a bitmap of the view's size; false when there is none.
bool KeepOffscreenBitmap(int width, int height)
{
    if (OffscreenBitmap != nullptr && OffscreenWidth == width && OffscreenHeight == height) {
        return true;
    }
    if (OffscreenBitmap != nullptr) {
        DeleteObject(OffscreenBitmap);
        OffscreenBitmap = nullptr;
    }
    void* pixels = nullptr;
    OffscreenBitmap = CreateOffscreenBitmap(width, height, 32, &pixels);
    if (OffscreenBitmap == nullptr) {
        return false;
    }
    OffscreenPixels = static_cast<uint32_t*>(pixels);
    OffscreenWidth = width;
    OffscreenHeight = height;
    return true;
}

}  // namespace

HBITMAP CreateOffscreenBitmap(int width, int height, int bitsPerPixel, void** pixels)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = (WORD)bitsPerPixel;
    info.bmiHeader.biCompression = BI_RGB;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, pixels, nullptr, 0);
}

void PaintMap(HDC dc, int width, int height, const RECT& area)
{
    if (width <= 0 || height <= 0 || !KeepOffscreenBitmap(width, height)) {
        return;
    }
    RECT part = {std::max<LONG>(area.left, 0), std::max<LONG>(area.top, 0), std::min<LONG>(area.right, width),
                 std::min<LONG>(area.bottom, height)};
    if (part.left >= part.right || part.top >= part.bottom) {
        return;
    }
    // The last paint's copy out of the bitmap must be done before its pixels are written.
    GdiFlush();
    // The rows of a DIB section with a positive height run bottom-up.
    uint32_t* firstRow = OffscreenPixels + static_cast<ptrdiff_t>(height - 1) * width;
    if (!ComposeMap(firstRow, -static_cast<ptrdiff_t>(width), part, ScrollX, ScrollY)) {
        return;
    }
    HDC memoryDc = CreateCompatibleDC(dc);
    HGDIOBJ previousBitmap = SelectObject(memoryDc, OffscreenBitmap);
    BitBlt(dc, part.left, part.top, part.right - part.left, part.bottom - part.top, memoryDc, part.left,
           part.top, SRCCOPY);
    SelectObject(memoryDc, previousBitmap);
    DeleteDC(memoryDc);
}
