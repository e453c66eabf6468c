// Pictures of the whole map. The full size is composed by the view's own composer in bands
// of rows, each as the view scrolled to it would show it. A thumbnail is the exact average of
// the full-size pixels under each of its pixels, but the full size is never composed for it:
// the view draws a cell's 16 x 16 block from that cell's own value alone (its outline's far
// edges belong to the next blocks, which draw the same grid colour there whatever their
// values), so the full picture is a mosaic of a few dozen small pieces. One picture of a
// strip holding every value once gives all of them, and sums kept per piece give the sum of
// any rectangle.
#include "render/map_picture.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#include "document/map_grid.h"
#include "palette/chip_bitmaps.h"
#include "png/png_codec.h"
#include "view/map_compose.h"
#include "view/map_view.h"

namespace {

// The strip that shows every piece: the values 0 to CHIP_COUNT, then one value past them,
// which stands for every value without a picture.
constexpr int STRIP_CELLS = CHIP_COUNT + 2;
// The full size is painted this many rows at a time into this many bitmaps in turn, so that
// the encoder deflates earlier bands while later ones are painted, and no bitmap of the
// whole picture is ever made.
constexpr int BAND_ROWS = 256;
constexpr int BAND_TARGETS = 8;
// Margin, block and margin, along either axis.
enum PieceKind { MARGIN_BEFORE, BLOCK, MARGIN_AFTER };

int ContentSize(int cells)
{
    return cells * CELL_PITCH + 2 * VIEW_MARGIN;
}

// Rows of the picture, top-down, in memory of their own. The memory is not cleared first:
// the composer writes every pixel.
struct PaintTarget {
    std::unique_ptr<uint32_t[]> pixels;

    bool Make(int width, int height)
    {
        pixels.reset(new (std::nothrow) uint32_t[static_cast<size_t>(width) * height]);
        return pixels != nullptr;
    }
    // Composes the rows from top on of the map in use's content, as the view scrolled there
    // would show them.
    bool Paint(int top, int width, int height)
    {
        return ComposeMap(pixels.get(), width, RECT{0, 0, width, height}, 0, top);
    }
};

// A rectangle of the full picture with running sums of its channels, (width + 1) x
// (height + 1), so that the sum over any part of it takes four look-ups. The three sums share
// one word, 21 bits each: a piece of at most 16 x 16 pixels sums to less than 2^17 in any
// channel, so neither the running sums nor a rectangle's difference carries across fields.
struct Piece {
    static constexpr int FIELD = 21;
    static constexpr uint64_t MASK = (uint64_t{1} << FIELD) - 1;
    int width = 0;
    std::vector<uint64_t> sums;

    void Take(const uint32_t* pixels, int stride, int left, int top, int w, int h)
    {
        width = w;
        sums.assign(static_cast<size_t>(w + 1) * (h + 1), 0);
        for (int y = 0; y < h; y++) {
            uint64_t row = 0;
            for (int x = 0; x < w; x++) {
                uint32_t p = pixels[static_cast<size_t>(top + y) * stride + left + x];
                row += (uint64_t{(p >> 16) & 0xFF} << (2 * FIELD)) | (uint64_t{(p >> 8) & 0xFF} << FIELD) |
                       (p & 0xFF);
                sums[static_cast<size_t>(y + 1) * (w + 1) + x + 1] = At(x + 1, y) + row;
            }
        }
    }
    uint64_t At(int x, int y) const { return sums[static_cast<size_t>(y) * (width + 1) + x]; }
    // The three channels' sums over a rectangle, still sharing one word.
    uint64_t PackedSum(int x0, int y0, int x1, int y1) const
    {
        return (At(x1, y1) + At(x0, y0)) - (At(x0, y1) + At(x1, y0));
    }
};

// Where piece i of an axis with the given number of cells starts and ends: -1 is the margin
// before the first cell, cells the margin after the last.
int PieceStart(int i)
{
    return i < 0 ? 0 : VIEW_MARGIN + CELL_PITCH * i;
}
int PieceEnd(int i, int cells)
{
    return i < 0 ? VIEW_MARGIN : i < cells ? VIEW_MARGIN + CELL_PITCH * (i + 1) : ContentSize(cells);
}
int PieceAt(int position, int cells)
{
    return position < VIEW_MARGIN ? -1 : std::min((position - VIEW_MARGIN) / CELL_PITCH, cells);
}
PieceKind KindOf(int i, int cells)
{
    return i < 0 ? MARGIN_BEFORE : i < cells ? BLOCK : MARGIN_AFTER;
}

// The part of one piece that an output pixel's span covers, in the piece's own coordinates.
struct Span {
    int piece, from, to;
};

// For each of count output pixels along an axis, the pieces under it: those of pixel o are
// spans[first[o]] up to spans[first[o + 1]], and length[o] is how many full-size pixels they
// cover.
struct AxisSpans {
    std::vector<Span> spans;
    std::vector<int> first;
    std::vector<int> length;

    AxisSpans(int count, int cells)
    {
        const int64_t full = ContentSize(cells);
        for (int o = 0; o < count; o++) {
            first.push_back(static_cast<int>(spans.size()));
            int from = static_cast<int>(full * o / count);
            int to = static_cast<int>(full * (o + 1) / count);
            length.push_back(to - from);
            for (int i = PieceAt(from, cells); i <= cells && PieceStart(i) < to; i++) {
                int start = PieceStart(i);
                spans.push_back({i, std::max(from, start) - start, std::min(to, PieceEnd(i, cells)) - start});
            }
        }
        first.push_back(static_cast<int>(spans.size()));
    }
};

// Paints the strip of every value and cuts it into pieces: one block per value, and the
// margins and their corners, which no value changes.
bool TakePieces(std::vector<Piece>* blocks, Piece margins[3][3])
{
    const int mapWidth = MapWidth, mapHeight = MapHeight;
    ChipNumber kept[STRIP_CELLS];
    std::copy(MapGrid, MapGrid + STRIP_CELLS, kept);
    MapWidth = STRIP_CELLS;
    MapHeight = 1;
    for (int v = 0; v < STRIP_CELLS; v++) {
        MapGrid[v] = static_cast<ChipNumber>(v);
    }
    const int width = ContentSize(STRIP_CELLS), height = ContentSize(1);
    PaintTarget strip;
    const bool made = strip.Make(width, height) && strip.Paint(0, width, height);
    std::copy(kept, kept + STRIP_CELLS, MapGrid);
    MapWidth = mapWidth;
    MapHeight = mapHeight;
    if (!made) {
        return false;
    }
    const uint32_t* pixels = strip.pixels.get();
    blocks->resize(STRIP_CELLS);
    for (int v = 0; v < STRIP_CELLS; v++) {
        (*blocks)[v].Take(pixels, width, PieceStart(v), VIEW_MARGIN, CELL_PITCH, CELL_PITCH);
    }
    // Along each axis: the margin before, the first cell's block, the margin after.
    const int xs[3] = {-1, 0, STRIP_CELLS}, ys[3] = {-1, 0, 1};
    for (int kx = 0; kx < 3; kx++) {
        for (int ky = 0; ky < 3; ky++) {
            int left = PieceStart(xs[kx]), top = PieceStart(ys[ky]);
            margins[kx][ky].Take(pixels, width, left, top, PieceEnd(xs[kx], STRIP_CELLS) - left,
                                 PieceEnd(ys[ky], 1) - top);
        }
    }
    return true;
}

}  // namespace

void FullMapSize(int* width, int* height)
{
    *width = ContentSize(MapWidth);
    *height = ContentSize(MapHeight);
}

bool EncodeFullMap(std::vector<uint8_t>* png)
{
    int width, height;
    FullMapSize(&width, &height);
    const int bandRows = std::min(BAND_ROWS, height);
    PaintTarget targets[BAND_TARGETS];
    int tickets[BAND_TARGETS];
    std::fill(std::begin(tickets), std::end(tickets), -1);
    pngcodec::BandedEncoder encoder(width, height);
    for (int top = 0, band = 0; top < height; top += bandRows, band++) {
        const int slot = band % BAND_TARGETS;
        PaintTarget& target = targets[slot];
        if (target.pixels == nullptr && !target.Make(width, bandRows)) {
            return false;
        }
        encoder.Wait(tickets[slot]);
        const int rows = std::min(bandRows, height - top);
        if (!target.Paint(top, width, rows)) {
            return false;
        }
        tickets[slot] = encoder.Start(target.pixels.get(), rows, static_cast<size_t>(width));
    }
    return encoder.Finish(png);
}

namespace {

// How many pieces' packed sums may be added up before a channel could carry into the next:
// each piece holds at most 16 x 16 pixels, under 2^16 per channel.
constexpr int PACKED_PIECES = (1 << (Piece::FIELD - 16)) - 1;
// Output rows are averaged on this many threads at most, each taking a band of rows.
constexpr unsigned AVERAGE_THREADS = 8;
constexpr int ROWS_PER_THREAD = 16;

struct Averager {
    const Piece* byValue[256];
    const Piece* margins[3][3];
    const AxisSpans* columns;
    const AxisSpans* rows;
    int width;

    // Averages the rows from firstRow up to endRow into out, which holds the first of them.
    void Rows(int firstRow, int endRow, uint32_t* out) const
    {
        for (int oy = firstRow; oy < endRow; oy++) {
            const Span* rowBegin = rows->spans.data() + rows->first[oy];
            const Span* rowEnd = rows->spans.data() + rows->first[oy + 1];
            for (int ox = 0; ox < width; ox++) {
                const Span* columnBegin = columns->spans.data() + columns->first[ox];
                const Span* columnEnd = columns->spans.data() + columns->first[ox + 1];
                uint64_t total[3] = {0, 0, 0};
                uint64_t packed = 0;
                int pending = 0;
                for (const Span* row = rowBegin; row != rowEnd; row++) {
                    const PieceKind rowKind = KindOf(row->piece, MapHeight);
                    const ChipNumber* cells = MapGrid + (rowKind == BLOCK ? row->piece * MAP_MAX_SIDE : 0);
                    for (const Span* column = columnBegin; column != columnEnd; column++) {
                        const PieceKind columnKind = KindOf(column->piece, MapWidth);
                        const Piece* piece = rowKind == BLOCK && columnKind == BLOCK
                                                 ? byValue[cells[column->piece]]
                                                 : margins[columnKind][rowKind];
                        packed += piece->PackedSum(column->from, row->from, column->to, row->to);
                        if (++pending == PACKED_PIECES) {
                            Unpack(&packed, total);
                            pending = 0;
                        }
                    }
                }
                Unpack(&packed, total);
                const uint64_t area = static_cast<uint64_t>(columns->length[ox]) * rows->length[oy];
                uint32_t pixel = 0;
                for (int c = 0; c < 3; c++) {
                    pixel = (pixel << 8) | static_cast<uint32_t>((total[c] + area / 2) / area);
                }
                out[static_cast<size_t>(oy - firstRow) * width + ox] = pixel;
            }
        }
    }
    static void Unpack(uint64_t* packed, uint64_t total[3])
    {
        total[0] += *packed >> (2 * Piece::FIELD);
        total[1] += (*packed >> Piece::FIELD) & Piece::MASK;
        total[2] += *packed & Piece::MASK;
        *packed = 0;
    }
};

}  // namespace

bool EncodeMapThumbnail(int longest, std::vector<uint8_t>* png)
{
    int fullWidth, fullHeight;
    FullMapSize(&fullWidth, &fullHeight);
    const int64_t longer = std::max(fullWidth, fullHeight);
    const int width =
        std::max<int>(1, static_cast<int>((fullWidth * int64_t{longest} + longer / 2) / longer));
    const int height =
        std::max<int>(1, static_cast<int>((fullHeight * int64_t{longest} + longer / 2) / longer));
    std::vector<Piece> blocks;
    Piece margins[3][3];
    if (!TakePieces(&blocks, margins)) {
        return false;
    }
    const AxisSpans columns(width, MapWidth);
    const AxisSpans rows(height, MapHeight);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    Averager averager;
    for (int v = 0; v < 256; v++) {
        averager.byValue[v] = &blocks[std::min(v, STRIP_CELLS - 1)];
    }
    for (int kx = 0; kx < 3; kx++) {
        for (int ky = 0; ky < 3; ky++) {
            averager.margins[kx][ky] = &margins[kx][ky];
        }
    }
    averager.columns = &columns;
    averager.rows = &rows;
    averager.width = width;
    // The rows are independent of one another, so each band of them is averaged and deflated
    // on a thread of its own, the calling thread taking the first. A band filters its first
    // row against the row above it, which it averages once more itself rather than wait for
    // the band above.
    const unsigned threads = std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, AVERAGE_THREADS);
    pngcodec::ParallelEncoder encoder(
        width, height, std::clamp<int>(height / ROWS_PER_THREAD, 1, static_cast<int>(threads)));
    auto makeBand = [&](int band) {
        const int first = encoder.First(band), end = encoder.First(band + 1);
        uint32_t* at = pixels.data() + static_cast<size_t>(first) * width;
        std::vector<uint32_t> above;
        if (first > 0) {
            above.resize(static_cast<size_t>(width));
            averager.Rows(first - 1, first, above.data());
        }
        averager.Rows(first, end, at);
        encoder.Deflate(band, at, above.empty() ? nullptr : above.data(), static_cast<size_t>(width));
    };
    std::vector<std::thread> workers(static_cast<size_t>(encoder.Bands()));
    for (int band = 1; band < encoder.Bands(); band++) {
        try {
            workers[band] = std::thread(makeBand, band);
        } catch (const std::system_error&) {
            // Without another thread this band is made below, on this one.
        }
    }
    makeBand(0);
    for (int band = 1; band < encoder.Bands(); band++) {
        if (workers[band].joinable()) {
            workers[band].join();
        } else {
            makeBand(band);
        }
    }
    return encoder.Finish(png);
}
