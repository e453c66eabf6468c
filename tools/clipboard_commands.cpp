// Cut, copy and paste through the program's own clipboard store, and clear and select all.
// Cut, copy and paste act on the cells whose selection byte is exactly 1, so that cells under
// a rubber band still being dragged do not count.
#include "tools/clipboard_commands.h"

#include <cstring>

#include "app/main_window.h"
#include "document/map_grid.h"
#include "tools/edit_mode.h"

namespace {

constexpr char APP_CAPTION[] = "Zanso";
constexpr char CUT_NOTHING_TEXT[] = "切り取るセルを選択してください";
constexpr char COPY_NOTHING_TEXT[] = "コピーするセルを選択してください";
constexpr char PASTE_NOTHING_TEXT[] = "貼り付け先のセルを選択してください";

// With nothing selected, the cell under a context menu opened since the last use stands in
// for the selection; without one the user is asked to select. Returns false when the command
// is to stop.
bool EnsureSelection(const char* message)
{
    if (HasSelection()) {
        return true;
    }
    if (ContextPoint.x == -1) {
        MessageBoxA(MainWindow, message, APP_CAPTION, MB_OK);
        return false;
    }
    SelectContextCell();
    return true;
}

void TakeClip()
{
    memcpy(ClipGrid, MapGrid, sizeof(ClipGrid));
    memcpy(ClipMask, SelectionMask, sizeof(ClipMask));
}

void DropSelectionAndRepaint()
{
    memset(SelectionMask, 0, sizeof(SelectionMask));
    RepaintView();
}

}  // namespace

void ClearCommand()
{
    if (EditMode == MODE_SELECT) {
        ClearSelection();
    } else {
        ClearMap();
    }
}

void CutCommand()
{
    if (EditMode != MODE_SELECT || !EnsureSelection(CUT_NOTHING_TEXT)) {
        return;
    }
    TakeClip();
    for (int row = 0; row < MapHeight; row++) {
        for (int column = 0; column < MapWidth; column++) {
            if (SelectionMask[row * MAP_MAX_SIDE + column] == 1) {
                SetCell(column, row, 0, false);
            }
        }
    }
    DropSelectionAndRepaint();
}

void CopyCommand()
{
    if (EditMode != MODE_SELECT || !EnsureSelection(COPY_NOTHING_TEXT)) {
        return;
    }
    TakeClip();
    DropSelectionAndRepaint();
}

void PasteCommand()
{
    if (EditMode != MODE_SELECT || !EnsureSelection(PASTE_NOTHING_TEXT)) {
        return;
    }
    // Both boxes are taken over the map in use only, so that clipboard cells and selected
    // cells beyond a shrunken map neither count nor get written.
    int firstColumn = MAP_MAX_SIDE, firstRow = MAP_MAX_SIDE, lastColumn = 0, lastRow = 0;
    int anchorColumn = MAP_MAX_SIDE, anchorRow = MAP_MAX_SIDE;
    for (int row = 0; row < MapHeight; row++) {
        for (int column = 0; column < MapWidth; column++) {
            int index = row * MAP_MAX_SIDE + column;
            if (ClipMask[index] == 1) {
                firstColumn = column < firstColumn ? column : firstColumn;
                firstRow = row < firstRow ? row : firstRow;
                lastColumn = column > lastColumn ? column : lastColumn;
                lastRow = row > lastRow ? row : lastRow;
            }
            if (SelectionMask[index] == 1) {
                anchorColumn = column < anchorColumn ? column : anchorColumn;
                anchorRow = row < anchorRow ? row : anchorRow;
            }
        }
    }
    for (int row = firstRow; row <= lastRow; row++) {
        for (int column = firstColumn; column <= lastColumn; column++) {
            int index = row * MAP_MAX_SIDE + column;
            if (ClipMask[index] == 1) {
                SetCell(column - firstColumn + anchorColumn, row - firstRow + anchorRow, ClipGrid[index],
                        false);
            }
        }
    }
    DropSelectionAndRepaint();
}

void SelectAllCommand()
{
    SelectAll();
    RepaintView();
}
