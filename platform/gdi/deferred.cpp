// Deferred drawing into bitmaps: recording, and drawing the record in bands of rows.
#include "platform/gdi/objects_internal.h"

namespace gdi {

namespace {

constexpr uint16_t NO_COLOR = 0xFFFF;
// Sixty-four rows of a full-HD 24-bit frame are 368 KB, which stays in a core's own cache
// while every layer of the paint goes over them.
constexpr int BAND = 32;
constexpr size_t MAX_OPS = size_t(1) << 22;
constexpr size_t MAX_COLORS = 4096;

struct Op {
    enum Type : uint8_t { Fill, Squares, Copy, CopyRow };
    Type type = Fill;
    uint16_t pen = NO_COLOR;    // Fill: the colour
    uint16_t brush = NO_COLOR;  // Squares: the fill, or none
    int count = 1;              // Squares: how many share their outline columns in a row
    RECT shape{};               // Fill, Copy, CopyRow: the clipped target; Squares: the first square
    RECT clip{};                // Squares: the DC's clip rectangle
    const Bitmap* source = nullptr;
    int sx = 0, sy = 0;  // Copy: the source pixel at shape's top left
    // CopyRow: blocks of one height side by side, left to right, as the renderer copies the
    // chips of one row of cells; `count` entries of Record::blocks from `first`.
    uint32_t first = 0;

    RECT Bounds() const {
        if (type != Squares) return shape;
        const int w = shape.right - shape.left;
        const int right = count == 1 ? shape.right : shape.left + (count - 1) * (w - 1) + w;
        return RECT{std::max(shape.left, clip.left), std::max(shape.top, clip.top), std::min(right, clip.right),
                    std::min(shape.bottom, clip.bottom)};
    }
};

// One block of a CopyRow: `width` pixels of rows that start at `from` and lie `pitch` bytes
// apart. Sources stay alive and in place while a record reads them.
struct Block {
    const uint8_t* from;
    ptrdiff_t pitch;
    int width;
};

Block BlockOf(const Bitmap* source, int sx, int sy, int width) {
    return Block{source->canvas.At(sx, sy), source->canvas.pitch, width};
}

struct Record {
    Bitmap* target = nullptr;
    std::vector<Op> ops;
    std::vector<Block> blocks;
    std::vector<ColorPattern> colors;
    // Work space of a replay, kept between replays.
    std::vector<uint32_t> bandStart;
    std::vector<uint32_t> bandOps;
    std::vector<uint32_t> squares;
    std::vector<uint8_t> dead;
    std::vector<uint8_t> scratch;
    RowTemplateCache rows;
};

constinit Record record;

inline Record& State() { return record; }

void Clear(Record& s) {
    s.target = nullptr;
    s.ops.clear();
    s.blocks.clear();
    s.colors.clear();
}

// Whether drawing into this DC can be recorded, and if so makes its bitmap the one being
// recorded: drawing recorded for another bitmap is done first.
bool Begin(Dc& dc) {
    if (dc.surfaceDc || dc.bitmap == nullptr || dc.bitmap->canvas.format == PixelFormat::Mono || !dc.single)
        return false;
    Record& s = State();
    if (s.target != dc.bitmap || s.ops.size() >= MAX_OPS || s.colors.size() >= MAX_COLORS) FlushDeferred();
    s.target = dc.bitmap;
    return true;
}

uint16_t ColorIndex(const ColorPattern& pattern) {
    Record& s = State();
    for (size_t i = s.colors.size(); i-- > 0;)
        if (s.colors[i].color == pattern.color) return static_cast<uint16_t>(i);
    s.colors.push_back(pattern);
    return static_cast<uint16_t>(s.colors.size() - 1);
}

// Groups the ops by the bands of rows they touch, each band's ops in recorded order.
void SortIntoBands(Record& s, int height) {
    const int bands = (height + BAND - 1) / BAND;
    s.bandStart.assign(static_cast<size_t>(bands) + 1, 0);
    for (const Op& op : s.ops) {
        const RECT b = op.Bounds();
        for (int band = b.top / BAND; band <= (b.bottom - 1) / BAND; band++) s.bandStart[band + 1]++;
    }
    for (int band = 0; band < bands; band++) s.bandStart[band + 1] += s.bandStart[band];
    s.bandOps.resize(s.bandStart[bands]);
    std::vector<uint32_t> next(s.bandStart.begin(), s.bandStart.end() - 1);
    for (uint32_t i = 0; i < s.ops.size(); i++) {
        const RECT b = s.ops[i].Bounds();
        for (int band = b.top / BAND; band <= (b.bottom - 1) / BAND; band++) s.bandOps[next[band]++] = i;
    }
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

RECT Shifted(RECT r, int dy) {
    r.top -= dy;
    r.bottom -= dy;
    return r;
}

// Draws one band's ops, clipped to `area` (bitmap pixels), into a canvas whose row 0 is
// bitmap row `dy`. Drawing the layers over each other within the band is cheaper than
// working out which pixels a later layer hides: the band is in the cache either way.
void ReplayBand(Record& s, int band, const Canvas& canvas, const RECT& area, int dy) {
    const uint32_t begin = s.bandStart[band], end = s.bandStart[band + 1];
    // Outlines that a later op of the same squares draws over again in full are never seen:
    // the renderer's grid under the selection outlines is such a layer.
    s.squares.clear();
    for (uint32_t k = begin; k < end; k++)
        if (s.ops[s.bandOps[k]].type == Op::Squares) s.squares.push_back(k);
    s.dead.assign(end - begin, 0);
    for (size_t i = 0; i < s.squares.size(); i++) {
        const Op& early = s.ops[s.bandOps[s.squares[i]]];
        if (early.brush != NO_COLOR) continue;
        for (size_t j = i + 1; j < s.squares.size(); j++) {
            const Op& late = s.ops[s.bandOps[s.squares[j]]];
            if (late.count == early.count && SameRect(late.shape, early.shape) && SameRect(late.clip, early.clip)) {
                s.dead[s.squares[i] - begin] = 1;
                break;
            }
        }
    }
    for (uint32_t k = begin; k < end; k++) {
        if (s.dead[k - begin]) continue;
        const Op& op = s.ops[s.bandOps[k]];
        switch (op.type) {
            case Op::Fill: {
                const RECT r = Intersect(op.shape, area);
                if (!IsEmpty(r)) FillBlock(canvas, Shifted(r, dy), s.colors[op.pen]);
                break;
            }
            case Op::Squares: {
                const RECT clip = Intersect(op.clip, area);
                if (!IsEmpty(clip))
                    DrawSquares(canvas, Shifted(op.shape, dy), op.count, Shifted(clip, dy), s.colors[op.pen],
                                op.brush == NO_COLOR ? nullptr : &s.colors[op.brush], s.rows);
                break;
            }
            case Op::Copy: {
                const RECT r = Intersect(op.shape, area);
                if (!IsEmpty(r))
                    CopyRows(canvas, r.left, r.top - dy, op.source->canvas, op.sx + (r.left - op.shape.left),
                             op.sy + (r.top - op.shape.top), r.right - r.left, r.bottom - r.top);
                break;
            }
            case Op::CopyRow: {
                const RECT r = Intersect(op.shape, area);
                if (IsEmpty(r)) break;
                const int bpp = BytesPerPixel(canvas.format);
                const Block* blocks = s.blocks.data() + op.first;
                for (int y = r.top; y < r.bottom; y++) {
                    uint8_t* row = canvas.Row(y - dy);
                    const int line = y - op.shape.top;
                    int x = op.shape.left;
                    for (int b = 0; b < op.count; x += blocks[b].width, b++) {
                        const Block& block = blocks[b];
                        const uint8_t* from = block.from + line * block.pitch;
                        if (x >= r.left && x + block.width <= r.right && block.width * bpp == 48) {
                            // A whole 16-pixel chip row in 24 bits, a copy the compiler keeps inline.
                            std::memcpy(row + x * 3, from, 48);
                            continue;
                        }
                        const int x0 = std::max(x, r.left), x1 = std::min(x + block.width, r.right);
                        if (x0 < x1)
                            std::memcpy(row + x0 * bpp, from + (x0 - x) * bpp, static_cast<size_t>((x1 - x0) * bpp));
                    }
                }
                break;
            }
        }
    }
}

}  // namespace

bool DeferSquare(Dc& dc, const RECT& r, const Pen& pen, const Brush* brush) {
    if (!Begin(dc)) return false;
    if (IsEmpty(Intersect(r, dc.singleRect))) return true;
    Record& s = State();
    const int w = r.right - r.left;
    if (!s.ops.empty()) {
        // The renderer draws rows of squares that share their outline columns: the next one
        // of a row only extends the last op.
        Op& last = s.ops.back();
        const RECT& c = last.clip;
        if (last.type == Op::Squares && w >= 2 && last.shape.top == r.top && last.shape.bottom == r.bottom &&
            last.shape.right - last.shape.left == w && r.left == last.shape.left + last.count * (w - 1) &&
            s.colors[last.pen].color == pen.pattern.color &&
            (brush == nullptr ? last.brush == NO_COLOR
                              : last.brush != NO_COLOR && s.colors[last.brush].color == brush->pattern.color) &&
            c.left == dc.singleRect.left && c.top == dc.singleRect.top && c.right == dc.singleRect.right &&
            c.bottom == dc.singleRect.bottom) {
            last.count++;
            return true;
        }
    }
    Op op;
    op.type = Op::Squares;
    op.pen = ColorIndex(pen.pattern);
    op.brush = brush != nullptr ? ColorIndex(brush->pattern) : NO_COLOR;
    op.shape = r;
    op.clip = dc.singleRect;
    s.ops.push_back(op);
    return true;
}

bool DeferFill(Dc& dc, const RECT& r, const ColorPattern& pattern) {
    if (!Begin(dc)) return false;
    const RECT clipped = Intersect(r, dc.singleRect);
    if (IsEmpty(clipped)) return true;
    Op op;
    op.type = Op::Fill;
    op.pen = ColorIndex(pattern);
    op.shape = clipped;
    State().ops.push_back(op);
    return true;
}

bool DeferCopy(Dc& dst, const RECT& target, Dc& src, int sx, int sy) {
    if (src.surfaceDc || src.bitmap == nullptr || dst.bitmap == nullptr || src.bitmap == dst.bitmap ||
        src.bitmap->canvas.format != dst.bitmap->canvas.format)
        return false;
    if (!Begin(dst)) return false;
    const RECT r = Intersect(target, dst.singleRect);
    if (IsEmpty(r)) return true;
    Record& s = State();
    const int bx = sx + (r.left - target.left), by = sy + (r.top - target.top);
    if (!s.ops.empty()) {
        // A block right beside the last one, of the same rows, joins it in one row of blocks.
        Op& last = s.ops.back();
        if ((last.type == Op::Copy || last.type == Op::CopyRow) && last.shape.right == r.left &&
            last.shape.top == r.top && last.shape.bottom == r.bottom) {
            if (last.type == Op::Copy) {
                last.type = Op::CopyRow;
                last.first = static_cast<uint32_t>(s.blocks.size());
                last.count = 1;
                s.blocks.push_back(BlockOf(last.source, last.sx, last.sy, last.shape.right - last.shape.left));
            }
            s.blocks.push_back(BlockOf(src.bitmap, bx, by, r.right - r.left));
            last.count++;
            last.shape.right = r.right;
            return true;
        }
    }
    Op op;
    op.type = Op::Copy;
    op.shape = r;
    op.source = src.bitmap;
    op.sx = bx;
    op.sy = by;
    s.ops.push_back(op);
    return true;
}

bool CopyFromDeferred(Dc& dst, const RECT& target, Dc& src, int sx, int sy) {
    Record& s = State();
    // Only a window is drawn straight from the record; a bitmap destination might be read by
    // the record itself.
    if (!dst.surfaceDc || src.surfaceDc || src.bitmap == nullptr || src.bitmap != s.target || s.ops.empty())
        return false;
    const Bitmap* bitmap = s.target;
    const Canvas& full = bitmap->canvas;
    // The part of the target that the destination's clip lets through, and its source rows.
    const RECT visible = Intersect(target, dst.Effective().Bounds());
    if (IsEmpty(visible)) return true;
    const RECT area{sx + (visible.left - target.left), sy + (visible.top - target.top),
                    sx + (visible.right - target.left), sy + (visible.bottom - target.top)};
    const bool zeroBase = bitmap->untouched && bitmap->flushEpoch == FlushEpoch();
    SortIntoBands(s, full.height);
    const int bpp = BytesPerPixel(full.format);
    const size_t rowBytes = static_cast<size_t>(full.width) * bpp;
    s.scratch.resize(rowBytes * BAND);
    for (int band = area.top / BAND; band <= (area.bottom - 1) / BAND; band++) {
        const int y0 = band * BAND, y1 = std::min(full.height, y0 + BAND);
        const Canvas scratch{s.scratch.data(), static_cast<ptrdiff_t>(rowBytes), full.width, y1 - y0, full.format};
        const RECT bandArea = Intersect(area, RECT{0, y0, full.width, y1});
        // The band starts as the bitmap's own pixels: zeros while its memory is untouched.
        const size_t from = static_cast<size_t>(bandArea.left) * bpp;
        const size_t bytes = static_cast<size_t>(bandArea.right - bandArea.left) * bpp;
        for (int y = bandArea.top; y < bandArea.bottom; y++) {
            if (zeroBase)
                std::memset(scratch.Row(y - y0) + from, 0, bytes);
            else
                std::memcpy(scratch.Row(y - y0) + from, full.Row(y) + from, bytes);
        }
        ReplayBand(s, band, scratch, bandArea, y0);
        const RECT out{target.left + (bandArea.left - sx), target.top + (bandArea.top - sy),
                       target.left + (bandArea.right - sx), target.top + (bandArea.bottom - sy)};
        ForEachClipped(dst, out, [&](const RECT& c) {
            CopyBlock(dst, scratch, src.bkColor, c.left, c.top, sx + (c.left - target.left),
                      sy + (c.top - target.top) - y0, c.right - c.left, c.bottom - c.top, SRCCOPY);
        });
    }
    return true;
}

void FlushDeferred() {
    Record& s = State();
    if (s.target == nullptr || s.ops.empty()) {
        Clear(s);
        return;
    }
    Bitmap* bitmap = s.target;
    const Canvas& canvas = bitmap->canvas;
    SortIntoBands(s, canvas.height);
    const int bands = (canvas.height + BAND - 1) / BAND;
    for (int band = 0; band < bands; band++)
        ReplayBand(s, band, canvas, RECT{0, band * BAND, canvas.width, std::min(canvas.height, (band + 1) * BAND)}, 0);
    bitmap->untouched = false;
    Clear(s);
}

void ForgetDeferred(Bitmap* bitmap) {
    Record& s = State();
    if (s.ops.empty()) return;
    if (bitmap == s.target) {
        // Nobody can look at the drawing any more.
        Clear(s);
        return;
    }
    FlushDeferred();
}

void BeforeDirectDraw(Dc& dc) {
    if (dc.surfaceDc) return;
    // The bitmap may be the one recorded, or a source the record still has to read.
    if (!State().ops.empty()) FlushDeferred();
    if (dc.bitmap != nullptr) dc.bitmap->untouched = false;
}

void BeforeDirectRead(const Dc& dc) {
    if (!dc.surfaceDc && dc.bitmap != nullptr && dc.bitmap == State().target) FlushDeferred();
}

}  // namespace gdi
