// The commands on the selected cells and on the one cell under the context menu: clear, cut,
// copy, paste, select all, deselect, erase and fill this cell.
#pragma once

#include "view/map_view.h"

// The cell under ContextPoint with the view's current position and scroll. Never negative, but
// it may lie beyond the map in use and even beyond the store.
CellPos CellAtContextPoint();
// Selects the cell under ContextPoint and forgets the point, so that it stands in for a
// selection only once.
void SelectContextCell();

void ClearCommand();
void CutCommand();
void CopyCommand();
void PasteCommand();
void SelectAllCommand();
void DeselectCellCommand();
void EraseCellCommand();
void FillHereCommand();
