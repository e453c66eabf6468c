// BitBlt between any two DCs: DIB sections of 24 and 32 bits, device bitmaps, monochrome
// bitmaps and window surfaces.
#include "platform/gdi/dc_internal.h"
#include "platform/gdi/kernels_internal.h"
#include "platform/gdi/pixels_internal.h"

namespace gdi {

namespace {

bool UsesSource(DWORD rop)
{
    return rop == SRCCOPY || rop == NOTSRCCOPY || rop == SRCAND || rop == SRCPAINT || rop == SRCINVERT;
}

uint32_t Combine(DWORD rop, uint32_t s, uint32_t d)
{
    switch (rop) {
    case NOTSRCCOPY:
        return ~s & 0xFFFFFF;
    case SRCAND:
        return s & d;
    case SRCPAINT:
        return s | d;
    case SRCINVERT:
        return s ^ d;
    default:
        return s;
    }
}

}  // namespace

void CopyBlock(const Dc& dst, const Canvas& s, COLORREF sourceBack, int dx, int dy, int sx, int sy, int w,
               int h, DWORD rop)
{
    const Canvas& d = dst.canvas;
    // Rows go bottom to top when a block moves down within one canvas, so no source row is
    // overwritten before it is read.
    const bool upward = d.top == s.top && dy > sy;
    const bool sameFormat = d.format == s.format;

    if (rop == SRCCOPY && sameFormat) {
        CopyRows(d, dx, dy, s, sx, sy, w, h);
        return;
    }
    if (rop == SRCCOPY && s.format != PixelFormat::Mono && d.format != PixelFormat::Mono && d.top != s.top) {
        for (int i = 0; i < h; i++) {
            ConvertPixels(d.At(dx, dy + i), d.format, s.At(sx, sy + i), s.format, w);
        }
        return;
    }

    // Everything else goes pixel by pixel through 0x00RRGGBB. A monochrome source becomes the
    // destination's text colour (0) and background colour (1); a colour source becomes white
    // in a monochrome destination where it equals the source's background colour.
    const bool monoToColor = s.format == PixelFormat::Mono && d.format != PixelFormat::Mono;
    const bool colorToMono = s.format != PixelFormat::Mono && d.format == PixelFormat::Mono;
    const uint32_t fore = ColorToXrgb(dst.textColor), back = ColorToXrgb(dst.bkColor);
    const uint32_t sourceBackXrgb = ColorToXrgb(sourceBack);
    std::vector<uint32_t> line(static_cast<size_t>(w));
    for (int i = 0; i < h; i++) {
        const int row = upward ? h - 1 - i : i;
        for (int x = 0; x < w; x++) {
            uint32_t v = ReadXrgb(s, sx + x, sy + row);
            if (monoToColor) {
                v = v != 0 ? back : fore;
            }
            if (colorToMono) {
                v = v == sourceBackXrgb ? 0xFFFFFF : 0;
            }
            line[static_cast<size_t>(x)] = v;
        }
        // The whole source row is read before any of it is written, for blits within a row.
        for (int x = 0; x < w; x++) {
            const uint32_t v = Combine(rop, line[static_cast<size_t>(x)], ReadXrgb(d, dx + x, dy + row));
            if (d.format == PixelFormat::Mono) {
                d.At(dx + x, dy + row)[0] = v != 0 ? 1 : 0;
            } else {
                WriteXrgb(d, dx + x, dy + row, v);
            }
        }
    }
}

}  // namespace gdi

using namespace gdi;

BOOL WINAPI BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                   DWORD rop)
{
    Dc* dst = GetDc(destination);
    if (dst == nullptr || width < 0 || height < 0) {
        return FALSE;
    }
    dst->Prepare();
    const RECT target{dst->X(x), dst->Y(y), dst->X(x) + width, dst->Y(y) + height};
    if (!UsesSource(rop)) {
        return PatternBlit(*dst, target, rop) ? TRUE : FALSE;
    }
    Dc* src = GetDc(source);
    if (src == nullptr) {
        return FALSE;
    }
    src->Prepare();
    if (src->canvas.top == nullptr) {
        return FALSE;
    }
    const int sx = src->X(sourceX), sy = src->Y(sourceY);
    // Only the part of the target whose source lies inside the source canvas is copied.
    const RECT clipped{std::max(target.left, target.left - sx), std::max(target.top, target.top - sy),
                       std::min(target.right, target.left + (src->canvas.width - sx)),
                       std::min(target.bottom, target.top + (src->canvas.height - sy))};
    if (clipped.left >= clipped.right || clipped.top >= clipped.bottom) {
        return TRUE;
    }
    ForEachClipped(*dst, clipped, [&](const RECT& c) {
        CopyBlock(*dst, src->canvas, src->bkColor, c.left, c.top, sx + (c.left - target.left),
                  sy + (c.top - target.top), c.right - c.left, c.bottom - c.top, rop);
    });
    return TRUE;
}
