// The map size dialog in the running program: its lists, live size changes, the keys and
// the pointer, and the main window refusing input while it is open.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "document/map_grid.h"
#include "document/map_size_dialog.h"
#include "resources/resource.h"
#include "tests/app/scenario.h"
#include "view/map_view.h"

using namespace scenario;

namespace {

backend::SurfaceId SurfaceOfKind(backend::SurfaceKind kind)
{
    for (const headless::SurfaceInfo& info : headless::Surfaces()) {
        if (info.kind == kind && info.visible) {
            return info.id;
        }
    }
    return 0;
}

backend::SurfaceId DialogSurface()
{
    return SurfaceOfKind(backend::SurfaceKind::Dialog);
}

// The command arrives as the menus and accelerators send it.
void OpenDialog()
{
    PostMessageA(MainWindow, WM_COMMAND, IDM_MAP_SIZE, 0);
    headless::RunUntilIdle();
}

LRESULT Selection(HWND list)
{
    return SendMessageA(list, CB_GETCURSEL, 0, 0);
}

// Screen position of the centre of a dialog control.
POINT CentreOf(HWND control)
{
    RECT r;
    GetWindowRect(control, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void ClickControl(HWND control)
{
    POINT p = CentreOf(control);
    headless::Click(p.x, p.y);
}

class MapSizeDialog : public testing::Test {
protected:
    void Open(const std::vector<std::string>& args = {})
    {
        headless::Start(args);
        OpenDialog();
        dialog_ = GetParent(WidthList);
        ASSERT_NE(DialogSurface(), 0u) << "no dialog surface";
        ASSERT_TRUE(IsWindow(dialog_));
    }
    bool Closed() { return !IsWindow(dialog_) && DialogSurface() == 0; }
    HWND dialog_ = nullptr;
};

TEST_F(MapSizeDialog, OpensOverTheMainWindowWithBothListsFilledAndTheSizeSelected)
{
    Open();
    EXPECT_EQ(SendMessageA(WidthList, CB_GETCOUNT, 0, 0), 393);
    EXPECT_EQ(SendMessageA(HeightList, CB_GETCOUNT, 0, 0), 393);
    char text[8] = {};
    SendMessageA(WidthList, CB_GETLBTEXT, 392, (LPARAM)text);
    EXPECT_STREQ(text, "400");
    EXPECT_EQ(Selection(WidthList), 8);
    EXPECT_EQ(Selection(HeightList), 8);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDOK);
    EXPECT_FALSE(IsWindowEnabled(MainWindow));

    // Placed at the main window's client origin, below its menu bar.
    headless::SurfaceInfo main, box;
    ASSERT_TRUE(headless::GetSurface(MainSurface(), &main));
    ASSERT_TRUE(headless::GetSurface(DialogSurface(), &box));
    EXPECT_EQ(box.x, main.x);
    EXPECT_EQ(box.y, main.y + MENU_BAR_HEIGHT);
    EXPECT_EQ(box.owner, main.id);
    EXPECT_EQ(box.title, "マップサイズの設定");
    // The display is told that the owner takes no input, which makes the dialog modal, and
    // that the dialog has no sizing frame.
    EXPECT_FALSE(main.enabled);
    EXPECT_FALSE(box.resizable);
    EXPECT_TRUE(main.resizable);
    headless::SavePicture(DialogSurface(), testing::TempDir() + "map_size_dialog.png");
}

// The labels before the lists are narrow; their texts, colons included, fit them on one line
// in the dialog's font.
TEST_F(MapSizeDialog, TheLabelsShowTheirWholeTextOnOneLine)
{
    Open();
    struct Case {
        HWND list;
        const char* text;
    } cases[] = {{WidthList, "横："}, {HeightList, "縦："}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each label ends where its list begins, a little below the list's top.
        RECT list;
        GetWindowRect(c.list, &list);
        POINT at = {list.left - 2, list.top + 8};
        ScreenToClient(dialog_, &at);
        HWND label = ChildWindowFromPoint(dialog_, at);
        ASSERT_NE(label, nullptr);
        char text[32] = {};
        GetWindowTextA(label, text, sizeof(text));
        ASSERT_STREQ(text, c.text);
        RECT client;
        GetClientRect(label, &client);
        HDC dc = GetDC(label);
        HGDIOBJ old = SelectObject(dc, (HFONT)SendMessageA(label, WM_GETFONT, 0, 0));
        RECT needed = client;
        DrawTextA(dc, text, -1, &needed, DT_CALCRECT | DT_WORDBREAK);
        SelectObject(dc, old);
        ReleaseDC(label, dc);
        EXPECT_LE(needed.right - needed.left, client.right - client.left);
        EXPECT_LE(needed.bottom - needed.top, client.bottom - client.top);
    }
}

TEST_F(MapSizeDialog, ASizeOutsideTheListsAfterALoadSelectsNothingAndOkKeepsIt)
{
    std::string path = WriteMap("narrow.map", 5, 20, {});
    Open({path});
    EXPECT_EQ(Selection(WidthList), CB_ERR);
    EXPECT_EQ(Selection(HeightList), 12);
    headless::Key(VK_RETURN);
    EXPECT_TRUE(Closed());
    EXPECT_EQ(MapWidth, 5);
    EXPECT_EQ(MapHeight, 20);
    EXPECT_TRUE(IsWindowEnabled(MainWindow));
}

TEST_F(MapSizeDialog, AChoiceTakesEffectAtOnceAndTheViewFollowsWhileTheDialogIsOpen)
{
    Open();
    headless::Key(VK_TAB);
    headless::Key(VK_TAB);
    ASSERT_EQ(GetFocus(), WidthList);
    headless::Key(VK_END);
    EXPECT_EQ(MapWidth, 400);
    EXPECT_EQ(HorzScrollInfo.nMax + 1, 6406);
    // The view repainted behind the dialog: the map now reaches the view's right edge.
    EXPECT_EQ(ViewPixel(ViewWidth - 1, 8), CELL_GREY);
    EXPECT_FALSE(Closed());

    headless::Key(VK_TAB);
    ASSERT_EQ(GetFocus(), HeightList);
    headless::Key(VK_DOWN);
    EXPECT_EQ(MapHeight, 17);
    EXPECT_EQ(VertScrollInfo.nMax + 1, 17 * 16 + 6);
    // Cancel only closes: the sizes picked stay.
    headless::Key(VK_ESCAPE);
    EXPECT_TRUE(Closed());
    EXPECT_EQ(MapWidth, 400);
    EXPECT_EQ(MapHeight, 17);
}

TEST_F(MapSizeDialog, ShrinkingAndWideningAgainShowsTheCellsBeyondTheSmallerSize)
{
    std::string path = WriteMap("wide.map", 30, 16, {{25, 0, 7}});
    Open({path});
    headless::Key(VK_TAB);
    headless::Key(VK_TAB);
    headless::Key(VK_HOME);
    headless::Type("10");
    EXPECT_EQ(MapWidth, 10);
    headless::AdvanceClock(1500);
    headless::Type("30");
    EXPECT_EQ(MapWidth, 30);
    EXPECT_EQ(MapGrid[25], 7);
    headless::Key(VK_RETURN);
    EXPECT_TRUE(Closed());
}

TEST_F(MapSizeDialog, TabAndArrowKeysFollowTheTemplatesOrderAndGroups)
{
    Open();
    HWND ok = GetDlgItem(dialog_, IDOK), cancel = GetDlgItem(dialog_, IDCANCEL);
    const struct {
        int vk;
        int modifiers;
        HWND expected;
    } steps[] = {
        {VK_RIGHT, 0, cancel},  // OK and Cancel form the first group
        {VK_RIGHT, 0, ok},      // and the arrows wrap inside it
        {VK_TAB, 0, cancel},
        {VK_TAB, 0, WidthList},
        {VK_TAB, 0, HeightList},
        {VK_TAB, 0, ok},
        {VK_TAB, headless::MOD_SHIFT, HeightList},
    };
    for (const auto& s : steps) {
        headless::Key(s.vk, s.modifiers);
        EXPECT_EQ(GetFocus(), s.expected) << s.vk;
    }
    // Enter presses the focused push button; on a list it presses the default button.
    headless::Key(VK_TAB, headless::MOD_SHIFT);
    headless::Key(VK_TAB, headless::MOD_SHIFT);
    ASSERT_EQ(GetFocus(), cancel);
    EXPECT_EQ(SendMessageA(cancel, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON, DLGC_DEFPUSHBUTTON);
    EXPECT_EQ(SendMessageA(ok, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON, 0);
    headless::Key(VK_SPACE);
    EXPECT_TRUE(Closed());
}

TEST_F(MapSizeDialog, TheCloseBoxActsAsCancel)
{
    Open();
    headless::RequestClose(DialogSurface());
    EXPECT_TRUE(Closed());
    EXPECT_FALSE(headless::Finished());
    EXPECT_EQ(GetActiveWindow(), MainWindow);
}

TEST_F(MapSizeDialog, TheListOpensByPointerAndKeysAndEscapeClosesItUnchanged)
{
    Open();
    ClickControl(WidthList);
    ASSERT_TRUE(SendMessageA(WidthList, CB_GETDROPPEDSTATE, 0, 0));
    backend::SurfaceId popup = SurfaceOfKind(backend::SurfaceKind::Popup);
    ASSERT_NE(popup, 0u);
    headless::SurfaceInfo dropped;
    ASSERT_TRUE(headless::GetSurface(popup, &dropped));
    EXPECT_TRUE(dropped.list) << "a drop-down list, not a menu";
    headless::SavePicture(popup, testing::TempDir() + "map_size_list.png");
    // Moving through the open list only highlights; Escape leaves the size as it was.
    headless::Key(VK_DOWN);
    headless::Key(VK_NEXT);
    EXPECT_EQ(MapWidth, 16);
    headless::Key(VK_ESCAPE);
    EXPECT_FALSE(SendMessageA(WidthList, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(MapWidth, 16);
    EXPECT_FALSE(Closed());  // the Escape closed the list, not the dialog

    // F4 opens it, Enter takes the highlighted entry.
    headless::Key(VK_F4);
    headless::Key(VK_DOWN);
    headless::Key(VK_DOWN);
    headless::Key(VK_RETURN);
    EXPECT_EQ(MapWidth, 18);
    // Alt+Down opens it; a click on an entry takes it.
    headless::Key(VK_DOWN, headless::MOD_ALT);
    ASSERT_TRUE(SendMessageA(WidthList, CB_GETDROPPEDSTATE, 0, 0));
    headless::SurfaceInfo list;
    ASSERT_TRUE(headless::GetSurface(SurfaceOfKind(backend::SurfaceKind::Popup), &list));
    int itemHeight = (int)SendMessageA(WidthList, CB_GETITEMHEIGHT, 0, 0);
    int top = (int)SendMessageA(WidthList, CB_GETTOPINDEX, 0, 0);
    headless::Click(list.x + 10, list.y + 1 + itemHeight / 2);
    EXPECT_EQ(MapWidth, top + 8);
    EXPECT_FALSE(SendMessageA(WidthList, CB_GETDROPPEDSTATE, 0, 0));
    // A click outside an open list closes it without a change.
    headless::Key(VK_F4);
    headless::Key(VK_HOME);
    RECT box;
    GetWindowRect(dialog_, &box);
    headless::Click(box.left + 3, box.top + 3);
    EXPECT_EQ(MapWidth, top + 8);
    EXPECT_FALSE(Closed());
}

TEST_F(MapSizeDialog, TheWheelAndTheListsScrollBarMoveThroughTheEntries)
{
    Open();
    ClickControl(HeightList);
    headless::Key(VK_ESCAPE);
    ASSERT_EQ(GetFocus(), HeightList);
    headless::Wheel(-WHEEL_DELTA);
    headless::Wheel(-WHEEL_DELTA);
    EXPECT_EQ(MapHeight, 18);
    headless::Wheel(WHEEL_DELTA);
    EXPECT_EQ(MapHeight, 17);

    headless::Key(VK_F4);
    headless::SurfaceInfo list;
    ASSERT_TRUE(headless::GetSurface(SurfaceOfKind(backend::SurfaceKind::Popup), &list));
    int before = (int)SendMessageA(HeightList, CB_GETTOPINDEX, 0, 0);
    // The bar's down arrow, at the bottom of its right edge.
    headless::Click(list.x + list.width - 8, list.y + list.height - 5);
    EXPECT_EQ(SendMessageA(HeightList, CB_GETTOPINDEX, 0, 0), before + 1);
    EXPECT_TRUE(SendMessageA(HeightList, CB_GETDROPPEDSTATE, 0, 0));
    headless::Wheel(-WHEEL_DELTA);
    EXPECT_EQ(SendMessageA(HeightList, CB_GETTOPINDEX, 0, 0), before + 4);
    EXPECT_EQ(MapHeight, 17);
}

TEST_F(MapSizeDialog, TheMainWindowRefusesInputWhileTheDialogIsOpen)
{
    Open();
    // A click on the main window leaves the dialog active and its focus where it was; the
    // main window's close box does nothing.
    ClickView(10, 10);
    EXPECT_EQ(GetActiveWindow(), dialog_);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDOK);
    headless::RequestClose(MainSurface());
    EXPECT_FALSE(Closed());
    EXPECT_FALSE(headless::Finished());
    headless::Key(VK_RETURN);
    EXPECT_TRUE(Closed());
    EXPECT_TRUE(IsWindowEnabled(MainWindow));
    headless::SurfaceInfo main;
    ASSERT_TRUE(headless::GetSurface(MainSurface(), &main));
    EXPECT_TRUE(main.enabled);
    headless::RequestClose(MainSurface());
    EXPECT_TRUE(headless::Finished());
}

TEST_F(MapSizeDialog, AFailedHandOverWhileItIsOpenShowsItsMessageAndKeepsTheDialog)
{
    Open();
    static std::string missing = testing::TempDir() + "gone.map";
    static COPYDATASTRUCT record = {0, (DWORD)missing.size() + 1, missing.data()};
    PostMessageA(MainWindow, WM_COPYDATA, 0, (LPARAM)&record);
    headless::RunUntilIdle();
    HWND box = FindWindowA("#32770", "Zanso");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(IsWindow(dialog_));
    headless::Key(VK_RETURN);
    EXPECT_FALSE(IsWindow(box));
    EXPECT_FALSE(headless::Finished());
    EXPECT_TRUE(IsWindow(dialog_));
    EXPECT_FALSE(Closed());
}

}  // namespace
