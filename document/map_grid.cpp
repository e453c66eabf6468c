// The grids live for the whole run as fixed arrays, so no edit ever allocates.
#include "document/map_grid.h"

#include <cstdint>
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

// True when none of the 8 cells at a holds the value at the same place in b.
bool DifferEverywhere(const ChipNumber* a, const ChipNumber* b)
{
    uint64_t x, y;
    memcpy(&x, a, 8);
    memcpy(&y, b, 8);
    uint64_t same = x ^ y;
    // A byte of `same` is zero where the cells agree; this sets its high bit exactly then.
    uint64_t low = 0x7F7F7F7F7F7F7F7Full;
    uint64_t zeroBytes = ~(((same & low) + low) | same | low);
    return zeroBytes == 0;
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

void SetCellRun(int column, int row, const ChipNumber* values, int count)
{
    if (row < 0 || row >= MapHeight) {
        return;
    }
    int first = column < 0 ? 0 : column;
    int end = column + count < MapWidth ? column + count : MapWidth;
    ChipNumber* cells = MapGrid + row * MAP_MAX_SIDE;
    // values[k - column] is meant for the cell in column k. Each stretch of cells that change
    // is recorded as a whole and then stored, which leaves the journal and the grid as storing
    // them one by one would.
    for (int k = first; k < end;) {
        while (k + 8 <= end && memcmp(cells + k, values + (k - column), 8) == 0) {
            k += 8;
        }
        while (k < end && cells[k] == values[k - column]) {
            k++;
        }
        int start = k;
        while (k + 8 <= end && DifferEverywhere(cells + k, values + (k - column))) {
            k += 8;
        }
        while (k < end && cells[k] != values[k - column]) {
            k++;
        }
        if (k > start) {
            RecordUndoRun(start, row, cells + start, k - start);
            memcpy(cells + start, values + (start - column), static_cast<size_t>(k - start));
        }
    }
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
