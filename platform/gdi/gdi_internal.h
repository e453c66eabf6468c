// Entry points of GDI that only the layer itself may use (the window manager and controls).
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "platform/gdi/region_internal.h"

namespace gdi {

// A frame of pixels owned by someone else (a top-level window's frame in the window
// manager): 0x00RRGGBB, rows top-down, stride in pixels.
struct Surface {
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// The pixel memory of a window's frame, made as a bitmap's is: zeroed, or as it comes for a
// caller that writes every pixel at once.
class FramePixels {
public:
    enum class Contents { Zeroed, Undefined };
    FramePixels() = default;
    explicit FramePixels(size_t count, Contents contents = Contents::Zeroed);
    ~FramePixels();
    FramePixels(FramePixels&& other) noexcept;
    FramePixels& operator=(FramePixels&& other) noexcept;
    FramePixels(const FramePixels&) = delete;
    FramePixels& operator=(const FramePixels&) = delete;

    uint32_t* data() { return pixels_; }
    const uint32_t* data() const { return pixels_; }
    size_t size() const { return count_; }

private:
    void Release();

    uint32_t* pixels_ = nullptr;
    size_t count_ = 0;
};

// Makes a DC that draws into the surface. Logical (0, 0) lies at `origin` in surface pixels
// (a window's client or window origin); drawing is clipped to `clip`, a list of rectangles in
// surface pixels (the visible, updatable part of the window; a Region's Rects() will do). The
// DC keeps a copy of the list. Null when the surface is unusable (no pixels, a size below 1, a
// stride below the width).
HDC CreateSurfaceDC(const Surface& surface, POINT origin, const std::vector<RECT>& clip);
// Releases a DC made by CreateSurfaceDC; the objects selected into it stay alive. The
// program's DeleteDC refuses such a DC: only the window manager releases it.
void DeleteSurfaceDC(HDC dc);

// Decodes a BMP file's bytes (1, 4, 8, 24 or 32 bits per pixel, BI_RGB) into 0x00RRGGBB
// rows top-down. False for anything malformed.
bool DecodeBmp(const uint8_t* data, size_t size, std::vector<uint32_t>* pixels, int* width, int* height);

// Makes a device bitmap from 0x00RRGGBB rows top-down (icons, cursors, toolbar pictures).
HBITMAP CreateBitmapFromPixels(const uint32_t* pixels, int width, int height);

// The brush a window class or FillRect names: a brush handle, or a system colour index plus
// one as in (HBRUSH)(COLOR_BTNFACE + 1). Null when it names neither.
HBRUSH ResolveBrush(HBRUSH brush);
// The colour of a solid brush (after ResolveBrush); false for a null or unknown brush.
bool BrushColor(HBRUSH brush, COLORREF* color);

// The region behind an HRGN, for the window manager's update regions; null for anything
// that is not a live region handle.
const Region* RegionOf(HRGN region);
// Replaces the region behind an HRGN; false when it is not a live region handle.
bool SetRegionOf(HRGN region, const Region& value);

// Starts making the text system on a thread of its own: fontconfig's configuration, FreeType
// and the default font's faces, which together take several milliseconds. The entry calls it
// before it connects to the display, so that the two overlap; the first text call waits for
// the thread and takes over what it made. The program sees nothing of the thread. Only the
// first call starts anything, and it must come before the first text call.
void StartTextWarmUp();

}  // namespace gdi
