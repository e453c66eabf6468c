// Deferred drawing into bitmaps: recording, and drawing the record in bands of rows.
#include "platform/gdi/deferred_internal.h"
#include "platform/gdi/kernels_internal.h"
#include "platform/gdi/recorder_internal.h"

namespace gdi {

namespace {

constexpr uint16_t NO_COLOR = 0xFFFF;
constexpr COLORREF NO_BRUSH = 0xFFFFFFFF;  // no colour has a top byte
// Sixteen rows of a full-HD 32-bit frame are 120 KB, which stays in a core's own cache
// while every layer of the paint goes over them.
constexpr int BAND = 16;
// Rows drawn together within a band; see ReplayArea. A whole band: a mixed map cuts a band
// into dozens of pieces, and drawing each of them once per band instead of once every two
// rows halves the paint, while the band still stays in the core's own cache.
constexpr int STRIPE = BAND;
constexpr size_t MAX_OPS = size_t(1) << 22;
constexpr size_t MAX_COLORS = 4096;
// How many later ops are asked whether they hide part of an op. The renderer's layers of one
// row of cells lie well within this; a longer look would only cost time.
constexpr size_t LOOK_AHEAD = 64;
// Parts an op may be cut into around the ops that hide it; beyond this it is drawn whole.
constexpr int MAX_PIECES = 16;

struct Op {
    enum Type : uint8_t { Fill, Squares, Copy };
    Type type = Fill;
    bool opaque = true;         // writes every pixel of `bounds`
    uint16_t pen = NO_COLOR;    // Fill: the colour
    uint16_t brush = NO_COLOR;  // Squares: the fill, or none
    int count = 1;              // Squares: how many share their outline columns; Copy: blocks
    RECT shape{};               // Fill, Copy: the clipped target; Squares: the first square
    RECT clip{};                // Squares: the DC's clip rectangle
    RECT bounds{};              // the pixels the op can write
    // Copy: blocks of one height side by side, left to right, as the renderer copies the
    // chips of one row of cells; `count` entries of Record::blocks from `first`.
    uint32_t first = 0;
    // Copy: every block is CHIP_WIDTH pixels of 32 bits wide, so the n-th starts CHIP_WIDTH * n right.
    bool chips = false;
    // Squares: the colours again, so that the next square of a row is matched without
    // looking them up.
    COLORREF penColor = 0;
    COLORREF brushColor = NO_BRUSH;
};

// What the look for later ops that hide an op reads of each op of a band, each field in an
// array of its own, so that asking dozens of ops whether they touch one is a few vector
// compares instead of dozens of trips to memory.
struct LiveOps {
    std::vector<int32_t> left, top, right, bottom;
    std::vector<uint8_t> opaque;
    std::vector<uint8_t> outline;  // a row of squares without a fill

    void Clear()
    {
        left.clear();
        top.clear();
        right.clear();
        bottom.clear();
        opaque.clear();
        outline.clear();
    }
    void Add(const RECT& b, bool isOpaque, bool isOutline)
    {
        left.push_back(b.left);
        top.push_back(b.top);
        right.push_back(b.right);
        bottom.push_back(b.bottom);
        opaque.push_back(isOpaque);
        outline.push_back(isOutline);
    }
    RECT Bounds(size_t i) const { return RECT{left[i], top[i], right[i], bottom[i]}; }
};

// A part of an op that a replay draws: the op's pixels inside `area`.
struct Piece {
    uint32_t op;
    RECT area;
};

struct Record {
    Bitmap* target = nullptr;
    std::vector<Op> ops;
    std::vector<Block> blocks;
    std::vector<ColorPattern> colors;
    // Work space of a replay, kept between replays.
    std::vector<uint32_t> bandStart;
    std::vector<uint32_t> bandOps;
    std::vector<uint32_t> live;
    LiveOps liveOps;
    std::vector<RECT> spans;
    std::vector<Piece> pieces;
    RowTemplateCache rows;
};

constinit Record record;

inline Record& State()
{
    return record;
}

// Writes what the runs added into their entries: before anything reads the ops.
inline void SyncRuns()
{
    SquareRun& squares = squareRun;
    if (squares.dc != nullptr && squares.added > 0) {
        *squares.count += squares.added;
        *squares.boundsRight = std::min(squares.right, squares.clipRight);
        squares.added = 0;
    }
    CopyRun& copies = copyRun;
    if (copies.dc != nullptr && copies.added > 0) {
        *copies.count += copies.added;
        *copies.shapeRight = copies.nextX + copies.dx;
        *copies.boundsRight = copies.nextX + copies.dx;
        copies.added = 0;
    }
}

// Before anything but the runs' own extension changes the list of ops.
inline void EndRuns()
{
    SyncRuns();
    squareRun.dc = nullptr;
    copyRun.dc = nullptr;
}

void Clear(Record& s)
{
    EndRuns();
    s.target = nullptr;
    s.ops.clear();
    s.blocks.clear();
    s.colors.clear();
}

// Whether drawing into this DC can be recorded, and if so makes its bitmap the one being
// recorded: drawing recorded for another bitmap is done first.
inline bool Begin(Dc& dc)
{
    if (dc.surfaceDc || dc.bitmap == nullptr || dc.bitmap->canvas.format == PixelFormat::Mono || !dc.single) {
        return false;
    }
    Record& s = State();
    if (s.target != dc.bitmap || s.ops.size() >= MAX_OPS || s.colors.size() >= MAX_COLORS) [[unlikely]] {
        FlushDeferred();
        s.target = dc.bitmap;
    }
    return true;
}

uint16_t ColorIndex(const ColorPattern& pattern)
{
    Record& s = State();
    for (size_t i = s.colors.size(); i-- > 0;) {
        if (s.colors[i].color == pattern.color) {
            return static_cast<uint16_t>(i);
        }
    }
    s.colors.push_back(pattern);
    return static_cast<uint16_t>(s.colors.size() - 1);
}

inline bool Overlaps(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
inline bool Holds(const RECT& outer, const RECT& inner)
{
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}
bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline RECT Shifted(const RECT& r, int dx, int dy)
{
    return RECT{r.left - dx, r.top - dy, r.right - dx, r.bottom - dy};
}

// Groups the ops by the bands of rows they touch, each band's ops in recorded order.
void SortIntoBands(Record& s, int height)
{
    const int bands = (height + BAND - 1) / BAND;
    s.bandStart.assign(static_cast<size_t>(bands) + 2, 0);
    for (const Op& op : s.ops) {
        for (int band = op.bounds.top / BAND; band <= (op.bounds.bottom - 1) / BAND; band++) {
            s.bandStart[band + 2]++;
        }
    }
    for (int band = 0; band < bands; band++) {
        s.bandStart[band + 2] += s.bandStart[band + 1];
    }
    s.bandOps.resize(s.bandStart[bands + 1]);
    // bandStart[band + 1] serves as the fill position of each band, and ends up as its end.
    for (uint32_t i = 0; i < s.ops.size(); i++) {
        const RECT& b = s.ops[i].bounds;
        for (int band = b.top / BAND; band <= (b.bottom - 1) / BAND; band++) {
            s.bandOps[s.bandStart[band + 1]++] = i;
        }
    }
}

// Where the drawing of a replay starts from, in the parts no op covers.
enum class Base { InPlace, Zero, FromBitmap };

// The part of r that no rectangle of `later` covers, as up to MAX_PIECES rectangles; when
// cutting would need more, r itself stands for the rest. Returns how many pieces there are.
int Uncovered(const RECT& r, const RECT* later, size_t laterCount, RECT (&pieces)[MAX_PIECES])
{
    int n = 1;
    pieces[0] = r;
    for (size_t k = 0; k < laterCount && n > 0; k++) {
        const RECT& q = later[k];
        RECT next[MAX_PIECES];
        int m = 0;
        bool overflow = false;
        for (int i = 0; i < n && !overflow; i++) {
            const RECT& p = pieces[i];
            if (!Overlaps(p, q)) {
                next[m++] = p;
            } else {
                const LONG top = std::max(p.top, q.top), bottom = std::min(p.bottom, q.bottom);
                const RECT parts[4] = {{p.left, p.top, p.right, q.top},
                                       {p.left, q.bottom, p.right, p.bottom},
                                       {p.left, top, q.left, bottom},
                                       {q.right, top, p.right, bottom}};
                for (const RECT& part : parts) {
                    if (IsEmpty(part)) {
                        continue;
                    }
                    if (m == MAX_PIECES) {
                        overflow = true;
                        break;
                    }
                    next[m++] = part;
                }
            }
            if (m == MAX_PIECES && i + 1 < n) {
                overflow = true;
            }
        }
        if (overflow) {
            return n;
        }
        std::copy(next, next + m, pieces);
        n = m;
    }
    return n;
}

// Copies the part `piece` of a Copy op into `out`, whose pixel (x - dx, y - dy) is bitmap
// pixel (x, y). Blocks of 32 bits going to 32 bits are ANDed with `mask`: a 24-bit bitmap
// keeps no top byte, whatever a 32-bit source held there.
void CopyPiece(const Record& s, const Op& op, const RECT& piece, const Canvas& out, int dx, int dy,
               uint32_t mask)
{
    const int bpp = BytesPerPixel(out.format);
    const Block* blocks = s.blocks.data() + op.first;
    const int rows = piece.bottom - piece.top;
    const int line = piece.top - op.shape.top;
    uint8_t* const outRow = out.Row(piece.top - dy);
    // Copies pixels [x0, x1) of the block that starts at x.
    auto copyPart = [&](const Block& block, int x, int x0, int x1) {
        const uint8_t* from = block.from + line * block.pitch + (x0 - x) * BytesPerPixel(block.format);
        uint8_t* to = outRow + (x0 - dx) * bpp;
        if (block.format != out.format) {
            for (int i = 0; i < rows; i++, from += block.pitch, to += out.pitch) {
                ConvertPixels(to, out.format, from, block.format, x1 - x0);
            }
        } else if (out.format == PixelFormat::Bgrx32) {
            CopyPixelRows(reinterpret_cast<uint32_t*>(to), out.pitch, reinterpret_cast<const uint32_t*>(from),
                          block.pitch, x1 - x0, rows, mask);
        } else {
            CopyRowsOf(to, out.pitch, from, block.pitch, static_cast<size_t>((x1 - x0) * bpp), rows);
        }
    };
    if (op.chips && out.format == PixelFormat::Bgrx32) {
        // A row of whole chips, found by arithmetic.
        const int from = piece.left - op.shape.left, to = piece.right - op.shape.left;
        int first = from / CHIP_WIDTH, end = to / CHIP_WIDTH;
        if (from % CHIP_WIDTH != 0) {
            const int x = op.shape.left + first * CHIP_WIDTH;
            copyPart(blocks[first], x, piece.left, std::min(x + CHIP_WIDTH, static_cast<int>(piece.right)));
            first++;
        }
        if (first < end) {
            CopyChipRows(outRow + (op.shape.left + first * CHIP_WIDTH - dx) * 4, out.pitch, blocks + first,
                         end - first, line, rows, mask);
        }
        if (to % CHIP_WIDTH != 0 && end >= first) {
            const int x = op.shape.left + end * CHIP_WIDTH;
            copyPart(blocks[end], x, x, piece.right);
        }
        return;
    }
    int b = 0, x = op.shape.left;
    while (b < op.count && x + blocks[b].width <= piece.left) {
        x += blocks[b++].width;
    }
    // Block by block, each down the rows of the piece: the chip's rows lie one pitch apart,
    // so the walk reads no more than the rows it copies.
    for (; b < op.count && x < piece.right; x += blocks[b].width, b++) {
        copyPart(blocks[b], x, std::max(x, static_cast<int>(piece.left)),
                 std::min(x + blocks[b].width, static_cast<int>(piece.right)));
    }
}

// Fills the pixels of `area` that no opaque op covers with the base, row by row: a view
// scrolled to the map's corner has its squares start a few pixels in, and the base then goes
// into those few columns only, not under the whole band.
void DrawBase(Record& s, const Canvas& out, const RECT& area, int dx, int dy, Base base, const Bitmap* bitmap)
{
    if (base == Base::InPlace) {
        return;
    }
    s.spans.clear();
    for (uint32_t i : s.live) {
        const Op& op = s.ops[i];
        if (op.opaque) {
            s.spans.push_back(Intersect(op.bounds, area));
        }
    }
    std::sort(s.spans.begin(), s.spans.end(), [](const RECT& a, const RECT& b) { return a.left < b.left; });
    const int bpp = BytesPerPixel(out.format);
    auto fill = [&](int y, int x0, int x1) {
        uint8_t* to = out.Row(y - dy) + (x0 - dx) * bpp;
        if (base == Base::Zero) {
            std::memset(to, 0, static_cast<size_t>(x1 - x0) * bpp);
        } else {
            ConvertPixels(to, out.format, bitmap->canvas.At(x0, y), bitmap->canvas.format, x1 - x0);
        }
    };
    for (int y = area.top; y < area.bottom; y++) {
        int x = area.left;
        for (const RECT& span : s.spans) {
            if (span.top > y || span.bottom <= y || span.right <= x) {
                continue;
            }
            if (span.left > x) {
                fill(y, x, span.left);
            }
            x = span.right;
            if (x >= area.right) {
                break;
            }
        }
        if (x < area.right) {
            fill(y, x, area.right);
        }
    }
}

// Draws the ops of one band, clipped to `area` (bitmap pixels, inside the band), into `out`,
// whose pixel (x - dx, y - dy) is bitmap pixel (x, y). Pixels that a later op writes over
// with solid pixels are left out, and so are outlines that a later op draws again in full:
// the renderer's squares under its chips and its grid under the selection outlines are such.
void ReplayArea(Record& s, int band, const Canvas& out, const RECT& area, int dx, int dy, Base base,
                const Bitmap* bitmap, uint32_t mask)
{
    s.live.clear();
    s.liveOps.Clear();
    s.pieces.clear();
    for (uint32_t k = s.bandStart[band]; k < s.bandStart[band + 1]; k++) {
        const Op& op = s.ops[s.bandOps[k]];
        if (Overlaps(op.bounds, area)) {
            s.live.push_back(s.bandOps[k]);
            s.liveOps.Add(op.bounds, op.opaque, op.type == Op::Squares && !op.opaque);
        }
    }
    DrawBase(s, out, area, dx, dy, base, bitmap);
    const size_t n = s.live.size();
    const LiveOps& liveOps = s.liveOps;
    const int32_t* left = liveOps.left.data();
    const int32_t* top = liveOps.top.data();
    const int32_t* right = liveOps.right.data();
    const int32_t* bottom = liveOps.bottom.data();
    for (size_t a = 0; a < n; a++) {
        const Op& op = s.ops[s.live[a]];
        const RECT visible = Intersect(op.bounds, area);
        RECT later[LOOK_AHEAD];
        size_t laterCount = 0;
        bool hidden = false;
        // An op that misses the visible part hides none of it; one that draws the same
        // outlines again has the same bounds, so it cannot miss it.
        const size_t first = a + 1, count = std::min(n, first + LOOK_AHEAD) - first;
        uint8_t touches[LOOK_AHEAD] = {};
        for (size_t k = 0; k < count; k++) {
            const size_t b = first + k;
            touches[k] = (left[b] < visible.right) & (visible.left < right[b]) & (top[b] < visible.bottom) &
                         (visible.top < bottom[b]);
        }
        for (size_t k = 0; k < count && !hidden; k++) {
            // Most ops touch none of the next eight: those are passed over at once.
            if (k % 8 == 0) {
                uint64_t eight;
                std::memcpy(&eight, touches + k, sizeof eight);
                if (eight == 0) {
                    k += 7;
                    continue;
                }
            }
            if (!touches[k]) {
                continue;
            }
            const size_t b = first + k;
            if (liveOps.opaque[b]) {
                later[laterCount] = liveOps.Bounds(b);
                hidden = Holds(later[laterCount], visible);
                laterCount++;
            } else if (liveOps.outline[a] && liveOps.outline[b]) {
                const Op& again = s.ops[s.live[b]];
                hidden = again.count == op.count && SameRect(again.shape, op.shape) &&
                         SameRect(again.clip, op.clip);
            }
        }
        if (hidden) {
            continue;
        }
        RECT pieces[MAX_PIECES];
        const int pieceCount = Uncovered(visible, later, laterCount, pieces);
        for (int p = 0; p < pieceCount; p++) {
            s.pieces.push_back(Piece{s.live[a], pieces[p]});
        }
    }
    // The pieces are drawn a few rows at a time, all of them over the same rows before the
    // next rows: what one op wrote is still in the nearest cache when the next draws over it.
    for (int y0 = area.top; y0 < area.bottom; y0 += STRIPE) {
        const int y1 = std::min(static_cast<int>(area.bottom), y0 + STRIPE);
        for (const Piece& p : s.pieces) {
            const RECT piece{p.area.left, std::max(static_cast<int>(p.area.top), y0), p.area.right,
                             std::min(static_cast<int>(p.area.bottom), y1)};
            if (piece.top >= piece.bottom) {
                continue;
            }
            const Op& op = s.ops[p.op];
            switch (op.type) {
            case Op::Fill:
                FillBlock(out, Shifted(piece, dx, dy), s.colors[op.pen]);
                break;
            case Op::Squares:
                DrawSquares(out, Shifted(op.shape, dx, dy), op.count, Shifted(piece, dx, dy),
                            s.colors[op.pen], op.brush == NO_COLOR ? nullptr : &s.colors[op.brush], s.rows);
                break;
            case Op::Copy:
                CopyPiece(s, op, piece, out, dx, dy, mask);
                break;
            }
        }
    }
}

}  // namespace

namespace {

// Makes the op at the end a row of squares that the next Rectangle through this DC can
// extend.
void StartSquareRun(const Dc& dc, Op& op)
{
    const int w = op.shape.right - op.shape.left;
    EndRuns();
    if (w < 2) {
        return;
    }
    SquareRun& run = squareRun;
    run.dc = &dc;
    run.stamp = dc.stamp;
    run.step = w - 1;
    run.right = op.shape.left + op.count * (w - 1) + 1;
    run.clipRight = op.clip.right;
    const int dx = dc.X(0), dy = dc.Y(0);
    run.next = RECT{run.right - 1 - dx, op.shape.top - dy, run.right - 1 + w - dx, op.shape.bottom - dy};
    run.added = 0;
    run.count = &op.count;
    run.boundsRight = &op.bounds.right;
}

}  // namespace

bool DeferSquare(Dc& dc, const RECT& r, const Pen& pen, const Brush* brush)
{
    if (!Begin(dc)) {
        return false;
    }
    SyncRuns();
    const RECT& c = dc.singleRect;
    if (!Overlaps(r, c)) {
        return true;
    }
    Record& s = State();
    const int w = r.right - r.left;
    const COLORREF brushColor = brush != nullptr ? brush->pattern.color : NO_BRUSH;
    if (!s.ops.empty()) {
        // The renderer draws rows of squares that share their outline columns: the next one
        // of a row only extends the last op.
        Op& last = s.ops.back();
        if (last.type == Op::Squares && w >= 2 && last.shape.top == r.top && last.shape.bottom == r.bottom &&
            last.shape.right - last.shape.left == w && r.left == last.shape.left + last.count * (w - 1) &&
            last.penColor == pen.pattern.color && last.brushColor == brushColor && SameRect(last.clip, c)) {
            last.count++;
            last.bounds.right = std::min(r.right, c.right);
            StartSquareRun(dc, last);
            return true;
        }
    }
    Op op;
    op.type = Op::Squares;
    op.opaque = brush != nullptr;
    op.pen = ColorIndex(pen.pattern);
    op.brush = brush != nullptr ? ColorIndex(brush->pattern) : NO_COLOR;
    op.shape = r;
    op.clip = c;
    op.bounds = Intersect(r, c);
    op.penColor = pen.pattern.color;
    op.brushColor = brushColor;
    s.ops.push_back(op);
    StartSquareRun(dc, s.ops.back());
    return true;
}

bool DeferFill(Dc& dc, const RECT& r, const ColorPattern& pattern)
{
    if (!Begin(dc)) {
        return false;
    }
    const RECT clipped = Intersect(r, dc.singleRect);
    if (IsEmpty(clipped)) {
        return true;
    }
    Op op;
    op.type = Op::Fill;
    op.pen = ColorIndex(pattern);
    op.shape = clipped;
    op.bounds = clipped;
    EndRuns();
    State().ops.push_back(op);
    return true;
}

namespace {

// Makes the op at the end a row of blocks that the next BitBlt through this DC can extend;
// `target` is the last block's place before the DC's clip.
inline void StartCopyRun(const Dc& dc, Op& op, const RECT& target)
{
    EndRuns();
    const int dx = dc.X(0), dy = dc.Y(0);
    CopyRun& run = copyRun;
    run.dc = &dc;
    run.stamp = dc.stamp;
    run.dx = dx;
    run.y = static_cast<int>(target.top) - dy;
    run.height = static_cast<int>(target.bottom - target.top);
    run.nextX = static_cast<int>(op.shape.right) - dx;
    run.clipRight = static_cast<int>(dc.singleRect.right) - dx;
    run.skipTop = static_cast<int>(op.shape.top - target.top);
    run.rows = static_cast<int>(op.shape.bottom - op.shape.top);
    run.chips = op.chips;
    run.blocks = &State().blocks;
    run.added = 0;
    run.count = &op.count;
    run.shapeRight = &op.shape.right;
    run.boundsRight = &op.bounds.right;
}

}  // namespace

bool DeferCopy(Dc& dst, const RECT& target, Dc& src, int sx, int sy)
{
    if (src.surfaceDc || src.bitmap == nullptr || src.bitmap == dst.bitmap ||
        src.bitmap->canvas.format == PixelFormat::Mono) {
        return false;
    }
    if (!Begin(dst)) {
        return false;
    }
    SyncRuns();
    const RECT r = Intersect(target, dst.singleRect);
    if (IsEmpty(r)) {
        return true;
    }
    Record& s = State();
    const Canvas& from = src.bitmap->canvas;
    s.blocks.push_back(Block{from.At(sx + (r.left - target.left), sy + (r.top - target.top)), from.pitch,
                             static_cast<int>(r.right - r.left), from.format});
    if (!s.ops.empty()) {
        // A block right beside the last one, of the same rows, joins it in one row of blocks.
        Op& last = s.ops.back();
        if (last.type == Op::Copy && last.shape.right == r.left && last.shape.top == r.top &&
            last.shape.bottom == r.bottom) {
            last.count++;
            last.shape.right = r.right;
            last.bounds.right = r.right;
            last.chips =
                last.chips && s.blocks.back().width == CHIP_WIDTH && from.format == PixelFormat::Bgrx32;
            StartCopyRun(dst, last, target);
            return true;
        }
    }
    Op op;
    op.type = Op::Copy;
    op.shape = r;
    op.bounds = r;
    op.first = static_cast<uint32_t>(s.blocks.size() - 1);
    op.chips = s.blocks.back().width == CHIP_WIDTH && from.format == PixelFormat::Bgrx32;
    s.ops.push_back(op);
    StartCopyRun(dst, s.ops.back(), target);
    return true;
}

bool CopyFromDeferred(Dc& dst, const RECT& target, Dc& src, int sx, int sy)
{
    Record& s = State();
    // Only a window is drawn straight from the record; a bitmap destination might be read by
    // the record itself.
    if (!dst.surfaceDc || src.surfaceDc || src.bitmap == nullptr || src.bitmap != s.target || s.ops.empty()) {
        return false;
    }
    const Bitmap* bitmap = s.target;
    SyncRuns();
    SortIntoBands(s, bitmap->canvas.height);
    // A bitmap that nothing has drawn into holds zeros, as it was made. Memory the program was
    // given may hold what it wrote there itself, unless the kernel says none of it was written.
    const bool black =
        bitmap->untouched && (!bitmap->exposed || NeverWritten(bitmap->memory, bitmap->memorySize));
    const Base base = black ? Base::Zero : Base::FromBitmap;
    // The window's pixel (x, y) shows bitmap pixel (x + dx, y + dy).
    const int dx = sx - target.left, dy = sy - target.top;
    // A 24-bit bitmap keeps no top byte, whatever a 32-bit source copied into it held.
    const uint32_t mask = bitmap->canvas.format == PixelFormat::Bgr24 ? 0xFFFFFF : 0xFFFFFFFF;
    // The bands are drawn straight into the window's frame, one after the other: the frame's
    // rows of one band stay in the cache while every op of the band goes over them.
    ForEachClipped(dst, target, [&](const RECT& c) {
        const RECT area = Shifted(c, -dx, -dy);
        for (int band = area.top / BAND; band <= (area.bottom - 1) / BAND; band++) {
            const RECT part{area.left, std::max(static_cast<int>(area.top), band * BAND), area.right,
                            std::min(static_cast<int>(area.bottom), (band + 1) * BAND)};
            ReplayArea(s, band, dst.canvas, part, dx, dy, base, bitmap, mask);
        }
    });
    return true;
}

void FlushDeferred()
{
    SyncRuns();
    Record& s = State();
    if (s.target == nullptr || s.ops.empty()) {
        Clear(s);
        return;
    }
    Bitmap* bitmap = s.target;
    const Canvas& canvas = bitmap->canvas;
    SortIntoBands(s, canvas.height);
    const int bands = (canvas.height + BAND - 1) / BAND;
    for (int band = 0; band < bands; band++) {
        ReplayArea(s, band, canvas,
                   RECT{0, band * BAND, canvas.width, std::min(canvas.height, (band + 1) * BAND)}, 0, 0,
                   Base::InPlace, bitmap, 0xFFFFFFFF);
    }
    bitmap->untouched = false;
    Clear(s);
}

void ForgetDeferred(Bitmap* bitmap)
{
    Record& s = State();
    if (s.ops.empty()) {
        return;
    }
    if (bitmap == s.target) {
        // Nobody can look at the drawing any more.
        Clear(s);
        return;
    }
    FlushDeferred();
}

void BeforeDirectDraw(Dc& dc)
{
    if (dc.surfaceDc) {
        return;
    }
    // The bitmap may be the one recorded, or a source the record still has to read.
    if (!State().ops.empty()) {
        FlushDeferred();
    }
    if (dc.bitmap != nullptr) {
        dc.bitmap->untouched = false;
    }
}

void BeforeDirectRead(const Dc& dc)
{
    if (!dc.surfaceDc && dc.bitmap != nullptr && dc.bitmap == State().target) {
        FlushDeferred();
    }
}

SquareRun squareRun;
CopyRun copyRun;

}  // namespace gdi
