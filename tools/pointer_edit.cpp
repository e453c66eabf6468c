// Pointer editing in the map view. A gesture runs from a press, which takes the capture, to
// the release, which gives it back; what each message does follows the mode current when it
// arrives, so Space may switch modes in the middle of a drag.
#include "tools/pointer_edit.h"

#include <algorithm>

#include "document/map_grid.h"
#include "palette/chip_palette.h"
#include "tools/edit_mode.h"
#include "tools/flood_fill.h"

CellPos BandAnchor = {0, 0};
bool BandAnchorWasSelected = false;
// The pen skips a move into this cell; nothing resets it between strokes.
CellPos LastPenCell = {-1, -1};

namespace {

bool InMapInUse(CellPos cell)
{
    return cell.column < MapWidth && cell.row < MapHeight;
}

BYTE& MaskByte(int column, int row)
{
    return SelectionMask[row * MAP_MAX_SIDE + column];
}

void PressSelect(CellPos cell)
{
    BandAnchor = cell;
    BandAnchorWasSelected =
        cell.column < MAP_MAX_SIDE && cell.row < MAP_MAX_SIDE && MaskByte(cell.column, cell.row) == 1;
    if (InMapInUse(cell)) {
        MaskByte(cell.column, cell.row) |= BAND_MARK;
    }
    InvalidateCell(cell.column, cell.row);
}

void MovePen(CellPos cell)
{
    if (cell.column == LastPenCell.column && cell.row == LastPenCell.row) {
        return;
    }
    DrawCell(cell.column, cell.row);
    LastPenCell = cell;
}

// A band selects what it covers when its anchor was not selected, and deselects it otherwise.
void ReleaseBand()
{
    BYTE settled = BandAnchorWasSelected ? 0 : 1;
    for (int row = 0; row < MapHeight; row++) {
        BYTE* mask = SelectionMask + row * MAP_MAX_SIDE;
        for (int column = 0; column < MapWidth; column++) {
            if ((mask[column] & BAND_MARK) != 0) {
                mask[column] = settled;
                InvalidateCell(column, row);
            }
        }
    }
    BandAnchor = CellPos{0, 0};
}

}  // namespace

void MoveBand(CellPos cell)
{
    for (int row = 0; row < MapHeight; row++) {
        BYTE* mask = SelectionMask + row * MAP_MAX_SIDE;
        for (int column = 0; column < MapWidth; column++) {
            mask[column] &= static_cast<BYTE>(~BAND_MARK);
        }
    }
    CellRect band = NormalizeCellRect(BandAnchor.column, BandAnchor.row, cell.column, cell.row);
    int lastColumn = std::min(band.lastColumn, MapWidth - 1);
    int lastRow = std::min(band.lastRow, MapHeight - 1);
    for (int row = band.firstRow; row <= lastRow; row++) {
        BYTE* mask = SelectionMask + row * MAP_MAX_SIDE;
        for (int column = band.firstColumn; column <= lastColumn; column++) {
            mask[column] |= BAND_MARK;
        }
    }
    RepaintView();
}

void DrawCell(int column, int row)
{
    int chip = CurrentChip();
    if (chip < 0) {
        return;
    }
    SetCell(column, row, static_cast<ChipNumber>(chip), true);
}

CellRect NormalizeCellRect(int column1, int row1, int column2, int row2)
{
    return CellRect{std::min(column1, column2), std::min(row1, row2), std::max(column1, column2),
                    std::max(row1, row2)};
}

void HandleLButtonDown(HWND view, WPARAM, LPARAM lParam)
{
    SetCapture(view);
    CellPos cell = CellFromLParam(lParam);
    switch (EditMode) {
    case MODE_SELECT:
        PressSelect(cell);
        break;
    case MODE_DRAW:
        DrawCell(cell.column, cell.row);
        break;
    case MODE_FILL:
        FloodFill(cell.column, cell.row, CurrentChip());
        RepaintView();
        break;
    default:
        break;
    }
    UpdateCursor();
}

void HandleMouseMove(HWND view, WPARAM wParam, LPARAM lParam)
{
    if (GetCapture() == view && (wParam & MK_LBUTTON) != 0) {
        CellPos cell = CellFromLParam(lParam);
        if (EditMode == MODE_SELECT) {
            MoveBand(cell);
        } else if (EditMode == MODE_DRAW) {
            MovePen(cell);
        }
    }
    UpdateCursor();
}

void HandleLButtonUp(HWND, WPARAM, LPARAM)
{
    ReleaseCapture();
    if (EditMode == MODE_SELECT) {
        ReleaseBand();
    }
    UpdateCursor();
}
