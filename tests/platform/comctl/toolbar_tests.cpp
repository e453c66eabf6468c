// The toolbar control: check groups, check buttons and plain buttons under the pointer, the
// commands its parent gets, and the messages it refuses.
#include <gtest/gtest.h>

#include <commctrl.h>

#include "test_window.h"

namespace {

// Gives each test a parent window with a six-button toolbar on the headless display, then drives
// the bar with messages and pointer clicks. What the buttons did is read back from their states
// and from the commands logged for the parent. The row holds two check groups of two, a plain
// button between them and a check button at the end. Ids follow the index, so index 4 is GROUP_A +
// 4, which is GROUP_B2.
enum : int { GROUP_A = 100, GROUP_A2, PLAIN, GROUP_B, GROUP_B2, TOGGLE };

class ToolbarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::Install();
        InitCommonControls();
        test::RegisterTestClass("Parent");
        parent = CreateWindowExA(0, "Parent", "Toolbar", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                                 nullptr, nullptr, nullptr, nullptr);
        bar = CreateWindowExA(0, TOOLBARCLASSNAMEA, nullptr, WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | CCS_TOP,
                              0, 0, 0, 0, parent, (HMENU)7, nullptr, nullptr);
        // The control reads each TBBUTTON by this size, so it has to be told before the first
        // insertion.
        SendMessageA(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
        const BYTE styles[] = {TBSTYLE_CHECKGROUP, TBSTYLE_CHECKGROUP, TBSTYLE_BUTTON,
                               TBSTYLE_CHECKGROUP, TBSTYLE_CHECKGROUP, TBSTYLE_CHECK};
        for (int i = 0; i < 6; i++) {
            EXPECT_TRUE(Insert(i, GROUP_A + i, styles[i]));
        }
        // The bar was created with no size of its own; WM_SIZE makes it take its place once the
        // buttons are in.
        SendMessageA(bar, WM_SIZE, 0, 0);
        test::Pump();
        // Logging starts only after the set-up has settled. Commands takes every logged entry for
        // a button command, so nothing else may be in the log.
        test::Reset({WM_COMMAND});
    }

    BOOL Insert(WPARAM index, int id, BYTE style)
    {
        TBBUTTON b = {};
        b.iBitmap = 0;
        b.idCommand = id;
        b.fsState = TBSTATE_ENABLED;
        b.fsStyle = style;
        b.iString = -1;
        return (BOOL)SendMessageA(bar, TB_INSERTBUTTON, index, (LPARAM)&b);
    }

    // The rectangle is in the bar's own coordinates and goes to the pointer unchanged, which works
    // because the bar's corner lies at 0, 0.
    void ClickButton(int index)
    {
        RECT r = {};
        SendMessageA(bar, TB_GETITEMRECT, index, (LPARAM)&r);
        headless::Click(r.left + 5, r.top + 5);
        test::Pump();
    }

    bool IsChecked(int id) { return (SendMessageA(bar, TB_GETSTATE, id, 0) & TBSTATE_CHECKED) != 0; }

    // Gives the button ids in the order the parent got them, checking on the way that each message
    // names the bar as its sender.
    std::vector<int> Commands()
    {
        std::vector<int> ids;
        for (const test::Logged& l : test::Log()) {
            EXPECT_EQ(l.window, parent);
            EXPECT_EQ(l.lParam, (LPARAM)bar);
            ids.push_back(LOWORD(l.wParam));
        }
        return ids;
    }

    HWND parent = nullptr, bar = nullptr;
};

TEST_F(ToolbarTest, LiesAlongTheParentsTopAtItsFullWidth)
{
    RECT r;
    GetWindowRect(bar, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 300);
    // A button is 22 high with 2 above and 2 below it, 26 in all.
    EXPECT_EQ(r.bottom, 2 + 22 + 2);
    SendMessageA(bar, TB_GETITEMRECT, 5, (LPARAM)&r);
    // Buttons stand 23 apart from the left edge without gaps, so index 5 starts at 115.
    EXPECT_EQ(r.left, 5 * 23);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.bottom - r.top, 22);
}

TEST_F(ToolbarTest, EachCheckGroupKeepsOneButtonCheckedAndCheckButtonsToggle)
{
    SendMessageA(bar, TB_CHECKBUTTON, GROUP_A, TRUE);
    SendMessageA(bar, TB_CHECKBUTTON, GROUP_B, TRUE);
    ClickButton(1);
    EXPECT_FALSE(IsChecked(GROUP_A));
    EXPECT_TRUE(IsChecked(GROUP_A2));
    EXPECT_TRUE(IsChecked(GROUP_B)) << "the plain button between them ends the first group";
    ClickButton(4);
    EXPECT_FALSE(IsChecked(GROUP_B));
    EXPECT_TRUE(IsChecked(GROUP_B2));
    EXPECT_TRUE(IsChecked(GROUP_A2));
    ClickButton(4);
    EXPECT_TRUE(IsChecked(GROUP_B2)) << "clicking the checked button of a group leaves it checked";
    ClickButton(5);
    EXPECT_TRUE(IsChecked(TOGGLE));
    ClickButton(5);
    EXPECT_FALSE(IsChecked(TOGGLE));
    ClickButton(2);
    EXPECT_FALSE(IsChecked(PLAIN));
    // The second click on GROUP_B2 changed no state but still sent its command, so the id stands
    // twice. The two TB_CHECKBUTTON messages at the start sent none.
    EXPECT_EQ(Commands(), (std::vector<int>{GROUP_A2, GROUP_B2, GROUP_B2, TOGGLE, TOGGLE, PLAIN}));
    // The message can release a checked button; a click never does.
    SendMessageA(bar, TB_CHECKBUTTON, GROUP_B2, FALSE);
    EXPECT_FALSE(IsChecked(GROUP_B2));
}

TEST_F(ToolbarTest, APressThatLosesTheCaptureChoosesNothing)
{
    RECT r = {};
    SendMessageA(bar, TB_GETITEMRECT, 1, (LPARAM)&r);
    headless::MovePointer(r.left + 5, r.top + 5);
    headless::Press();
    test::Pump();
    EXPECT_EQ(GetCapture(), bar);
    EXPECT_TRUE(SendMessageA(bar, TB_GETSTATE, GROUP_A2, 0) & TBSTATE_PRESSED);
    // Handing the capture to another window in mid-press must end the pressed look at once, before
    // the button is let go.
    SetCapture(parent);
    EXPECT_FALSE(SendMessageA(bar, TB_GETSTATE, GROUP_A2, 0) & TBSTATE_PRESSED);
    ReleaseCapture();
    headless::Release();
    test::Pump();
    EXPECT_FALSE(IsChecked(GROUP_A2));
    EXPECT_TRUE(Commands().empty());
}

TEST_F(ToolbarTest, RefusesButtonsItCannotReadAndIdsItDoesNotHave)
{
    RECT r;
    EXPECT_EQ(SendMessageA(bar, TB_GETSTATE, 999, 0), -1);
    EXPECT_FALSE(SendMessageA(bar, TB_CHECKBUTTON, 999, TRUE));
    // The six buttons have indexes 0 to 5, so 6 is the first one refused.
    EXPECT_FALSE(SendMessageA(bar, TB_GETITEMRECT, 6, (LPARAM)&r));
    EXPECT_FALSE(SendMessageA(bar, TB_GETITEMRECT, 0, 0));
    EXPECT_FALSE(SendMessageA(bar, TB_INSERTBUTTON, 0, 0));
    // A structure size of another layout is remembered, and no button is read with it.
    SendMessageA(bar, TB_BUTTONSTRUCTSIZE, 20, 0);
    EXPECT_FALSE(Insert(0, 300, TBSTYLE_BUTTON));
    EXPECT_EQ(SendMessageA(bar, TB_BUTTONCOUNT, 0, 0), 6);
    // Inserted before index 0, a button comes first and the others move along.
    SendMessageA(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    EXPECT_TRUE(Insert(0, 300, TBSTYLE_BUTTON));
    EXPECT_EQ(SendMessageA(bar, TB_BUTTONCOUNT, 0, 0), 7);
    // The click lands where GROUP_A used to be, and the command 300 shows that the new button now
    // stands there.
    ClickButton(0);
    EXPECT_EQ(Commands(), std::vector<int>{300});
}

}  // namespace
