// What the left mouse button does in the map view: the pen, the fill and the rubber band.
#pragma once

#include <windows.h>

#include "view/map_view.h"

// Inclusive bounds of a rectangle of cells.
struct CellRect {
    int firstColumn;
    int firstRow;
    int lastColumn;
    int lastRow;
};

extern CellPos BandAnchor;
extern bool BandAnchorWasSelected;
extern CellPos LastPenCell;

// Stores the palette's chip into a cell of the map in use and repaints that cell.
void DrawCell(int column, int row);
CellRect NormalizeCellRect(int column1, int row1, int column2, int row2);
// Marks the rubber band afresh from BandAnchor to a cell, on cells of the map in use only, and
// asks for a repaint of the whole view: what every captured move of a band drag does.
void MoveBand(CellPos cell);

// The view's WM_LBUTTONDOWN, WM_MOUSEMOVE and WM_LBUTTONUP; each ends with UpdateCursor.
void HandleLButtonDown(HWND view, WPARAM wParam, LPARAM lParam);
void HandleMouseMove(HWND view, WPARAM wParam, LPARAM lParam);
void HandleLButtonUp(HWND view, WPARAM wParam, LPARAM lParam);
