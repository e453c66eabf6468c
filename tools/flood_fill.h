// The flood fill: replaces the 4-connected area of equal cells around a start cell by a chip.
#pragma once

#include "document/map_grid.h"

// Seeds a new stack holds, and how many more each growth makes room for.
constexpr int SEED_STACK_INITIAL = 1024;
constexpr int SEED_STACK_STEP = 512;

// Fills from a cell of the map in use, writing every changed cell back through SetCell without
// repainting, so that each gets its own undo record. A start cell outside the map in use, a
// chip that is no ChipNumber, or memory that cannot be had leave the map unchanged.
void FloodFill(int column, int row, int chip);

// Fills a width x height buffer (rows width bytes apart) in place from the cell (x, y). If the
// seed stack cannot grow, the runs filled so far stay filled and the rest is left.
void FloodFillBuffer(ChipNumber* buffer, int x, int y, int width, int height, ChipNumber value);
