// The pixel work shared by immediate and deferred drawing. Every rectangle given here is
// already clipped to the canvas.
#include <cstdlib>
#include <cstring>

#include "platform/gdi/kernels_internal.h"
#include "platform/gdi/pixels_internal.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define ZANSO_GDI_X86 1
#endif

namespace gdi {

namespace {

// Each flag starts false, so a build for another processor, or a run that asks for plain code,
// reports no units and takes the portable loops.
struct VectorUnits {
    bool ssse3 = false;
    bool avx = false;
    bool prefetchToWrite = false;  // PREFETCHW
};

// What the kernels may use, found out once.
const VectorUnits& Units()
{
    // The environment and the processor are asked on the first call only; changing the variable
    // later has no effect. The kernels further down keep their own static copy of the flag they
    // need.
    static const VectorUnits units = [] {
        VectorUnits u;
        const char* scalar = std::getenv("ZANSO_GDI_SCALAR");
        if (scalar != nullptr && std::strcmp(scalar, "1") == 0) {
            // Returning before the detection leaves all three flags false, which turns off the
            // prefetching as well as the SSSE3 and AVX kernels.
            return u;
        }
#ifdef ZANSO_GDI_X86
        u.ssse3 = __builtin_cpu_supports("ssse3");
        u.avx = __builtin_cpu_supports("avx");
        // Not every compiler knows this one by name: CPUID leaf 0x80000001, ECX bit 8.
        unsigned a = 0, b = 0, c = 0, d = 0;
        // __get_cpuid returns 0 when the processor lacks the leaf, and then the bit in c is not
        // looked at.
        u.prefetchToWrite = __get_cpuid(0x80000001, &a, &b, &c, &d) && (c & (1u << 8)) != 0;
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

// The top byte of each source pixel is dropped, so going to 24 bits and back returns it as zero.
void XrgbToBgr24(const uint32_t* s, uint8_t* d, int n)
{
    for (int i = 0; i < n; i++) {
        const uint32_t v = s[i];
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

// pen, brush x (stride - 1), pen, brush x (stride - 1), ... over width pixels.
const uint8_t* SquaresRow(PixelFormat f, int width, int stride, const ColorPattern& pen,
                          const ColorPattern& brush, RowTemplateCache& cache)
{
    // The key names the patterns by colour alone, so equal colours must mean equal patterns. The
    // clip is not part of it: the row is built for the full width and the caller cuts out what it
    // needs. The returned pointer lasts until a call with another key rebuilds the row.
    if (cache.width == width && cache.stride == stride && cache.format == f && cache.pen == pen.color &&
        cache.brush == brush.color) {
        return cache.row.data();
    }
    cache.row.resize(static_cast<size_t>(width) * BytesPerPixel(f));
    // A canvas of one row over the cache's memory lets FillSpan and Plot draw the template. It is
    // made after the resize, which may move that memory.
    const Canvas row{cache.row.data(), 0, width, 1, f};
    FillSpan(row, 0, width, 0, brush);
    // Squares one pixel wide have a stride of 0, and the loop would never advance.
    if (stride > 0) {
        for (int x = 0; x < width; x += stride) {
            Plot(row, x, 0, pen);
        }
    }
    // With a stride of 0 these two calls are the only ones that draw the outline.
    Plot(row, 0, 0, pen);
    Plot(row, width - 1, 0, pen);
    cache.width = width;
    cache.stride = stride;
    cache.format = f;
    cache.pen = pen.color;
    cache.brush = brush.color;
    return cache.row.data();
}

// Draws count squares side by side, each sharing its outline column with the next. With a brush,
// the inner rows are copied from a cached template; without one, only the outline columns are
// written and the pixels between them stay as they were.
void DrawSquares(const Canvas& c, const RECT& first, int count, const RECT& clip, const ColorPattern& pen,
                 const ColorPattern* brush, RowTemplateCache& cache)
{
    const int w = first.right - first.left;
    const int stride = w - 1;
    const int left = first.left;
    // Three squares 17 wide have a stride of 16 and reach 2 * 16 + 17 = 49 pixels from left, with
    // outline columns at 0, 16, 32 and 48.
    const int right = count == 1 ? first.right : first.left + (count - 1) * stride + w;
    const RECT r{std::max(left, clip.left), std::max(first.top, clip.top), std::min(right, clip.right),
                 std::min(first.bottom, clip.bottom)};
    // Returning here also keeps an invisible call from replacing the cached row.
    if (r.left >= r.right || r.top >= r.bottom) {
        return;
    }
    const int bpp = BytesPerPixel(c.format);
    const uint8_t* middle =
        brush != nullptr ? SquaresRow(c.format, right - left, stride, pen, *brush, cache) : nullptr;
    // The outline columns inside the clip, for squares without a fill.
    int firstColumn = 0, lastColumn = -1;
    if (middle == nullptr && stride > 0) {
        // Cells are 16 pixels apart, a power of two: a shift instead of a division, which
        // costs as much as the rest of a short call.
        const bool power = (stride & (stride - 1)) == 0;
        const int shift = power ? __builtin_ctz(static_cast<unsigned>(stride)) : 0;
        auto divide = [&](int n) {
            return power ? n >> shift : n / stride;
        };  // n >= 0
        // Rounded up to the first column at or after the clip's left edge, while the last is
        // rounded down. With left 100, stride 16 and a clip from 105 to 150, (5 + 15) / 16 gives
        // column 1 at 116, and 49 / 16 gives column 3 at 148. A clip from 105 to 110 gives 1 and
        // 0, an empty range.
        firstColumn = r.left <= left ? 0 : divide(r.left - left + stride - 1);
        lastColumn = divide(r.right - 1 - left);
    }
    for (int y = r.top; y < r.bottom; y++) {
        // Compared with the square's own edges, not the clipped ones, so a square cut by the clip
        // gets no false outline along the cut.
        if (y == first.top || y == first.bottom - 1) {
            FillSpan(c, r.left, r.right, y, pen);
        } else if (middle != nullptr) {
            // The template starts at left, so a row cut on its left side begins that many pixels
            // into it.
            std::memcpy(c.Row(y) + r.left * bpp, middle + (r.left - left) * bpp,
                        static_cast<size_t>((r.right - r.left) * bpp));
        } else if (stride > 0 && c.format == PixelFormat::Bgr24) {
            uint8_t* p = c.Row(y) + 3 * (left + firstColumn * stride);
            const uint8_t b = pen.bgr[0], g = pen.bgr[1], red = pen.bgr[2];
            for (int k = firstColumn; k <= lastColumn; k++, p += 3 * stride) {
                p[0] = b;
                p[1] = g;
                p[2] = red;
            }
        } else if (stride > 0 && c.format == PixelFormat::Bgrx32) {
            PlotColumns32(reinterpret_cast<uint32_t*>(c.Row(y)) + left + firstColumn * stride,
                          lastColumn - firstColumn + 1, stride, pen.xrgb);
        } else if (stride > 0) {
            for (int k = firstColumn; k <= lastColumn; k++) {
                Plot(c, left + k * stride, y, pen);
            }
        } else {
            // One-pixel-wide squares all fall on the same column, and the check above has shown
            // that it lies inside the clip.
            Plot(c, left, y, pen);
        }
    }
}

namespace {

#ifdef ZANSO_GDI_X86
// A chip's row of 32 bits is two 32-byte moves; chips are copied this way, row by row.
static_assert(CHIP_WIDTH * 4 == 64, "the chip kernels move a chip's row as two 32-byte halves");
__attribute__((target("avx"))) void Copy64Avx(uint8_t* to, ptrdiff_t toPitch, const uint8_t* from,
                                              ptrdiff_t fromPitch, int rows)
{
    for (int i = 0; i < rows; i++, to += toPitch, from += fromPitch) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), a);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32), b);
    }
}
#endif

}  // namespace

// Copies rows of the given number of bytes; the pitches are in bytes too, and source and target
// must not overlap. The two chip widths get loops of their own so that memcpy has a constant size
// there, which a compiler can turn into a few moves.
void CopyRowsOf(uint8_t* to, ptrdiff_t toPitch, const uint8_t* from, ptrdiff_t fromPitch, size_t bytes,
                int rows)
{
    if (bytes == CHIP_WIDTH * 4) {
#ifdef ZANSO_GDI_X86
        static const bool avx = Units().avx;
        if (avx) {
            Copy64Avx(to, toPitch, from, fromPitch, rows);
            return;
        }
#endif
        for (int i = 0; i < rows; i++, to += toPitch, from += fromPitch) {
            std::memcpy(to, from, CHIP_WIDTH * 4);
        }
        return;
    }
    if (bytes == CHIP_WIDTH * 3) {
        for (int i = 0; i < rows; i++, to += toPitch, from += fromPitch) {
            std::memcpy(to, from, CHIP_WIDTH * 3);
        }
        return;
    }
    for (int i = 0; i < rows; i++, to += toPitch, from += fromPitch) {
        std::memcpy(to, from, bytes);
    }
}

namespace {

#ifdef ZANSO_GDI_X86
// Row by row across all the blocks, so that the frame is written from left to right.
__attribute__((target("avx"))) void CopyChipRowsAvx(uint8_t* to, ptrdiff_t toPitch, const Block* blocks,
                                                    int count, int line, int rows, uint32_t mask)
{
    // The AND is done on floats because plain AVX has no 256-bit integer AND; that came with AVX2.
    // The bits are treated the same.
    const __m256 m = _mm256_castsi256_ps(_mm256_set1_epi32(static_cast<int>(mask)));
    int i = 0;
    // Two rows at a time: each block's place is worked out once for both.
    for (; i + 2 <= rows; i += 2, to += 2 * toPitch) {
        uint8_t* t = to;
        for (int b = 0; b < count; b++, t += CHIP_WIDTH * 4) {
            // A block without a source is a gap: the target keeps its pixels there, and t still
            // moves on so that the next block lands in its own place.
            if (blocks[b].from == nullptr) {
                continue;
            }
            const ptrdiff_t pitch = blocks[b].pitch;
            // line is the row inside the blocks where this strip begins, the same for each of
            // them, so line + rows must not go past a block's last row.
            const uint8_t* from = blocks[b].from + (line + i) * pitch;
            const __m256 a0 = _mm256_loadu_ps(reinterpret_cast<const float*>(from));
            const __m256 a1 = _mm256_loadu_ps(reinterpret_cast<const float*>(from + 32));
            const __m256 b0 = _mm256_loadu_ps(reinterpret_cast<const float*>(from + pitch));
            const __m256 b1 = _mm256_loadu_ps(reinterpret_cast<const float*>(from + pitch + 32));
            _mm256_storeu_ps(reinterpret_cast<float*>(t), _mm256_and_ps(a0, m));
            _mm256_storeu_ps(reinterpret_cast<float*>(t + 32), _mm256_and_ps(a1, m));
            _mm256_storeu_ps(reinterpret_cast<float*>(t + toPitch), _mm256_and_ps(b0, m));
            _mm256_storeu_ps(reinterpret_cast<float*>(t + toPitch + 32), _mm256_and_ps(b1, m));
        }
    }
    // Runs at most once, for the last row of an odd count.
    for (; i < rows; i++, to += toPitch) {
        uint8_t* t = to;
        for (int b = 0; b < count; b++, t += CHIP_WIDTH * 4) {
            if (blocks[b].from == nullptr) {
                continue;
            }
            const float* from = reinterpret_cast<const float*>(blocks[b].Row(line + i));
            _mm256_storeu_ps(reinterpret_cast<float*>(t), _mm256_and_ps(_mm256_loadu_ps(from), m));
            _mm256_storeu_ps(reinterpret_cast<float*>(t + 32), _mm256_and_ps(_mm256_loadu_ps(from + 8), m));
        }
    }
}

// Rows of any width, ANDed with mask: eight pixels at a time, then the rest one by one.
__attribute__((target("avx"))) void MaskedRowsAvx(uint32_t* to, ptrdiff_t toPitch, const uint32_t* from,
                                                  ptrdiff_t fromPitch, int pixels, int rows, uint32_t mask)
{
    const __m256 m = _mm256_castsi256_ps(_mm256_set1_epi32(static_cast<int>(mask)));
    for (int i = 0; i < rows; i++) {
        // The pitches are in bytes although the pointers are to pixels, so the row offset is added
        // on a byte pointer.
        uint32_t* t = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(to) + i * toPitch);
        const uint32_t* f =
            reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(from) + i * fromPitch);
        int x = 0;
        for (; x + 8 <= pixels; x += 8) {
            _mm256_storeu_ps(reinterpret_cast<float*>(t + x),
                             _mm256_and_ps(_mm256_loadu_ps(reinterpret_cast<const float*>(f + x)), m));
        }
        for (; x < pixels; x++) {
            t[x] = f[x] & mask;
        }
    }
}
#endif

}  // namespace

// Writes one strip of 32-bit rows from blocks that lie next to each other, each CHIP_WIDTH pixels
// wide. The AVX kernel and the loop below give the same pixels, and both skip blocks without a
// source.
void CopyChipRows(uint8_t* to, ptrdiff_t toPitch, const Block* blocks, int count, int line, int rows,
                  uint32_t mask)
{
#ifdef ZANSO_GDI_X86
    static const bool avx = Units().avx;
    if (avx) {
        CopyChipRowsAvx(to, toPitch, blocks, count, line, rows, mask);
        return;
    }
#endif
    for (int i = 0; i < rows; i++, to += toPitch) {
        uint32_t* t = reinterpret_cast<uint32_t*>(to);
        for (int b = 0; b < count; b++, t += CHIP_WIDTH) {
            if (blocks[b].from == nullptr) {
                continue;
            }
            const uint32_t* from = reinterpret_cast<const uint32_t*>(blocks[b].Row(line + i));
            for (int x = 0; x < CHIP_WIDTH; x++) {
                t[x] = from[x] & mask;
            }
        }
    }
}

namespace {

// Each line is asked for a few lines ahead of its write, so that more of them are on their
// way at once than the writes alone would have.
#ifdef ZANSO_GDI_X86
__attribute__((target("prfchw"))) void WriteLinesAhead(volatile uint8_t* p, volatile uint8_t* end)
{
    constexpr ptrdiff_t AHEAD = 8 * 64;
    for (; p < end; p += 64) {
        // Asks only for lines before the end. With exactly 512 bytes left, the address would be
        // end itself, so the last eight lines are written without a new request.
        if (end - p > AHEAD) {
            // The second argument, 1, asks for the line in order to write it, not just to read it.
            __builtin_prefetch(const_cast<const uint8_t*>(p) + AHEAD, 1, 3);
        }
        *p = *p;
    }
}
#endif

}  // namespace

// Reads one byte in every 64 and writes it back, so the lines are written while their contents
// stay the same; volatile keeps the compiler from dropping such a store. The steps count from p,
// so p should lie on a line boundary for every line to be reached. No other thread may write these
// bytes meanwhile, as its value could be overwritten with the older one.
void WriteLinesAgain(volatile uint8_t* p, volatile uint8_t* end)
{
#ifdef ZANSO_GDI_X86
    static const bool ahead = Units().prefetchToWrite;
    if (ahead) {
        WriteLinesAhead(p, end);
        return;
    }
#endif
    for (; p < end; p += 64) {
        *p = *p;
    }
}

void CopyPixelRows(uint32_t* to, ptrdiff_t toPitch, const uint32_t* from, ptrdiff_t fromPitch, int pixels,
                   int rows, uint32_t mask)
{
    // A mask of all ones changes nothing, so the rows go to the plain copy with its fast path for
    // whole chips.
    if (mask == 0xFFFFFFFF) {
        CopyRowsOf(reinterpret_cast<uint8_t*>(to), toPitch, reinterpret_cast<const uint8_t*>(from), fromPitch,
                   static_cast<size_t>(pixels) * 4, rows);
        return;
    }
#ifdef ZANSO_GDI_X86
    static const bool avx = Units().avx;
    if (avx) {
        // Whole and cut chips alike: eight pixels at a time.
        MaskedRowsAvx(to, toPitch, from, fromPitch, pixels, rows, mask);
        return;
    }
#endif
    for (int i = 0; i < rows; i++) {
        uint32_t* t = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(to) + i * toPitch);
        const uint32_t* f =
            reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(from) + i * fromPitch);
        for (int x = 0; x < pixels; x++) {
            t[x] = f[x] & mask;
        }
    }
}

// Copies a block of w by h pixels without converting: the pixel size comes from the target, so
// both canvases must have the same format. Nothing is clipped here.
void CopyRows(const Canvas& d, int dx, int dy, const Canvas& s, int sx, int sy, int w, int h)
{
    const int bpp = BytesPerPixel(d.format);
    const size_t bytes = static_cast<size_t>(w) * bpp;
    // Only an equal top pointer counts as the same memory. Canvases that overlap in some other way
    // must not be passed, since their rows would go through memcpy.
    const bool sameMemory = d.top == s.top;
    // Rows go bottom to top when a block moves down within one canvas, so no source row is
    // overwritten before it is read.
    const bool upward = sameMemory && dy > sy;
    // The test is on bytes, so 12 pixels of 32 bits take this path too, and correctly, as the
    // offsets use the real pixel size.
    if (!sameMemory && bytes == CHIP_WIDTH * 3) {
        // A chip in 24 bits: a copy of known size the compiler keeps inline.
        for (int i = 0; i < h; i++) {
            std::memcpy(d.Row(dy + i) + dx * bpp, s.Row(sy + i) + sx * bpp, CHIP_WIDTH * 3);
        }
        return;
    }
    for (int i = 0; i < h; i++) {
        // Moving three rows from 0 to 1 copies row 2 to 3, then 1 to 2, then 0 to 1. From the top
        // down, row 0 would end up in all three.
        const int row = upward ? h - 1 - i : i;
        uint8_t* to = d.Row(dy + row) + dx * bpp;
        const uint8_t* from = s.Row(sy + row) + sx * bpp;
        if (sameMemory) {
            // With dy equal to sy, a sideways move overlaps within the row itself, which the row
            // order cannot help; memmove handles it.
            std::memmove(to, from, bytes);
        } else {
            std::memcpy(to, from, bytes);
        }
    }
}

}  // namespace gdi
