// The recorder's own state: the rows of squares and of chips that the last Rectangle and
// BitBlt began, which the next call of a row extends before anything else it does. Only the
// files that record (deferred.cpp, and Rectangle and BitBlt for their first step) include this.
#pragma once

#include <windows.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/gdi/dc_internal.h"
#include "platform/gdi/kernels_internal.h"

namespace gdi {

// A list of plain values that the recorder appends to thousands of times a paint: an append
// is a store and an increment in the caller, the growth a call out of line.
template <class T>
class AppendList {
public:
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* data() { return data_.get(); }
    const T* data() const { return data_.get(); }
    T& back() { return data_[size_ - 1]; }
    void clear() { size_ = 0; }
    // Whether n more values fit without growing.
    bool Fits(size_t n) const { return capacity_ - size_ >= n; }
    [[gnu::always_inline]] void push_back(const T& value)
    {
        if (size_ == capacity_) [[unlikely]] {
            Grow(1);
        }
        data_[size_++] = value;
    }
    // Appends n copies of value.
    [[gnu::always_inline]] void Append(size_t n, const T& value)
    {
        if (!Fits(n)) [[unlikely]] {
            Grow(n);
        }
        std::fill_n(data_.get() + size_, n, value);
        size_ += n;
    }

private:
    [[gnu::noinline]] void Grow(size_t more)
    {
        const size_t capacity = std::max({size_ + more, capacity_ * 2, size_t{1024}});
        std::unique_ptr<T[]> grown(new T[capacity]);
        std::copy_n(data_.get(), size_, grown.get());
        data_ = std::move(grown);
        capacity_ = capacity;
    }
    std::unique_ptr<T[]> data_;
    size_t size_ = 0, capacity_ = 0;
};

// A row of squares that share their outline columns, as a renderer draws a row of cells,
// is one record entry. The next square of the row only extends it: that is checked first,
// before anything else a Rectangle does, because a paint draws tens of thousands of them.
struct SquareRun {
    const Dc* dc = nullptr;  // none: the last entry is not a row of squares
    uint64_t stamp = 0;      // the DC's stamp when the row was recorded
    RECT next{};             // the square that continues the row, in the DC's coordinates
    int step = 0;            // square width - 1: neighbours share a column
    bool outline = false;    // the squares have no fill: a row may leave squares out
    LONG right = 0;          // the right edge of the row so far, in canvas pixels
    LONG clipRight = 0;
    // Squares added here and not yet written into the record's entry (see SyncRuns).
    int added = 0;
    int* count = nullptr;
    LONG* boundsRight = nullptr;
};
extern SquareRun squareRun;

// Continues a row of squares without a fill with the square `squares` places on from the
// next one, the squares between left out (deferred.cpp); false when that is too far.
bool ExtendSquaresOverGap(int squares);

// Records Rectangle(left, top, right, bottom) if it continues the row of squares last
// recorded through the same DC in the same state, or for squares without a fill, if it lies
// a few places further on the row; false means: take the general way.
inline bool ExtendSquares(const Dc& dc, int left, int top, int right, int bottom)
{
    SquareRun& run = squareRun;
    if (run.dc != &dc || run.stamp != dc.stamp || top != run.next.top || bottom != run.next.bottom ||
        right - left != run.next.right - run.next.left) {
        return false;
    }
    if (left != run.next.left) [[unlikely]] {
        const int gap = left - run.next.left;
        return run.outline && gap > 0 && gap % run.step == 0 && ExtendSquaresOverGap(gap / run.step);
    }
    run.right += run.step;
    run.added++;
    run.next.left += run.step;
    run.next.right += run.step;
    return true;
}

// The same for BitBlt SRCCOPY: the row of blocks that the last BitBlt into a recorded bitmap
// began or extended, as a renderer copies the chips of one row of cells.
struct CopyRun {
    const Dc* dc = nullptr;  // the DC it was recorded through, with its stamp then
    uint64_t stamp = 0;
    int dx = 0;             // the DC's coordinates to canvas pixels, while the stamp holds
    int y = 0, height = 0;  // the blocks' rows before clipping, in the DC's coordinates
    int nextX = 0;          // where the next block starts, in the DC's coordinates
    int clipRight = 0;      // the right edge of the clip, in the DC's coordinates
    int skipTop = 0;        // rows clipped away above the blocks
    int rows = 0;           // rows that remain
    bool chips = false;     // every block so far is a chip (CHIP_WIDTH of 32 bits); so must the next be
    bool* holes = nullptr;  // the entry's mark of places left without a chip
    AppendList<Block>* blocks = nullptr;
    // Blocks added here, not yet written into the record's entry with its new right edge.
    int added = 0;
    int* count = nullptr;
    LONG* shapeRight = nullptr;
    LONG* boundsRight = nullptr;
};
extern CopyRun copyRun;

// A row of chips may leave out up to this many places between two chips, as a renderer's
// empty cells do; the places hold blocks without pixels.
constexpr int MAX_CHIP_GAP = 32;

// Records BitBlt(dst, x, y, width, height, src, sx, sy, SRCCOPY) if the block continues the
// row last recorded through the same DC in the same state (a row of chips also a few places
// further on), lies inside the clip and comes whole from a bitmap; false means: take the
// general way.
inline bool ExtendCopy(const Dc& dst, int x, int y, int width, int height, const Dc& src, int sx, int sy)
{
    CopyRun& run = copyRun;
    if (run.dc != &dst || run.stamp != dst.stamp || y != run.y || height != run.height || width <= 0 ||
        x + width > run.clipRight || (run.chips && width != CHIP_WIDTH)) {
        return false;
    }
    int gap = 0;
    if (x != run.nextX) [[unlikely]] {
        gap = (x - run.nextX) / CHIP_WIDTH;
        if (!run.chips || x < run.nextX || (x - run.nextX) % CHIP_WIDTH != 0 || gap > MAX_CHIP_GAP) {
            return false;
        }
    }
    // From a bitmap of 32 bits in a DC whose settings are a fresh one's (no viewport), as a
    // renderer's chip DCs are; anything else goes the general way.
    const Bitmap* from = src.bitmap;
    if (src.touched || from == nullptr || from == dst.bitmap || from->canvas.format != PixelFormat::Bgrx32) {
        return false;
    }
    const Canvas& sc = from->canvas;
    const int py = sy + run.skipTop;
    if (sx < 0 || py < 0 || sx + width > sc.width || py + run.rows > sc.height) {
        return false;
    }
    // The general way grows the list of blocks; this one only fills it.
    AppendList<Block>& blocks = *run.blocks;
    if (gap > 0) {
        blocks.Append(gap, Block::Of(nullptr, 0, CHIP_WIDTH, PixelFormat::Bgrx32));
        *run.holes = true;
    }
    blocks.push_back(Block::Of(sc.top + py * sc.pitch + sx * 4, sc.pitch, width, PixelFormat::Bgrx32));
    run.added += gap + 1;
    run.nextX = x + width;
    return true;
}

}  // namespace gdi
