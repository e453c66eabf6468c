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
int CellX(int column)
{
    return 16 * column + 3;
}
int CellY(int row)
{
    return 16 * row + 3;
}

class MapRendering : public testing::Test {
protected:
    void SetUp() override
    {
        headless::Start(
            {WriteMap("render.map", 16, 16, {{0, 0, 1}, {1, 0, 44}, {3, 2, 45}, {5, 5, 200}, {7, 7, 12}})});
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

// The view keeps one bitmap of its own size from paint to paint, makes a new one when its
// size changes, and gives it back when the program closes.
TEST_F(MapRendering, TheViewsBitmapLastsFromPaintToPaintUntilTheProgramCloses)
{
    auto bitmapSize = [](HBITMAP bitmap, int* width, int* height) {
        BITMAP info = {};
        bool held = GetObjectA(bitmap, sizeof(info), &info) == sizeof(info);
        *width = info.bmWidth;
        *height = info.bmHeight;
        return held;
    };
    const HBITMAP first = OffscreenBitmap;
    int width = 0, height = 0;
    ASSERT_TRUE(bitmapSize(first, &width, &height));
    EXPECT_EQ(width, ViewWidth);
    EXPECT_EQ(height, ViewHeight);

    // An edit repaints its cell's square from the same bitmap.
    ASSERT_TRUE(SetCell(10, 10, 5, true));
    headless::RunUntilIdle();
    EXPECT_EQ(ViewPixel(CellX(10) + 8, CellY(10) + 8), ChipPixel(4, 8, 8));
    EXPECT_EQ(ViewPixel(CellX(10), CellY(10) + 8), GRID);
    EXPECT_EQ(OffscreenBitmap, first);

    headless::ResizeSurface(MainSurface(), 500, 450);
    const HBITMAP resized = OffscreenBitmap;
    ASSERT_TRUE(bitmapSize(resized, &width, &height));
    EXPECT_EQ(width, ViewWidth);
    EXPECT_EQ(height, ViewHeight);
    EXPECT_FALSE(bitmapSize(first, &width, &height));
    EXPECT_EQ(ViewPixel(ViewWidth - 1, ViewHeight - 1), BLACK);
    EXPECT_EQ(ViewPixel(CellX(10) + 8, CellY(10) + 8), ChipPixel(4, 8, 8));

    headless::RequestClose(MainSurface());
    headless::RunUntilIdle();
    ASSERT_TRUE(headless::Finished());
    EXPECT_EQ(OffscreenBitmap, nullptr);
    EXPECT_FALSE(bitmapSize(resized, &width, &height));
}

// The paint leaves out the cells whose square lies wholly outside the view; scrolled to any
// pixel, the edges must still show every cell that reaches them. On an empty map in select mode
// with every fourth cell or so selected, each view pixel's colour follows from its place in
// the content alone: a line is blue where a selected cell's outline runs, since the selection
// outlines come last, and grid-coloured otherwise. A cell whose only visible pixels are its
// right or bottom line shows just through that colour.
bool EdgeCellSelected(int column, int row)
{
    return (column * 7 + row * 3) % 4 == 0;
}

uint32_t EdgeMapPixel(int contentX, int contentY, int cells)
{
    const int end = 16 * cells + 3;  // the last outline line
    if (contentX < 3 || contentY < 3 || contentX > end || contentY > end) {
        return BLACK;
    }
    const int column = (contentX - 3) / 16, row = (contentY - 3) / 16;
    const bool onColumnLine = (contentX - 3) % 16 == 0, onRowLine = (contentY - 3) % 16 == 0;
    if (!onColumnLine && !onRowLine) {
        return CELL_GREY;
    }
    // The cells whose square holds the pixel: a line belongs to the cells on both sides.
    for (int c = onColumnLine ? column - 1 : column; c <= column; c++) {
        for (int r = onRowLine ? row - 1 : row; r <= row; r++) {
            if (c >= 0 && r >= 0 && c < cells && r < cells && EdgeCellSelected(c, r)) {
                return BLUE;
            }
        }
    }
    return GRID;
}

TEST(MapRenderingEdges, EveryScrollPositionShowsTheCellsThatReachTheEdges)
{
    headless::Start({WriteMap("edges.map", MAP_MAX_SIDE, MAP_MAX_SIDE, {})});
    ASSERT_NE(MainSurface(), 0u);
    for (int row = 0; row < MAP_MAX_SIDE; row++) {
        for (int column = 0; column < MAP_MAX_SIDE; column++) {
            SelectionMask[row * MAP_MAX_SIDE + column] = EdgeCellSelected(column, row) ? 1 : 0;
        }
    }
    EditMode = MODE_SELECT;
    const int width = ViewWidth, height = ViewHeight;
    const int content = 16 * MAP_MAX_SIDE + 2 * 3;
    ASSERT_GT(width, 40);
    ASSERT_GT(height, 40);
    const int offsets[] = {0, 1, 2, 3, 4, 15, 16, 17, 18, 19, 20, 21, 34, 35, 36};
    for (int offset : offsets) {
        for (bool fromEnd : {false, true}) {
            const int x = fromEnd ? content - width - offset : offset;
            const int y = fromEnd ? content - height - offset : offset + 5;
            ScrollX = x;
            ScrollY = y;
            RepaintView();
            headless::RunUntilIdle();
            for (int edge = 0; edge < 20; edge++) {
                for (int along = 0; along < 40; along++) {
                    for (auto [vx, vy] : {std::pair{edge, along}, std::pair{width - 1 - edge, along},
                                          std::pair{along, edge}, std::pair{along, height - 1 - edge}}) {
                        ASSERT_EQ(ViewPixel(vx, vy), EdgeMapPixel(x + vx, y + vy, MAP_MAX_SIDE))
                            << "scrolled to " << x << "," << y << ", view pixel " << vx << "," << vy;
                    }
                }
            }
        }
    }
}

}  // namespace
