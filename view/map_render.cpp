// Draws the whole view for every paint: cell squares, chips, the grid and, in select mode,
// the selection and rubber-band outlines, all into an off-screen bitmap that reaches the
// window in one BitBlt, so the view never flickers.
#include "view/map_render.h"

#include <algorithm>

#include "document/map_grid.h"
#include "palette/chip_bitmaps.h"
#include "tools/edit_mode.h"
#include "view/map_view.h"

BYTE ShowGrid = 1;
HBITMAP OffscreenBitmap = nullptr;

namespace {

// The cells whose 17 x 17 square can reach a bitmap of the given size. Cells outside this
// range would be clipped away entirely, so leaving them out draws the same picture.
struct CellRange {
    int firstColumn, endColumn, firstRow, endRow;
};

// The square of cell c spans content pixels 16c + 3 ... 16c + 19: it reaches a bitmap that
// shows content pixels scroll ... scroll + extent - 1 when 16c + 19 >= scroll and
// 16c + 3 < scroll + extent.
int FirstReaching(int scroll)
{
    int last = scroll - VIEW_MARGIN - CELL_PITCH;  // 16c must be at least this
    if (last <= 0) {
        return 0;
    }
    return (last + CELL_PITCH - 1) / CELL_PITCH;
}

int EndReaching(int scroll, int extent, int cells)
{
    int below = scroll + extent - VIEW_MARGIN;  // 16c must be less than this
    if (below <= 0) {
        return 0;
    }
    return std::min((below - 1) / CELL_PITCH + 1, cells);
}

CellRange VisibleCells(int width, int height)
{
    return CellRange{FirstReaching(ScrollX), EndReaching(ScrollX, width, MapWidth), FirstReaching(ScrollY),
                     EndReaching(ScrollY, height, MapHeight)};
}

int CellLeft(int column)
{
    return column * CELL_PITCH + VIEW_MARGIN - ScrollX;
}
int CellTop(int row)
{
    return row * CELL_PITCH + VIEW_MARGIN - ScrollY;
}

// Every outline of a cell is the 17 x 17 square at its place.
void OutlineCell(HDC dc, int x, int y)
{
    Rectangle(dc, x, y, x + CELL_PITCH + 1, y + CELL_PITCH + 1);
}

void DrawChip(HDC dc, int x, int y, int value)
{
    // Values 1..45 have a picture (45 is the eraser's); a larger value can only come from a
    // map file and is shown as an empty square.
    if (value > CHIP_COUNT) {
        return;
    }
    HDC chipDc = CreateCompatibleDC(dc);
    SelectObject(chipDc, ChipBitmaps[value - 1]);
    BitBlt(dc, x, y, CELL_PITCH, CELL_PITCH, chipDc, 0, 0, SRCCOPY);
    DeleteDC(chipDc);
}

// Calls draw(x, y, index) for every cell of the range, row by row, with the cell's place in
// client pixels and its index in the map arrays.
template <typename Draw>
void ForEachCell(const CellRange& cells, Draw draw)
{
    const int left = CellLeft(cells.firstColumn);
    for (int row = cells.firstRow; row < cells.endRow; row++) {
        const int y = CellTop(row);
        const int first = row * MAP_MAX_SIDE + cells.firstColumn;
        const int end = row * MAP_MAX_SIDE + cells.endColumn;
        for (int index = first, x = left; index < end; index++, x += CELL_PITCH) {
            draw(x, y, index);
        }
    }
}

void DrawSelection(HDC dc, const CellRange& cells, HPEN* cyanPen)
{
    HPEN bluePen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    SelectObject(dc, bluePen);
    ForEachCell(cells, [&](int x, int y, int index) {
        if (SelectionMask[index] == 1) {
            OutlineCell(dc, x, y);
        }
    });
    *cyanPen = CreatePen(PS_SOLID, 1, RGB(0, 255, 255));
    SelectObject(dc, *cyanPen);
    DeleteObject(bluePen);
    ForEachCell(cells, [&](int x, int y, int index) {
        if (SelectionMask[index] & BAND_MARK) {
            OutlineCell(dc, x, y);
        }
    });
}

}  // namespace

HBITMAP CreateOffscreenBitmap(int width, int height, int bitsPerPixel, void** pixels)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = (WORD)bitsPerPixel;
    info.bmiHeader.biCompression = BI_RGB;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, pixels, nullptr, 0);
}

void PaintMap(HDC dc, int width, int height)
{
    if (OffscreenBitmap != nullptr) {
        DeleteObject(OffscreenBitmap);
        OffscreenBitmap = nullptr;
    }
    void* pixels = nullptr;
    OffscreenBitmap = CreateOffscreenBitmap(width, height, 24, &pixels);
    if (OffscreenBitmap == nullptr) {
        return;
    }
    HDC memoryDc = CreateCompatibleDC(dc);
    HGDIOBJ previousBitmap = SelectObject(memoryDc, OffscreenBitmap);
    HRGN clip = CreateRectRgn(0, 0, width, height);
    SelectClipRgn(memoryDc, clip);
    DeleteObject(clip);

    HGDIOBJ previousBrush = SelectObject(memoryDc, GetStockObject(LTGRAY_BRUSH));
    HPEN gridPen = CreatePen(PS_SOLID, 1, GRID_COLOR);
    HGDIOBJ previousPen = SelectObject(memoryDc, gridPen);

    CellRange cells = VisibleCells(width, height);
    ForEachCell(cells, [&](int x, int y, int) { OutlineCell(memoryDc, x, y); });
    ForEachCell(cells, [&](int x, int y, int index) {
        if (MapGrid[index] != 0) {
            DrawChip(memoryDc, x, y, MapGrid[index]);
        }
    });

    SelectObject(memoryDc, GetStockObject(NULL_BRUSH));
    if (ShowGrid) {
        ForEachCell(cells, [&](int x, int y, int index) {
            if (MapGrid[index] != 0) {
                OutlineCell(memoryDc, x, y);
            }
        });
    }
    HPEN cyanPen = nullptr;
    if (EditMode == MODE_SELECT) {
        DrawSelection(memoryDc, cells, &cyanPen);
    }
    SelectObject(memoryDc, previousPen);
    SelectObject(memoryDc, previousBrush);
    if (cyanPen != nullptr) {
        DeleteObject(cyanPen);
    }

    BitBlt(dc, 0, 0, width, height, memoryDc, 0, 0, SRCCOPY);

    DeleteObject(gridPen);
    SelectObject(memoryDc, previousBitmap);
    SelectClipRgn(memoryDc, nullptr);
    DeleteDC(memoryDc);
    DeleteObject(OffscreenBitmap);
    OffscreenBitmap = nullptr;
}
