// The view's picture is put together from 16 x 16 tiles instead of being drawn cell by cell
// and layer by layer. Each cell's block of pixels (its picture and its left and top outline
// lines) depends on the cell's value and on the colour that wins on those two lines and on
// their shared corner pixel. A line is shared with the neighbour on its other side, so its
// colour is the strongest of the two cells' outlines: cyan for a cell under the rubber band,
// then blue for a selected cell (both only in select mode), then the grid colour for a
// non-empty cell while the grid is shown, and otherwise the cell's own picture, which for an
// empty cell is the grid colour of its square. The corner pixel belongs to four cells. The
// right line of the last column and the bottom line of the last row are the first column and
// row of one more column and row of empty, unselected cells. The tiles are drawn once with
// GDI, every picture with every outline colour, and the composer copies rows of them.
#include "view/map_compose.h"

#include <algorithm>
#include <cstring>

#include "document/map_grid.h"
#include "palette/chip_bitmaps.h"
#include "tools/edit_mode.h"
#include "view/map_render.h"
#include "view/map_view.h"

// ZANSO_PORTABLE_COMPOSE leaves the vector copy out, as for other processors, so that the
// tests can try the portable one as well.
#if (defined(__x86_64__) || defined(__i386__)) && !defined(ZANSO_PORTABLE_COMPOSE)
#include <immintrin.h>
#define ZANSO_COMPOSE_AVX 1
#endif

namespace {

constexpr int TILE_PIXELS = CELL_PITCH * CELL_PITCH;
// Picture 0 is the empty cell's grey square, picture v the chip value v (1 to 45).
constexpr int PICTURES = CHIP_COUNT + 1;
// Which outline wins on a line, weakest first. The order is the order of the drawing's
// layers, so the strongest outline of the cells sharing a line is the one on top.
constexpr BYTE OUTLINE_OWN = 0, OUTLINE_GRID = 1, OUTLINE_BLUE = 2, OUTLINE_CYAN = 3, OUTLINE_KINDS = 4;

const COLORREF OUTLINE_COLORS[OUTLINE_KINDS] = {GRID_COLOR, GRID_COLOR, RGB(0, 0, 255), RGB(0, 255, 255)};

struct TileCache {
    bool made = false;
    // The chip bitmaps the tiles were drawn from; other handles mean other pictures.
    HBITMAP madeFrom[CHIP_COUNT] = {};
    // Each tile is followed by one cache line of padding. Without it every tile would begin
    // a multiple of 4096 bytes from the others' rows, and the same row of all of them would
    // compete for a handful of the first-level cache's sets, falling out of it as a row of
    // cells is copied.
    alignas(64) uint32_t pixels[PICTURES][OUTLINE_KINDS][TILE_PIXELS + 16];
};
TileCache Tiles;

// What the composer keeps for the cell row it is working on, for the columns it shows and
// one column more, whose first column of pixels is the right line of the last column.
const uint32_t* RowSources[MAP_MAX_SIDE + 1];
uint32_t FirstLine[(MAP_MAX_SIDE + 1) * CELL_PITCH];
BYTE OutlineRows[2][MAP_MAX_SIDE + 1];
BYTE* OutlinesOfRow = OutlineRows[0];
BYTE* OutlinesOfRowAbove = OutlineRows[1];

int PictureOf(ChipNumber value)
{
    // A value without a chip bitmap can only come from a map file; it shows as an empty square.
    return value <= CHIP_COUNT ? value : 0;
}

bool TilesAreCurrent()
{
    return Tiles.made && std::equal(ChipBitmaps, ChipBitmaps + CHIP_COUNT, Tiles.madeFrom);
}

// Draws every tile as the view draws a cell: the grey square in its grid outline, the chip's
// picture over it and, unless the tile is for the cell's own outline, the outline in its
// colour over that. Each tile gets a slot of 17 x 17 pixels so that the outline's right and
// bottom lines, which belong to the neighbours, fall outside the tile.
bool MakeTiles()
{
    constexpr int SLOT = CELL_PITCH + 1;
    constexpr int SLOTS = PICTURES * OUTLINE_KINDS;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = SLOT;
    info.bmiHeader.biHeight = -SLOT * SLOTS;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HDC chipDc = CreateCompatibleDC(nullptr);
    HPEN pens[OUTLINE_KINDS] = {};
    for (int kind = OUTLINE_GRID; kind < OUTLINE_KINDS; kind++) {
        pens[kind] = CreatePen(PS_SOLID, 1, OUTLINE_COLORS[kind]);
    }
    bool made =
        bitmap != nullptr && dc != nullptr && chipDc != nullptr &&
        std::all_of(pens + OUTLINE_GRID, pens + OUTLINE_KINDS, [](HPEN pen) { return pen != nullptr; });
    if (made) {
        HGDIOBJ previousBitmap = SelectObject(dc, bitmap);
        HGDIOBJ previousPen = SelectObject(dc, pens[OUTLINE_GRID]);
        HGDIOBJ previousBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
        for (int picture = 0; picture < PICTURES; picture++) {
            for (int kind = 0; kind < OUTLINE_KINDS; kind++) {
                const int top = (picture * OUTLINE_KINDS + kind) * SLOT;
                SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
                SelectObject(dc, pens[OUTLINE_GRID]);
                Rectangle(dc, 0, top, SLOT, top + SLOT);
                if (picture > 0) {
                    HGDIOBJ previousChip = SelectObject(chipDc, ChipBitmaps[picture - 1]);
                    BitBlt(dc, 0, top, CELL_PITCH, CELL_PITCH, chipDc, 0, 0, SRCCOPY);
                    if (previousChip != nullptr) {
                        SelectObject(chipDc, previousChip);
                    }
                }
                if (kind != OUTLINE_OWN) {
                    SelectObject(dc, GetStockObject(NULL_BRUSH));
                    SelectObject(dc, pens[kind]);
                    Rectangle(dc, 0, top, SLOT, top + SLOT);
                }
            }
        }
        SelectObject(dc, previousBrush);
        SelectObject(dc, previousPen);
        SelectObject(dc, previousBitmap);
        GdiFlush();
        const uint32_t* slots = static_cast<const uint32_t*>(bits);
        for (int picture = 0; picture < PICTURES; picture++) {
            for (int kind = 0; kind < OUTLINE_KINDS; kind++) {
                const uint32_t* slot = slots + (picture * OUTLINE_KINDS + kind) * SLOT * SLOT;
                for (int y = 0; y < CELL_PITCH; y++) {
                    std::memcpy(&Tiles.pixels[picture][kind][y * CELL_PITCH], slot + y * SLOT,
                                CELL_PITCH * sizeof(uint32_t));
                }
            }
        }
        std::copy(ChipBitmaps, ChipBitmaps + CHIP_COUNT, Tiles.madeFrom);
        Tiles.made = true;
    }
    for (HPEN pen : pens) {
        if (pen != nullptr) {
            DeleteObject(pen);
        }
    }
    if (chipDc != nullptr) {
        DeleteDC(chipDc);
    }
    if (dc != nullptr) {
        DeleteDC(dc);
    }
    if (bitmap != nullptr) {
        DeleteObject(bitmap);
    }
    return made;
}

// The state that the layers draw from, with the outline each cell puts on its lines: the
// selection's outline by the mask byte, else the grid's over a non-empty cell. Looked up
// without branches, since the selection follows no pattern a branch could learn.
struct MapState {
    int width = 0, height = 0;
    BYTE maskOutline[256] = {};
    BYTE gridOutline = OUTLINE_OWN;

    MapState(int mapWidth, int mapHeight, bool select, bool grid)
    {
        // Without a cell there is no outline either: the whole view is black.
        if (mapWidth > 0 && mapHeight > 0) {
            width = mapWidth;
            height = mapHeight;
        }
        for (int mask = 0; mask < 256 && select; mask++) {
            maskOutline[mask] = (mask & BAND_MARK) != 0 ? OUTLINE_CYAN
                                : mask == 1             ? OUTLINE_BLUE
                                                        : OUTLINE_OWN;
        }
        gridOutline = grid ? OUTLINE_GRID : OUTLINE_OWN;
    }
    // The outlines of the cells of a row in columns [from, to); cells outside the map have none.
    void OutlinesOf(int row, int from, int to, BYTE* outlines) const
    {
        const int inMap = row >= 0 && row < height ? std::min(to, width) : from;
        const int index = row * MAP_MAX_SIDE;
        for (int column = from; column < inMap; column++) {
            const BYTE grid = MapGrid[index + column] != 0 ? gridOutline : OUTLINE_OWN;
            outlines[column] = std::max(maskOutline[SelectionMask[index + column]], grid);
        }
        std::fill(outlines + std::max(inMap, from), outlines + to, OUTLINE_OWN);
    }
};

// Where the columns of a row of pixels come from. Content columns [shownLeft, shownRight)
// show cells; blackBefore and blackAfter pixels lie in front of and behind them.
struct ColumnPlan {
    int blackBefore = 0, blackAfter = 0;
    int shownLeft = 0, shownRight = 0;
    int firstCell = 0, lastCell = 0;
    int firstOffset = 0, firstCount = 0, lastCount = 0;
};

ColumnPlan PlanColumns(int left, int right, int mapWidth)
{
    ColumnPlan plan;
    plan.shownLeft = std::max(left, VIEW_MARGIN);
    plan.shownRight = mapWidth > 0 ? std::min(right, mapWidth * CELL_PITCH + VIEW_MARGIN + 1) : left;
    if (plan.shownLeft >= plan.shownRight) {
        plan.blackBefore = right - left;
        plan.shownLeft = plan.shownRight = right;
        return plan;
    }
    plan.blackBefore = plan.shownLeft - left;
    plan.blackAfter = right - plan.shownRight;
    plan.firstCell = (plan.shownLeft - VIEW_MARGIN) / CELL_PITCH;
    plan.lastCell = (plan.shownRight - 1 - VIEW_MARGIN) / CELL_PITCH;
    plan.firstOffset = (plan.shownLeft - VIEW_MARGIN) % CELL_PITCH;
    if (plan.firstCell == plan.lastCell) {
        plan.firstCount = plan.shownRight - plan.shownLeft;
    } else {
        plan.firstCount = CELL_PITCH - plan.firstOffset;
        plan.lastCount = (plan.shownRight - 1 - VIEW_MARGIN) % CELL_PITCH + 1;
    }
    return plan;
}

// Finds the tiles of cell row `row` (MapHeight for the row after the last, whose first
// pixel row is the map's bottom line) for the planned columns, and lays out that row's first
// pixel row, where the corner pixels differ from the tiles' rows. `previous` is the row
// prepared last (-1 for none), whose outlines serve again as those of the row above.
void PrepareCellRow(int row, int previous, const ColumnPlan& plan, const MapState& map)
{
    const int from = std::max(plan.firstCell - 1, 0), to = plan.lastCell + 1;
    if (previous >= 0 && previous == row - 1) {
        std::swap(OutlinesOfRow, OutlinesOfRowAbove);
    } else {
        map.OutlinesOf(row - 1, from, to, OutlinesOfRowAbove);
    }
    map.OutlinesOf(row, from, to, OutlinesOfRow);
    const ChipNumber* values = MapGrid + row * MAP_MAX_SIDE;
    const int inMap = row < map.height ? std::min(to, map.width) : plan.firstCell;
    uint32_t* line = FirstLine;
    for (int column = plan.firstCell; column < to; column++, line += CELL_PITCH) {
        const int picture = column < inMap ? PictureOf(values[column]) : 0;
        const BYTE own = OutlinesOfRow[column], above = OutlinesOfRowAbove[column];
        const BYTE beside = column > 0 ? OutlinesOfRow[column - 1] : OUTLINE_OWN;
        const BYTE aboveBeside = column > 0 ? OutlinesOfRowAbove[column - 1] : OUTLINE_OWN;
        const BYTE leftLine = std::max(own, beside);
        const BYTE topLine = std::max(own, above);
        const BYTE corner = std::max(std::max(leftLine, topLine), aboveBeside);
        RowSources[column] = Tiles.pixels[picture][leftLine];
        std::memcpy(line, Tiles.pixels[picture][topLine], CELL_PITCH * sizeof(uint32_t));
        line[0] = Tiles.pixels[picture][corner][0];
    }
}

// Row `offset` / 16 of the tiles of count whole cells from sources on, side by side.
void CopyCells(uint32_t* out, const uint32_t* const* sources, int count, int offset)
{
    for (int i = 0; i < count; i++, out += CELL_PITCH) {
        std::memcpy(out, sources[i] + offset, CELL_PITCH * sizeof(uint32_t));
    }
}

#ifdef ZANSO_COMPOSE_AVX
// The same in two 32-byte moves a cell, half the stores of the portable copy.
__attribute__((target("avx"))) void CopyCellsAvx(uint32_t* out, const uint32_t* const* sources, int count,
                                                 int offset)
{
    for (int i = 0; i < count; i++, out += CELL_PITCH) {
        const __m256i* from = reinterpret_cast<const __m256i*>(sources[i] + offset);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_loadu_si256(from));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8), _mm256_loadu_si256(from + 1));
    }
}
#endif

// Pixel row `inCell` (1 to 15) of the prepared cell row, for the planned columns.
void CopyTileRows(uint32_t* out, int inCell, const ColumnPlan& plan)
{
    const int offset = inCell * CELL_PITCH;
    std::memcpy(out, RowSources[plan.firstCell] + offset + plan.firstOffset,
                plan.firstCount * sizeof(uint32_t));
    out += plan.firstCount;
    if (plan.lastCount == 0) {
        return;
    }
    const int whole = plan.lastCell - plan.firstCell - 1;
#ifdef ZANSO_COMPOSE_AVX
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx) {
        CopyCellsAvx(out, RowSources + plan.firstCell + 1, whole, offset);
    } else {
        CopyCells(out, RowSources + plan.firstCell + 1, whole, offset);
    }
#else
    CopyCells(out, RowSources + plan.firstCell + 1, whole, offset);
#endif
    out += whole * CELL_PITCH;
    std::memcpy(out, RowSources[plan.lastCell] + offset, plan.lastCount * sizeof(uint32_t));
}

}  // namespace

bool ComposeMap(uint32_t* first, ptrdiff_t stride, const RECT& area, int scrollX, int scrollY)
{
    if (area.left >= area.right || area.top >= area.bottom) {
        return true;
    }
    if (!TilesAreCurrent() && !MakeTiles()) {
        return false;
    }
    const MapState map(std::clamp(MapWidth, 0, MAP_MAX_SIDE), std::clamp(MapHeight, 0, MAP_MAX_SIDE),
                       EditMode == MODE_SELECT, ShowGrid != 0);
    const int width = area.right - area.left;
    const ColumnPlan plan = PlanColumns(area.left + scrollX, area.right + scrollX, map.width);
    const int shown = plan.shownRight - plan.shownLeft;
    // The content rows that show cells: from the first cell's top line to the bottom line.
    const int topShown = VIEW_MARGIN, bottomShown = map.height * CELL_PITCH + VIEW_MARGIN + 1;
    int prepared = -1;
    for (int y = area.top; y < area.bottom; y++) {
        uint32_t* out = first + static_cast<ptrdiff_t>(y) * stride + area.left;
        const int contentY = y + scrollY;
        if (shown == 0 || contentY < topShown || contentY >= bottomShown) {
            std::fill_n(out, width, 0u);
            continue;
        }
        const int row = (contentY - VIEW_MARGIN) / CELL_PITCH;
        const int inCell = (contentY - VIEW_MARGIN) % CELL_PITCH;
        if (row != prepared) {
            PrepareCellRow(row, prepared, plan, map);
            prepared = row;
        }
        std::fill_n(out, plan.blackBefore, 0u);
        out += plan.blackBefore;
        if (inCell == 0) {
            std::memcpy(out, FirstLine + plan.firstOffset, shown * sizeof(uint32_t));
        } else {
            CopyTileRows(out, inCell, plan);
        }
        std::fill_n(out + shown, plan.blackAfter, 0u);
    }
    return true;
}
