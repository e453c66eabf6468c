// The menus of the running program: the Edit and View popups' states as they open by key and
// by pointer, the context menus at the pointer, and the accelerators judged against the
// states of the last opening.
#include <gtest/gtest.h>

#include "app/main_window.h"
#include "app/menus.h"
#include "document/map_grid.h"
#include "document/undo_journal.h"
#include "resources/resource.h"
#include "tests/app/scenario.h"
#include "tools/edit_mode.h"
#include "view/map_render.h"

using namespace scenario;

namespace {

ChipNumber& Cell(int column, int row)
{
    return MapGrid[row * MAP_MAX_SIDE + column];
}

HMENU BarPopup(int position)
{
    return GetSubMenu(GetMenu(MainWindow), position);
}

// An item the menu does not hold reads as neither grayed nor checked.
bool HasState(HMENU menu, UINT id, UINT flag)
{
    UINT state = GetMenuState(menu, id, MF_BYCOMMAND);
    return state != (UINT)-1 && (state & flag) != 0;
}

bool Grayed(HMENU menu, UINT id)
{
    return HasState(menu, id, MF_GRAYED);
}

bool Checked(HMENU menu, UINT id)
{
    return HasState(menu, id, MF_CHECKED);
}

// The open popup surface, 0 when none is open.
backend::SurfaceId OpenPopup(headless::SurfaceInfo* out = nullptr)
{
    for (const headless::SurfaceInfo& info : headless::Surfaces()) {
        if (info.kind == backend::SurfaceKind::Popup && info.visible) {
            if (out != nullptr) {
                *out = info;
            }
            return info.id;
        }
    }
    return 0;
}

void OpenEditByKey()
{
    headless::Key('E', headless::MOD_ALT);
    headless::RunUntilIdle();
}

void CloseMenus()
{
    while (OpenPopup() != 0) {
        headless::Key(VK_ESCAPE);
    }
    headless::Key(VK_ESCAPE);  // leaves the bar itself
    headless::RunUntilIdle();
}

// Moves the pointer to the middle of a cell of the unscrolled view.
void PointAtCell(int column, int row)
{
    int sx, sy;
    ViewToScreen(16 * column + 3 + 8, 16 * row + 3 + 8, &sx, &sy);
    headless::MovePointer(sx, sy);
}

void RightClickCell(int column, int row)
{
    int sx, sy;
    ViewToScreen(16 * column + 3 + 8, 16 * row + 3 + 8, &sx, &sy);
    headless::Click(sx, sy, backend::BUTTON_RIGHT);
    headless::RunUntilIdle();
}

struct EditState {
    bool undoGrayed, redoGrayed, cutGrayed, copyGrayed, pasteGrayed, selectAllGrayed;
    UINT radio;
};

EditState ReadEditState()
{
    HMENU edit = BarPopup(1);
    UINT radio = 0;
    for (UINT id = IDM_MODE_SELECT; id <= IDM_MODE_FILL; id++) {
        if (Checked(edit, id)) {
            radio = radio == 0 ? id : 1;  // 1 marks more than one mark
        }
    }
    return EditState{Grayed(edit, IDM_UNDO),
                     Grayed(edit, IDM_REDO),
                     Grayed(edit, IDM_CUT),
                     Grayed(edit, IDM_COPY),
                     Grayed(edit, IDM_PASTE),
                     Grayed(edit, IDM_SELECT_ALL),
                     radio};
}

// An empty map, clipboard and journal; when `full`, one change to undo, one to redo and
// the clipboard holding the cell at `clipCell`.
void ResetDocument(bool full, int clipCell)
{
    memset(MapGrid, 0, sizeof(MapGrid));
    memset(ClipMask, 0, sizeof(ClipMask));
    InitUndoJournal();
    if (full) {
        SetCell(0, 0, 5, false);
        SetCell(1, 0, 5, false);
        Undo();
        ClipMask[clipCell] = 1;
    }
}

TEST(EditMenu, StatesFollowModeClipboardAndJournalAtEachOpening)
{
    headless::Start({});
    for (int mode : {MODE_SELECT, MODE_DRAW, MODE_FILL}) {
        for (bool full : {false, true}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << (full ? " full" : " empty"));
            ResetDocument(full, 3 * MAP_MAX_SIDE + 2);
            EditMode = mode;
            OpenEditByKey();
            ASSERT_NE(OpenPopup(), 0u);
            EditState s = ReadEditState();
            CloseMenus();
            bool select = mode == MODE_SELECT;
            EXPECT_EQ(s.undoGrayed, !full);
            EXPECT_EQ(s.redoGrayed, !full);
            EXPECT_EQ(s.cutGrayed, !select);
            EXPECT_EQ(s.copyGrayed, !select);
            EXPECT_EQ(s.selectAllGrayed, !select);
            EXPECT_EQ(s.pasteGrayed, !(select && full));
            EXPECT_EQ(s.radio, (UINT)(IDM_MODE_SELECT + mode));
            EXPECT_FALSE(Grayed(BarPopup(1), IDM_CLEAR));
            EXPECT_FALSE(Grayed(BarPopup(1), IDM_MAP_SIZE));
        }
    }
}

TEST(EditMenu, OpensByPointerWithItsStatesRefreshedAndKeepsThemUntilTheNextOpening)
{
    headless::Start({});
    EXPECT_FALSE(Grayed(BarPopup(1), IDM_CUT)) << "the resource's states before the first opening";
    int sx = 100, sy = 10;  // over the Edit title, after the File title
    headless::SurfaceToScreen(MainSurface(), &sx, &sy);
    headless::Click(sx, sy);
    headless::RunUntilIdle();
    ASSERT_NE(OpenPopup(), 0u);
    EXPECT_TRUE(Grayed(BarPopup(1), IDM_CUT));  // draw mode
    EXPECT_TRUE(Checked(BarPopup(1), IDM_MODE_DRAW));
    headless::Click(sx, sy);  // the open title closes it
    headless::RunUntilIdle();
    EXPECT_EQ(OpenPopup(), 0u);
    EditMode = MODE_SELECT;
    EXPECT_TRUE(Grayed(BarPopup(1), IDM_CUT)) << "nothing but an opening refreshes the states";
}

TEST(ViewMenu, ShowsTheGridCheckedFromTheFirstOpeningAndTogglesItByKey)
{
    headless::Start({});
    EXPECT_FALSE(Checked(BarPopup(2), IDM_GRID));
    headless::Key('V', headless::MOD_ALT);
    headless::RunUntilIdle();
    EXPECT_TRUE(Checked(BarPopup(2), IDM_GRID));
    headless::Key('G');  // the item's access key chooses it
    headless::RunUntilIdle();
    EXPECT_EQ(OpenPopup(), 0u);
    EXPECT_EQ(ShowGrid, 0);
    headless::Key('V', headless::MOD_ALT);
    headless::RunUntilIdle();
    EXPECT_FALSE(Checked(BarPopup(2), IDM_GRID));
    CloseMenus();
}

// The popup of each mode opens at the pointer, and every item it lists is a command of that
// mode: never the item of the mode already in use.
TEST(ContextMenu, OpensAtThePointerWithoutTheCurrentModesItem)
{
    headless::Start({});
    for (int mode : {MODE_SELECT, MODE_DRAW, MODE_FILL}) {
        SCOPED_TRACE(mode);
        EditMode = mode;
        RightClickCell(4, 5);
        headless::SurfaceInfo popup;
        ASSERT_NE(OpenPopup(&popup), 0u);
        int sx, sy;
        ViewToScreen(16 * 4 + 3 + 8, 16 * 5 + 3 + 8, &sx, &sy);
        EXPECT_EQ(popup.x, sx);
        EXPECT_EQ(popup.y, sy);
        EXPECT_EQ(ContextPoint.x, sx);
        EXPECT_EQ(ContextPoint.y, sy);
        HMENU menu = LoadMenuA(AppInstance, MAKEINTRESOURCEA(IDR_CONTEXT_MENU));
        HMENU shown = GetSubMenu(menu, mode);
        EXPECT_EQ(GetMenuState(shown, IDM_MODE_SELECT + mode, MF_BYCOMMAND), (UINT)-1);
        for (int other = 0; other < 3; other++) {
            if (other != mode) {
                EXPECT_NE(GetMenuState(shown, IDM_MODE_SELECT + other, MF_BYCOMMAND), (UINT)-1);
            }
        }
        DestroyMenu(menu);
        headless::Key(VK_ESCAPE);
        headless::RunUntilIdle();
        EXPECT_EQ(OpenPopup(), 0u);
    }
}

// The menu opens at the press of F10, and stays open whichever key is let go first; once it is
// closed, the menu bar is not selected either.
TEST(ContextMenu, ShiftF10OpensAtTheMouseCursorWhicheverKeyIsReleasedFirst)
{
    struct Case {
        const char* name;
        int firstUp, secondUp;
    } cases[] = {
        {"Shift let go first", VK_SHIFT, VK_F10},
        {"F10 let go first", VK_F10, VK_SHIFT},
    };
    headless::Start({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PointAtCell(2, 2);
        headless::KeyDown(VK_SHIFT);
        headless::KeyDown(VK_F10);
        headless::SurfaceInfo popup;
        ASSERT_NE(OpenPopup(&popup), 0u);
        int sx, sy;
        ViewToScreen(16 * 2 + 3 + 8, 16 * 2 + 3 + 8, &sx, &sy);
        EXPECT_EQ(popup.x, sx);
        EXPECT_EQ(popup.y, sy);
        headless::KeyUp(c.firstUp);
        headless::KeyUp(c.secondUp);
        EXPECT_EQ(OpenPopup(), popup.id);
        headless::Key(VK_ESCAPE);
        EXPECT_EQ(OpenPopup(), 0u);
        // With the bar selected, Down would open its first popup.
        headless::Key(VK_DOWN);
        EXPECT_EQ(OpenPopup(), 0u);
    }
}

// The erase acts on the cell where the menu opened, not on the one under the pointer when the
// item is chosen, and keeps no undo record.
TEST(ContextMenu, EraseThisCellChosenByKeyActsOnTheCellWhereTheMenuOpened)
{
    headless::Start({});
    Cell(3, 3) = 7;
    Cell(6, 6) = 7;
    SetCell(0, 0, 9, false);
    RightClickCell(3, 3);
    PointAtCell(6, 6);
    headless::Key('D');
    headless::RunUntilIdle();
    EXPECT_EQ(OpenPopup(), 0u);
    EXPECT_EQ(Cell(3, 3), 0);
    EXPECT_EQ(Cell(6, 6), 7);
    Undo();
    EXPECT_EQ(Cell(3, 3), 0) << "the erase has no undo record";
    EXPECT_EQ(Cell(0, 0), 0) << "the journal's last change is undone instead";
}

// The select-mode popup's first item is cut; with nothing selected it takes the cell under
// the menu's opening point.
TEST(ContextMenu, CutChosenByPointerTakesTheCellUnderTheMenu)
{
    headless::Start({});
    EditMode = MODE_SELECT;
    Cell(2, 1) = 4;
    RightClickCell(2, 1);
    headless::SurfaceInfo popup;
    ASSERT_NE(OpenPopup(&popup), 0u);
    headless::Click(popup.x + 30, popup.y + 8);
    headless::RunUntilIdle();
    EXPECT_EQ(OpenPopup(), 0u);
    EXPECT_EQ(Cell(2, 1), 0);
    EXPECT_EQ(ClipGrid[1 * MAP_MAX_SIDE + 2], 4);
    EXPECT_EQ(ClipMask[1 * MAP_MAX_SIDE + 2], 1);
    EXPECT_EQ(ContextPoint.x, -1);
}

// Grayed items can be highlighted but not chosen, so the keys count every item but separators.
TEST(ContextMenu, UndoAndRedoAreChosenByKeyInTheDrawPopup)
{
    headless::Start({});
    SetCell(1, 1, 3, false);
    RightClickCell(5, 5);
    headless::Key(VK_DOWN);
    headless::Key(VK_RETURN);
    headless::RunUntilIdle();
    EXPECT_EQ(Cell(1, 1), 0) << "undo was chosen";
    RightClickCell(5, 5);
    headless::Key(VK_DOWN);
    headless::Key(VK_DOWN);
    headless::Key(VK_RETURN);
    headless::RunUntilIdle();
    EXPECT_EQ(Cell(1, 1), 3) << "redo was chosen";
    RightClickCell(5, 5);
    for (int k = 0; k < 3; k++) {
        headless::Key(VK_DOWN);
    }
    headless::Key(VK_RETURN);
    headless::RunUntilIdle();
    EXPECT_EQ(EditMode, MODE_SELECT);
}

// Each context popup grays undo, redo and paste by the journal and the clipboard, and
// leaves the items it does not hold alone.
TEST(ContextMenu, StatesFollowTheJournalAndClipboard)
{
    headless::Start({});
    for (bool full : {false, true}) {
        SCOPED_TRACE(full ? "full" : "empty");
        ResetDocument(full, 0);
        HMENU menu = LoadMenuA(AppInstance, MAKEINTRESOURCEA(IDR_CONTEXT_MENU));
        for (int mode = 0; mode < 3; mode++) {
            HMENU popup = GetSubMenu(menu, mode);
            UpdateContextMenuState(popup);
            if (mode == MODE_SELECT) {
                EXPECT_EQ(Grayed(popup, IDM_PASTE), !full);
                EXPECT_FALSE(Grayed(popup, IDM_CUT));
                EXPECT_EQ(GetMenuState(popup, IDM_UNDO, MF_BYCOMMAND), (UINT)-1);
            } else {
                EXPECT_EQ(Grayed(popup, IDM_UNDO), !full);
                EXPECT_EQ(Grayed(popup, IDM_REDO), !full);
                EXPECT_FALSE(Grayed(popup, IDM_ERASE_CELL));
            }
            for (UINT id = IDM_MODE_SELECT; id <= IDM_MODE_FILL; id++) {
                EXPECT_FALSE(Checked(popup, id)) << "no radio marks";
            }
        }
        DestroyMenu(menu);
    }
}

TEST(Accelerators, CtrlADoesNothingAndSpaceCyclesTheModes)
{
    headless::Start({});
    EditMode = MODE_SELECT;
    headless::Key('A', headless::MOD_CTRL);
    headless::RunUntilIdle();
    EXPECT_FALSE(HasSelection());
    const int cycle[] = {MODE_DRAW, MODE_FILL, MODE_SELECT};
    for (int next : cycle) {
        headless::Key(VK_SPACE);
        headless::RunUntilIdle();
        EXPECT_EQ(EditMode, next);
    }
}

TEST(Accelerators, ClipboardKeysDoNothingInDrawMode)
{
    headless::Start({});
    Cell(1, 1) = 6;
    SelectionMask[1 * MAP_MAX_SIDE + 1] = 1;
    ClipMask[0] = 1;
    ClipGrid[0] = 8;
    for (int key : {'X', 'C', 'V'}) {
        headless::Key(key, headless::MOD_CTRL);
        headless::RunUntilIdle();
    }
    EXPECT_EQ(Cell(1, 1), 6);
    EXPECT_EQ(SelectionMask[1 * MAP_MAX_SIDE + 1], 1);
    EXPECT_EQ(ClipGrid[0], 8);
    EXPECT_EQ(ClipMask[1 * MAP_MAX_SIDE + 1], 0);
}

// Ctrl+Z is held back while the Edit popup last showed undo grayed, even after edits, until
// the popup opens again; Space, on no menu, is never held back.
TEST(Accelerators, AGrayedUndoStaysGrayedUntilTheEditPopupOpensAgain)
{
    headless::Start({});
    OpenEditByKey();
    CloseMenus();
    ASSERT_TRUE(Grayed(BarPopup(1), IDM_UNDO));
    SetCell(2, 2, 5, false);
    headless::Key('Z', headless::MOD_CTRL);
    headless::RunUntilIdle();
    EXPECT_EQ(Cell(2, 2), 5);
    headless::Key(VK_SPACE);
    headless::RunUntilIdle();
    EXPECT_EQ(EditMode, MODE_FILL);
    OpenEditByKey();
    CloseMenus();
    headless::Key('Z', headless::MOD_CTRL);
    headless::RunUntilIdle();
    EXPECT_EQ(Cell(2, 2), 0);
}

}  // namespace
