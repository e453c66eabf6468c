// Routes command ids to the handlers that carry them out. Each handler tests its own
// preconditions and silently does nothing when they do not hold.
#include "app/commands.h"

#include "app/main_window.h"
#include "document/file_commands.h"
#include "document/map_size_dialog.h"
#include "document/undo_journal.h"
#include "resources/resource.h"
#include "tools/clipboard_commands.h"
#include "tools/edit_mode.h"
#include "view/map_render.h"
#include "view/map_view.h"

namespace {

using CommandHandler = void (*)();

void CommandExit()
{
    // WM_CLOSE takes the same route as the window's own close button, so OnClose releases the
    // bitmaps and ends the loop before this call returns.
    SendMessageA(MainWindow, WM_CLOSE, 0, 0);
}

void CommandGrid()
{
    // Any nonzero value counts as on and goes to 0. The View menu's check mark follows when that
    // popup next opens.
    ShowGrid = ShowGrid == 0 ? 1 : 0;
    RepaintView();
}

// These two bound the dispatch table, so the id of each entry must lie between them: one outside
// would be written past the array's ends.
constexpr int FIRST_COMMAND = IDM_NEW;
constexpr int LAST_COMMAND = IDM_GRID;

struct CommandEntry {
    int id;
    CommandHandler handler;
};

// Every command id has its entry.
const CommandEntry COMMANDS[] = {
    {IDM_NEW, NewCommand},
    {IDM_OPEN, OpenCommand},
    {IDM_SAVE, SaveCommand},
    {IDM_SAVE_AS, SaveAsCommand},
    {IDM_EXIT, CommandExit},
    {IDM_MAP_SIZE, ShowMapSizeDialog},
    {IDM_UNDO, Undo},
    {IDM_REDO, Redo},
    {IDM_CLEAR, ClearCommand},
    {IDM_MODE_SELECT, ModeSelectCommand},
    {IDM_MODE_DRAW, ModeDrawCommand},
    {IDM_MODE_FILL, ModeFillCommand},
    {IDM_CUT, CutCommand},
    {IDM_COPY, CopyCommand},
    {IDM_PASTE, PasteCommand},
    {IDM_NEXT_MODE, NextModeCommand},
    {IDM_SELECT_ALL, SelectAllCommand},
    {IDM_DESELECT_CELL, DeselectCellCommand},
    {IDM_ERASE_CELL, EraseCellCommand},
    {IDM_FILL_HERE, FillHereCommand},
    {IDM_GRID, CommandGrid},
};

}  // namespace

void RunCommand(WORD id)
{
    // Static storage starts as null, so an id inside the range without an entry stays null and is
    // ignored below.
    static CommandHandler table[LAST_COMMAND - FIRST_COMMAND + 1];
    static bool built = false;
    if (!built) {
        for (const CommandEntry& entry : COMMANDS) {
            table[entry.id - FIRST_COMMAND] = entry.handler;
        }
        built = true;
    }
    // Palette button ids never get here, as the main window filters them out; other stray ids stop
    // before the subtraction could index outside the table.
    if (id < FIRST_COMMAND || id > LAST_COMMAND) {
        return;
    }
    CommandHandler handler = table[id - FIRST_COMMAND];
    if (handler != nullptr) {
        handler();
    }
}
