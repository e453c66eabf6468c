// Deferred drawing into bitmaps: recording, and drawing the record in bands of rows.
#include "platform/gdi/band_workers_internal.h"
#include "platform/gdi/deferred_internal.h"
#include "platform/gdi/kernels_internal.h"
#include "platform/gdi/recorder_internal.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#define ZANSO_GDI_SSE2 1
#endif

namespace gdi {

namespace {

constexpr uint16_t NO_COLOR = 0xFFFF;
constexpr COLORREF NO_BRUSH = 0xFFFFFFFF;  // no colour has a top byte
// A row of squares without a fill may leave out up to this many squares between two it
// draws, as a renderer's grid over the cells in use does.
constexpr int MAX_GAP = 32;
// Sixteen rows of a full-HD 32-bit frame are 120 KB, which stays in a core's own cache
// while every layer of the paint goes over them.
constexpr int BAND = 16;
// A replay of at least this many pixels is shared among threads; a smaller one costs less
// than waking them.
constexpr size_t SHARED_PIXELS = 64 * 1024;
constexpr size_t MAX_OPS = size_t(1) << 22;
constexpr size_t MAX_COLORS = 4096;
// An opaque fill or row of filled squares at least this wide is drawn only where no later
// op covers it (a renderer's background under its chips); narrower ones are drawn whole,
// which costs less than finding what hides them.
constexpr int WIDE = 64;

struct Op {
    enum Type : uint8_t { Fill, Squares, Copy };
    Type type = Fill;
    bool opaque = true;         // writes every pixel of `bounds`
    uint16_t pen = NO_COLOR;    // Fill: the colour
    uint16_t brush = NO_COLOR;  // Squares: the fill, or none
    int count = 1;              // Squares: how many share their outline columns; Copy: blocks
    // Fill: the clipped target; Copy: the same, but for a chip that the clip cuts, which
    // keeps its whole columns; Squares: the first square.
    RECT shape{};
    RECT clip{};    // Squares: the DC's clip rectangle
    RECT bounds{};  // the pixels the op can write
    // Copy: blocks of one height side by side, left to right, as the renderer copies the
    // chips of one row of cells; `count` entries of Record::blocks from `first`.
    uint32_t first = 0;
    // Copy: every block is CHIP_WIDTH pixels of 32 bits wide, so the n-th starts CHIP_WIDTH * n right.
    bool chips = false;
    // Squares without a fill: some of the `count` places hold no square; Record::present from
    // `first` on says which do. Copy of chips: some blocks have no pixels (`from` is null).
    bool holes = false;
    // Squares: the colours again, so that the next square of a row is matched without
    // looking them up.
    COLORREF penColor = 0;
    COLORREF brushColor = NO_BRUSH;
};

// Which pixels of a band the ops drawn so far in a back-to-front walk cover with solid
// pixels: a bit a pixel, one row of 64-bit words for each strip of rows of the band that
// every op covers either whole or not at all.
class Coverage {
public:
    void Reset(const RECT& area, int strips)
    {
        left_ = area.left;
        words_ = (area.right - area.left + 63) / 64;
        bits_.assign(static_cast<size_t>(words_) * strips, 0);
    }
    // Marks pixels [x0, x1) of a strip, which lie inside the area.
    void Cover(int strip, int x0, int x1)
    {
        uint64_t* row = Row(strip);
        const int a = x0 - left_, b = x1 - left_;
        const int first = a >> 6, last = (b - 1) >> 6;
        const uint64_t head = ~uint64_t{0} << (a & 63);
        const uint64_t tail = ~uint64_t{0} >> (63 - ((b - 1) & 63));
        if (first == last) {
            row[first] |= head & tail;
            return;
        }
        row[first] |= head;
        for (int w = first + 1; w < last; w++) {
            row[w] = ~uint64_t{0};
        }
        row[last] |= tail;
    }
    // Calls f(a, b) for each run [a, b) of pixels of a strip inside [x0, x1) that nothing covers.
    template <class F>
    void ForEachGap(int strip, int x0, int x1, F f) const
    {
        const uint64_t* row = Row(strip);
        const int end = x1 - left_;
        int x = x0 - left_;
        while (x < end) {
            // The next uncovered pixel at or after x.
            int w = x >> 6;
            uint64_t free = ~row[w] & (~uint64_t{0} << (x & 63));
            while (free == 0) {
                if (++w << 6 >= end) {
                    return;
                }
                free = ~row[w];
            }
            const int a = (w << 6) + __builtin_ctzll(free);
            if (a >= end) {
                return;
            }
            // The next covered pixel after it.
            uint64_t used = row[w] & (~uint64_t{0} << (a & 63));
            while (used == 0 && (++w << 6) < end) {
                used = row[w];
            }
            const int b = used == 0 ? end : std::min(end, (w << 6) + __builtin_ctzll(used));
            f(a + left_, b + left_);
            x = b;
        }
    }

private:
    uint64_t* Row(int strip) { return bits_.data() + static_cast<size_t>(strip) * words_; }
    const uint64_t* Row(int strip) const { return bits_.data() + static_cast<size_t>(strip) * words_; }
    int left_ = 0, words_ = 0;
    std::vector<uint64_t> bits_;
};

// A run of pixels of one row that a wide op (or the base) leaves to be drawn.
struct Span {
    int32_t top, bottom, x0, x1;
};

// What the drawing of a band works in, kept between bands.
struct Scratch {
    std::vector<uint32_t> live;
    // For each live op, where its spans start in `spans` (wide ops only) and end.
    std::vector<uint32_t> spanStart, spanEnd;
    std::vector<Span> spans;
    Coverage coverage;
    // The strips of the area: strip i is rows [stripTop[i], stripTop[i + 1]); stripOf[y - top]
    // is the strip of row y.
    int stripTop[BAND + 1] = {};
    int stripOf[BAND] = {};
    int strips = 0;
    // Outlines drawn again later with the same pen positions need not be drawn: a table of
    // the later ones met in the back-to-front walk, by their place; entries of older walks
    // carry an older stamp.
    static constexpr size_t OUTLINE_SLOTS = 256;
    uint32_t outlineOp[OUTLINE_SLOTS] = {};
    uint32_t outlineStamp[OUTLINE_SLOTS] = {};
    uint32_t stamp = 0;
    std::vector<uint8_t> hidden;
    RowTemplateCache rows;
    // A row of squares with holes: its outline columns and the runs of its outline rows
    // inside the piece being drawn.
    std::vector<int32_t> columns;
    std::vector<std::pair<int32_t, int32_t>> runs;
    std::vector<uint64_t> places;  // which of its places hold a square, a bit each
};

struct Record {
    Bitmap* target = nullptr;
    std::vector<Op> ops;
    AppendList<Block> blocks;
    std::vector<ColorPattern> colors;
    AppendList<uint8_t> present;  // for rows of squares with holes: 1 where a square is
    // Work space of a replay, kept between replays.
    std::vector<uint32_t> bandStart;
    std::vector<uint32_t> bandOps;
    std::vector<std::pair<LONG, LONG>> coveredRows;  // for CoversWhole
    std::vector<Scratch> scratch;                    // one for each thread drawing bands
    bool vector = false;  // the vector kernels may be used, as asked when the replay began
    // When the recording for a bitmap large enough to share began, if it did, and how long the
    // last such recording took until its replay: a renderer takes about as long every time.
    std::chrono::steady_clock::time_point began{};
    std::chrono::microseconds lastTook{0};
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
        Record& s = State();
        if (s.ops.back().holes) {
            s.present.Append(squares.added, 1);
        }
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
    s.present.clear();
}

// A recording for a large bitmap: the threads are told when its replay is likely to come, so
// that they are awake by then without waiting awake through the recording.
[[gnu::noinline]] void BeganRecording(Record& s)
{
    const Canvas& canvas = s.target->canvas;
    if (static_cast<size_t>(canvas.width) * canvas.height < SHARED_PIXELS) {
        s.began = {};
        return;
    }
    s.began = std::chrono::steady_clock::now();
    if (s.lastTook.count() > 0) {
        ExpectDrawingIn(static_cast<int>(std::min<int64_t>(s.lastTook.count(), 1000000)));
    }
}

// The replay of the record begins: how long its recording took is kept for the next.
void EndedRecording(Record& s)
{
    if (s.began != std::chrono::steady_clock::time_point{}) {
        s.lastTook =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - s.began);
        s.began = {};
    }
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
        BeganRecording(s);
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

// Whether the record's solid ops cover every pixel of the canvas, so that nothing of what it
// held before shows: ops as wide as the canvas whose rows leave no row out, as a renderer's
// rows of filled cells do.
bool CoversWhole(Record& s, const Canvas& canvas)
{
    std::vector<std::pair<LONG, LONG>>& rows = s.coveredRows;
    rows.clear();
    for (const Op& op : s.ops) {
        const bool solid = op.opaque && !(op.type == Op::Copy && op.holes);
        if (solid && op.bounds.left <= 0 && op.bounds.right >= canvas.width) {
            rows.emplace_back(op.bounds.top, op.bounds.bottom);
        }
    }
    std::sort(rows.begin(), rows.end());
    LONG covered = 0;  // rows [0, covered) are covered
    for (const auto& [top, bottom] : rows) {
        if (top > covered) {
            return false;
        }
        covered = std::max(covered, bottom);
    }
    return covered >= canvas.height;
}

// Where the drawing of a replay starts from, in the parts no op covers.
enum class Base { InPlace, Zero, FromBitmap };

// Copies the part `piece` of a Copy op into `out`, whose pixel (x - dx, y - dy) is bitmap
// pixel (x, y). Blocks of 32 bits going to 32 bits are ANDed with `mask`: a 24-bit bitmap
// keeps no top byte, whatever a 32-bit source held there.
void CopyPiece(const Record& s, const Op& op, const RECT& piece, const Canvas& out, int dx, int dy,
               uint32_t mask);

// Calls f(b0, b1, x0, x1) for each run [b0, b1) of chips of a row of chips with holes, which
// covers pixels [x0, x1) of the row, cut to [left, right).
template <class F>
void ForEachChipRun(const Record& s, const Op& op, LONG left, LONG right, F f)
{
    const Block* blocks = s.blocks.data() + op.first;
    const int from = std::max(0, static_cast<int>(left - op.shape.left) / CHIP_WIDTH);
    const int to = std::min(op.count, static_cast<int>(right - op.shape.left + CHIP_WIDTH - 1) / CHIP_WIDTH);
    for (int b = from; b < to;) {
        if (blocks[b].from == nullptr) {
            b++;
            continue;
        }
        int end = b + 1;
        while (end < to && blocks[end].from != nullptr) {
            end++;
        }
        const LONG x0 = std::max(left, op.shape.left + b * CHIP_WIDTH);
        const LONG x1 = std::min(right, op.shape.left + end * CHIP_WIDTH);
        if (x0 < x1) {
            f(b, end, x0, x1);
        }
        b = end;
    }
}

// A row of chips with holes: each run of chips as a row of its own.
void CopyPieceWithHoles(const Record& s, const Op& op, const RECT& piece, const Canvas& out, int dx, int dy,
                        uint32_t mask)
{
    ForEachChipRun(s, op, piece.left, piece.right, [&](int b0, int b1, LONG x0, LONG x1) {
        Op run = op;
        run.holes = false;
        run.first = op.first + b0;
        run.count = b1 - b0;
        run.shape.left = op.shape.left + b0 * CHIP_WIDTH;
        run.shape.right = op.shape.left + b1 * CHIP_WIDTH;
        CopyPiece(s, run, RECT{x0, piece.top, x1, piece.bottom}, out, dx, dy, mask);
    });
}

void CopyPiece(const Record& s, const Op& op, const RECT& piece, const Canvas& out, int dx, int dy,
               uint32_t mask)
{
    if (op.holes && !(op.chips && out.format == PixelFormat::Bgrx32)) {
        CopyPieceWithHoles(s, op, piece, out, dx, dy, mask);
        return;
    }
    const int bpp = BytesPerPixel(out.format);
    const Block* blocks = s.blocks.data() + op.first;
    const int rows = piece.bottom - piece.top;
    const int line = piece.top - op.shape.top;
    uint8_t* const outRow = out.Row(piece.top - dy);
    // Copies pixels [x0, x1) of the block that starts at x.
    auto copyPart = [&](const Block& block, int x, int x0, int x1) {
        if (block.from == nullptr) {
            return;  // a place of a row of chips left without one
        }
        const uint8_t* from = block.Row(line) + (x0 - x) * BytesPerPixel(block.format);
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

// n pixels of 32 bits: the short runs between chips are copied and filled inline, four
// pixels a move, the last move overlapping the one before it (unless the plain kernels are
// asked for).
inline void CopySpan32(uint32_t* to, const uint32_t* from, int n, bool vector)
{
#ifdef ZANSO_GDI_SSE2
    if (vector && n >= 4) {
        int i = 0;
        for (; i + 4 < n; i += 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n - 4),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + n - 4)));
        return;
    }
#endif
    for (int i = 0; i < n; i++) {
        to[i] = from[i];
    }
}
inline void FillSpan32(uint32_t* to, int n, uint32_t v, bool vector)
{
#ifdef ZANSO_GDI_SSE2
    if (vector && n >= 4) {
        const __m128i value = _mm_set1_epi32(static_cast<int>(v));
        int i = 0;
        for (; i + 4 < n; i += 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), value);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n - 4), value);
        return;
    }
#endif
    for (int i = 0; i < n; i++) {
        to[i] = v;
    }
}

// Runs at least this long go to the kernels' wider moves.
constexpr int LONG_SPAN = 64;

// Pixels [x0, x1) of row y (bitmap pixels) in `out`, whose pixel (x - dx, y - dy) is bitmap
// pixel (x, y): one colour, or the pixels of a row that starts at bitmap column `rowLeft`.
inline void PutColor(const Canvas& out, int y, int x0, int x1, int dx, int dy, const ColorPattern& color,
                     bool vector)
{
    if (out.format == PixelFormat::Bgrx32 && x1 - x0 < LONG_SPAN) {
        FillSpan32(reinterpret_cast<uint32_t*>(out.Row(y - dy)) + (x0 - dx), x1 - x0, color.xrgb, vector);
    } else {
        FillSpan(out, x0 - dx, x1 - dx, y - dy, color);
    }
}
inline void PutRow(const Canvas& out, int y, int x0, int x1, int dx, int dy, const uint8_t* row, int rowLeft,
                   bool vector)
{
    if (out.format == PixelFormat::Bgrx32 && x1 - x0 < LONG_SPAN) {
        CopySpan32(reinterpret_cast<uint32_t*>(out.Row(y - dy)) + (x0 - dx),
                   reinterpret_cast<const uint32_t*>(row) + (x0 - rowLeft), x1 - x0, vector);
    } else {
        const int bpp = BytesPerPixel(out.format);
        std::memcpy(out.Row(y - dy) + (x0 - dx) * bpp, row + (x0 - rowLeft) * bpp,
                    static_cast<size_t>((x1 - x0) * bpp));
    }
}

// A row of squares without a fill into 32-bit pixels: the outline rows as spans, and between
// them the outline columns, found once for all rows of the piece. Neighbours share a column:
// square k spans columns left + k * stride ... left + (k + 1) * stride.
void DrawOutlines32(const Canvas& out, const Op& op, const RECT& piece, int dx, int dy,
                    const ColorPattern& pen, bool vector)
{
    const uint32_t color = pen.xrgb;
    const RECT& first = op.shape;
    const int stride = first.right - first.left - 1;
    const int left = first.left;
    const int kFirst = piece.left <= left ? 0 : (piece.left - left + stride - 1) / stride;
    const int kLast = std::min(op.count, static_cast<int>(piece.right - 1 - left) / stride);
    for (int y = piece.top; y < piece.bottom; y++) {
        uint32_t* row = reinterpret_cast<uint32_t*>(out.Row(y - dy)) - dx;
        if (y == first.top || y == first.bottom - 1) {
            PutColor(out, y, piece.left, piece.right, dx, dy, pen, vector);
            continue;
        }
        PlotColumns32(row + left + kFirst * stride, kLast - kFirst + 1, stride, color);
    }
}

// A row of squares, clipped to `piece`.
void DrawSquaresOp(const Record& s, Scratch& w, const Op& op, const RECT& piece, const Canvas& out, int dx,
                   int dy)
{
    if (op.brush == NO_COLOR && out.format == PixelFormat::Bgrx32 && op.shape.right - op.shape.left > 1) {
        DrawOutlines32(out, op, piece, dx, dy, s.colors[op.pen], s.vector);
    } else {
        DrawSquares(out, Shifted(op.shape, dx, dy), op.count, Shifted(piece, dx, dy), s.colors[op.pen],
                    op.brush == NO_COLOR ? nullptr : &s.colors[op.brush], w.rows);
    }
}

// Calls f(run, part) for each run of neighbouring squares of a row with holes that reaches
// into `piece`: `run` is the row of those squares alone, `part` the piece cut to them.
template <class F>
void ForEachPresentRun(const Record& s, const Op& op, const RECT& piece, F f)
{
    const uint8_t* present = s.present.data() + op.first;
    const int w = op.shape.right - op.shape.left, stride = w - 1;
    for (int k = 0; k < op.count;) {
        if (!present[k]) {
            k++;
            continue;
        }
        int end = k + 1;
        while (end < op.count && present[end]) {
            end++;
        }
        const LONG x0 = op.shape.left + k * stride, x1 = op.shape.left + (end - 1) * stride + w;
        const RECT part{std::max(x0, piece.left), piece.top, std::min(x1, piece.right), piece.bottom};
        if (part.left < part.right) {
            Op run = op;
            run.holes = false;
            run.shape.left = x0;
            run.shape.right = x0 + w;
            run.count = end - k;
            f(run, part);
        }
        k = end;
    }
}

// A row of squares without a fill and with holes into 32-bit pixels, as DrawOutlines32: the
// columns that a square on either side draws and the runs of squares of the outline rows are
// found once for all rows of the piece.
void DrawOutlinesWithHoles32(const Record& s, Scratch& w, const Canvas& out, const Op& op, const RECT& piece,
                             int dx, int dy, const ColorPattern& pen)
{
    const uint8_t* present = s.present.data() + op.first;
    const RECT& first = op.shape;
    const int stride = first.right - first.left - 1;
    w.columns.clear();
    w.runs.clear();
    // The places as bits, 64 a word: bit k is set where square k is drawn.
    const int count = op.count, words = count / 64 + 1;
    w.places.assign(static_cast<size_t>(words), 0);
    uint64_t* bits = w.places.data();
    int k = 0;
#ifdef ZANSO_GDI_SSE2
    if (s.vector) {
        for (; k + 16 <= count; k += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(present + k));
            const uint64_t m =
                static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(v, _mm_setzero_si128())));
            bits[k >> 6] |= m << (k & 63);
        }
    }
#endif
    for (; k < count; k++) {
        bits[k >> 6] |= static_cast<uint64_t>(present[k] != 0) << (k & 63);
    }
    // Column k (0 ... count) is drawn where square k or k - 1 is; an outline-row run starts
    // at a square after a hole and ends after a square before one.
    uint64_t carry = 0;  // the last place of the word before
    for (int word = 0; word < words; word++) {
        const uint64_t here = bits[word], before = here << 1 | carry;
        carry = here >> 63;
        const int base = word * 64;
        for (uint64_t m = here | before; m != 0; m &= m - 1) {
            const int x = first.left + (base + __builtin_ctzll(m)) * stride;
            if (x >= piece.left && x < piece.right) {
                w.columns.push_back(x - dx);
            }
        }
        uint64_t starts = here & ~before, ends = before & ~here;
        while (starts != 0 || ends != 0) {
            // Runs alternate: a start, then its end, at a larger place or in a later word.
            const int s0 = starts != 0 ? __builtin_ctzll(starts) : 64;
            const int e0 = ends != 0 ? __builtin_ctzll(ends) : 64;
            if (e0 < s0) {
                w.runs.back().second = first.left + (base + e0) * stride + 1;
                ends &= ends - 1;
            } else {
                const int x = first.left + (base + s0) * stride;
                w.runs.emplace_back(x, x);
                starts &= starts - 1;
            }
        }
    }
    for (auto& run : w.runs) {
        run.first = std::max(run.first, static_cast<int32_t>(piece.left));
        run.second = std::min(run.second, static_cast<int32_t>(piece.right));
    }
    const uint32_t color = pen.xrgb;
    for (int y = piece.top; y < piece.bottom; y++) {
        uint32_t* row = reinterpret_cast<uint32_t*>(out.Row(y - dy));
        if (y == first.top || y == first.bottom - 1) {
            for (const auto& [x0, x1] : w.runs) {
                if (x0 < x1) {
                    FillSpan32(row + (x0 - dx), x1 - x0, color, s.vector);
                }
            }
            continue;
        }
        for (int32_t x : w.columns) {
            row[x] = color;
        }
    }
}

// Whether an op is drawn only where later ops leave it visible.
inline bool IsWide(const Op& op, const RECT& visible)
{
    return op.opaque && op.type != Op::Copy && visible.right - visible.left >= WIDE;
}

// Draws the spans of a wide op.
void DrawSpans(const Record& s, Scratch& scratch, const Op& op, const Span* spans, const Span* end,
               const Canvas& out, int dx, int dy)
{
    if (op.type == Op::Fill) {
        for (const Span* p = spans; p != end; p++) {
            for (int y = p->top; y < p->bottom; y++) {
                PutColor(out, y, p->x0, p->x1, dx, dy, s.colors[op.pen], s.vector);
            }
        }
        return;
    }
    // A row of filled squares: its top and bottom rows are the pen's, the rows between a
    // pattern of pen and brush. A span lies in one or the other.
    const RECT& first = op.shape;
    const int w = first.right - first.left, stride = w - 1;
    const int right = op.count == 1 ? first.right : first.left + (op.count - 1) * stride + w;
    const ColorPattern& pen = s.colors[op.pen];
    const uint8_t* middle =
        SquaresRow(out.format, right - first.left, stride, pen, s.colors[op.brush], scratch.rows);
    for (const Span* p = spans; p != end; p++) {
        const bool outline = p->top == first.top || p->top == first.bottom - 1;
        for (int y = p->top; y < p->bottom; y++) {
            if (outline) {
                PutColor(out, y, p->x0, p->x1, dx, dy, pen, s.vector);
            } else {
                PutRow(out, y, p->x0, p->x1, dx, dy, middle, first.left, s.vector);
            }
        }
    }
}

// Whether a later row of squares without a fill, met before in the back-to-front walk, draws
// the same outline pixels again (its pen wins there, whatever lies between); remembers this
// one for the earlier ops.
bool DrawnAgain(const Record& s, Scratch& w, const Op& op)
{
    auto same = [&](const Op& other) {
        return other.count == op.count && SameRect(other.shape, op.shape) && SameRect(other.clip, op.clip);
    };
    uint32_t hash = static_cast<uint32_t>(op.shape.left) * 0x9E3779B1u ^
                    static_cast<uint32_t>(op.shape.top) * 0x85EBCA77u ^
                    static_cast<uint32_t>(op.count) * 0xC2B2AE3Du;
    for (size_t probe = 0; probe < Scratch::OUTLINE_SLOTS; probe++) {
        const size_t slot = (hash + probe) % Scratch::OUTLINE_SLOTS;
        if (w.outlineStamp[slot] != w.stamp) {
            w.outlineStamp[slot] = w.stamp;
            w.outlineOp[slot] = static_cast<uint32_t>(&op - s.ops.data());
            return false;
        }
        if (same(s.ops[w.outlineOp[slot]])) {
            return true;
        }
    }
    return false;  // the table is full: drawn, as it would be without it
}

// Cuts the area's rows into strips that every live op covers whole or not at all, and in
// which a row of squares has only outline rows or only rows between them.
void FindStrips(const Record& s, Scratch& w, const RECT& area)
{
    const int top = area.top, height = area.bottom - area.top;
    bool starts[BAND + 1] = {};
    auto mark = [&](LONG y) {
        if (y > top && y < area.bottom) {
            starts[y - top] = true;
        }
    };
    for (uint32_t i : w.live) {
        const Op& op = s.ops[i];
        mark(op.bounds.top);
        mark(op.bounds.bottom);
        if (op.type == Op::Squares) {
            mark(op.shape.top + 1);
            mark(op.shape.bottom - 1);
        }
    }
    w.strips = 0;
    for (int y = 0; y < height; y++) {
        if (y == 0 || starts[y]) {
            w.stripTop[w.strips++] = top + y;
        }
        w.stripOf[y] = w.strips - 1;
    }
    w.stripTop[w.strips] = area.bottom;
}

// Draws the ops of one band, clipped to `area` (bitmap pixels, inside the band), into `out`,
// whose pixel (x - dx, y - dy) is bitmap pixel (x, y). Every op is drawn once, in recorded
// order, over all rows of the area while they are in the cache. A wide fill or row of filled
// squares is drawn only where no later op covers it with solid pixels, and so is the base:
// a walk from the last op to the first marks what each op covers and notes, for each wide op,
// the runs left uncovered when it is reached.
void ReplayArea(const Record& s, Scratch& w, int band, const Canvas& out, const RECT& area, int dx, int dy,
                Base base, const Bitmap* bitmap, uint32_t mask)
{
    w.live.clear();
    for (uint32_t k = s.bandStart[band]; k < s.bandStart[band + 1]; k++) {
        if (Overlaps(s.ops[s.bandOps[k]].bounds, area)) {
            w.live.push_back(s.bandOps[k]);
        }
    }
    const size_t n = w.live.size();
    w.spanStart.resize(n);
    w.spanEnd.resize(n);
    w.spans.clear();
    FindStrips(s, w, area);
    w.coverage.Reset(area, w.strips);
    Coverage& coverage = w.coverage;
    w.hidden.assign(n, 0);
    if (++w.stamp == 0) {
        std::fill(std::begin(w.outlineStamp), std::end(w.outlineStamp), 0);
        w.stamp = 1;
    }
    for (size_t a = n; a-- > 0;) {
        const Op& op = s.ops[w.live[a]];
        w.spanStart[a] = w.spanEnd[a] = static_cast<uint32_t>(w.spans.size());
        if (!op.opaque) {
            if (op.type == Op::Squares && !op.holes) {
                w.hidden[a] = DrawnAgain(s, w, op);
            }
            continue;
        }
        const RECT visible = Intersect(op.bounds, area);
        const bool wide = IsWide(op, visible);
        const int last = w.stripOf[visible.bottom - 1 - area.top];
        for (int strip = w.stripOf[visible.top - area.top]; strip <= last; strip++) {
            if (wide) {
                coverage.ForEachGap(strip, visible.left, visible.right, [&](int x0, int x1) {
                    w.spans.push_back(Span{w.stripTop[strip], w.stripTop[strip + 1], x0, x1});
                });
            }
            if (op.type == Op::Copy && op.holes) {
                // A row of chips covers only where it has chips.
                ForEachChipRun(s, op, visible.left, visible.right,
                               [&](int, int, LONG x0, LONG x1) { coverage.Cover(strip, x0, x1); });
            } else {
                coverage.Cover(strip, visible.left, visible.right);
            }
        }
        w.spanEnd[a] = static_cast<uint32_t>(w.spans.size());
    }
    // The base goes where no op covers the area.
    if (base != Base::InPlace) {
        const size_t from = w.spans.size();
        for (int strip = 0; strip < w.strips; strip++) {
            coverage.ForEachGap(strip, area.left, area.right, [&](int x0, int x1) {
                w.spans.push_back(Span{w.stripTop[strip], w.stripTop[strip + 1], x0, x1});
            });
        }
        const int bpp = BytesPerPixel(out.format);
        for (size_t i = from; i < w.spans.size(); i++) {
            const Span& p = w.spans[i];
            for (int y = p.top; y < p.bottom; y++) {
                uint8_t* to = out.Row(y - dy) + (p.x0 - dx) * bpp;
                if (base == Base::Zero) {
                    std::memset(to, 0, static_cast<size_t>(p.x1 - p.x0) * bpp);
                } else {
                    ConvertPixels(to, out.format, bitmap->canvas.At(p.x0, y), bitmap->canvas.format,
                                  p.x1 - p.x0);
                }
            }
        }
    }
    for (size_t a = 0; a < n; a++) {
        if (w.hidden[a]) {
            continue;
        }
        const Op& op = s.ops[w.live[a]];
        const RECT piece = Intersect(op.bounds, area);
        if (op.opaque && IsWide(op, piece)) {
            DrawSpans(s, w, op, w.spans.data() + w.spanStart[a], w.spans.data() + w.spanEnd[a], out, dx, dy);
            continue;
        }
        switch (op.type) {
        case Op::Fill:
            FillBlock(out, Shifted(piece, dx, dy), s.colors[op.pen]);
            break;
        case Op::Squares:
            if (op.holes && out.format == PixelFormat::Bgrx32 && op.shape.right - op.shape.left > 1) {
                DrawOutlinesWithHoles32(s, w, out, op, piece, dx, dy, s.colors[op.pen]);
            } else if (op.holes) {
                ForEachPresentRun(s, op, piece, [&](const Op& run, const RECT& part) {
                    DrawSquaresOp(s, w, run, part, out, dx, dy);
                });
            } else {
                DrawSquaresOp(s, w, op, piece, out, dx, dy);
            }
            break;
        case Op::Copy:
            CopyPiece(s, op, piece, out, dx, dy, mask);
            break;
        }
    }
}

// Once the other threads have read the record, its lists' lines sit in their caches as well,
// and the next paint's recording would wait at each line it writes while the other copies
// are dropped, one line at a time. Writing every line once now, with what it holds, lets
// those waits overlap: this costs about a tenth of what the recording would lose. Every list
// the threads read is taken back: a row of squares with holes reads its places too.
template <class List>
void TakeBackList(List& list)
{
    volatile uint8_t* p = reinterpret_cast<volatile uint8_t*>(list.data());
    WriteLinesAgain(p, p + list.size() * sizeof(*list.data()));
}
void TakeBack(Record& s)
{
    TakeBackList(s.ops);
    TakeBackList(s.blocks);
    TakeBackList(s.present);
    TakeBackList(s.colors);
    TakeBackList(s.bandOps);
}

// Draws `area` (bitmap pixels) band by band: on several threads when there are enough pixels
// to share, since no two bands share a pixel and the record is only read while they are drawn.
void DrawBands(Record& s, const Canvas& out, const RECT& area, int dx, int dy, Base base,
               const Bitmap* bitmap, uint32_t mask)
{
    const int first = area.top / BAND;
    const int count = (area.bottom - 1) / BAND - first + 1;
    const size_t pixels = static_cast<size_t>(area.right - area.left) * (area.bottom - area.top);
    const int threads = pixels >= SHARED_PIXELS ? DrawingThreads() : 1;
    if (s.scratch.size() < static_cast<size_t>(threads)) {
        s.scratch.resize(threads);
    }
    auto draw = [&](int item, int thread) {
        const int band = first + item;
        const RECT part{area.left, std::max(static_cast<int>(area.top), band * BAND), area.right,
                        std::min(static_cast<int>(area.bottom), (band + 1) * BAND)};
        ReplayArea(s, s.scratch[thread], band, out, part, dx, dy, base, bitmap, mask);
    };
    if (threads == 1) {
        for (int item = 0; item < count; item++) {
            draw(item, 0);
        }
        return;
    }
    if (ForEachOnThreads(count, draw)) {
        TakeBack(s);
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
    run.outline = op.brush == NO_COLOR;
    run.right = op.shape.left + op.count * (w - 1) + 1;
    run.clipRight = op.clip.right;
    const int dx = dc.X(0), dy = dc.Y(0);
    run.next = RECT{run.right - 1 - dx, op.shape.top - dy, run.right - 1 + w - dx, op.shape.bottom - dy};
    run.added = 0;
    run.count = &op.count;
    run.boundsRight = &op.bounds.right;
}

}  // namespace

bool ExtendSquaresOverGap(int squares)
{
    if (squares > MAX_GAP) {
        return false;
    }
    SquareRun& run = squareRun;
    SyncRuns();
    Record& s = State();
    Op& op = s.ops.back();
    if (!op.holes) {
        op.holes = true;
        op.first = static_cast<uint32_t>(s.present.size());
        s.present.Append(op.count, 1);
    }
    s.present.Append(squares, 0);
    s.present.push_back(1);
    op.count += squares + 1;
    const int step = run.step * (squares + 1);
    run.right += step;
    run.next.left += step;
    run.next.right += step;
    op.bounds.right = std::min(run.right, run.clipRight);
    return true;
}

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
            if (last.holes) {
                s.present.push_back(1);
            }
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
    run.holes = &op.holes;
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
    const int top = sy + static_cast<int>(r.top - target.top);
    // A chip that the clip cuts at the left or right keeps its whole columns in the record:
    // the entry's bounds cut it, and the row stays one of whole chips.
    const bool chip = target.right - target.left == CHIP_WIDTH && from.format == PixelFormat::Bgrx32 &&
                      sx >= 0 && sx + CHIP_WIDTH <= from.width;
    const LONG left = chip ? target.left : r.left, right = chip ? target.right : r.right;
    const Block block = Block::Of(from.At(chip ? sx : sx + static_cast<int>(r.left - target.left), top),
                                  from.pitch, static_cast<int>(right - left), from.format);
    if (!s.ops.empty()) {
        // A block right beside the last one, of the same rows and not cut at its left, joins
        // it in one row of blocks; a chip may also leave a few places without one after a
        // row of chips that the clip did not end. A row of chips with holes takes only chips:
        // its places are found by arithmetic.
        Op& last = s.ops.back();
        const LONG gap = left - last.shape.right;
        if (last.type == Op::Copy && last.shape.top == r.top && last.shape.bottom == r.bottom &&
            last.bounds.right == last.shape.right && left == r.left && (chip || !last.holes) &&
            (gap == 0 ||
             (chip && last.chips && gap > 0 && gap % CHIP_WIDTH == 0 && gap / CHIP_WIDTH <= MAX_CHIP_GAP))) {
            if (gap > 0) {
                s.blocks.Append(static_cast<size_t>(gap / CHIP_WIDTH),
                                Block::Of(nullptr, 0, CHIP_WIDTH, PixelFormat::Bgrx32));
                last.count += static_cast<int>(gap / CHIP_WIDTH);
                last.holes = true;
            }
            s.blocks.push_back(block);
            last.count++;
            last.shape.right = right;
            last.bounds.right = r.right;
            last.chips = last.chips && chip;
            StartCopyRun(dst, last, target);
            return true;
        }
    }
    s.blocks.push_back(block);
    Op op;
    op.type = Op::Copy;
    op.shape = RECT{left, r.top, right, r.bottom};
    op.bounds = r;
    op.first = static_cast<uint32_t>(s.blocks.size() - 1);
    op.chips = chip;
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
    // The threads wake while the bands are sorted, if the part to draw is large enough to share.
    size_t pixels = 0;
    ForEachClipped(dst, target, [&](const RECT& c) {
        pixels = std::max(pixels, static_cast<size_t>(c.right - c.left) * (c.bottom - c.top));
    });
    EndedRecording(s);
    if (pixels >= SHARED_PIXELS) {
        ExpectDrawing();
    }
    SyncRuns();
    s.vector = VectorKernelsAllowed();
    SortIntoBands(s, bitmap->canvas.height);
    // A bitmap that nothing has drawn into holds zeros, as it was made. Memory the program was
    // given may hold what it wrote there itself, unless the kernel says none of it was written;
    // asking costs a system call, which a record that covers every pixel does not need.
    const bool black = bitmap->untouched && (!bitmap->exposed || CoversWhole(s, bitmap->canvas) ||
                                             NeverWritten(bitmap->memory, bitmap->memorySize));
    const Base base = black ? Base::Zero : Base::FromBitmap;
    // The window's pixel (x, y) shows bitmap pixel (x + dx, y + dy).
    const int dx = sx - target.left, dy = sy - target.top;
    // A 24-bit bitmap keeps no top byte, whatever a 32-bit source copied into it held.
    const uint32_t mask = bitmap->canvas.format == PixelFormat::Bgr24 ? 0xFFFFFF : 0xFFFFFFFF;
    // The bands are drawn straight into the window's frame: the frame's rows of one band stay
    // in the cache while every op of the band goes over them.
    ForEachClipped(dst, target, [&](const RECT& c) {
        DrawBands(s, dst.canvas, Shifted(c, -dx, -dy), dx, dy, base, bitmap, mask);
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
    EndedRecording(s);
    if (static_cast<size_t>(canvas.width) * canvas.height >= SHARED_PIXELS) {
        ExpectDrawing();
    }
    s.vector = VectorKernelsAllowed();
    SortIntoBands(s, canvas.height);
    DrawBands(s, canvas, RECT{0, 0, canvas.width, canvas.height}, 0, 0, Base::InPlace, bitmap, 0xFFFFFFFF);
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
