// The controls on their own: the combo box's list messages and their edge cases, and a push
// button that reports a click only for a release over itself.
#include <gtest/gtest.h>

#include "test_window.h"

namespace {

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::Install();
        test::RegisterTestClass("Parent");
        parent = CreateWindowExA(0, "Parent", "Controls", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                                 nullptr, nullptr, nullptr, nullptr);
        test::Pump();
        test::Reset({WM_COMMAND});
    }
    HWND parent = nullptr;
};

TEST_F(ControlsTest, ComboBoxListMessagesKeepEntriesAndSelectionInStep)
{
    HWND combo = CreateWindowExA(0, "COMBOBOX", nullptr, WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 10, 10, 80,
                                 150, parent, (HMENU)7, nullptr, nullptr);
    ASSERT_NE(combo, nullptr);
    // The window keeps the field's height; the rest is the open list's room.
    RECT r;
    GetWindowRect(combo, &r);
    EXPECT_LT(r.bottom - r.top, 40);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM) "a"), 0);
    EXPECT_EQ(SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM) "c"), 1);
    EXPECT_EQ(SendMessageA(combo, CB_ADDSTRING, 0, 0), CB_ERR);
    EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 1, 0), 1);
    // An entry inserted before the selection moves it along with its entry.
    EXPECT_EQ(SendMessageA(combo, CB_INSERTSTRING, 0, (LPARAM) "z"), 0);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
    char text[4] = {};
    EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXT, 2, (LPARAM)text), 1);
    EXPECT_STREQ(text, "c");
    const struct {
        WPARAM index;
        LRESULT result;
        LRESULT selection;
    } cases[] = {{(WPARAM)-1, CB_ERR, CB_ERR}, {3, CB_ERR, CB_ERR}, {0, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, c.index, 0), c.result) << (int)c.index;
        EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), c.selection) << (int)c.index;
    }
    EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXT, 3, (LPARAM)text), CB_ERR);
    EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXTLEN, 1, 0), 1);
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 3);
    // Setting the selection from the program reports nothing; the parent hears only of the
    // user's changes.
    EXPECT_TRUE(test::Messages(parent).empty());
    SetFocus(combo);
    headless::Key(VK_DOWN);
    test::Pump();
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
    ASSERT_EQ(test::Log().size(), 1u);
    EXPECT_EQ(test::Log()[0].wParam, MAKEWPARAM(7, CBN_SELCHANGE));
    EXPECT_EQ(test::Log()[0].lParam, (LPARAM)combo);
    // At the last entry another Down changes nothing and reports nothing.
    headless::Key(VK_END);
    headless::Key(VK_DOWN);
    test::Pump();
    EXPECT_EQ(test::Log().size(), 2u);
}

TEST_F(ControlsTest, AListBoxShowsWholeRowsUnlessToldNotTo)
{
    struct Case {
        DWORD style;
        int height;
        bool whole;
    } cases[] = {{0, 101, true}, {WS_BORDER, 77, true}, {LBS_NOINTEGRALHEIGHT, 101, false}};
    for (const Case& c : cases) {
        HWND list = CreateWindowExA(0, "LISTBOX", nullptr, WS_CHILD | WS_VISIBLE | WS_VSCROLL | c.style, 10,
                                    10, 120, c.height, parent, (HMENU)8, nullptr, nullptr);
        ASSERT_NE(list, nullptr);
        int row = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
        ASSERT_GT(row, 0);
        RECT client, outer;
        GetClientRect(list, &client);
        GetWindowRect(list, &outer);
        // One pixel of room above and below the rows.
        int rows = static_cast<int>(client.bottom - 2) / row;
        if (c.whole) {
            EXPECT_EQ(client.bottom - 2, rows * row) << c.style;
            EXPECT_GT(outer.bottom - outer.top, c.height - row) << "shortened by more than a row";
        } else {
            EXPECT_EQ(outer.bottom - outer.top, c.height);
        }
        // The list keeps whole rows at any later size.
        SetWindowPos(list, nullptr, 0, 0, 120, c.height + row / 2 + 1, SWP_NOMOVE | SWP_NOZORDER);
        GetClientRect(list, &client);
        EXPECT_EQ(c.whole, (client.bottom - 2) % row == 0) << c.style;
        DestroyWindow(list);
    }
}

TEST_F(ControlsTest, APushButtonClicksOnlyWhenReleasedOverItself)
{
    HWND button = CreateWindowExA(0, "BUTTON", "OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 80, 24,
                                  parent, (HMENU)IDOK, nullptr, nullptr);
    ASSERT_NE(button, nullptr);
    headless::MovePointer(20, 20);
    headless::Press();
    test::Pump();
    EXPECT_EQ(SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
    headless::MovePointer(150, 150);
    headless::Release();
    test::Pump();
    EXPECT_TRUE(test::Log().empty());
    EXPECT_EQ(SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
    headless::Click(20, 20);
    test::Pump();
    ASSERT_EQ(test::Log().size(), 1u);
    EXPECT_EQ(test::Log()[0].wParam, MAKEWPARAM(IDOK, BN_CLICKED));
    EXPECT_EQ(test::Log()[0].lParam, (LPARAM)button);
}

}  // namespace
