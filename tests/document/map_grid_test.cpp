// The grids and their primitives: SetCell, clearing, selection and the clipboard scan.
#include <vector>

#include "tests/document/document_fixture.h"

namespace {

using MapGridTest = DocumentTest;

// The map is 20 x 10, so 20 and 10 are the first column and row outside it, while -1 would index
// before MapGrid; (3, 3) already holds 7. None of these may store or record anything.
TEST_F(MapGridTest, SetCellRefusesCellsOutsideTheMapAndUnchangedValues)
{
    MapWidth = 20;
    MapHeight = 10;
    Cell(3, 3) = 7;
    struct Case {
        int column;
        int row;
        ChipNumber value;
    } refused[] = {{-1, 0, 1}, {20, 0, 1}, {0, -1, 1}, {0, 10, 1}, {400, 0, 1}, {3, 3, 7}};
    for (const Case& c : refused) {
        SCOPED_TRACE(testing::Message() << c.column << "," << c.row);
        EXPECT_FALSE(SetCell(c.column, c.row, c.value, true));
    }
    EXPECT_EQ(Cell(3, 3), 7);
    // Row 10 lies outside the map but inside MapGrid, so a wrongly accepted store would show here.
    EXPECT_EQ(Cell(0, 10), 0);
    EXPECT_EQ(UndoTop, -1);
    EXPECT_EQ(UndoEmpty, 1);
}

TEST_F(MapGridTest, SetCellRecordsTheOldValueThenStores)
{
    Cell(3, 5) = 9;
    EXPECT_TRUE(SetCell(3, 5, 12, true));
    EXPECT_EQ(Cell(3, 5), 12);
    ASSERT_EQ(UndoTop, 0);
    EXPECT_EQ(UndoJournal[0].column, 3);
    EXPECT_EQ(UndoJournal[0].row, 5);
    EXPECT_EQ(UndoJournal[0].value, 9);
    EXPECT_EQ(UndoEmpty, 0);
    EXPECT_EQ(RedoEmpty, 1);
}

TEST_F(MapGridTest, ClearMapRecordsNonEmptyCellsInRowMajorOrderAndSparesHiddenOnes)
{
    ClearMap();
    EXPECT_EQ(UndoTop, -1);

    Cell(5, 2) = 1;
    Cell(1, 9) = 2;
    Cell(7, 2) = 3;
    Cell(20, 0) = 4;  // outside the 16 x 16 in use
    ClearMap();
    ASSERT_EQ(UndoTop, 2);
    // Row by row, not in the order painted: (7, 2) was set after (1, 9) but is recorded before it.
    int expected[3][3] = {{5, 2, 1}, {7, 2, 3}, {1, 9, 2}};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(UndoJournal[i].column, expected[i][0]);
        EXPECT_EQ(UndoJournal[i].row, expected[i][1]);
        EXPECT_EQ(UndoJournal[i].value, expected[i][2]);
    }
    EXPECT_EQ(Cell(5, 2), 0);
    EXPECT_EQ(Cell(20, 0), 4);
}

TEST_F(MapGridTest, HiddenCellsComeBackWhenTheSizeGrows)
{
    MapWidth = 30;
    ASSERT_TRUE(SetCell(20, 4, 8, false));
    MapWidth = 16;
    EXPECT_FALSE(SetCell(20, 4, 1, false));
    MapWidth = 30;
    EXPECT_EQ(Cell(20, 4), 8);
}

TEST_F(MapGridTest, SelectionScansOnlyTheMapInUse)
{
    EXPECT_FALSE(HasSelection());
    SelectionMask[20] = 1;  // column 20 of row 0 lies outside the map
    EXPECT_FALSE(HasSelection());
    // A band being dragged counts before any cell holds 1.
    SelectionMask[2 * MAP_MAX_SIDE + 3] = BAND_MARK;
    EXPECT_TRUE(HasSelection());

    // SelectAll has to write exactly 1 and drop the band bit, not only set the lowest bit.
    SelectionMask[5] = BAND_MARK | 1;
    SelectAll();
    int inUse = 0;
    for (int row = 0; row < MAP_MAX_SIDE; row++) {
        for (int column = 0; column < MAP_MAX_SIDE; column++) {
            BYTE b = SelectionMask[row * MAP_MAX_SIDE + column];
            // Cells in use must hold 1 and hidden ones 0, except (20, 0), which was marked above
            // and is left open here.
            if (column < 16 && row < 16) {
                EXPECT_EQ(b, 1) << column << "," << row;
                inUse++;
            } else if (!(column == 20 && row == 0)) {
                EXPECT_EQ(b, 0) << column << "," << row;
            }
        }
    }
    EXPECT_EQ(inUse, 256);

    ClearSelection();
    // The whole mask is checked, so ClearSelection must reach hidden cells such as (20, 0) too,
    // unlike HasSelection.
    for (BYTE b : SelectionMask) {
        ASSERT_EQ(b, 0);
    }
}

TEST_F(MapGridTest, ClipboardFromOutsideTheCurrentSizeReadsAsEmpty)
{
    EXPECT_FALSE(HasClip());
    MapWidth = MapHeight = 30;
    ClipMask[25 * MAP_MAX_SIDE + 25] = 1;
    EXPECT_TRUE(HasClip());
    // The mask byte at (25, 25) stays set; only the size shrinks, so HasClip must follow MapWidth
    // and MapHeight.
    MapWidth = MapHeight = 16;
    EXPECT_FALSE(HasClip());
}

// A row stored at once leaves the map and the journal as storing its cells one by one does,
// also around the ring's wrap and with records waiting to be redone.
TEST_F(MapGridTest, SetCellRunActsAsSetCellForEachCellInTurn)
{
    struct Snapshot {
        std::vector<ChipNumber> map;
        std::vector<int> journal;
        int top;
        BYTE undoEmpty, redoEmpty, wrapped;
        bool operator==(const Snapshot&) const = default;
    };
    auto snapshot = [] {
        Snapshot s{std::vector<ChipNumber>(MapGrid, MapGrid + MAP_CELL_COUNT),
                   {},
                   UndoTop,
                   UndoEmpty,
                   RedoEmpty,
                   UndoWrapped};
        for (const UndoRecord& r : UndoJournal) {
            s.journal.insert(s.journal.end(), {r.column, r.row, r.value});
        }
        return s;
    };
    // A run from column -4 with 10 values must skip the first four and put values[4], which is 5,
    // in column 0; one from column 10 with 20 values ends after six. 40 changes with 25 undone
    // leave 15 to undo and 25 to redo.
    struct Case {
        const char* name;
        int changesBefore, undosBefore;
        int column, row, count;
    } cases[] = {
        {"a whole row", 0, 0, 0, 3, 16},
        {"starting left of the map", 5, 0, -4, 2, 10},
        {"running past the map's right edge", 5, 0, 10, 2, 20},
        {"a row below the map", 5, 0, 0, 16, 16},
        {"with records waiting to be redone", 40, 25, 0, 5, 16},
        {"across the ring's wrap", 1015, 0, 0, 7, 16},
        {"after the wrap, with records to redo", 1100, 10, 2, 9, 13},
        {"with the ring full and nothing to redo", 2040, 0, 0, 11, 16},
    };
    // Twenty is the largest count in the cases; a longer run would read past the end.
    std::vector<ChipNumber> values(20);
    for (size_t i = 0; i < values.size(); i++) {
        // On an empty row, 16 values bring 10 changes, as indices 0, 3, 6, 9, 12 and 15 hold 0.
        values[i] = i % 3 == 0 ? 0 : (ChipNumber)(i % 7 + 1);  // some cells already hold their value
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Snapshot results[2];
        for (int way = 0; way < 2; way++) {
            // A fresh start for each way; without it the second would run on the first one's map
            // and journal.
            SetUp();
            for (int i = 0; i < c.changesBefore; i++) {
                // Walks the 256 cells row by row and then starts over; as Change always alters the
                // value, each step adds one record.
                Change(i % 16, (i / 16) % 16);
            }
            for (int i = 0; i < c.undosBefore; i++) {
                Undo();
            }
            if (way == 0) {
                for (int i = 0; i < c.count; i++) {
                    SetCell(c.column + i, c.row, values[i], false);
                }
            } else {
                SetCellRun(c.column, c.row, values.data(), c.count);
            }
            // The hidden counts of the journal show in what Undo and Redo do next.
            Undo();
            Undo();
            Redo();
            results[way] = snapshot();
        }
        // Equality covers each journal slot, even ones no longer in reach of Undo or Redo, so
        // SetCellRun must leave the same leftovers.
        EXPECT_TRUE(results[0] == results[1]);
    }
}

}  // namespace
