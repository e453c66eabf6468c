// The undo journal before and after its ring wraps.
#include <deque>
#include <random>
#include <vector>

#include "tests/document/document_fixture.h"

namespace {

using UndoJournalTest = DocumentTest;

// The program's own start, before any fixture resets the journal.
TEST(UndoJournalStart, EverySlotIsUnwrittenAndBothItemsGrayed)
{
    for (const UndoRecord& record : UndoJournal) {
        ASSERT_EQ(record.column, -1);
    }
    EXPECT_EQ(UndoTop, -1);
    EXPECT_EQ(UndoEmpty, 1);
    EXPECT_EQ(RedoEmpty, 1);
    EXPECT_EQ(UndoWrapped, 0);
}

TEST_F(UndoJournalTest, NothingToUndoOrRedoAtStart)
{
    EXPECT_EQ(UndoEmpty, 1);
    EXPECT_EQ(RedoEmpty, 1);
    Cell(0, 0) = 5;
    Undo();
    Redo();
    EXPECT_EQ(Cell(0, 0), 5);
    EXPECT_EQ(UndoTop, -1);
}

TEST_F(UndoJournalTest, UndoAndRedoWalkChangesBothWays)
{
    SetCell(0, 0, 1, true);
    SetCell(1, 0, 2, true);
    SetCell(0, 0, 3, true);
    Undo();
    EXPECT_EQ(Cell(0, 0), 1);
    Undo();
    EXPECT_EQ(Cell(1, 0), 0);
    Undo();
    EXPECT_EQ(Cell(0, 0), 0);
    EXPECT_EQ(UndoTop, -1);
    EXPECT_EQ(UndoEmpty, 1);
    EXPECT_EQ(RedoEmpty, 0);
    Undo();
    EXPECT_EQ(Cell(0, 0), 0);

    Redo();
    EXPECT_EQ(Cell(0, 0), 1);
    EXPECT_EQ(UndoEmpty, 0);
    Redo();
    EXPECT_EQ(Cell(1, 0), 2);
    EXPECT_EQ(RedoEmpty, 0);
    Redo();
    EXPECT_EQ(Cell(0, 0), 3);
    EXPECT_EQ(RedoEmpty, 1);
    Redo();
    EXPECT_EQ(Cell(0, 0), 3);
    EXPECT_EQ(UndoTop, 2);
}

TEST_F(UndoJournalTest, NewChangeAfterUndoTakesTheNextRedoSlotAndKeepsTheRest)
{
    SetCell(0, 0, 1, false);
    SetCell(1, 0, 2, false);
    SetCell(2, 0, 3, false);
    Undo();
    Undo();
    SetCell(5, 5, 9, false);
    EXPECT_EQ(UndoTop, 1);
    EXPECT_EQ(UndoJournal[1].column, 5);
    EXPECT_EQ(RedoEmpty, 0);
    Redo();
    EXPECT_EQ(Cell(2, 0), 3);
    EXPECT_EQ(RedoEmpty, 1);
    EXPECT_EQ(Cell(1, 0), 0);  // its undone record was overwritten
}

TEST_F(UndoJournalTest, RedoFindsNothingAboveANewChangeThoughTheItemStaysEnabled)
{
    SetCell(0, 0, 1, false);
    SetCell(1, 0, 2, false);
    Undo();
    SetCell(2, 0, 3, false);
    EXPECT_EQ(RedoEmpty, 0);
    Redo();
    EXPECT_EQ(UndoTop, 1);
    EXPECT_EQ(Cell(1, 0), 0);
    EXPECT_EQ(Cell(2, 0), 3);
}

TEST_F(UndoJournalTest, ChangeAfterUndoingEverythingStartsAtSlotZero)
{
    SetCell(0, 0, 1, false);
    SetCell(1, 0, 2, false);
    Undo();
    Undo();
    SetCell(3, 3, 4, false);
    EXPECT_EQ(UndoTop, 0);
    EXPECT_EQ(RedoEmpty, 1);
    EXPECT_EQ(UndoEmpty, 0);
}

TEST_F(UndoJournalTest, HiddenCellIsStillUndone)
{
    MapWidth = 30;
    SetCell(20, 1, 6, false);
    MapWidth = 16;
    Undo();
    EXPECT_EQ(Cell(20, 1), 0);
    Redo();
    EXPECT_EQ(Cell(20, 1), 6);
}

TEST_F(UndoJournalTest, FullRingBeforeAndAtTheWrap)
{
    MapWidth = MapHeight = 400;
    for (int i = 0; i < UNDO_CAPACITY; i++) {
        Change(i % 400, i / 400);
    }
    EXPECT_EQ(UndoTop, UNDO_CAPACITY - 1);
    EXPECT_EQ(UndoWrapped, 0);
    Redo();
    EXPECT_EQ(UndoTop, UNDO_CAPACITY - 1);
    Undo();
    Redo();
    EXPECT_EQ(RedoEmpty, 1);

    Change(7, 7);
    EXPECT_EQ(UndoWrapped, 1);
    EXPECT_EQ(UndoTop, 0);
    EXPECT_EQ(UndoJournal[0].column, 7);
    EXPECT_EQ(UndoJournal[0].row, 7);
}

// After many more changes than the ring holds, Undo takes back exactly the newest 1024 and
// Redo brings all of them back, with menu flags that match what each can still do.
TEST_F(UndoJournalTest, AfterTheWrapUndoStopsAtCapacityAndRedoStopsAtTheNewest)
{
    MapWidth = MapHeight = 400;
    const int changes = 1500;
    std::vector<std::vector<ChipNumber>> after;  // the first 16 rows' worth of cells after each change
    auto snapshot = [] {
        return std::vector<ChipNumber>(MapGrid, MapGrid + 16 * MAP_MAX_SIDE);
    };
    after.push_back(snapshot());
    for (int i = 0; i < changes; i++) {
        Change(i % 37, i % 11);
        after.push_back(snapshot());
    }
    for (int i = 0; i < UNDO_CAPACITY; i++) {
        EXPECT_EQ(UndoEmpty, 0) << i;
        Undo();
        ASSERT_EQ(snapshot(), after[changes - 1 - i]) << i;
    }
    EXPECT_EQ(UndoEmpty, 1);
    EXPECT_EQ(RedoEmpty, 0);
    Undo();  // the older changes were overwritten and are gone
    EXPECT_EQ(snapshot(), after[changes - UNDO_CAPACITY]);
    for (int i = UNDO_CAPACITY - 1; i >= 0; i--) {
        EXPECT_EQ(RedoEmpty, 0) << i;
        Redo();
        ASSERT_EQ(snapshot(), after[changes - i]) << i;
    }
    EXPECT_EQ(RedoEmpty, 1);
    EXPECT_EQ(UndoEmpty, 0);
    Redo();  // never into the previous lap
    EXPECT_EQ(snapshot(), after[changes]);
    for (const UndoRecord& record : UndoJournal) {
        ASSERT_GE(record.column, 0);
    }
}

// A reference model of the journal: a stack of undoable records (at most the ring's
// capacity, the oldest dropped) and a stack of redoable ones. A new change discards only
// the record Redo would apply next. Random runs across many wraps must agree with it on
// every cell, and, once the ring has wrapped, on both menu flags.
TEST_F(UndoJournalTest, RandomRunsAgreeWithAReferenceModel)
{
    struct Record {
        int cell;
        ChipNumber value;
    };
    std::vector<ChipNumber> cells(64, 0);
    std::deque<Record> undoable;
    std::vector<Record> redoable;
    std::mt19937 random(1234);
    for (int step = 0; step < 60000; step++) {
        // Long runs of one kind reach the ends of the ring as often as its middle.
        int kind = (step / 700) % 3;
        int roll = static_cast<int>(random() % 10);
        int cell = static_cast<int>(random() % 64);
        int column = cell % 8;
        int row = cell / 8;
        if ((kind == 0 && roll < 8) || roll < 2) {
            ChipNumber value = static_cast<ChipNumber>(random() % 45);
            bool changed = SetCell(column, row, value, false);
            ASSERT_EQ(changed, cells[cell] != value);
            if (changed) {
                if (!redoable.empty()) {
                    redoable.pop_back();
                } else if (undoable.size() == UNDO_CAPACITY) {
                    undoable.pop_front();
                }
                undoable.push_back(Record{cell, cells[cell]});
                cells[cell] = value;
            }
        } else if (kind == 1 || roll < 6) {
            Undo();
            if (!undoable.empty()) {
                Record r = undoable.back();
                undoable.pop_back();
                std::swap(r.value, cells[r.cell]);
                redoable.push_back(r);
            }
        } else {
            Redo();
            if (!redoable.empty()) {
                Record r = redoable.back();
                redoable.pop_back();
                std::swap(r.value, cells[r.cell]);
                undoable.push_back(r);
            }
        }
        for (int c = 0; c < 64; c++) {
            ASSERT_EQ(Cell(c % 8, c / 8), cells[c]) << "step " << step << " cell " << c;
        }
        if (UndoWrapped) {
            ASSERT_EQ(UndoEmpty, undoable.empty() ? 1 : 0) << "step " << step;
            ASSERT_EQ(RedoEmpty, redoable.empty() ? 1 : 0) << "step " << step;
        }
        ASSERT_GE(UndoTop, -1);
        ASSERT_LT(UndoTop, UNDO_CAPACITY);
    }
    EXPECT_EQ(UndoWrapped, 1);
}

}  // namespace
