// The ring of undo records. Until the ring first wraps, the slots themselves say what can
// be undone (slots 0 to UndoTop) and redone (the written slots above it). Once it has
// wrapped every slot is written, so two counts take over that job: how many records Undo
// may still take back and how many Redo may re-apply. The counts are kept from the start
// and agree with the slots before the wrap, so one set of rules serves both phases.
#include "document/undo_journal.h"

#include "document/map_grid.h"
#include "view/map_view.h"

UndoRecord UndoJournal[UNDO_CAPACITY];
int UndoTop = -1;
BYTE UndoEmpty = 1;
BYTE RedoEmpty = 1;
BYTE UndoWrapped = 0;

namespace {

// Records that Undo can take back: UndoTop and the slots below it, going round the ring
// once it has wrapped.
int UndoCount = 0;
// Records that Redo can re-apply: the slots above UndoTop, in the order of their changes.
int RedoCount = 0;

int NextSlot(int slot)
{
    return slot == UNDO_CAPACITY - 1 ? 0 : slot + 1;
}

// Swaps the value kept in a record with the value of its cell, which is what both Undo and
// Redo do: applying a record twice gives back the cell and the record as they were.
void SwapWithCell(UndoRecord& record)
{
    ChipNumber& cell = MapGrid[record.row * MAP_MAX_SIDE + record.column];
    int current = cell;
    cell = static_cast<ChipNumber>(record.value & 0xFF);
    record.value = current;
    if (ViewWindow != nullptr) {
        InvalidateCell(record.column, record.row);
    }
}

}  // namespace

void InitUndoJournal()
{
    for (UndoRecord& record : UndoJournal) {
        record.column = -1;
    }
    // Without records no slot may be taken for one, whatever state came before.
    UndoTop = -1;
    UndoCount = 0;
    RedoCount = 0;
    UndoEmpty = 1;
    RedoEmpty = 1;
    UndoWrapped = 0;
}

namespace {

// The journal's bookkeeping, copied into locals while a run of records is written so that
// the stores of the records themselves do not make the compiler reload it for every one.
struct JournalState {
    int top;
    int undoCount;
    int redoCount;
    BYTE undoEmpty;
    BYTE redoEmpty;
    BYTE wrapped;
};

JournalState LoadState()
{
    return JournalState{UndoTop, UndoCount, RedoCount, UndoEmpty, RedoEmpty, UndoWrapped};
}

void StoreState(const JournalState& state)
{
    UndoTop = state.top;
    UndoCount = state.undoCount;
    RedoCount = state.redoCount;
    UndoEmpty = state.undoEmpty;
    RedoEmpty = state.redoEmpty;
    UndoWrapped = state.wrapped;
}

inline void Record(JournalState& state, int column, int row, int oldValue)
{
    if (state.top == -1) {
        state.undoEmpty = 0;
        state.redoEmpty = 1;
    }
    state.top++;
    if (state.top == UNDO_CAPACITY) {
        state.top = 0;
        state.wrapped = 1;
    }
    UndoJournal[state.top] = UndoRecord{column, row, oldValue};
    // The new record takes the slot of the record that Redo would have re-applied next, if
    // there is one, and the records undone before it stay reachable. Otherwise it joins the
    // undoable ones, of which the ring holds at most its capacity, the oldest being
    // overwritten.
    if (state.redoCount > 0) {
        state.redoCount--;
        state.undoCount++;
    } else if (state.undoCount < UNDO_CAPACITY) {
        state.undoCount++;
    }
    if (state.wrapped) {
        state.undoEmpty = 0;
        state.redoEmpty = state.redoCount == 0;
    }
}

}  // namespace

void RecordUndo(int column, int row, int oldValue)
{
    JournalState state = LoadState();
    Record(state, column, row, oldValue);
    StoreState(state);
}

void RecordUndoRun(int column, int row, const ChipNumber* oldValues, int count)
{
    JournalState state = LoadState();
    for (int i = 0; i < count;) {
        if (state.wrapped && state.redoCount == 0 && state.undoCount == UNDO_CAPACITY) {
            // A full ring with nothing to redo: each record takes the oldest one's slot and
            // nothing but the top moves, so the records go in up to the ring's end at once.
            state.undoEmpty = 0;
            state.redoEmpty = 1;
            int slot = state.top + 1 == UNDO_CAPACITY ? 0 : state.top + 1;
            int n = count - i < UNDO_CAPACITY - slot ? count - i : UNDO_CAPACITY - slot;
            for (int j = 0; j < n; j++) {
                UndoJournal[slot + j] = UndoRecord{column + i + j, row, oldValues[i + j]};
            }
            state.top = slot + n - 1;
            i += n;
        } else {
            Record(state, column + i, row, oldValues[i]);
            i++;
        }
    }
    StoreState(state);
}

void Undo()
{
    if (UndoCount == 0) {
        return;
    }
    SwapWithCell(UndoJournal[UndoTop]);
    UndoCount--;
    RedoCount++;
    // Before the wrap nothing lies below slot 0 and UndoTop ends at -1; after it, the ring
    // goes on at its last slot.
    UndoTop = (UndoTop == 0 && UndoWrapped) ? UNDO_CAPACITY - 1 : UndoTop - 1;
    if (UndoTop == -1 && !UndoWrapped) {
        UndoEmpty = 1;
    }
    if (UndoWrapped) {
        UndoEmpty = UndoCount == 0;
    }
    RedoEmpty = 0;
}

void Redo()
{
    if (RedoCount == 0) {
        return;
    }
    UndoTop = NextSlot(UndoTop);
    SwapWithCell(UndoJournal[UndoTop]);
    RedoCount--;
    UndoCount++;
    UndoEmpty = 0;
    if (RedoCount == 0) {
        RedoEmpty = 1;
    }
}
