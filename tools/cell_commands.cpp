// The context menu's commands on the one cell under the point where the menu opened.
#include <windows.h>

#include "app/main_window.h"
#include "document/map_grid.h"
#include "palette/chip_palette.h"
#include "tools/clipboard_commands.h"
#include "tools/edit_mode.h"
#include "tools/flood_fill.h"

namespace {

bool InStore(CellPos cell)
{
    return cell.column < MAP_MAX_SIDE && cell.row < MAP_MAX_SIDE;
}

}  // namespace

CellPos CellAtContextPoint()
{
    POINT point = ContextPoint;
    ScreenToClient(ViewWindow, &point);
    return CellFromClient(point.x, point.y);
}

void SelectContextCell()
{
    CellPos cell = CellAtContextPoint();
    if (InStore(cell)) {
        SelectionMask[cell.row * MAP_MAX_SIDE + cell.column] = 1;
    }
    ContextPoint.x = -1;
}

void DeselectCellCommand()
{
    if (EditMode != MODE_SELECT) {
        return;
    }
    CellPos cell = CellAtContextPoint();
    if (InStore(cell)) {
        SelectionMask[cell.row * MAP_MAX_SIDE + cell.column] = 0;
        InvalidateCell(cell.column, cell.row);
    }
}

// Writes the store directly, past SetCell: the erase keeps no undo record and reaches cells
// beyond the map in use, which reappear when the map grows.
void EraseCellCommand()
{
    if (EditMode == MODE_SELECT) {
        return;
    }
    CellPos cell = CellAtContextPoint();
    if (InStore(cell)) {
        MapGrid[cell.row * MAP_MAX_SIDE + cell.column] = 0;
        InvalidateCell(cell.column, cell.row);
    }
}

void FillHereCommand()
{
    if (EditMode == MODE_SELECT) {
        return;
    }
    CellPos cell = CellAtContextPoint();
    if (InStore(cell)) {
        FloodFill(cell.column, cell.row, CurrentChip());
        RepaintView();
    }
}
