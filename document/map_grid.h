// The map document's grids: the map, its size in use, the selection and the clipboard
// store, with the edit primitive SetCell.
#pragma once

#include <windows.h>

constexpr int MAP_MAX_SIDE = 400;
constexpr int MAP_MIN_SIDE = 8;
constexpr int MAP_CELL_COUNT = MAP_MAX_SIDE * MAP_MAX_SIDE;

// Marks a cell under the rubber band being dragged, beside the selected value 1.
constexpr BYTE BAND_MARK = 2;

// 0 is an empty cell, 1 to 44 name a chip picture.
typedef unsigned char ChipNumber;

// Every grid is 400 rows of 400 cells, the cell (column, row) at row * 400 + column,
// whatever the size in use.
extern ChipNumber MapGrid[MAP_CELL_COUNT];
extern int MapWidth;
extern int MapHeight;
extern BYTE SelectionMask[MAP_CELL_COUNT];
extern ChipNumber ClipGrid[MAP_CELL_COUNT];
extern BYTE ClipMask[MAP_CELL_COUNT];

// Stores value into a cell of the map in use, recording the old value for Undo first.
// Returns false, changing nothing, for a cell outside the map or one that holds value.
bool SetCell(int column, int row, ChipNumber value, bool repaint);
// Stores count values into the cells of one row from column on, exactly as SetCell without
// repaint does for each of them from left to right: cells outside the map in use and cells
// that already hold their value are left alone, and every changed cell gets its undo record.
void SetCellRun(int column, int row, const ChipNumber* values, int count);
void ClearSelection();
void ClearMap();
bool HasSelection();
bool HasClip();
void SelectAll();
