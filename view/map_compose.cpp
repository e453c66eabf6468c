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
    uint32_t pixels[PICTURES][OUTLINE_KINDS][TILE_PIXELS];
};
TileCache Tiles;

// What the composer keeps for the cell row it is working on, for the columns it shows and
// one column more, whose first column of pixels is the right line of the last column.
const uint32_t* RowSources[MAP_MAX_SIDE + 1];
uint32_t FirstLine[(MAP_MAX_SIDE + 1) * CELL_PITCH];
BYTE OutlineOfRow[MAP_MAX_SIDE + 1];
BYTE OutlineOfRowAbove[MAP_MAX_SIDE + 1];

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

// The state that the layers draw from, with the outline each cell puts on its lines.
struct MapState {
    int width, height;
    bool select;
    bool grid;

    BYTE Of(int index) const
    {
        const BYTE mask = SelectionMask[index];
        if (select && (mask & BAND_MARK) != 0) {
            return OUTLINE_CYAN;
        }
        if (select && mask == 1) {
            return OUTLINE_BLUE;
        }
        return grid && MapGrid[index] != 0 ? OUTLINE_GRID : OUTLINE_OWN;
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
// pixel row, where the corner pixels differ from the tiles' rows.
void PrepareCellRow(int row, const ColumnPlan& plan, const MapState& map)
{
    const int from = std::max(plan.firstCell - 1, 0);
    for (int column = from; column <= plan.lastCell; column++) {
        const bool inMap = column < map.width;
        const int index = row * MAP_MAX_SIDE + column;
        OutlineOfRow[column] = inMap && row < map.height ? map.Of(index) : OUTLINE_OWN;
        OutlineOfRowAbove[column] = inMap && row > 0 ? map.Of(index - MAP_MAX_SIDE) : OUTLINE_OWN;
    }
    uint32_t* line = FirstLine;
    for (int column = plan.firstCell; column <= plan.lastCell; column++, line += CELL_PITCH) {
        const bool inMap = column < map.width && row < map.height;
        const int picture = inMap ? PictureOf(MapGrid[row * MAP_MAX_SIDE + column]) : 0;
        const BYTE own = OutlineOfRow[column], above = OutlineOfRowAbove[column];
        const BYTE beside = column > 0 ? OutlineOfRow[column - 1] : OUTLINE_OWN;
        const BYTE aboveBeside = column > 0 ? OutlineOfRowAbove[column - 1] : OUTLINE_OWN;
        const BYTE leftLine = std::max(own, beside);
        const BYTE topLine = std::max(own, above);
        const BYTE corner = std::max(std::max(leftLine, topLine), aboveBeside);
        RowSources[column] = Tiles.pixels[picture][leftLine];
        std::memcpy(line, Tiles.pixels[picture][topLine], CELL_PITCH * sizeof(uint32_t));
        line[0] = Tiles.pixels[picture][corner][0];
    }
}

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
    for (int column = plan.firstCell + 1; column < plan.lastCell; column++, out += CELL_PITCH) {
        std::memcpy(out, RowSources[column] + offset, CELL_PITCH * sizeof(uint32_t));
    }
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
    MapState map{std::clamp(MapWidth, 0, MAP_MAX_SIDE), std::clamp(MapHeight, 0, MAP_MAX_SIDE),
                 EditMode == MODE_SELECT, ShowGrid != 0};
    if (map.width == 0 || map.height == 0) {
        // Without a cell there is no outline either: the whole view is black.
        map.width = map.height = 0;
    }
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
            PrepareCellRow(row, plan, map);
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
