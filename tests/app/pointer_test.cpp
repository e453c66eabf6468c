// The left mouse button in the map view: the pen, the fill and the rubber band, the mode
// cycle on Space and the cursor that shows the mode, driven by real pointer and key input.
#include <gtest/gtest.h>

#include <cstring>

#include "app/main_window.h"
#include "document/map_grid.h"
#include "document/undo_journal.h"
#include "palette/chip_bitmaps.h"
#include "palette/chip_palette.h"
#include "resources/resource.h"
#include "tests/app/scenario.h"
#include "tools/edit_mode.h"
#include "tools/pointer_edit.h"
#include "view/map_view.h"

using namespace scenario;

namespace {

ChipNumber Cell(int column, int row)
{
    return MapGrid[row * MAP_MAX_SIDE + column];
}
BYTE Mask(int column, int row)
{
    return SelectionMask[row * MAP_MAX_SIDE + column];
}

// Moves the pointer to the middle of a cell of the unscrolled view.
void PointAtCell(int column, int row)
{
    int sx, sy;
    ViewToScreen(16 * column + 3 + 8, 16 * row + 3 + 8, &sx, &sy);
    headless::MovePointer(sx, sy);
}

// A press after a pause long enough that it never makes a double-click with the one before.
void PressAtCell(int column, int row)
{
    headless::AdvanceClock(2000);
    PointAtCell(column, row);
    headless::Press();
}

void DragCells(int fromColumn, int fromRow, int toColumn, int toRow)
{
    PressAtCell(fromColumn, fromRow);
    PointAtCell(toColumn, toRow);
    headless::Release();
}

void SpaceKey()
{
    headless::Key(VK_SPACE);
}

enum class Shape { Arrow, Pen, Jug };

// The pen and the jug are told apart by their hotspots, at the pencil's tip and the spout.
Shape CursorShape()
{
    headless::CursorImage cursor = headless::CurrentCursor();
    if (cursor.argb.empty()) {
        return Shape::Arrow;
    }
    if (cursor.hotX == 8 && cursor.hotY == 27) {
        return Shape::Pen;
    }
    EXPECT_EQ(cursor.hotX, 4);
    EXPECT_EQ(cursor.hotY, 15);
    return Shape::Jug;
}

// Counts the selected (exactly 1) bytes of a rectangle of cells, bounds inclusive.
int SelectedIn(int firstColumn, int firstRow, int lastColumn, int lastRow)
{
    int count = 0;
    for (int row = firstRow; row <= lastRow; row++) {
        for (int column = firstColumn; column <= lastColumn; column++) {
            count += Mask(column, row) == 1 ? 1 : 0;
        }
    }
    return count;
}

int SelectedAnywhere()
{
    return SelectedIn(0, 0, MAP_MAX_SIDE - 1, MAP_MAX_SIDE - 1);
}

TEST(Pen, TheFirstPressAfterStartStoresChipOne)
{
    headless::Start({});
    ASSERT_EQ(EditMode, MODE_DRAW);
    PressAtCell(2, 3);
    EXPECT_EQ(Cell(2, 3), 1);
    EXPECT_EQ(GetCapture(), ViewWindow);
    EXPECT_EQ(UndoTop, 0);
    EXPECT_NE(ViewPixel(16 * 2 + 3 + 8, 16 * 3 + 3 + 8), CELL_GREY) << "the drawn cell was not repainted";
    headless::Release();
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST(Pen, AFastDragDrawsOnlyTheCellsWhereMovesWereReported)
{
    headless::Start({});
    PressAtCell(1, 1);
    PointAtCell(5, 1);
    PointAtCell(9, 4);
    headless::Release();
    for (int column = 0; column < 16; column++) {
        EXPECT_EQ(Cell(column, 1), column == 1 || column == 5 ? 1 : 0) << column;
    }
    EXPECT_EQ(Cell(9, 4), 1);
    EXPECT_EQ(UndoTop, 2);
}

TEST(Pen, AMoveIntoThePreviousStrokesLastCellIsSkippedUntilThePointerLeavesIt)
{
    headless::Start({});
    DragCells(0, 0, 3, 3);
    EXPECT_EQ(LastPenCell.column, 3);
    // Undo takes cell (3, 3) back, so a second drawing of it would show.
    headless::Key('Z', headless::MOD_CTRL);
    ASSERT_EQ(Cell(3, 3), 0);

    PressAtCell(6, 6);
    EXPECT_EQ(Cell(6, 6), 1) << "a press always draws its cell";
    PointAtCell(3, 3);
    EXPECT_EQ(Cell(3, 3), 0);
    PointAtCell(4, 3);
    PointAtCell(3, 3);
    EXPECT_EQ(Cell(3, 3), 1);
    // A move right of the map draws nothing but is the pen's last cell all the same.
    int sx, sy;
    ViewToScreen(16 * 20 + 8, 20, &sx, &sy);
    headless::MovePointer(sx, sy);
    EXPECT_EQ(LastPenCell.column, 20);
    EXPECT_EQ(LastPenCell.row, 1);
    headless::Release();
    // (0, 0), then (3, 3) undone and its slot taken by (6, 6), then (4, 3) and (3, 3).
    EXPECT_EQ(UndoTop, 3);
}

// Clicks palette button k (chip k + 1, the eraser for the last) where the bar has laid it out.
void ChoosePaletteButton(int k)
{
    RECT r = {};
    SendMessageA(PaletteWindow, TB_GETITEMRECT, k, (LPARAM)&r);
    POINT middle = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(PaletteWindow, &middle);
    headless::AdvanceClock(2000);
    headless::Click(middle.x, middle.y);
}

TEST(Pen, DrawsTheChipChosenInThePaletteAndTheEraserEmptiesCells)
{
    headless::Start({});
    ChoosePaletteButton(7);
    ASSERT_EQ(CurrentChip(), 8);
    DragCells(1, 2, 3, 2);
    EXPECT_EQ(Cell(1, 2), 8);
    EXPECT_EQ(Cell(2, 2), 0) << "only cells where moves were reported are drawn";
    EXPECT_EQ(Cell(3, 2), 8);

    ChoosePaletteButton(CHIP_COUNT - 1);
    ASSERT_EQ(CurrentChip(), 0);
    PressAtCell(1, 2);
    headless::Release();
    EXPECT_EQ(Cell(1, 2), 0);
    // Three records: the two chips drawn and the one erased.
    EXPECT_EQ(UndoTop, 2);
}

// A new stroke with another chip still skips the previous stroke's last cell until the pointer
// has been reported in another cell.
TEST(Pen, TheSkipOfThePreviousStrokesLastCellHoldsAcrossAChipChange)
{
    headless::Start({});
    DragCells(0, 0, 3, 3);
    ASSERT_EQ(Cell(3, 3), 1);
    ChoosePaletteButton(4);
    PressAtCell(6, 6);
    EXPECT_EQ(Cell(6, 6), 5);
    PointAtCell(3, 3);
    EXPECT_EQ(Cell(3, 3), 1) << "the previous stroke's last cell was drawn again at once";
    PointAtCell(4, 3);
    PointAtCell(3, 3);
    EXPECT_EQ(Cell(3, 3), 5);
    headless::Release();
}

TEST(Band, SelectsFromAnUnselectedAnchorAndDeselectsFromASelectedOne)
{
    headless::Start({});
    SpaceKey();
    SpaceKey();
    ASSERT_EQ(EditMode, MODE_SELECT);

    PressAtCell(1, 1);
    PointAtCell(4, 3);
    // While the band is dragged its cells are marked, and the view outlines them in cyan.
    EXPECT_EQ(Mask(4, 3), BAND_MARK);
    EXPECT_EQ(Mask(5, 3), 0);
    EXPECT_EQ(ViewPixel(16 * 4 + 3 + 8, 16 * 3 + 3), CYAN);
    EXPECT_EQ(BandAnchor.column, 1);
    headless::Release();
    EXPECT_EQ(SelectedIn(1, 1, 4, 3), 12);
    EXPECT_EQ(SelectedAnywhere(), 12);
    EXPECT_EQ(BandAnchor.column, 0);
    EXPECT_EQ(ViewPixel(16 * 4 + 3 + 8, 16 * 3 + 3), BLUE);

    // From the selected cell (3, 2) to (6, 5): the whole rectangle is deselected.
    DragCells(3, 2, 6, 5);
    EXPECT_EQ(SelectedIn(3, 2, 6, 5), 0);
    EXPECT_EQ(SelectedAnywhere(), 12 - 4);

    // From the unselected (0, 0) across partly selected cells: the whole rectangle is selected.
    DragCells(5, 4, 0, 0);
    EXPECT_EQ(SelectedIn(0, 0, 5, 4), 30);
    EXPECT_EQ(SelectedAnywhere(), 30);
    for (int row = 0; row < MAP_MAX_SIDE; row++) {
        for (int column = 0; column < MAP_MAX_SIDE; column++) {
            ASSERT_LT(Mask(column, row), 2) << "a mark outlived its band";
        }
    }
}

TEST(Band, MarksOnlyCellsOfTheMapInUse)
{
    headless::Start({});
    SpaceKey();
    SpaceKey();
    // Dragged from inside the map far beyond its right and bottom edges, out of the window.
    PressAtCell(13, 12);
    int sx, sy;
    ViewToScreen(2000, 1500, &sx, &sy);
    headless::MovePointer(sx, sy);
    EXPECT_EQ(Mask(15, 15), BAND_MARK);
    headless::Release();
    EXPECT_EQ(SelectedIn(13, 12, 15, 15), 12);
    EXPECT_EQ(SelectedAnywhere(), 12) << "cells beyond the map in use were selected";

    // A click right of the map marks nothing and selects nothing.
    headless::AdvanceClock(2000);
    ClickView(16 * 18 + 8, 40);
    EXPECT_EQ(SelectedAnywhere(), 12);
    EXPECT_EQ(GetCapture(), nullptr);
}

class DoubleClick : public testing::TestWithParam<int> {};

TEST_P(DoubleClick, TheSecondPressTakesNoCaptureAndEditsNothing)
{
    int mode = GetParam();
    headless::Start({});
    while (EditMode != mode) {
        SpaceKey();
    }
    PointAtCell(5, 5);
    headless::Press();
    headless::Release();
    headless::Press();
    EXPECT_EQ(GetCapture(), nullptr);
    // The moves while the second press is held are not captured and change nothing.
    PointAtCell(7, 5);
    headless::Release();
    if (mode == MODE_SELECT) {
        EXPECT_EQ(Mask(5, 5), 1) << "a double-click toggles the cell once";
        EXPECT_EQ(SelectedAnywhere(), 1);
        EXPECT_EQ(UndoTop, -1);
    } else {
        EXPECT_EQ(Cell(5, 5), 1);
        EXPECT_EQ(Cell(7, 5), mode == MODE_FILL ? 1 : 0);
        EXPECT_EQ(UndoTop, mode == MODE_FILL ? 255 : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(EachMode, DoubleClick, testing::Values(MODE_SELECT, MODE_DRAW, MODE_FILL),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == MODE_SELECT ? "Select"
                                    : info.param == MODE_DRAW ? "Draw"
                                                              : "Fill";
                         });

TEST(Modes, SpaceCyclesTheModesAndShowsTheCursorAtOnce)
{
    headless::Start({});
    PointAtCell(4, 4);
    EXPECT_EQ(CursorShape(), Shape::Pen);
    SpaceKey();
    EXPECT_EQ(EditMode, MODE_FILL);
    EXPECT_EQ(CursorShape(), Shape::Jug);
    SpaceKey();
    EXPECT_EQ(EditMode, MODE_SELECT);
    EXPECT_EQ(CursorShape(), Shape::Arrow);
    SpaceKey();
    EXPECT_EQ(EditMode, MODE_DRAW);
    EXPECT_EQ(CursorShape(), Shape::Pen);

    // Space works while the button is held; the gesture goes on by the new mode. The press
    // drew, so the band that the moves now drag starts at the resting anchor (0, 0).
    PressAtCell(1, 1);
    EXPECT_EQ(Cell(1, 1), 1);
    SpaceKey();
    SpaceKey();
    ASSERT_EQ(EditMode, MODE_SELECT);
    PointAtCell(3, 2);
    EXPECT_EQ(Mask(0, 0), BAND_MARK);
    EXPECT_EQ(Mask(3, 2), BAND_MARK);
    SpaceKey();
    PointAtCell(6, 6);
    EXPECT_EQ(Cell(6, 6), 1);
    headless::Release();
    // The band left unfinished keeps its marks until the next release in select mode.
    EXPECT_EQ(Mask(3, 2), BAND_MARK);
    SpaceKey();
    SpaceKey();
    headless::AdvanceClock(2000);
    ClickView(16 * 10 + 8, 16 * 10 + 8);
    EXPECT_EQ(SelectedIn(0, 0, 3, 2), 12);
    EXPECT_EQ(Mask(10, 10), 1);
    EXPECT_EQ(SelectedAnywhere(), 13);
}

TEST(Modes, ADirectModeCommandChangesTheCursorOnlyWithTheNextMouseMessage)
{
    struct {
        WORD command;
        int mode;
        Shape shape;
    } cases[] = {
        {IDM_MODE_FILL, MODE_FILL, Shape::Jug},
        {IDM_MODE_SELECT, MODE_SELECT, Shape::Arrow},
        {IDM_MODE_DRAW, MODE_DRAW, Shape::Pen},
    };
    headless::Start({});
    PointAtCell(4, 4);
    Shape before = CursorShape();
    for (const auto& c : cases) {
        SendMessageA(MainWindow, WM_COMMAND, c.command, 0);
        headless::RunUntilIdle();
        EXPECT_EQ(EditMode, c.mode);
        EXPECT_EQ(CursorShape(), before);
        PointAtCell(5, 4);
        EXPECT_EQ(CursorShape(), c.shape);
        PointAtCell(4, 4);
        before = c.shape;
    }
}

TEST(Modes, HoldingCtrlCXOrVKeepsTheArrowInEveryMode)
{
    headless::Start({});
    for (int mode : {MODE_DRAW, MODE_FILL}) {
        while (EditMode != mode) {
            SpaceKey();
        }
        for (int key : {VK_CONTROL, (int)'C', (int)'X', (int)'V'}) {
            SCOPED_TRACE(key);
            headless::KeyDown(key);
            PointAtCell(2, 2);
            EXPECT_EQ(CursorShape(), Shape::Arrow);
            headless::KeyUp(key);
            PointAtCell(3, 2);
            EXPECT_NE(CursorShape(), Shape::Arrow);
        }
    }
}

TEST(FillMode, APressFillsTheAreaUnderThePointerOnce)
{
    headless::Start(
        {WriteMap("walls.map", 16, 16,
                  {{0, 3, 9}, {1, 3, 9}, {2, 3, 9}, {3, 3, 9}, {3, 2, 9}, {3, 1, 9}, {3, 0, 9}, {8, 8, 1}})});
    SpaceKey();
    ASSERT_EQ(EditMode, MODE_FILL);
    PressAtCell(1, 1);
    EXPECT_EQ(UndoTop, 8);
    EXPECT_EQ(Cell(0, 0), 1);
    EXPECT_EQ(Cell(2, 2), 1);
    EXPECT_EQ(Cell(4, 0), 0);
    headless::Release();

    // A press on a cell that already holds the chip changes nothing but still repaints the
    // view, which shows a cell changed behind its back.
    MapGrid[15 * MAP_MAX_SIDE + 15] = 44;
    PressAtCell(8, 8);
    headless::Release();
    EXPECT_EQ(UndoTop, 8);
    EXPECT_NE(ViewPixel(16 * 15 + 3 + 8, 16 * 15 + 3 + 8), CELL_GREY);

    // So does a press right of the map.
    headless::AdvanceClock(2000);
    ClickView(16 * 18 + 8, 40);
    EXPECT_EQ(UndoTop, 8);
}

}  // namespace
