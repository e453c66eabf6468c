// The menus of the real program on a real X display, by keyboard and by pointer: the Edit
// menu opened with Alt and a letter, F10 and the arrows, the grid from the View menu, the size
// dialog by its access key, a context menu's erase, and a block copied and pasted from the
// Edit menu in select mode.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "tests/e2e/program_fixture.h"
#include "tests/e2e/x11_harness.h"
#include "tests/support/layout.h"
#include "tests/support/map_files.h"

namespace {

using namespace support::layout;
using testmap::MapCell;
using testmap::WriteMap;

constexpr int EDIT_TITLE_X = 100;  // inside the Edit title, after the File title
constexpr int VIEW_TITLE_X = 165;

int Middle(int cell)
{
    return 16 * cell + 3 + 8;
}

class RealMenus : public e2e::ProgramTest {
protected:
    void Start(const std::vector<MapCell>& cells)
    {
        ASSERT_NO_FATAL_FAILURE(ProgramTest::Start({WriteMap("menus.map", 16, 16, cells)}));
        // The window has the keyboard as on a desktop; the pointer stays off it, so that the
        // keys reach the menus through the focus alone.
        ASSERT_TRUE(session_.WaitFocus(window_, 3000)) << "the main window came up without the keyboard";
    }

    // Window position of the middle of a cell of the unscrolled view.
    int CellX(int column) { return VIEW_LEFT + Middle(column); }
    int CellY(int row) { return VIEW_TOP + Middle(row); }

    // Waits until the screen pixel at a window position is no longer the one given: a popup has
    // come up over it. Saves the screen for a look.
    bool WaitCovered(int x, int y, uint32_t under, const char* name)
    {
        for (int tries = 0; tries < 300; tries++) {
            e2e::Shot screen = session_.CaptureScreen();
            if (screen.width > 0 && screen.At(window_.x + x, window_.y + y) != under) {
                screen.SavePng(testing::TempDir() + name);
                return true;
            }
            usleep(10000);
        }
        return false;
    }

    // Covered now and still covered a moment later: the popup stayed open.
    bool StaysCovered(int x, int y, uint32_t under, const char* name)
    {
        if (!WaitCovered(x, y, under, name)) {
            return false;
        }
        usleep(300000);
        e2e::Shot screen = session_.CaptureScreen();
        return screen.width > 0 && screen.At(window_.x + x, window_.y + y) != under;
    }

    bool WaitChanged(int x, int y, uint32_t from)
    {
        for (int tries = 0; tries < 300; tries++) {
            e2e::Shot shot = session_.Capture(window_);
            if (shot.width > 0 && shot.At(x, y) != from) {
                return true;
            }
            usleep(10000);
        }
        return false;
    }

    bool WaitUncovered(int x, int y, uint32_t under)
    {
        for (int tries = 0; tries < 300; tries++) {
            e2e::Shot screen = session_.CaptureScreen();
            if (screen.width > 0 && screen.At(window_.x + x, window_.y + y) == under) {
                return true;
            }
            usleep(10000);
        }
        return false;
    }
};

TEST_F(RealMenus, TheEditMenuOpensByKeyAndByPointer)
{
    ASSERT_NO_FATAL_FAILURE(Start({}));
    // A point below the Edit title, on an empty cell, that the popup covers when it is open.
    int x = EDIT_TITLE_X + 20, y = CellY(2);
    // Alt with the title's access key opens the popup at once, and it stays open when Alt
    // comes up, here even before the letter.
    session_.Key("alt+e");
    EXPECT_TRUE(StaysCovered(x, y, CELL_GREY, "edit_menu_by_alt.png"));
    // Escape steps back to the highlighted title, a second one leaves the menu.
    session_.Key("Escape");
    EXPECT_TRUE(WaitUncovered(x, y, CELL_GREY));
    session_.Key("Escape");
    // F10 selects the bar, Right moves to the Edit title and Down opens it.
    session_.Key("F10 Right Down");
    EXPECT_TRUE(StaysCovered(x, y, CELL_GREY, "edit_menu_by_key.png"));
    session_.Key("Escape Escape");
    EXPECT_TRUE(WaitUncovered(x, y, CELL_GREY));

    session_.Click(window_, EDIT_TITLE_X, MENU_BAR_HEIGHT / 2);
    EXPECT_TRUE(WaitCovered(x, y, CELL_GREY, "edit_menu_by_pointer.png"));
    // With the pointer on the title, outside the popup, the keys still go to the menu.
    session_.Key("Escape Escape");
    EXPECT_TRUE(WaitUncovered(x, y, CELL_GREY));
    // A user's Alt pressed and released alone selects the bar, and the same again leaves it:
    // the popup then does not open on Down.
    session_.Key("alt alt Down");
    usleep(300000);
    EXPECT_TRUE(WaitUncovered(x, y, CELL_GREY));
}

TEST_F(RealMenus, TheGridGoesFromTheViewMenu)
{
    // The grid outlines the cells that hold chips; empty cells show their squares regardless.
    ASSERT_NO_FATAL_FAILURE(Start({{5, 5, 1}}));
    int outlineX = VIEW_LEFT + 16 * 5 + 3;
    ASSERT_TRUE(session_.WaitPixel(window_, outlineX, CellY(5), GRID, 3000));
    // The popup's one item lies over the palette, just below the bar.
    int itemX = VIEW_TITLE_X + 60, itemY = MENU_BAR_HEIGHT + 13;
    uint32_t under = session_.CaptureScreen().At(window_.x + itemX, window_.y + itemY);
    // By keyboard: Alt+V opens the popup with its one item highlighted, Enter chooses it.
    session_.Key("alt+v");
    ASSERT_TRUE(StaysCovered(itemX, itemY, under, "view_menu_by_key.png"));
    session_.Key("Return");
    ASSERT_TRUE(WaitChanged(outlineX, CellY(5), GRID)) << "the chip's outline stayed";
    uint32_t off = session_.Capture(window_).At(outlineX, CellY(5));
    // Its access key brings the grid back.
    session_.Key("alt+v g");
    EXPECT_TRUE(session_.WaitPixel(window_, outlineX, CellY(5), GRID, 3000)) << "the outline did not return";

    // By pointer.
    session_.Click(window_, VIEW_TITLE_X, MENU_BAR_HEIGHT / 2);
    EXPECT_TRUE(WaitCovered(itemX, itemY, under, "view_menu.png"));
    session_.Click(window_, itemX, itemY);
    EXPECT_TRUE(WaitUncovered(itemX, itemY, under));
    EXPECT_TRUE(session_.WaitPixel(window_, outlineX, CellY(5), off, 3000)) << "the chip's outline stayed";
}

TEST_F(RealMenus, TheSizeDialogFromTheEditMenuTakesAWidth)
{
    ASSERT_NO_FATAL_FAILURE(Start({}));
    int farX = VIEW_LEFT + Middle(18);
    e2e::Shot before = session_.Capture(window_);
    ASSERT_NE(before.At(farX, CellY(1)), CELL_GREY) << "the 16-column map ends well before";
    // The size item by its access key.
    session_.Key("alt+e");
    ASSERT_TRUE(WaitCovered(EDIT_TITLE_X + 20, CellY(2), CELL_GREY, "edit_menu_before_size.png"));
    session_.Key("z");
    e2e::WindowInfo dialog;
    bool opened = session_.WaitWindow("マップサイズの設定", 5000, &dialog);
    session_.CaptureScreen().SavePng(testing::TempDir() + "size_dialog.png");
    ASSERT_TRUE(opened) << "no size dialog appeared";
    // The dialog comes up with the keyboard.
    ASSERT_TRUE(session_.WaitFocus(dialog, 3000));
    session_.Key("Tab Tab End");
    EXPECT_TRUE(session_.WaitPixel(window_, farX, CellY(1), CELL_GREY, 3000));
    session_.Key("Return");
}

TEST_F(RealMenus, AContextMenusEraseEmptiesTheCellUnderIt)
{
    ASSERT_NO_FATAL_FAILURE(Start({{5, 5, 1}, {6, 5, 1}}));
    ASSERT_TRUE(session_.WaitPixel(window_, CellX(5), CellY(5), WHITE, 3000));
    session_.Click(window_, CellX(5), CellY(5), 3);
    ASSERT_TRUE(WaitCovered(CellX(6), CellY(5), WHITE, "context_menu.png"));
    session_.Key("d");
    EXPECT_TRUE(session_.WaitPixel(window_, CellX(5), CellY(5), CELL_GREY, 3000));
    EXPECT_TRUE(session_.WaitPixel(window_, CellX(6), CellY(5), WHITE, 3000));
}

TEST_F(RealMenus, ABlockIsCopiedAndPastedInSelectMode)
{
    ASSERT_NO_FATAL_FAILURE(Start({{2, 2, 1}, {3, 2, 1}, {2, 3, 1}}));
    session_.Key("space space");
    session_.Drag(window_, {{CellX(2), CellY(2)}, {CellX(3), CellY(3)}});
    ASSERT_TRUE(session_.WaitPixel(window_, VIEW_LEFT + 16 * 2 + 3, CellY(2), BLUE, 3000));
    session_.Key("ctrl+c");
    // The copy drops the selection's outline.
    ASSERT_TRUE(session_.WaitPixel(window_, VIEW_LEFT + 16 * 2 + 3, CellY(2), GRID, 3000));
    session_.Click(window_, CellX(9), CellY(8));
    ASSERT_TRUE(session_.WaitPixel(window_, VIEW_LEFT + 16 * 9 + 3, CellY(8), BLUE, 3000));
    // Paste from the Edit menu: it opens on its first item, and Up wraps round to the last and
    // climbs past the separators to the paste item. The pointer moves off the window first,
    // where the popup's hot tracking does not see it.
    session_.MovePointer(window_, window_.width + 40, 10);
    session_.Key("alt+e");
    ASSERT_TRUE(WaitCovered(EDIT_TITLE_X + 20, CellY(2), CELL_GREY, "edit_menu_for_paste.png"));
    session_.Key("Up Up Up Up Return");
    ASSERT_TRUE(session_.WaitPixel(window_, CellX(9), CellY(8), WHITE, 3000));
    e2e::Shot shot = session_.Capture(window_);
    EXPECT_EQ(shot.At(CellX(10), CellY(8)), WHITE);
    EXPECT_EQ(shot.At(CellX(9), CellY(9)), WHITE);
    EXPECT_EQ(shot.At(CellX(10), CellY(9)), CELL_GREY) << "the empty cell of the block stays as it was";
    EXPECT_EQ(shot.At(CellX(2), CellY(2)), WHITE) << "copy leaves the source";
    shot.SavePng(testing::TempDir() + "pasted_block.png");
}

}  // namespace
