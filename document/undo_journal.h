// The undo journal: a ring of the last 1024 cell changes, walked back by Undo and forward
// again by Redo.
#pragma once

#include <windows.h>

constexpr int UNDO_CAPACITY = 1024;

struct UndoRecord {
    int column = -1;  // -1 marks a slot that was never written
    int row = 0;
    int value = 0;  // what Undo or Redo puts back into the cell; only the low 8 bits count
};

extern UndoRecord UndoJournal[UNDO_CAPACITY];
extern int UndoTop;
extern BYTE UndoEmpty;
extern BYTE RedoEmpty;
extern BYTE UndoWrapped;

void InitUndoJournal();
void RecordUndo(int column, int row, int oldValue);
// Records the changes of count cells of one row from column on, as RecordUndo does for each
// of them from left to right; oldValues holds their values before the change.
void RecordUndoRun(int column, int row, const unsigned char* oldValues, int count);
void Undo();
void Redo();
