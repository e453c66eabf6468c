// Pictures of the whole map. The full size is one paint of the view's renderer into a bitmap
// as large as the map's content. A thumbnail is the exact average of the full-size pixels
// under each of its pixels, but the full size is never painted for it: the view draws a
// cell's 16 x 16 block from that cell's own value alone (its outline's far edges belong to the
// next blocks, which draw the same grid colour there whatever their values), so the full
// picture is a mosaic of a few dozen small pieces. One paint of a strip holding every value
// once gives all of them, and sums kept per piece give the sum of any rectangle.
#include "render/map_picture.h"

#include <algorithm>
#include <array>

#include "document/map_grid.h"
#include "palette/chip_bitmaps.h"
#include "png/png_codec.h"
#include "view/map_render.h"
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

// A 32-bit bitmap with rows top-down, selected into a DC of its own.
struct PaintTarget {
    HBITMAP bitmap = nullptr;
    HDC dc = nullptr;
    HGDIOBJ previous = nullptr;
    const uint32_t* pixels = nullptr;

    bool Make(int width, int height)
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (bitmap == nullptr) {
            return false;
        }
        dc = CreateCompatibleDC(nullptr);
        previous = SelectObject(dc, bitmap);
        pixels = static_cast<const uint32_t*>(bits);
        return true;
    }
    // Paints the rows from top on of the map in use's content, as the view scrolled there
    // would show them.
    void Paint(int top, int width, int height)
    {
        int scrollX = ScrollX, scrollY = ScrollY;
        ScrollX = 0;
        ScrollY = top;
        PaintMap(dc, width, height);
        ScrollX = scrollX;
        ScrollY = scrollY;
        GdiFlush();
    }
    ~PaintTarget()
    {
        if (dc != nullptr) {
            SelectObject(dc, previous);
            DeleteDC(dc);
        }
        if (bitmap != nullptr) {
            DeleteObject(bitmap);
        }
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
    void AddSum(int x0, int y0, int x1, int y1, uint64_t total[3]) const
    {
        uint64_t sum = (At(x1, y1) + At(x0, y0)) - (At(x0, y1) + At(x1, y0));
        total[0] += sum >> (2 * FIELD);
        total[1] += (sum >> FIELD) & MASK;
        total[2] += sum & MASK;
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

// For each of count output pixels along an axis, the pieces under it.
std::vector<std::vector<Span>> Spans(int count, int cells)
{
    const int64_t full = ContentSize(cells);
    std::vector<std::vector<Span>> spans(static_cast<size_t>(count));
    for (int o = 0; o < count; o++) {
        int from = static_cast<int>(full * o / count);
        int to = static_cast<int>(full * (o + 1) / count);
        for (int i = PieceAt(from, cells); i <= cells && PieceStart(i) < to; i++) {
            int start = PieceStart(i);
            spans[o].push_back({i, std::max(from, start) - start, std::min(to, PieceEnd(i, cells)) - start});
        }
    }
    return spans;
}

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
    bool made = strip.Make(width, height);
    if (made) {
        strip.Paint(0, width, height);
    }
    std::copy(kept, kept + STRIP_CELLS, MapGrid);
    MapWidth = mapWidth;
    MapHeight = mapHeight;
    if (!made) {
        return false;
    }
    const uint32_t* pixels = strip.pixels;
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
        if (target.bitmap == nullptr && !target.Make(width, bandRows)) {
            return false;
        }
        encoder.Wait(tickets[slot]);
        const int rows = std::min(bandRows, height - top);
        target.Paint(top, width, rows);
        tickets[slot] = encoder.Start(target.pixels, rows, static_cast<size_t>(width));
    }
    return encoder.Finish(png);
}

bool RenderMapThumbnail(int longest, std::vector<uint32_t>* pixels, int* outWidth, int* outHeight)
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
    const std::vector<std::vector<Span>> columns = Spans(width, MapWidth);
    const std::vector<std::vector<Span>> rows = Spans(height, MapHeight);
    pixels->assign(static_cast<size_t>(width) * height, 0);
    for (int oy = 0; oy < height; oy++) {
        for (int ox = 0; ox < width; ox++) {
            uint64_t total[3] = {0, 0, 0};
            int64_t area = 0;
            for (const Span& row : rows[oy]) {
                PieceKind rowKind = KindOf(row.piece, MapHeight);
                for (const Span& column : columns[ox]) {
                    PieceKind columnKind = KindOf(column.piece, MapWidth);
                    const Piece* piece = &margins[columnKind][rowKind];
                    if (rowKind == BLOCK && columnKind == BLOCK) {
                        int value = MapGrid[row.piece * MAP_MAX_SIDE + column.piece];
                        piece = &blocks[std::min(value, STRIP_CELLS - 1)];
                    }
                    piece->AddSum(column.from, row.from, column.to, row.to, total);
                    area += int64_t{column.to - column.from} * (row.to - row.from);
                }
            }
            uint32_t pixel = 0;
            for (int c = 0; c < 3; c++) {
                pixel = (pixel << 8) | static_cast<uint32_t>((total[c] + area / 2) / area);
            }
            (*pixels)[static_cast<size_t>(oy) * width + ox] = pixel;
        }
    }
    *outWidth = width;
    *outHeight = height;
    return true;
}
