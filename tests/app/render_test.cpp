// What the map view shows, read back from the presented pixels of the real program.
#include <gtest/gtest.h>

#include "document/map_grid.h"
#include "palette/chip_bitmaps.h"
#include "tests/app/scenario.h"
#include "tools/edit_mode.h"
#include "view/map_render.h"
#include "view/map_view.h"

using namespace scenario;

namespace {

// Pixel (x, y) of chip entry k's picture as 0x00RRGGBB.
uint32_t ChipPixel(int entry, int x, int y)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, ChipBitmaps[entry]);
    COLORREF color = GetPixel(dc, x, y);
    SelectObject(dc, previous);
    DeleteDC(dc);
    return (uint32_t)GetRValue(color) << 16 | (uint32_t)GetGValue(color) << 8 | GetBValue(color);
}

// Client position of a cell square's top-left corner with the view unscrolled.
int CellX(int column) { return 16 * column + 3; }
int CellY(int row) { return 16 * row + 3; }

class MapRendering : public testing::Test {
protected:
    void SetUp() override
    {
        headless::Start({WriteMap("render.map", 16, 16, {{0, 0, 1}, {1, 0, 44}, {3, 2, 45}, {5, 5, 200}, {7, 7, 12}})});
        ASSERT_NE(MainSurface(), 0u);
    }
    void Repaint()
    {
        RepaintView();
        headless::RunUntilIdle();
    }
};

TEST_F(MapRendering, StartUpShowsCellSquaresChipsAndTheGrid)
{
    // Chip 1 in cell (0, 0) inside its grid outline; chip 12 in cell (7, 7).
    for (int y = 1; y < 16; y++) {
        for (int x = 1; x < 16; x++) {
            ASSERT_EQ(ViewPixel(CellX(0) + x, CellY(0) + y), ChipPixel(0, x, y)) << x << "," << y;
            ASSERT_EQ(ViewPixel(CellX(7) + x, CellY(7) + y), ChipPixel(11, x, y)) << x << "," << y;
        }
    }
    for (int i = 0; i <= 16; i++) {
        EXPECT_EQ(ViewPixel(CellX(0) + i, CellY(0)), GRID);
        EXPECT_EQ(ViewPixel(CellX(0), CellY(0) + i), GRID);
        EXPECT_EQ(ViewPixel(CellX(7) + 16, CellY(7) + i), GRID);
    }
    // Value 45 shows the eraser's picture; a value beyond the pictures shows an empty square.
    EXPECT_EQ(ViewPixel(CellX(3) + 8, CellY(2) + 8), ChipPixel(44, 8, 8));
    EXPECT_EQ(ViewPixel(CellX(5) + 8, CellY(5) + 8), CELL_GREY);
    // Empty cells: light grey inside grid-coloured outlines.
    EXPECT_EQ(ViewPixel(CellX(10) + 8, CellY(10) + 8), CELL_GREY);
    EXPECT_EQ(ViewPixel(CellX(10), CellY(10) + 8), GRID);
    EXPECT_EQ(ViewPixel(CellX(10) + 8, CellY(10)), GRID);
    // Black in the margin and beyond the last column and row.
    EXPECT_EQ(ViewPixel(1, 1), BLACK);
    EXPECT_EQ(ViewPixel(2, 100), BLACK);
    EXPECT_EQ(ViewPixel(CellX(16) + 1, 100), BLACK);
    EXPECT_EQ(ViewPixel(100, CellY(16) + 1), BLACK);
    EXPECT_EQ(ViewPixel(CellX(16), 100), GRID);
}

TEST_F(MapRendering, WithoutTheGridAChipCoversItsOwnLeftAndTopLines)
{
    ShowGrid = 0;
    Repaint();
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(ViewPixel(CellX(7), CellY(7) + i), ChipPixel(11, 0, i));
        EXPECT_EQ(ViewPixel(CellX(7) + i, CellY(7)), ChipPixel(11, i, 0));
    }
    // The right and bottom lines belong to the empty neighbours and stay.
    EXPECT_EQ(ViewPixel(CellX(7) + 16, CellY(7) + 8), GRID);
    EXPECT_EQ(ViewPixel(CellX(7) + 8, CellY(7) + 16), GRID);
    // Between two chips the right one's picture covers the shared line.
    EXPECT_EQ(ViewPixel(CellX(1), CellY(0) + 8), ChipPixel(43, 0, 8));

    ShowGrid = 1;
    Repaint();
    EXPECT_EQ(ViewPixel(CellX(7), CellY(7) + 8), GRID);
}

TEST_F(MapRendering, SelectionAndBandOutlinesShowInSelectModeOnly)
{
    SelectionMask[2 * MAP_MAX_SIDE + 10] = 1;
    SelectionMask[2 * MAP_MAX_SIDE + 12] = BAND_MARK;
    SelectionMask[4 * MAP_MAX_SIDE + 10] = 1 | BAND_MARK;
    Repaint();
    EXPECT_EQ(ViewPixel(CellX(10), CellY(2) + 8), GRID);
    EXPECT_EQ(ViewPixel(CellX(12), CellY(2) + 8), GRID);

    EditMode = MODE_SELECT;
    Repaint();
    struct {
        int column, row;
        uint32_t outline;
    } cases[] = {{10, 2, BLUE}, {12, 2, CYAN}, {10, 4, CYAN}, {11, 3, GRID}};
    for (const auto& c : cases) {
        EXPECT_EQ(ViewPixel(CellX(c.column), CellY(c.row) + 8), c.outline) << c.column << "," << c.row;
        EXPECT_EQ(ViewPixel(CellX(c.column) + 16, CellY(c.row) + 8), c.outline) << c.column << "," << c.row;
        EXPECT_EQ(ViewPixel(CellX(c.column) + 8, CellY(c.row) + 16), c.outline) << c.column << "," << c.row;
        EXPECT_EQ(ViewPixel(CellX(c.column) + 8, CellY(c.row) + 8), CELL_GREY);
    }

    EditMode = MODE_DRAW;
    Repaint();
    EXPECT_EQ(ViewPixel(CellX(10), CellY(2) + 8), GRID);
}

}  // namespace
