// The pixel work shared by immediate and deferred drawing. Every rectangle given here is
// already clipped to the canvas.
#include "platform/gdi/objects_internal.h"

namespace gdi {

void FillSpan(const Canvas& c, int x0, int x1, int y, const ColorPattern& pattern) {
    const int n = x1 - x0;
    if (n <= 0) return;
    uint8_t* row = c.Row(y);
    switch (c.format) {
        case PixelFormat::Mono: std::memset(row + x0, pattern.mono, static_cast<size_t>(n)); break;
        case PixelFormat::Bgr24: {
            uint8_t* p = row + 3 * x0;
            if (pattern.uniform24) {
                std::memset(p, pattern.bgr[0], static_cast<size_t>(3 * n));
                break;
            }
            // One pattern's worth, then the written part doubles itself: a long span costs a
            // handful of copies.
            const size_t total = static_cast<size_t>(3 * n);
            size_t done = std::min(total, sizeof pattern.bgr);
            std::memcpy(p, pattern.bgr, done);
            while (done < total) {
                const size_t chunk = std::min(done, total - done);
                std::memcpy(p + done, p, chunk);
                done += chunk;
            }
            break;
        }
        case PixelFormat::Bgrx32: {
            uint32_t* p = reinterpret_cast<uint32_t*>(row) + x0;
            for (int i = 0; i < n; i++) p[i] = pattern.xrgb;
            break;
        }
    }
}

void FillBlock(const Canvas& c, const RECT& clip, const ColorPattern& pattern) {
    for (int y = clip.top; y < clip.bottom; y++) FillSpan(c, clip.left, clip.right, y, pattern);
}

namespace {

inline void Plot(const Canvas& c, int x, int y, const ColorPattern& pattern) {
    uint8_t* p = c.At(x, y);
    switch (c.format) {
        case PixelFormat::Mono: *p = pattern.mono; break;
        case PixelFormat::Bgr24: std::memcpy(p, pattern.bgr, 3); break;
        case PixelFormat::Bgrx32: std::memcpy(p, &pattern.xrgb, 4); break;
    }
}

}  // namespace

// pen, brush x (stride - 1), pen, brush x (stride - 1), ... over width pixels.
const uint8_t* SquaresRow(PixelFormat f, int width, int stride, const ColorPattern& pen, const ColorPattern& brush,
                          RowTemplateCache& cache) {
    if (cache.width == width && cache.stride == stride && cache.format == f && cache.pen == pen.color &&
        cache.brush == brush.color)
        return cache.row.data();
    cache.row.resize(static_cast<size_t>(width) * BytesPerPixel(f));
    const Canvas row{cache.row.data(), 0, width, 1, f};
    FillSpan(row, 0, width, 0, brush);
    if (stride > 0)
        for (int x = 0; x < width; x += stride) Plot(row, x, 0, pen);
    Plot(row, 0, 0, pen);
    Plot(row, width - 1, 0, pen);
    cache.width = width;
    cache.stride = stride;
    cache.format = f;
    cache.pen = pen.color;
    cache.brush = brush.color;
    return cache.row.data();
}

void DrawSquares(const Canvas& c, const RECT& first, int count, const RECT& clip, const ColorPattern& pen,
                 const ColorPattern* brush, RowTemplateCache& cache) {
    const int w = first.right - first.left;
    const int stride = w - 1;
    const int left = first.left;
    const int right = count == 1 ? first.right : first.left + (count - 1) * stride + w;
    const RECT r{std::max(left, clip.left), std::max(first.top, clip.top), std::min(right, clip.right),
                 std::min(first.bottom, clip.bottom)};
    if (r.left >= r.right || r.top >= r.bottom) return;
    const int bpp = BytesPerPixel(c.format);
    const uint8_t* middle = brush != nullptr ? SquaresRow(c.format, right - left, stride, pen, *brush, cache) : nullptr;
    // The outline columns inside the clip, for squares without a fill.
    int firstColumn = 0, lastColumn = -1;
    if (middle == nullptr && stride > 0) {
        firstColumn = r.left <= left ? 0 : (r.left - left + stride - 1) / stride;
        lastColumn = (r.right - 1 - left) / stride;
    }
    for (int y = r.top; y < r.bottom; y++) {
        if (y == first.top || y == first.bottom - 1) {
            FillSpan(c, r.left, r.right, y, pen);
        } else if (middle != nullptr) {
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
        } else if (stride > 0) {
            for (int k = firstColumn; k <= lastColumn; k++) Plot(c, left + k * stride, y, pen);
        } else {
            Plot(c, left, y, pen);
        }
    }
}

void CopyRows(const Canvas& d, int dx, int dy, const Canvas& s, int sx, int sy, int w, int h) {
    const int bpp = BytesPerPixel(d.format);
    const size_t bytes = static_cast<size_t>(w) * bpp;
    const bool sameMemory = d.top == s.top;
    // Rows go bottom to top when a block moves down within one canvas, so no source row is
    // overwritten before it is read.
    const bool upward = sameMemory && dy > sy;
    if (!sameMemory && bytes == 48) {
        // A 16-pixel chip in 24 bits: a copy of known size the compiler keeps inline.
        for (int i = 0; i < h; i++) std::memcpy(d.Row(dy + i) + dx * bpp, s.Row(sy + i) + sx * bpp, 48);
        return;
    }
    for (int i = 0; i < h; i++) {
        const int row = upward ? h - 1 - i : i;
        uint8_t* to = d.Row(dy + row) + dx * bpp;
        const uint8_t* from = s.Row(sy + row) + sx * bpp;
        if (sameMemory)
            std::memmove(to, from, bytes);
        else
            std::memcpy(to, from, bytes);
    }
}

}  // namespace gdi
