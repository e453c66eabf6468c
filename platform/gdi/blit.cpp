// BitBlt between any two DCs: DIB sections of 24 and 32 bits, device bitmaps, monochrome
// bitmaps and window surfaces.
#include "platform/gdi/objects_internal.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZANSO_GDI_X86 1
#endif

namespace gdi {

namespace {

// Four pixels at a time: three 32-bit loads make four 0x00RRGGBB values.
void Bgr24ToXrgbPlain(const uint8_t* s, uint32_t* d, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        uint32_t a, b, c;
        std::memcpy(&a, s, 4);
        std::memcpy(&b, s + 4, 4);
        std::memcpy(&c, s + 8, 4);
        d[0] = a & 0xFFFFFF;
        d[1] = ((a >> 24) | (b << 8)) & 0xFFFFFF;
        d[2] = ((b >> 16) | (c << 16)) & 0xFFFFFF;
        d[3] = c >> 8;
        s += 12;
        d += 4;
    }
    for (; i < n; i++) {
        *d++ = s[0] | (s[1] << 8) | (s[2] << 16);
        s += 3;
    }
}

#ifdef ZANSO_GDI_X86
// Sixteen pixels at a time: three 16-byte loads, each shuffled into four pixels with a zero
// top byte. This is the copy of every off-screen frame to its window, so it earns its place.
__attribute__((target("ssse3"))) void Bgr24ToXrgbShuffle(const uint8_t* s, uint32_t* d, int n) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_shuffle_epi8(a, spread));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4), _mm_shuffle_epi8(_mm_alignr_epi8(b, a, 12), spread));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 8), _mm_shuffle_epi8(_mm_alignr_epi8(c, b, 8), spread));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 12), _mm_shuffle_epi8(_mm_srli_si128(c, 4), spread));
        s += 48;
        d += 16;
    }
    Bgr24ToXrgbPlain(s, d, n - i);
}
#endif

void Bgr24ToXrgb(const uint8_t* s, uint32_t* d, int n) {
#ifdef ZANSO_GDI_X86
    static const bool shuffle = __builtin_cpu_supports("ssse3");
    if (shuffle) {
        Bgr24ToXrgbShuffle(s, d, n);
        return;
    }
#endif
    Bgr24ToXrgbPlain(s, d, n);
}

void XrgbToBgr24(const uint32_t* s, uint8_t* d, int n) {
    for (int i = 0; i < n; i++) {
        const uint32_t v = s[i];
        d[0] = static_cast<uint8_t>(v);
        d[1] = static_cast<uint8_t>(v >> 8);
        d[2] = static_cast<uint8_t>(v >> 16);
        d += 3;
    }
}

bool UsesSource(DWORD rop) {
    return rop == SRCCOPY || rop == NOTSRCCOPY || rop == SRCAND || rop == SRCPAINT || rop == SRCINVERT;
}

uint32_t Combine(DWORD rop, uint32_t s, uint32_t d) {
    switch (rop) {
        case NOTSRCCOPY: return ~s & 0xFFFFFF;
        case SRCAND: return s & d;
        case SRCPAINT: return s | d;
        case SRCINVERT: return s ^ d;
        default: return s;
    }
}

}  // namespace

void CopyBlock(const Dc& dst, const Canvas& s, COLORREF sourceBack, int dx, int dy, int sx, int sy, int w, int h,
               DWORD rop) {
    const Canvas& d = dst.canvas;
    // Rows go bottom to top when a block moves down within one canvas, so no source row is
    // overwritten before it is read.
    const bool upward = d.top == s.top && dy > sy;
    const bool sameFormat = d.format == s.format;

    if (rop == SRCCOPY && sameFormat) {
        CopyRows(d, dx, dy, s, sx, sy, w, h);
        return;
    }
    if (rop == SRCCOPY && s.format == PixelFormat::Bgr24 && d.format == PixelFormat::Bgrx32) {
        for (int i = 0; i < h; i++)
            Bgr24ToXrgb(s.Row(sy + i) + sx * 3, reinterpret_cast<uint32_t*>(d.Row(dy + i)) + dx, w);
        return;
    }
    if (rop == SRCCOPY && s.format == PixelFormat::Bgrx32 && d.format == PixelFormat::Bgr24) {
        for (int i = 0; i < h; i++)
            XrgbToBgr24(reinterpret_cast<const uint32_t*>(s.Row(sy + i)) + sx, d.Row(dy + i) + dx * 3, w);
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
            if (monoToColor) v = v != 0 ? back : fore;
            if (colorToMono) v = v == sourceBackXrgb ? 0xFFFFFF : 0;
            line[static_cast<size_t>(x)] = v;
        }
        // The whole source row is read before any of it is written, for blits within a row.
        for (int x = 0; x < w; x++) {
            const uint32_t v = Combine(rop, line[static_cast<size_t>(x)], ReadXrgb(d, dx + x, dy + row));
            if (d.format == PixelFormat::Mono)
                d.At(dx + x, dy + row)[0] = v != 0 ? 1 : 0;
            else
                WriteXrgb(d, dx + x, dy + row, v);
        }
    }
}

}  // namespace gdi

using namespace gdi;

BOOL WINAPI BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                   DWORD rop) {
    Dc* dst = GetDc(destination);
    if (dst == nullptr || width < 0 || height < 0) return FALSE;
    dst->Prepare();
    const RECT target{dst->X(x), dst->Y(y), dst->X(x) + width, dst->Y(y) + height};
    if (!UsesSource(rop)) return PatternBlit(*dst, target, rop) ? TRUE : FALSE;
    Dc* src = GetDc(source);
    if (src == nullptr) return FALSE;
    src->Prepare();
    if (src->canvas.top == nullptr) return FALSE;
    const int sx = src->X(sourceX), sy = src->Y(sourceY);
    // Only the part of the target whose source lies inside the source canvas is copied.
    RECT clipped{std::max(target.left, target.left - sx), std::max(target.top, target.top - sy),
                 std::min(target.right, target.left + (src->canvas.width - sx)),
                 std::min(target.bottom, target.top + (src->canvas.height - sy))};
    if (clipped.left >= clipped.right || clipped.top >= clipped.bottom) return TRUE;
    const int firstX = sx + (clipped.left - target.left), firstY = sy + (clipped.top - target.top);
    if (rop == SRCCOPY) {
        if (CopyFromDeferred(*dst, clipped, *src, firstX, firstY)) return TRUE;
        if (DeferCopy(*dst, clipped, *src, firstX, firstY)) return TRUE;
    }
    BeforeDirectRead(*src);
    BeforeDirectDraw(*dst);
    ForEachClipped(*dst, clipped, [&](const RECT& c) {
        CopyBlock(*dst, src->canvas, src->bkColor, c.left, c.top, sx + (c.left - target.left), sy + (c.top - target.top),
                  c.right - c.left, c.bottom - c.top, rop);
    });
    return TRUE;
}
