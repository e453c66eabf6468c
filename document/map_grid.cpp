// The grids live for the whole run as fixed arrays, so no edit ever allocates.
#include "document/map_grid.h"

#include <cstring>

#include "document/undo_journal.h"
#include "view/map_view.h"

ChipNumber MapGrid[MAP_CELL_COUNT];
int MapWidth = 16;
int MapHeight = 16;
BYTE SelectionMask[MAP_CELL_COUNT];
ChipNumber ClipGrid[MAP_CELL_COUNT];
BYTE ClipMask[MAP_CELL_COUNT];

namespace {

// Scans only the cells in use: bytes outside the current size are stale and do not count.
bool AnyInUse(const BYTE* grid)
{
    for (int row = 0; row < MapHeight; row++) {
        const BYTE* cells = grid + row * MAP_MAX_SIDE;
        for (int column = 0; column < MapWidth; column++) {
            if (cells[column] != 0) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

bool SetCell(int column, int row, ChipNumber value, bool repaint)
{
    if (column < 0 || column >= MapWidth || row < 0 || row >= MapHeight) {
        return false;
    }
    ChipNumber& cell = MapGrid[row * MAP_MAX_SIDE + column];
    if (cell == value) {
        return false;
    }
    RecordUndo(column, row, cell);
    cell = value;
    if (repaint && ViewWindow != nullptr) {
        InvalidateCell(column, row);
    }
    return true;
}

void ClearSelection()
{
    memset(SelectionMask, 0, sizeof(SelectionMask));
    RepaintView();
}

void ClearMap()
{
    for (int row = 0; row < MapHeight; row++) {
        for (int column = 0; column < MapWidth; column++) {
            if (MapGrid[row * MAP_MAX_SIDE + column] != 0) {
                SetCell(column, row, 0, false);
            }
        }
    }
    RepaintView();
}

bool HasSelection()
{
    return AnyInUse(SelectionMask);
}

bool HasClip()
{
    return AnyInUse(ClipMask);
}

void SelectAll()
{
    for (int row = 0; row < MapHeight; row++) {
        memset(SelectionMask + row * MAP_MAX_SIDE, 1, MapWidth);
    }
}
