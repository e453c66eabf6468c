// The flood fill against fills written here from scratch: a breadth-first search for which
// cells change, and a plain cell-by-cell scanline fill for the order in which a fill that
// runs out of seed room leaves its work.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <random>
#include <vector>

#include "document/map_grid.h"
#include "document/undo_journal.h"
#include "tests/tools/failing_fill_heap.h"
#include "tools/flood_fill.h"

namespace {

using Grid = std::vector<ChipNumber>;  // width x height, rows width apart

// Every cell 4-connected to the start through cells of its value takes the new value.
Grid ReferenceFill(Grid cells, int width, int height, int x, int y, ChipNumber value)
{
    ChipNumber old = cells[y * width + x];
    if (old == value) {
        return cells;
    }
    std::deque<std::pair<int, int>> pending = {{x, y}};
    cells[y * width + x] = value;
    while (!pending.empty()) {
        auto [cx, cy] = pending.front();
        pending.pop_front();
        const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& step : steps) {
            int nx = cx + step[0], ny = cy + step[1];
            if (nx >= 0 && nx < width && ny >= 0 && ny < height && cells[ny * width + nx] == old) {
                cells[ny * width + nx] = value;
                pending.push_back({nx, ny});
            }
        }
    }
    return cells;
}

// The scanline fill cell by cell, with a stack of 1024 seeds growing by 512 after a push has
// filled it, that stops when the growth numbered `growthsThatSucceed` is refused.
Grid ReferenceScanline(Grid cells, int width, int height, int x, int y, ChipNumber value,
                       int growthsThatSucceed)
{
    ChipNumber old = cells[y * width + x];
    std::vector<std::pair<int, int>> stack = {{x, y}};
    size_t capacity = 1024;
    auto push = [&](int sx, int sy) {
        stack.push_back({sx, sy});
        if (stack.size() < capacity) {
            return true;
        }
        if (growthsThatSucceed-- == 0) {
            return false;
        }
        capacity += 512;
        return true;
    };
    while (!stack.empty()) {
        auto [sx, sy] = stack.back();
        stack.pop_back();
        ChipNumber* row = &cells[sy * width];
        int first = sx + 1, last = sx;
        for (int k = sx; k >= 0 && row[k] == old; k--) {
            row[k] = value;
            first = k;
        }
        for (int k = sx + 1; k < width && row[k] == old; k++) {
            row[k] = value;
            last = k;
        }
        bool flagAbove = false, flagBelow = false;
        for (int i = first; i <= last; i++) {
            if (sy > 0) {
                if (cells[(sy - 1) * width + i] != old) {
                    flagAbove = false;
                } else if (!flagAbove) {
                    flagAbove = true;
                    if (!push(i, sy - 1)) {
                        return cells;
                    }
                }
            }
            if (sy < height - 1) {
                if (cells[(sy + 1) * width + i] != old) {
                    flagBelow = false;
                } else if (!flagBelow) {
                    flagBelow = true;
                    if (!push(i, sy + 1)) {
                        return cells;
                    }
                }
            }
        }
    }
    return cells;
}

// 15 % obstacle cells of chip 9 on empty cells, from a fixed seed.
Grid Strewn(int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    Grid cells(width * height, 0);
    for (ChipNumber& cell : cells) {
        cell = random() % 100 < 15 ? 9 : 0;
    }
    return cells;
}

class FloodFillTest : public testing::Test {
protected:
    void SetUp() override
    {
        memset(MapGrid, 0, sizeof(MapGrid));
        InitUndoJournal();
        UndoTop = -1;
        fillheap::Reset();
    }
    void TearDown() override
    {
        fillheap::Reset();
        EXPECT_EQ(fillheap::BlocksHeld(), 0) << "the fill kept memory";
    }

    // Puts a grid into the map in use, and `beyond` into every cell of the store outside it.
    static void SetMap(const Grid& cells, int width, int height, ChipNumber beyond = 0)
    {
        memset(MapGrid, beyond, sizeof(MapGrid));
        MapWidth = width;
        MapHeight = height;
        for (int row = 0; row < height; row++) {
            memcpy(MapGrid + row * MAP_MAX_SIDE, &cells[row * width], width);
        }
    }
    static Grid MapInUse()
    {
        Grid cells(MapWidth * MapHeight);
        for (int row = 0; row < MapHeight; row++) {
            memcpy(&cells[row * MapWidth], MapGrid + row * MAP_MAX_SIDE, MapWidth);
        }
        return cells;
    }
    // The journal holds one record per changed cell, in row-major order, with the old value;
    // once the ring has wrapped, the newest 1024 of them.
    static void ExpectRecordsOf(const Grid& before, const Grid& after)
    {
        std::vector<UndoRecord> expected;
        for (int row = 0; row < MapHeight; row++) {
            for (int column = 0; column < MapWidth; column++) {
                ChipNumber was = before[row * MapWidth + column];
                if (was != after[row * MapWidth + column]) {
                    expected.push_back(UndoRecord{column, row, was});
                }
            }
        }
        size_t count = expected.size();
        for (size_t i = count > UNDO_CAPACITY ? count - UNDO_CAPACITY : 0; i < count; i++) {
            const UndoRecord& record = UndoJournal[i % UNDO_CAPACITY];
            ASSERT_EQ(record.column, expected[i].column) << "record " << i;
            ASSERT_EQ(record.row, expected[i].row) << "record " << i;
            ASSERT_EQ(record.value, expected[i].value) << "record " << i;
        }
        EXPECT_EQ(UndoTop, count == 0 ? -1 : (int)((count - 1) % UNDO_CAPACITY));
    }
};

TEST_F(FloodFillTest, FillsExactlyTheConnectedAreaOfTheStartCell)
{
    auto uniform = [](int w, int h) {
        return Grid(w * h, 3);
    };
    auto island = [](int w, int h) {
        Grid cells(w * h, 0);
        for (int row = 4; row < 9; row++) {
            for (int column = 5; column < 12; column++) {
                cells[row * w + column] = 7;
            }
        }
        return cells;
    };
    auto checkerboard = [](int w, int h) {
        Grid cells(w * h);
        for (int i = 0; i < w * h; i++) {
            cells[i] = ((i % w) + (i / w)) % 2 == 0 ? 4 : 8;
        }
        return cells;
    };
    // Walls that leave a comb of pockets open below a corridor, and a spiral.
    auto comb = [](int w, int h) {
        Grid cells(w * h, 0);
        for (int row = 1; row < h; row++) {
            for (int column = 1; column < w; column += 2) {
                cells[row * w + column] = 2;
            }
        }
        return cells;
    };
    auto spiral = [](int w, int h) {
        Grid cells(w * h, 0);
        for (int ring = 0; 2 * ring + 1 < w && 2 * ring + 1 < h; ring += 2) {
            for (int column = ring; column < w - ring; column++) {
                cells[ring * w + column] = 1;
                cells[(h - 1 - ring) * w + column] = 1;
            }
            for (int row = ring; row < h - ring; row++) {
                cells[row * w + ring] = 1;
                cells[row * w + (w - 1 - ring)] = 1;
            }
            if (ring + 1 < h) {
                cells[(ring + 1) * w + ring] = 0;  // the way in to the next ring
            }
        }
        return cells;
    };
    struct Case {
        const char* name;
        int width, height;
        std::function<Grid(int, int)> make;
        int x, y;
        ChipNumber chip;
        ChipNumber beyond;  // what the store holds outside the map in use
        bool grows;         // needs more than 1024 pending seeds
    } cases[] = {
        {"uniform 16 x 16, empty, chip 5", 16, 16, [](int w, int h) { return Grid(w * h, 0); }, 0, 0, 5, 0,
         false},
        {"uniform 400 x 400 from the middle", 400, 400, uniform, 200, 200, 1, 0, false},
        {"uniform 400 x 400 from a corner", 400, 400, uniform, 399, 399, 1, 0, false},
        {"island", 16, 16, island, 2, 10, 6, 0, false},
        {"inside the island", 16, 16, island, 6, 5, 6, 0, false},
        {"checkerboard", 16, 16, checkerboard, 7, 7, 5, 0, false},
        {"edges of a 30 x 20 map with the same cells beyond", 30, 20, uniform, 29, 19, 6, 3, false},
        {"a map only one column wide", 1, 9, uniform, 0, 4, 6, 3, false},
        {"a map only one row high", 9, 1, uniform, 4, 0, 6, 3, false},
        {"comb of pockets", 77, 33, comb, 40, 0, 6, 0, false},
        {"spiral", 41, 37, spiral, 0, 1, 5, 0, false},
        {"400 x 400 strewn with obstacles", 400, 400, [](int w, int h) { return Strewn(w, h, 1); }, 200, 200,
         5, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Grid before = c.make(c.width, c.height);
        SetMap(before, c.width, c.height, c.beyond);
        FloodFill(c.x, c.y, c.chip);
        Grid after = MapInUse();
        Grid expected = ReferenceFill(before, c.width, c.height, c.x, c.y, c.chip);
        ASSERT_EQ(after, expected);
        EXPECT_EQ(fillheap::Growths() > 0, c.grows) << fillheap::Growths() << " growths";
        ExpectRecordsOf(before, after);
        // The store beyond the map in use is neither read nor written.
        for (int row = 0; row < MAP_MAX_SIDE; row++) {
            for (int column = row < c.height ? c.width : 0; column < MAP_MAX_SIDE; column++) {
                ASSERT_EQ(MapGrid[row * MAP_MAX_SIDE + column], c.beyond) << column << ", " << row;
            }
        }
    }
}

TEST_F(FloodFillTest, ANewStackGrowsInStepsOf512AfterAPushFillsIt)
{
    Grid before = Strewn(400, 400, 1);
    SetMap(before, 400, 400);
    FloodFill(200, 200, 5);
    int growths = fillheap::Growths();
    // The fill that never runs out of room fills the same cells as the reference, so the
    // number of growths tells how the stack grew; refusing the last one stops the fill short.
    for (int refused : {0, growths - 1}) {
        SCOPED_TRACE(refused);
        SetUp();
        SetMap(before, 400, 400);
        fillheap::FailGrowth(refused);
        FloodFill(200, 200, 5);
        Grid after = MapInUse();
        ASSERT_EQ(after, ReferenceScanline(before, 400, 400, 200, 200, 5, refused));
        EXPECT_NE(after, ReferenceFill(before, 400, 400, 200, 200, 5)) << "the fill did not stop";
        EXPECT_EQ(fillheap::Growths(), refused + 1);
        // The partial fill is written back with its undo records like a whole one.
        ExpectRecordsOf(before, after);
    }
}

TEST_F(FloodFillTest, WhatCannotBeFilledChangesNothingAndRecordsNothing)
{
    Grid before = Strewn(16, 16, 7);
    before[3 * 16 + 3] = 1;
    struct Case {
        const char* name;
        int x, y, chip;
        int failAllocation;
    } cases[] = {
        {"the chip the cell holds", 3, 3, 1, -1},
        {"right of the map in use", 16, 3, 1, -1},
        {"below the map in use", 3, 16, 1, -1},
        {"a negative cell", -1, 3, 1, -1},
        {"no chip", 3, 3, -1, -1},
        {"a value no cell holds", 3, 3, 256 + 9, -1},
        {"no working buffer", 3, 3, 2, 0},
        {"no seed stack", 3, 3, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        SetMap(before, 16, 16, 1);
        fillheap::FailAllocation(c.failAllocation);
        FloodFill(c.x, c.y, c.chip);
        EXPECT_EQ(MapInUse(), before);
        EXPECT_EQ(UndoTop, -1);
        EXPECT_EQ(MapGrid[3 * MAP_MAX_SIDE + 16], 1);
    }
}

TEST_F(FloodFillTest, UndoAfterAFillRestoresOneCellPerStepFromTheBottomRight)
{
    SetMap(Grid(16 * 16, 0), 16, 16);
    FloodFill(4, 4, 5);
    EXPECT_EQ(UndoTop, 255);
    for (int row = 15; row >= 0; row--) {
        for (int column = 15; column >= 0; column--) {
            ASSERT_EQ(MapGrid[row * MAP_MAX_SIDE + column], 5);
            Undo();
            ASSERT_EQ(MapGrid[row * MAP_MAX_SIDE + column], 0) << column << ", " << row;
            if (column > 0) {
                ASSERT_EQ(MapGrid[row * MAP_MAX_SIDE + column - 1], 5);
            }
        }
    }
    EXPECT_EQ(UndoTop, -1);
}

TEST_F(FloodFillTest, AFillOfMoreCellsThanTheJournalHoldsCannotBeUndoneCompletely)
{
    SetMap(Grid(40 * 40, 0), 40, 40);
    FloodFill(0, 0, 5);
    for (int step = 0; step < 2 * UNDO_CAPACITY; step++) {
        Undo();
    }
    int restored = 0;
    for (int row = 0; row < 40; row++) {
        for (int column = 0; column < 40; column++) {
            restored += MapGrid[row * MAP_MAX_SIDE + column] == 0 ? 1 : 0;
        }
    }
    EXPECT_EQ(restored, UNDO_CAPACITY);
    EXPECT_EQ(MapGrid[0], 5);
}

TEST(FloodFillBuffer, FillsAPlainBufferOfAnyWidth)
{
    // Widths around the 16- and 64-cell steps in which rows are examined.
    for (int width : {1, 2, 15, 16, 17, 63, 64, 65, 127, 129, 200}) {
        SCOPED_TRACE(width);
        Grid cells = Strewn(width, 23, width);
        int x = width / 2, y = 11;
        cells[y * width + x] = 0;
        Grid expected = ReferenceFill(cells, width, 23, x, y, 6);
        FloodFillBuffer(cells.data(), x, y, width, 23, 6);
        ASSERT_EQ(cells, expected);
    }
}

}  // namespace
