// The pixel work of every drawing call. Every rectangle given here is already clipped to the
// canvas.
#include <cstdlib>
#include <cstring>

#include "platform/gdi/kernels_internal.h"
#include "platform/gdi/pixels_internal.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZANSO_GDI_X86 1
#endif

namespace gdi {

namespace {

struct VectorUnits {
    bool ssse3 = false;
    bool avx = false;
};

// What the kernels may use, found out once.
const VectorUnits& Units()
{
    static const VectorUnits units = [] {
        VectorUnits u;
        const char* scalar = std::getenv("ZANSO_GDI_SCALAR");
        if (scalar != nullptr && std::strcmp(scalar, "1") == 0) {
            return u;
        }
#ifdef ZANSO_GDI_X86
        u.ssse3 = __builtin_cpu_supports("ssse3");
        u.avx = __builtin_cpu_supports("avx");
#endif
        return u;
    }();
    return units;
}

}  // namespace

bool VectorKernelsAllowed()
{
    // The write prefetch does not count here, since it moves no pixels.
    return Units().ssse3 || Units().avx;
}

namespace {

// Four pixels at a time: three 32-bit loads make four 0x00RRGGBB values.
void Bgr24ToXrgbPlain(const uint8_t* s, uint32_t* d, int n)
{
    // Four pixels are 12 bytes, B0 G0 R0 B1, G1 R1 B2 G2, R2 B3 G3 R3, loaded little-endian. Pixel
    // 1 therefore takes its blue from the top of a and its green and red from the bottom of b;
    // pixel 2 takes blue and green from the top of b and red from the bottom of c.
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        uint32_t a, b, c;
        // memcpy because 24-bit data need not lie on a 4-byte boundary. The three loads read
        // exactly the 12 bytes of these pixels, nothing beyond them.
        std::memcpy(&a, s, 4);
        std::memcpy(&b, s + 4, 4);
        std::memcpy(&c, s + 8, 4);
        d[0] = a & 0xFFFFFF;
        d[1] = ((a >> 24) | (b << 8)) & 0xFFFFFF;
        d[2] = ((b >> 16) | (c << 16)) & 0xFFFFFF;
        // The shift already leaves the top byte zero, so this one needs no mask.
        d[3] = c >> 8;
        s += 12;
        d += 4;
    }
    // Up to three pixels are left. They are read byte by byte, because a 4-byte load of the last
    // pixel would run one byte past the row.
    for (; i < n; i++) {
        *d++ = s[0] | (s[1] << 8) | (s[2] << 16);
        s += 3;
    }
}

#ifdef ZANSO_GDI_X86
// Sixteen pixels at a time: three 16-byte loads, each shuffled into four pixels with a zero
// top byte. A 24-bit frame copied to a window goes through here, so it earns its place.
__attribute__((target("ssse3"))) void Bgr24ToXrgbShuffle(const uint8_t* s, uint32_t* d, int n)
{
    // An index of -1 makes the shuffle write a zero byte, which becomes the unused top byte of
    // each pixel.
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    int i = 0;
    // 16 pixels are 48 bytes, just the three loads, so the loop never reads past the source. Each
    // shuffle wants its four pixels in the low 12 bytes: they start at bytes 0, 12, 24 and 36 of
    // the 48. Bytes 12 and 24 lie in groups that straddle two loads, so alignr joins the
    // neighbours; byte 36 is byte 4 of c, so a shift is enough.
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_shuffle_epi8(a, spread));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4),
                         _mm_shuffle_epi8(_mm_alignr_epi8(b, a, 12), spread));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 8),
                         _mm_shuffle_epi8(_mm_alignr_epi8(c, b, 8), spread));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 12), _mm_shuffle_epi8(_mm_srli_si128(c, 4), spread));
        s += 48;
        d += 16;
    }
    // s and d have moved past the finished pixels; at most 15 remain for the plain loop.
    Bgr24ToXrgbPlain(s, d, n - i);
}
#endif

void Bgr24ToXrgb(const uint8_t* s, uint32_t* d, int n)
{
#ifdef ZANSO_GDI_X86
    static const bool shuffle = Units().ssse3;
    if (shuffle) {
        Bgr24ToXrgbShuffle(s, d, n);
        return;
    }
#endif
    Bgr24ToXrgbPlain(s, d, n);
}

// Four pixels at a time: four 0x00RRGGBB values make three 32-bit stores.
void XrgbToBgr24(const uint32_t* s, uint8_t* d, int n)
{
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const uint32_t p0 = s[0] & 0xFFFFFF, p1 = s[1] & 0xFFFFFF, p2 = s[2] & 0xFFFFFF, p3 = s[3] & 0xFFFFFF;
        const uint32_t a = p0 | (p1 << 24), b = (p1 >> 8) | (p2 << 16), c = (p2 >> 16) | (p3 << 8);
        std::memcpy(d, &a, 4);
        std::memcpy(d + 4, &b, 4);
        std::memcpy(d + 8, &c, 4);
        s += 4;
        d += 12;
    }
    for (; i < n; i++) {
        const uint32_t v = *s++;
        d[0] = static_cast<uint8_t>(v);
        d[1] = static_cast<uint8_t>(v >> 8);
        d[2] = static_cast<uint8_t>(v >> 16);
        d += 3;
    }
}

}  // namespace

// Converts one run of n pixels. When the formats differ they must be the 24-bit and 32-bit pair,
// as the last branch takes its source for 32-bit pixels without checking. Equal formats are copied
// byte for byte, top bytes included, and the two runs must not overlap.
void ConvertPixels(uint8_t* to, PixelFormat toFormat, const uint8_t* from, PixelFormat fromFormat, int n)
{
    if (toFormat == fromFormat) {
        std::memcpy(to, from, static_cast<size_t>(n) * BytesPerPixel(toFormat));
    } else if (fromFormat == PixelFormat::Bgr24) {
        Bgr24ToXrgb(from, reinterpret_cast<uint32_t*>(to), n);
    } else {
        XrgbToBgr24(reinterpret_cast<const uint32_t*>(from), to, n);
    }
}

namespace {

#ifdef ZANSO_GDI_X86
__attribute__((target("avx"))) void Fill32Avx(uint32_t* p, int n, uint32_t v)
{
    // The cast changes the type only, not the bits: the float stores write the colour exactly as
    // given. They are unaligned stores, so p may start at any pixel.
    const __m256 value = _mm256_castsi256_ps(_mm256_set1_epi32(static_cast<int>(v)));
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        _mm256_storeu_ps(reinterpret_cast<float*>(p + i), value);
        _mm256_storeu_ps(reinterpret_cast<float*>(p + i + 8), value);
        _mm256_storeu_ps(reinterpret_cast<float*>(p + i + 16), value);
        _mm256_storeu_ps(reinterpret_cast<float*>(p + i + 24), value);
    }
    for (; i < n; i++) {
        p[i] = v;
    }
}
#endif

// n pixels of one colour; a grid line across a full-HD frame is one such span.
void Fill32(uint32_t* p, int n, uint32_t v)
{
#ifdef ZANSO_GDI_X86
    static const bool avx = Units().avx;
    // Below 32 pixels the vector loop would not run even once, so the call is spared.
    if (avx && n >= 32) {
        Fill32Avx(p, n, v);
        return;
    }
#endif
    for (int i = 0; i < n; i++) {
        p[i] = v;
    }
}

}  // namespace

// Fills the pixels from x0 up to but not including x1 in row y; an empty or reversed span draws
// nothing. Coordinates are not checked against the canvas. A mono canvas holds one byte per pixel
// here, hence the plain memset.
void FillSpan(const Canvas& c, int x0, int x1, int y, const ColorPattern& pattern)
{
    const int n = x1 - x0;
    if (n <= 0) {
        return;
    }
    uint8_t* row = c.Row(y);
    switch (c.format) {
    case PixelFormat::Mono:
        std::memset(row + x0, pattern.mono, static_cast<size_t>(n));
        break;
    case PixelFormat::Bgr24: {
        uint8_t* p = row + 3 * x0;
        // With all bytes of the colour equal, as in a grey, the first one stands for the whole
        // span.
        if (pattern.uniform24) {
            std::memset(p, pattern.bgr[0], static_cast<size_t>(3 * n));
            break;
        }
        // One pattern's worth, then the written part doubles itself: a long span costs a
        // handful of copies.
        const size_t total = static_cast<size_t>(3 * n);
        // The array must hold a whole number of pixels, or the colours would shift at the first
        // seam. If it held 48 bytes, a span of 300 would grow from 48 to 96, 192 and 300.
        size_t done = std::min(total, sizeof pattern.bgr);
        std::memcpy(p, pattern.bgr, done);
        while (done < total) {
            // A chunk is never longer than what is already written, so source and destination do
            // not overlap and memcpy is allowed.
            const size_t chunk = std::min(done, total - done);
            std::memcpy(p + done, p, chunk);
            done += chunk;
        }
        break;
    }
    case PixelFormat::Bgrx32: {
        Fill32(reinterpret_cast<uint32_t*>(row) + x0, n, pattern.xrgb);
        break;
    }
    }
}

void FillBlock(const Canvas& c, const RECT& clip, const ColorPattern& pattern)
{
    for (int y = clip.top; y < clip.bottom; y++) {
        FillSpan(c, clip.left, clip.right, y, pattern);
    }
}

void DrawSquare(const Canvas& c, const RECT& square, const RECT& clip, const ColorPattern& pen,
                const ColorPattern* brush)
{
    const RECT r = Intersect(square, clip);
    if (IsEmpty(r)) {
        return;
    }
    const LONG left = square.left, right = square.right - 1;
    const bool leftInside = left >= r.left, rightInside = right < r.right;
    // The inside of the square, as far as the clip lets it be seen.
    const int innerLeft = std::max(left + 1, r.left), innerRight = std::min(right, r.right);
    for (int y = r.top; y < r.bottom; y++) {
        if (y == square.top || y == square.bottom - 1) {
            FillSpan(c, r.left, r.right, y, pen);
            continue;
        }
        if (leftInside) {
            Plot(c, left, y, pen);
        }
        if (brush != nullptr) {
            FillSpan(c, innerLeft, innerRight, y, *brush);
        }
        if (rightInside) {
            Plot(c, right, y, pen);
        }
    }
}

void CopyRows(const Canvas& d, int dx, int dy, const Canvas& s, int sx, int sy, int w, int h)
{
    const int bpp = BytesPerPixel(d.format);
    const size_t bytes = static_cast<size_t>(w) * bpp;
    const bool sameMemory = d.top == s.top;
    // Rows go bottom to top when a block moves down within one canvas, so no source row is
    // overwritten before it is read.
    const bool upward = sameMemory && dy > sy;
    for (int i = 0; i < h; i++) {
        const int row = upward ? h - 1 - i : i;
        uint8_t* to = d.Row(dy + row) + dx * bpp;
        const uint8_t* from = s.Row(sy + row) + sx * bpp;
        if (sameMemory) {
            std::memmove(to, from, bytes);
        } else {
            std::memcpy(to, from, bytes);
        }
    }
}

}  // namespace gdi
