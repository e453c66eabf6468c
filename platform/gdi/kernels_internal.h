// Drawing kernels: the pixel work of every call, given rectangles already clipped to the
// canvas. Where the processor offers AVX or SSSE3 some kernels use it; ZANSO_GDI_SCALAR=1 in
// the environment (read once) makes every kernel take its plain C++ way instead, so that the
// tests can check those ways on any machine.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "platform/gdi/object_types_internal.h"

namespace gdi {

// The renderer's chips are 16 x 16 pixels, and it copies thousands of them a paint, so a few
// paths are shaped by that one width:
// - the recorder keeps a row of 16-pixel blocks of 32 bits as a row of chips, extends it in
//   a few steps (ExtendCopy) and finds each chip of a row by arithmetic when it replays it;
// - CopyChipRows copies such rows of chips, and CopyRowsOf has fixed-size copies for rows of
//   16 pixels of 32 bits (64 bytes) and of 24 bits (48 bytes), as does CopyRows.
// Every other width takes the general way, which gives the same pixels: the tests draw chips
// 16 pixels wide and of other widths, recorded and at once, and compare.
constexpr int CHIP_WIDTH = 16;

// Whether the kernels may use the processor's vector instructions: false when the processor
// has none or ZANSO_GDI_SCALAR=1 was set when GDI first drew.
bool VectorKernelsAllowed();

// Writes the first byte of every 64-byte line of [p, end) with what it holds, so that the
// lines are this core's own again.
void WriteLinesAgain(volatile uint8_t* p, volatile uint8_t* end);

// Fills pixels [x0, x1) of row y with the pattern's colour. The span lies inside the canvas.
void FillSpan(const Canvas& c, int x0, int x1, int y, const ColorPattern& pattern);
void FillBlock(const Canvas& c, const RECT& clip, const ColorPattern& pattern);

// Middle rows of filled squares, built once per size and colour pair.
struct RowTemplateCache {
    std::vector<uint8_t> row;
    int width = -1, stride = 0;
    COLORREF pen = 0, brush = 0;
    PixelFormat format = PixelFormat::Mono;
};

// The middle row of a run of squares: pen, brush x (stride - 1), pen, ... over width pixels.
const uint8_t* SquaresRow(PixelFormat f, int width, int stride, const ColorPattern& pen,
                          const ColorPattern& brush, RowTemplateCache& cache);

// Sets `count` pixels of 32 bits, `stride` pixels apart from p on: the shared outline columns
// of a row of squares.
inline void PlotColumns32(uint32_t* p, int count, int stride, uint32_t v)
{
    int k = count;
    for (; k >= 4; k -= 4, p += 4 * stride) {
        p[0] = v;
        p[stride] = v;
        p[2 * stride] = v;
        p[3 * stride] = v;
    }
    for (; k > 0; k--, p += stride) {
        *p = v;
    }
}

// A row of `count` squares, each `first` moved right by (width - 1) times its index, so that
// neighbours share their outline column, as Rectangle draws them one by one. Only the pixels
// inside `clip` are touched. A null brush leaves the insides.
void DrawSquares(const Canvas& c, const RECT& first, int count, const RECT& clip, const ColorPattern& pen,
                 const ColorPattern* brush, RowTemplateCache& cache);

// Copies n pixels between two colour formats (24 or 32 bits), converting as needed. The two
// runs do not overlap.
void ConvertPixels(uint8_t* to, PixelFormat toFormat, const uint8_t* from, PixelFormat fromFormat, int n);

// Copies `rows` rows of `pixels` 32-bit pixels, each ANDed with mask, between two runs of
// rows (pitches in bytes) that do not overlap.
void CopyPixelRows(uint32_t* to, ptrdiff_t toPitch, const uint32_t* from, ptrdiff_t fromPitch, int pixels,
                   int rows, uint32_t mask);

// One block of recorded copying: `width` pixels of rows that start at `from` and lie `pitch`
// bytes apart. Sources stay alive and unchanged while a record reads them. Sixteen bytes,
// thousands a paint: a bitmap is at most 32767 pixels a side, so the pitch of 32-bit rows
// fits 32 bits and the width 16; offsets are worked out in full size (Row).
struct Block {
    const uint8_t* from;
    int32_t pitch;
    int16_t width;
    PixelFormat format;

    static Block Of(const uint8_t* from, ptrdiff_t pitch, int width, PixelFormat format)
    {
        return Block{from, static_cast<int32_t>(pitch), static_cast<int16_t>(width), format};
    }
    // Where row `line` of the block starts.
    const uint8_t* Row(int line) const { return from + static_cast<ptrdiff_t>(line) * pitch; }
};
static_assert(sizeof(Block) == 16);

// Copies rows [line, line + rows) of `count` blocks of CHIP_WIDTH 32-bit pixels, each ANDed
// with mask, side by side into 32-bit rows from `to` on. A block without pixels (`from` null)
// leaves its place as it is.
void CopyChipRows(uint8_t* to, ptrdiff_t toPitch, const Block* blocks, int count, int line, int rows,
                  uint32_t mask);

// Copies `rows` rows of `bytes` bytes between two runs of rows that do not overlap.
void CopyRowsOf(uint8_t* to, ptrdiff_t toPitch, const uint8_t* from, ptrdiff_t fromPitch, size_t bytes,
                int rows);

// Copies w x h pixels of one format, rows in an order safe for overlapping blocks.
void CopyRows(const Canvas& d, int dx, int dy, const Canvas& s, int sx, int sy, int w, int h);

}  // namespace gdi
