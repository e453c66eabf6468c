// Cut, copy, paste and the single-cell commands in the running program, each case checked
// against the map, selection and clipboard grids and the undo journal.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "document/map_grid.h"
#include "document/undo_journal.h"
#include "resources/resource.h"
#include "tests/app/scenario.h"
#include "tools/edit_mode.h"
#include "view/map_view.h"

using namespace scenario;

namespace {

ChipNumber& Cell(int column, int row)
{
    return MapGrid[row * MAP_MAX_SIDE + column];
}
BYTE& Mask(int column, int row)
{
    return SelectionMask[row * MAP_MAX_SIDE + column];
}

// Sends the command as the menus do, letting any message box it shows come up.
void Command(UINT id)
{
    PostMessageA(MainWindow, WM_COMMAND, id, 0);
    headless::RunUntilIdle();
}

// The text of the open message box, answered with Enter; empty when no box is open.
std::string AnswerBox()
{
    HWND box = FindWindowA("#32770", "Zanso");
    if (box == nullptr) {
        return "";
    }
    char text[256] = {};
    GetWindowTextA(GetDlgItem(box, 0xFFFF), text, sizeof(text));
    headless::Key(VK_RETURN);
    headless::RunUntilIdle();
    return text;
}

// Puts ContextPoint over a cell of the view, as opening a context menu there would.
void ContextAt(int column, int row)
{
    int sx, sy;
    ViewToScreen(16 * column + 3 + 8, 16 * row + 3 + 8, &sx, &sy);
    ContextPoint = POINT{sx, sy};
}

class Clipboard : public testing::Test {
protected:
    void SetUp() override
    {
        headless::Start({});
        EditMode = MODE_SELECT;
    }
    // Records since the journal was set up, counted by undoing them.
    int UndoCount()
    {
        int count = 0;
        while (!UndoEmpty && count < UNDO_CAPACITY) {
            Undo();
            count++;
        }
        return count;
    }
};

TEST_F(Clipboard, WithNothingSelectedAndNoContextPointEachCommandAsksForASelection)
{
    struct Case {
        UINT id;
        const char* text;
    };
    const Case cases[] = {
        {IDM_CUT, "切り取るセルを選択してください"},
        {IDM_COPY, "コピーするセルを選択してください"},
        {IDM_PASTE, "貼り付け先のセルを選択してください"},
    };
    Cell(0, 0) = 5;
    ClipMask[0] = 1;
    ClipGrid[0] = 9;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Command(c.id);
        EXPECT_EQ(AnswerBox(), c.text);
        EXPECT_EQ(Cell(0, 0), 5);
        EXPECT_EQ(ClipGrid[0], 9);
        EXPECT_TRUE(UndoEmpty);
    }
}

// The first cut after a context menu takes the cell under it; the next one asks again.
TEST_F(Clipboard, TheContextPointStandsInForTheSelectionOnce)
{
    Cell(4, 2) = 7;
    ContextAt(4, 2);
    Command(IDM_CUT);
    EXPECT_EQ(AnswerBox(), "");
    EXPECT_EQ(Cell(4, 2), 0);
    EXPECT_EQ(ClipMask[2 * MAP_MAX_SIDE + 4], 1);
    EXPECT_EQ(ClipGrid[2 * MAP_MAX_SIDE + 4], 7);
    EXPECT_EQ(ContextPoint.x, -1);
    EXPECT_FALSE(HasSelection());
    Command(IDM_CUT);
    EXPECT_EQ(AnswerBox(), "切り取るセルを選択してください");
}

// The point is turned into a cell with the scroll position of the moment of the command.
TEST_F(Clipboard, TheContextCellIsCountedWithTheCurrentScroll)
{
    MapWidth = 200;
    MapHeight = 200;
    SetViewExtent(ViewWindow, 200 * 16 + 6, 200 * 16 + 6);
    headless::RunUntilIdle();
    ContextAt(1, 1);
    SendMessageA(ViewWindow, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 32), 0);
    headless::RunUntilIdle();
    ASSERT_EQ(ScrollX, 32);
    Cell(3, 1) = 6;
    Command(IDM_COPY);
    EXPECT_EQ(ClipMask[1 * MAP_MAX_SIDE + 3], 1);
    EXPECT_EQ(ClipMask[1 * MAP_MAX_SIDE + 1], 0);
}

struct PasteCase {
    const char* name;
    std::vector<CellPos> copied;    // selected at the copy, each holding 10 + its index
    std::vector<CellPos> selected;  // selected at the paste
    std::vector<CellPos> written;   // where copied[i] lands, or {-1, -1} when it is dropped
};

TEST_F(Clipboard, PasteKeepsTheClipboardsShapeAtTheSelectionsLeastColumnAndRow)
{
    const PasteCase cases[] = {
        {"block at a single cell",
         {{3, 3}, {4, 3}, {3, 4}, {4, 4}},
         {{10, 1}},
         {{10, 1}, {11, 1}, {10, 2}, {11, 2}}},
        {"anchor from two cells", {{0, 0}}, {{5, 1}, {2, 4}}, {{2, 1}}},
        {"hole in the clipboard", {{1, 1}, {3, 1}}, {{6, 6}}, {{6, 6}, {8, 6}}},
        {"clipped at the right and bottom",
         {{0, 0}, {1, 0}, {0, 1}, {1, 1}},
         {{15, 15}},
         {{15, 15}, {-1, -1}, {-1, -1}, {-1, -1}}},
    };
    for (const PasteCase& c : cases) {
        SCOPED_TRACE(c.name);
        memset(MapGrid, 0, sizeof(MapGrid));
        memset(SelectionMask, 0, sizeof(SelectionMask));
        for (size_t i = 0; i < c.copied.size(); i++) {
            Cell(c.copied[i].column, c.copied[i].row) = (ChipNumber)(10 + i);
            Mask(c.copied[i].column, c.copied[i].row) = 1;
        }
        Command(IDM_COPY);
        ASSERT_FALSE(HasSelection());
        std::vector<ChipNumber> before(MapGrid, MapGrid + MAP_CELL_COUNT);
        for (const CellPos& s : c.selected) {
            Mask(s.column, s.row) = 1;
        }
        InitUndoJournal();
        Command(IDM_PASTE);
        EXPECT_EQ(AnswerBox(), "");
        EXPECT_FALSE(HasSelection());
        std::vector<ChipNumber> expected = before;
        int writes = 0;
        for (size_t i = 0; i < c.written.size(); i++) {
            if (c.written[i].column >= 0) {
                expected[c.written[i].row * MAP_MAX_SIDE + c.written[i].column] = (ChipNumber)(10 + i);
                writes++;
            }
        }
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), MapGrid));
        EXPECT_EQ(UndoCount(), writes);
    }
}

TEST_F(Clipboard, PasteBeforeAnyCopyWritesNothingAndClearsTheSelection)
{
    Mask(2, 2) = 1;
    Command(IDM_PASTE);
    EXPECT_FALSE(HasSelection());
    EXPECT_TRUE(UndoEmpty);
}

// Cells whose selection byte carries the band mark are not the user's selection.
TEST_F(Clipboard, CutRecordsOnlyTheCellsThatHeldChipsAndLeavesBandMarkedCells)
{
    Cell(1, 1) = 3;
    Cell(2, 1) = 0;
    Cell(3, 1) = 4;
    Cell(5, 5) = 8;
    Mask(1, 1) = Mask(2, 1) = Mask(3, 1) = 1;
    Mask(5, 5) = BAND_MARK;
    Command(IDM_CUT);
    EXPECT_EQ(Cell(1, 1), 0);
    EXPECT_EQ(Cell(3, 1), 0);
    EXPECT_EQ(Cell(5, 5), 8);
    EXPECT_FALSE(HasSelection());
    EXPECT_EQ(ClipMask[5 * MAP_MAX_SIDE + 5], BAND_MARK) << "the whole mask is taken";
    Undo();
    EXPECT_EQ(Cell(3, 1), 4);
    EXPECT_EQ(Cell(1, 1), 0);
    Undo();
    EXPECT_EQ(Cell(1, 1), 3);
    EXPECT_TRUE(UndoEmpty);
}

TEST_F(Clipboard, CopyLeavesTheMapAndJournalAndDropsTheSelection)
{
    Cell(2, 2) = 5;
    Mask(2, 2) = 1;
    Command(IDM_COPY);
    EXPECT_EQ(Cell(2, 2), 5);
    EXPECT_TRUE(UndoEmpty);
    EXPECT_FALSE(HasSelection());
    EXPECT_TRUE(HasClip());
}

// Clipboard cells beyond a shrunken map neither count for the box nor get pasted.
TEST_F(Clipboard, ClipboardCellsBeyondTheMapCountOnlyWhileTheMapReachesThem)
{
    MapWidth = 20;
    MapHeight = 20;
    Cell(1, 1) = 4;
    Cell(15, 15) = 6;
    Mask(1, 1) = Mask(15, 15) = 1;
    Command(IDM_COPY);
    MapWidth = 10;
    MapHeight = 10;
    EXPECT_TRUE(HasClip());
    Mask(0, 0) = 1;
    Command(IDM_PASTE);
    EXPECT_EQ(Cell(0, 0), 4) << "the box starts at (1, 1) without the far cell";
    EXPECT_EQ(Cell(14, 14), 0);

    MapWidth = 20;
    MapHeight = 20;
    Cell(0, 0) = 0;
    Mask(0, 0) = 1;
    Command(IDM_PASTE);
    EXPECT_EQ(Cell(0, 0), 4);
    EXPECT_EQ(Cell(14, 14), 6) << "the far cell counts again";

    memset(ClipMask, 0, sizeof(ClipMask));
    ClipMask[15 * MAP_MAX_SIDE + 15] = 1;
    MapWidth = 10;
    MapHeight = 10;
    EXPECT_FALSE(HasClip());
}

TEST_F(Clipboard, SelectionCommandsDoNothingOutsideSelectModeAndCellCommandsNothingInIt)
{
    Cell(1, 1) = 5;
    Mask(1, 1) = 1;
    ClipGrid[0] = 9;
    ClipMask[0] = 1;
    ContextAt(1, 1);
    POINT point = ContextPoint;
    for (int mode : {MODE_DRAW, MODE_FILL}) {
        EditMode = mode;
        for (UINT id : {IDM_CUT, IDM_COPY, IDM_PASTE, IDM_DESELECT_CELL}) {
            Command(id);
        }
    }
    EXPECT_EQ(Cell(1, 1), 5);
    EXPECT_EQ(Mask(1, 1), 1);
    EXPECT_EQ(ClipMask[1 * MAP_MAX_SIDE + 1], 0);
    EXPECT_EQ(ContextPoint.x, point.x) << "the point is kept";
    EditMode = MODE_SELECT;
    Command(IDM_ERASE_CELL);
    Command(IDM_FILL_HERE);
    EXPECT_EQ(Cell(1, 1), 5);
    EXPECT_EQ(Cell(0, 0), 0);
}

TEST_F(Clipboard, SelectAllWorksInEveryModeAndClearFollowsTheMode)
{
    EditMode = MODE_DRAW;
    Command(IDM_SELECT_ALL);
    EXPECT_EQ(Mask(0, 0), 1);
    EXPECT_EQ(Mask(15, 15), 1);
    EXPECT_EQ(Mask(16, 0), 0) << "only the map in use";
    Cell(3, 3) = 2;
    EditMode = MODE_SELECT;
    Command(IDM_CLEAR);
    EXPECT_FALSE(HasSelection());
    EXPECT_EQ(Cell(3, 3), 2);
    EditMode = MODE_FILL;
    Command(IDM_CLEAR);
    EXPECT_EQ(Cell(3, 3), 0);
    Undo();
    EXPECT_EQ(Cell(3, 3), 2);
}

// The erase writes the store itself: no record, and cells beyond the map in use are reached.
TEST_F(Clipboard, EraseAndDeselectActOnTheContextCellEvenBeyondTheMap)
{
    EditMode = MODE_DRAW;
    Cell(17, 2) = 6;
    ContextAt(17, 2);
    Command(IDM_ERASE_CELL);
    EXPECT_EQ(Cell(17, 2), 0);
    EXPECT_TRUE(UndoEmpty);
    EXPECT_NE(ContextPoint.x, -1);

    EditMode = MODE_SELECT;
    Mask(17, 2) = 1;
    Command(IDM_DESELECT_CELL);
    EXPECT_EQ(Mask(17, 2), 0);
}

TEST_F(Clipboard, FillHereFillsFromTheContextCellWithTheCurrentChip)
{
    EditMode = MODE_FILL;
    for (int column = 0; column < 16; column++) {
        Cell(column, 4) = 3;  // a wall that stops the fill
    }
    ContextAt(2, 2);
    Command(IDM_FILL_HERE);
    EXPECT_EQ(Cell(0, 0), 1);
    EXPECT_EQ(Cell(15, 3), 1);
    EXPECT_EQ(Cell(0, 5), 0);
    EXPECT_EQ(Cell(2, 4), 3);
}

}  // namespace
