// Single pixels: colour conversions between COLORREF, 0x00RRGGBB and monochrome, and reading
// and writing one pixel of a canvas in any format.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>

#include "platform/gdi/object_types_internal.h"

namespace gdi {

inline uint32_t ColorToXrgb(COLORREF c)
{
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline COLORREF XrgbToColor(uint32_t p)
{
    return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
}
inline uint8_t XrgbToMono(uint32_t p)
{
    const uint32_t luma = ((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11;
    return luma >= 128 * 100 ? 1 : 0;
}

inline uint32_t ReadXrgb(const Canvas& c, int x, int y)
{
    const uint8_t* p = c.At(x, y);
    switch (c.format) {
    case PixelFormat::Mono:
        return *p ? 0xFFFFFF : 0;
    case PixelFormat::Bgr24:
        return p[0] | (p[1] << 8) | (p[2] << 16);
    case PixelFormat::Bgrx32: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v & 0xFFFFFF;
    }
    }
    return 0;
}

inline void WriteXrgb(const Canvas& c, int x, int y, uint32_t v)
{
    uint8_t* p = c.At(x, y);
    switch (c.format) {
    case PixelFormat::Mono:
        *p = XrgbToMono(v);
        break;
    case PixelFormat::Bgr24:
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v >> 16);
        break;
    case PixelFormat::Bgrx32:
        v &= 0xFFFFFF;
        std::memcpy(p, &v, 4);
        break;
    }
}

// Writes one pixel of the pattern's colour at (x, y) of the canvas.
inline void Plot(const Canvas& c, int x, int y, const ColorPattern& pattern)
{
    uint8_t* p = c.At(x, y);
    switch (c.format) {
    case PixelFormat::Mono:
        *p = pattern.mono;
        break;
    case PixelFormat::Bgr24:
        std::memcpy(p, pattern.bgr, 3);
        break;
    case PixelFormat::Bgrx32:
        std::memcpy(p, &pattern.xrgb, 4);
        break;
    }
}

}  // namespace gdi
