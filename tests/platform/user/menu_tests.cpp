// Menus and accelerators: item states by command and position, the menu bar's strip, and
// accelerators translated against the key state, held back for a grayed menu item.
#include <gtest/gtest.h>

#include "test_window.h"

namespace {

// The first half checks menus by themselves, calling the menu functions on a bar that no window
// owns. The second half queues synthetic keys and runs them through a message loop that offers
// each message to the accelerator table before normal dispatch, then reads the result from the
// shared message log. MakeBar supplies the same menu to both halves, so whether a command has an
// item there decides how its accelerator behaves. Tests clear or reset the log between steps,
// since it keeps growing otherwise.
constexpr UINT CMD_UNDO = 40007;
constexpr UINT CMD_CUT = 40013;
constexpr UINT CMD_MODE_A = 40010;
constexpr UINT CMD_MODE_B = 40011;
constexpr UINT CMD_MODE_C = 40012;
// This one and the four below have no item in MakeBar's menu, so their accelerators give a command
// without any menu being announced. The values must stay below 65536, because an ACCEL holds its
// command in a WORD.
constexpr UINT CMD_NEXT = 40016;
constexpr UINT CMD_SHIFTED = 41000;
constexpr UINT CMD_ALT = 41001;
constexpr UINT CMD_CHAR = 41002;
constexpr UINT CMD_ALT_CHAR = 41003;

// The caller owns the returned bar. The two popups belong to it once appended, so destroying the
// bar destroys them too.
HMENU MakeBar()
{
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, 40005, "終了(&X)");
    HMENU edit = CreatePopupMenu();
    AppendMenuA(edit, MF_STRING, CMD_UNDO, "元に戻す(&U)\tCtrl+Z");
    // The separator takes a position of its own: Undo is at 0, the separator at 1 and CMD_MODE_A
    // at 2.
    AppendMenuA(edit, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(edit, MF_STRING, CMD_MODE_A, "A");
    AppendMenuA(edit, MF_STRING, CMD_MODE_B, "B");
    AppendMenuA(edit, MF_STRING, CMD_MODE_C, "C");
    AppendMenuA(edit, MF_STRING, CMD_CUT, "切り取り(&T)\tCtrl+X");
    // With MF_POPUP the third argument is a submenu handle, not a command.
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "ファイル(&F)");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "編集(&E)");
    return bar;
}

TEST(MenuTest, ItemStatesChangeByCommandAnywhereInTheMenu)
{
    HMENU bar = MakeBar();
    HMENU edit = GetSubMenu(bar, 1);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(GetMenuItemCount(edit), 6);
    EXPECT_EQ(GetMenuItemID(edit, 0), CMD_UNDO);
    EXPECT_EQ(GetMenuItemID(bar, 1), static_cast<UINT>(-1));  // a popup has no command

    // The return value is the state before the call, so graying reports MF_ENABLED and enabling
    // again reports MF_GRAYED. The bar itself has no such item; the search by command goes down
    // into its popups.
    EXPECT_EQ(EnableMenuItem(bar, CMD_UNDO, MF_BYCOMMAND | MF_GRAYED), static_cast<UINT>(MF_ENABLED));
    EXPECT_EQ(EnableMenuItem(bar, CMD_UNDO, MF_BYCOMMAND | MF_ENABLED), static_cast<UINT>(MF_GRAYED));
    EXPECT_EQ(EnableMenuItem(bar, 12345, MF_BYCOMMAND | MF_GRAYED), static_cast<UINT>(-1));
    EXPECT_EQ(CheckMenuItem(edit, 0, MF_BYPOSITION | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));

    // The range runs from 40010 to 40012: B gets the check with the radio mark, and the others in
    // the range lose theirs.
    EXPECT_TRUE(CheckMenuRadioItem(edit, CMD_MODE_A, CMD_MODE_C, CMD_MODE_B, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuState(edit, CMD_MODE_B, MF_BYCOMMAND) & (MF_CHECKED | MFT_RADIOCHECK),
              static_cast<UINT>(MF_CHECKED | MFT_RADIOCHECK));
    EXPECT_EQ(GetMenuState(edit, CMD_MODE_A, MF_BYCOMMAND) & MF_CHECKED, 0u);

    // Replacing the whole state also clears a gray.
    EnableMenuItem(edit, CMD_MODE_C, MF_BYCOMMAND | MF_GRAYED);
    MENUITEMINFOA info = {};
    info.cbSize = sizeof(info);
    // The mask limits both the read and the write below to the state, so the item keeps its text
    // and command.
    info.fMask = MIIM_STATE;
    ASSERT_TRUE(GetMenuItemInfoA(edit, CMD_MODE_C, FALSE, &info));
    EXPECT_NE(info.fState & MFS_GRAYED, 0u);
    info.fState = MFS_CHECKED;
    ASSERT_TRUE(SetMenuItemInfoA(edit, CMD_MODE_C, FALSE, &info));
    EXPECT_EQ(GetMenuState(edit, CMD_MODE_C, MF_BYCOMMAND) & (MF_GRAYED | MF_CHECKED),
              static_cast<UINT>(MF_CHECKED));

    char text[64];
    // The length is in bytes without the terminator: four characters of three bytes, then 4 for
    // "(&T)", 1 for the tab and 6 for "Ctrl+X", which makes 23.
    EXPECT_EQ(GetMenuStringA(edit, CMD_CUT, text, sizeof(text), MF_BYCOMMAND), 23);
    EXPECT_STREQ(text, "切り取り(&T)\tCtrl+X");

    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(IsMenu(edit));  // popups go with their menu
    EXPECT_EQ(GetMenuItemCount(bar), -1);
}

class AcceleratorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::Install();
        test::RegisterTestClass("Main");
        bar = MakeBar();
        window = CreateWindowExA(0, "Main", "Accel", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                                 nullptr, bar, nullptr, nullptr);
        // Entries with FVIRTKEY name a key; the last two name a character, matched against
        // character messages. Ctrl+Z and Ctrl+Shift+Z are separate entries, told apart only by
        // FSHIFT.
        ACCEL entries[] = {
            {FVIRTKEY | FCONTROL | FNOINVERT, 'Z', static_cast<WORD>(CMD_UNDO)},
            {FVIRTKEY | FNOINVERT, VK_SPACE, static_cast<WORD>(CMD_NEXT)},
            {FVIRTKEY | FCONTROL, 'X', static_cast<WORD>(CMD_CUT)},
            {FVIRTKEY | FCONTROL | FSHIFT, 'Z', static_cast<WORD>(CMD_SHIFTED)},
            {FVIRTKEY | FSHIFT, VK_F5, static_cast<WORD>(CMD_SHIFTED)},
            {FVIRTKEY | FALT, 'G', static_cast<WORD>(CMD_ALT)},
            {0, 'q', static_cast<WORD>(CMD_CHAR)},
            {FALT, 'w', static_cast<WORD>(CMD_ALT_CHAR)},
        };
        table = CreateAcceleratorTableA(entries, 8);
        // Messages from creating the window are handled first, so that the log starts with what
        // the test itself causes.
        test::Pump();
        test::Reset({WM_COMMAND});
    }

    // The program's loop: every message is offered to the accelerators first.
    void Loop()
    {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            // A message the table takes must go no further, or the key would also be handled as
            // ordinary input. Characters that TranslateMessage posts come back through this loop,
            // which gives character entries their chance to match.
            if (!TranslateAcceleratorA(window, table, &m)) {
                TranslateMessage(&m);
                DispatchMessageA(&m);
            }
        }
    }

    // Returns the whole wParam, in order of arrival. The high word is 1 for an accelerator, so
    // CMD_UNDO arrives as 65536 + 40007 = 105543.
    std::vector<WPARAM> Commands()
    {
        std::vector<WPARAM> out;
        for (const test::Logged& l : test::Log()) {
            if (l.message == WM_COMMAND) {
                out.push_back(l.wParam);
            }
        }
        return out;
    }

    HMENU bar = nullptr;
    HWND window = nullptr;
    HACCEL table = nullptr;
};

TEST_F(AcceleratorTest, KeysWithTheirModifiersBecomeCommandsFromTheAccelerator)
{
    struct Case {
        int vk;
        int modifiers;
        std::vector<WPARAM> commands;
    };
    // An empty list means that the key gives no command. Ctrl+Shift+Z must reach CMD_SHIFTED even
    // though the plain Ctrl+Z entry stands earlier in the table.
    const Case cases[] = {
        {'Z', headless::MOD_CTRL, {MAKEWPARAM(CMD_UNDO, 1)}},
        {'Z', 0, {}},
        {VK_SPACE, 0, {MAKEWPARAM(CMD_NEXT, 1)}},
        {VK_SPACE, headless::MOD_CTRL, {}},  // modifiers must match exactly
        {'A', headless::MOD_CTRL, {}},
        {'Z', headless::MOD_CTRL | headless::MOD_SHIFT, {MAKEWPARAM(CMD_SHIFTED, 1)}},
        {VK_F5, headless::MOD_SHIFT, {MAKEWPARAM(CMD_SHIFTED, 1)}},
        {VK_F5, 0, {}},
        {'G', headless::MOD_ALT, {MAKEWPARAM(CMD_ALT, 1)}},
        {'G', 0, {}},
        {'X', headless::MOD_CTRL, {MAKEWPARAM(CMD_CUT, 1)}},  // without FNOINVERT just the same
    };
    for (const Case& c : cases) {
        test::Log().clear();
        headless::Key(c.vk, c.modifiers);
        Loop();
        EXPECT_EQ(Commands(), c.commands) << c.vk << " " << c.modifiers;
    }
}

TEST_F(AcceleratorTest, CharacterEntriesMatchTypedCharactersAndKeysWithAltTheSystemCharacters)
{
    // Only "q" matches here, as the entry for 'w' asks for Alt. With Alt held below it is the
    // other way round.
    headless::Type("q");
    headless::Type("w");
    Loop();
    EXPECT_EQ(Commands(), (std::vector<WPARAM>{MAKEWPARAM(CMD_CHAR, 1)}));
    test::Log().clear();
    headless::KeyDown(VK_MENU);
    headless::Key('W');
    headless::Key('Q');
    headless::KeyUp(VK_MENU);
    Loop();
    EXPECT_EQ(Commands(), (std::vector<WPARAM>{MAKEWPARAM(CMD_ALT_CHAR, 1)}));
}

TEST_F(AcceleratorTest, AMenuCommandIsAnnouncedAsIfItsMenuOpenedUnlessThePointerIsCaptured)
{
    test::Reset({WM_COMMAND, WM_INITMENU, WM_INITMENUPOPUP});
    headless::Key('Z', headless::MOD_CTRL);
    headless::Key(VK_SPACE);
    Loop();
    // Undo is in the menu, so its command follows the two announcements; CMD_NEXT is in no menu
    // and arrives alone as the last WM_COMMAND.
    ASSERT_EQ(test::Messages(), (std::vector<UINT>{WM_INITMENU, WM_INITMENUPOPUP, WM_COMMAND, WM_COMMAND}));
    EXPECT_EQ(test::Log()[0].wParam, reinterpret_cast<WPARAM>(bar));
    EXPECT_EQ(test::Log()[1].wParam, reinterpret_cast<WPARAM>(GetSubMenu(bar, 1)));
    // The low word is the popup's position in the bar, and FALSE says that it is not the window
    // menu.
    EXPECT_EQ(test::Log()[1].lParam, MAKELPARAM(1, FALSE));
    // What the owner does on WM_INITMENUPOPUP counts: an item it grays there gives no command.
    test::Log().clear();
    test::CurrentHook() = [this](HWND, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (m == WM_INITMENUPOPUP) {
            EnableMenuItem(bar, CMD_UNDO, MF_BYCOMMAND | MF_GRAYED);
        }
        // False lets the window handle the message as usual; the hook only changes the item
        // between announcement and command.
        return false;
    };
    headless::Key('Z', headless::MOD_CTRL);
    Loop();
    EXPECT_EQ(test::Messages(), (std::vector<UINT>{WM_INITMENU, WM_INITMENUPOPUP}));
    // The hook holds `this`, so it must not outlive the test's fixture.
    test::CurrentHook() = nullptr;
    // Left gray, the item would hold back the command expected under capture.
    EnableMenuItem(bar, CMD_UNDO, MF_BYCOMMAND | MF_ENABLED);
    test::Log().clear();
    SetCapture(window);
    headless::Key('Z', headless::MOD_CTRL);
    Loop();
    EXPECT_EQ(test::Messages(), (std::vector<UINT>{WM_COMMAND}));
    ReleaseCapture();
}

TEST_F(AcceleratorTest, CommandOfAGrayedMenuItemIsHeldBackButOthersStillPass)
{
    EnableMenuItem(bar, CMD_UNDO, MF_BYCOMMAND | MF_GRAYED);
    headless::Key('Z', headless::MOD_CTRL);
    headless::Key(VK_SPACE);
    Loop();
    EXPECT_EQ(Commands(), (std::vector<WPARAM>{MAKEWPARAM(CMD_NEXT, 1)}));
    EnableMenuItem(bar, CMD_UNDO, MF_BYCOMMAND | MF_ENABLED);
    headless::Key('Z', headless::MOD_CTRL);
    Loop();
    // The log still holds CMD_NEXT from before, so only the newest command is compared.
    EXPECT_EQ(Commands().back(), MAKEWPARAM(CMD_UNDO, 1));
    EXPECT_TRUE(DestroyAcceleratorTable(table));
    EXPECT_FALSE(DestroyAcceleratorTable(table));
}

TEST_F(AcceleratorTest, MenuBarTakesItsStripAboveTheClientArea)
{
    EXPECT_EQ(GetMenu(window), bar);
    RECT client, outer;
    GetClientRect(window, &client);
    GetWindowRect(window, &outer);
    EXPECT_EQ(client.bottom, 200 - GetSystemMetrics(SM_CYMENU));
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    // Together with the height of 200 once the menu is gone, this shows that nothing but the menu
    // strip takes room from the window's rectangle.
    EXPECT_EQ(origin.y, outer.top + 20);
    SetMenu(window, nullptr);
    GetClientRect(window, &client);
    EXPECT_EQ(client.bottom, 200);
    // SetMenu only detached the bar, so destroying it falls to the test.
    DestroyMenu(bar);
}

TEST_F(AcceleratorTest, AMenuBarTooWideForItsWindowTakesMoreRows)
{
    const int row = GetSystemMetrics(SM_CYMENU);
    auto clientHeight = [this] {
        RECT client;
        GetClientRect(window, &client);
        return static_cast<int>(client.bottom);
    };
    auto hit = [this](int y) {
        RECT outer;
        GetWindowRect(window, &outer);
        // WM_NCHITTEST takes screen coordinates, so `y`, counted from the window's top, is shifted
        // by the window's position.
        return SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(outer.left + 5, outer.top + y));
    };
    // Reads the client height from the high word of WM_SIZE, which works only while the log
    // watches that message alone.
    auto sizes = [] {
        std::vector<int> heights;
        for (const test::Logged& l : test::Log()) {
            heights.push_back(HIWORD(l.lParam));
        }
        return heights;
    };
    test::Reset({WM_SIZE});
    // Narrower than either title: each has a row of its own.
    SetWindowPos(window, nullptr, 0, 0, 30, 200, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(clientHeight(), 200 - 2 * row);
    EXPECT_EQ(sizes(), (std::vector<int>{200 - 2 * row}));
    // With rows of 20 this is y = 30, the middle of the second row; the next point, y = 42, lies
    // just below the bar.
    EXPECT_EQ(hit(row + row / 2), HTMENU);
    EXPECT_EQ(hit(2 * row + 2), HTCLIENT);

    test::Reset({WM_SIZE});
    SetWindowPos(window, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(sizes(), (std::vector<int>{200 - row}));

    // Titles added to the bar take their room when it is drawn again.
    for (int k = 0; k < 6; k++) {
        AppendMenuA(bar, MF_STRING, 41100 + k, "表示(&V)");
    }
    // Resetting after the titles are added makes DrawMenuBar the source of the one size change
    // expected below.
    test::Reset({WM_SIZE});
    DrawMenuBar(window);
    EXPECT_EQ(clientHeight(), 200 - 2 * row);
    EXPECT_EQ(sizes(), (std::vector<int>{200 - 2 * row}));
}

}  // namespace
