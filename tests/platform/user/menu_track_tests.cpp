// Menu tracking on the program thread: the menu bar by pointer and by keyboard, popups on
// their own surfaces, TrackPopupMenu from a context menu, and the notifications the owner gets
// in order. The test drives a small program through the headless backend.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <vector>

#include "headless.h"

namespace {

constexpr UINT CMD_EXIT = 40005;
constexpr UINT CMD_UNDO = 40007;
constexpr UINT CMD_REDO = 40008;
constexpr UINT CMD_SELECT = 40010;
constexpr UINT CMD_DRAW = 40011;
constexpr UINT CMD_CUT = 40013;
constexpr UINT CMD_GRID = 40021;
constexpr UINT RETURNED = WM_USER + 1;  // logged when TrackPopupMenu has returned

struct Note {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool popupShown;  // whether a menu popup was on the screen when the message came
};

struct Program {
    HWND top = nullptr, pane = nullptr;
    HMENU bar = nullptr, edit = nullptr, view = nullptr, context = nullptr;
    std::vector<Note> notes;
    UINT trackFlags = TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON;
    BOOL tracked = -1;  // what TrackPopupMenu returned
    int chars = 0;      // WM_CHAR and WM_SYSCHAR that reached a window
    POINT contextAt = {0, 0};
};
Program& P()
{
    static Program p;
    return p;
}

bool PopupShown()
{
    HWND popup = FindWindowA("#32768", nullptr);
    return popup != nullptr && IsWindowVisible(popup);
}

LRESULT CALLBACK ProgramProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_ENTERMENULOOP:
    case WM_EXITMENULOOP:
    case WM_INITMENU:
    case WM_INITMENUPOPUP:
    case WM_UNINITMENUPOPUP:
    case WM_MENUSELECT:
    case WM_COMMAND:
        if (w == P().top) {
            P().notes.push_back(Note{m, wp, lp, PopupShown()});
        }
        if (m == WM_MENUSELECT && (HIWORD(wp) & MF_POPUP) && LOWORD(wp) == 1 && w == P().top) {
            // As the editor does: the state is refreshed when the title is highlighted.
            EnableMenuItem(P().bar, CMD_REDO, MF_BYCOMMAND | MF_GRAYED);
        }
        return 0;
    case WM_CHAR:
    case WM_SYSCHAR:
        P().chars++;
        break;
    case WM_CONTEXTMENU:
        if (w != P().top) {
            break;
        }
        P().contextAt = POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        if (lp == -1) {
            GetCursorPos(&P().contextAt);
        }
        P().tracked =
            TrackPopupMenu(P().context, P().trackFlags, P().contextAt.x, P().contextAt.y, 0, w, nullptr);
        P().notes.push_back(Note{RETURNED, 0, 0, PopupShown()});
        return 0;
    default:
        break;
    }
    return DefWindowProcA(w, m, wp, lp);
}

HMENU MakeBar()
{
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, CMD_EXIT, "終了(&X)");
    HMENU edit = CreatePopupMenu();
    AppendMenuA(edit, MF_STRING, CMD_UNDO, "元に戻す(&U)\tCtrl+Z");
    AppendMenuA(edit, MF_STRING, CMD_REDO, "やり直し (&R)\tCtrl+Y");
    AppendMenuA(edit, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(edit, MF_STRING, CMD_SELECT, "選択モード(&S)\tSpace");
    AppendMenuA(edit, MF_STRING, CMD_DRAW, "線描モード(&I)\tSpace");
    AppendMenuA(edit, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(edit, MF_STRING, CMD_CUT, "切り取り(&T)\tCtrl+X");
    HMENU view = CreatePopupMenu();
    AppendMenuA(view, MF_STRING, CMD_GRID, "グリッド表示(&G)");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "ファイル(&F)");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "編集(&E)");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(view), "表示(&V)");
    return bar;
}

int MenuProgram()
{
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = ProgramProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = "MenuProgram";
    RegisterClassExA(&wc);
    P().bar = MakeBar();
    P().edit = GetSubMenu(P().bar, 1);
    P().view = GetSubMenu(P().bar, 2);
    P().context = CreatePopupMenu();
    AppendMenuA(P().context, MF_STRING, CMD_CUT, "切り取り(&T)\tCtrl+X");
    AppendMenuA(P().context, MF_STRING | MF_GRAYED, CMD_UNDO, "元に戻す(&U)");
    AppendMenuA(P().context, MF_STRING, CMD_DRAW, "線描ﾓｰﾄﾞ(&I)");
    HMENU more = CreatePopupMenu();
    AppendMenuA(more, MF_STRING, CMD_GRID, "グリッド表示(&G)");
    AppendMenuA(more, MF_STRING, CMD_EXIT, "終了(&X)");
    AppendMenuA(P().context, MF_POPUP, reinterpret_cast<UINT_PTR>(more), "その他(&M)");
    P().top = CreateWindowExA(0, "MenuProgram", "Menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 400, 300,
                              nullptr, P().bar, nullptr, nullptr);
    P().pane = CreateWindowExA(0, "MenuProgram", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 400, 280, P().top,
                               nullptr, nullptr, nullptr);
    SetFocus(P().pane);
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    DestroyMenu(P().context);
    return static_cast<int>(m.wParam);
}

class MenuTrackingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        P() = Program{};
        headless::StartWith(MenuProgram);
        ASSERT_NE(P().pane, nullptr);
        P().notes.clear();
    }

    std::vector<headless::SurfaceInfo> Popups()
    {
        std::vector<headless::SurfaceInfo> out;
        for (const headless::SurfaceInfo& s : headless::Surfaces()) {
            if (s.kind == backend::SurfaceKind::Popup && s.visible) {
                out.push_back(s);
            }
        }
        return out;
    }

    std::vector<UINT> Messages()
    {
        std::vector<UINT> out;
        for (const Note& n : P().notes) {
            out.push_back(n.message);
        }
        return out;
    }

    const Note* Find(UINT message, size_t from = 0)
    {
        for (size_t i = from; i < P().notes.size(); i++) {
            if (P().notes[i].message == message) {
                return &P().notes[i];
            }
        }
        return nullptr;
    }

    // The middle of item `index` of the only popup on the screen, in screen pixels.
    POINT Item(int index, size_t popup = 0)
    {
        std::vector<headless::SurfaceInfo> popups = Popups();
        EXPECT_EQ(popups.size(), popup + 1);
        if (popups.size() <= popup) {
            return POINT{0, 0};
        }
        int y = 3;
        for (int i = 0; i < index; i++) {
            y += separators_.count(i) ? 7 : 22;
        }
        return POINT{popups[popup].x + 40, popups[popup].y + y + 11};
    }

    static constexpr int BAR_Y = 50 + 10;    // the middle of the menu bar's strip
    static constexpr int FILE_X = 100 + 10;  // inside the first title
    std::set<int> separators_;
};

TEST_F(MenuTrackingTest, APressOnATitleTellsTheOwnerInOrderAndShowsThePopupBelowIt)
{
    headless::Click(FILE_X, BAR_Y);
    ASSERT_EQ(Popups().size(), 1u);
    EXPECT_EQ(Popups()[0].x, 100);
    EXPECT_EQ(Popups()[0].y, 50 + 20);
    ASSERT_GE(P().notes.size(), 4u);
    EXPECT_EQ(Messages(),
              (std::vector<UINT>{WM_ENTERMENULOOP, WM_INITMENU, WM_MENUSELECT, WM_INITMENUPOPUP}));
    EXPECT_EQ(P().notes[0].wParam, static_cast<WPARAM>(FALSE));
    EXPECT_EQ(P().notes[1].wParam, reinterpret_cast<WPARAM>(P().bar));
    const Note& select = P().notes[2];
    EXPECT_EQ(LOWORD(select.wParam), 0);
    EXPECT_EQ(HIWORD(select.wParam) & (MF_POPUP | MF_HILITE | MF_MOUSESELECT),
              static_cast<UINT>(MF_POPUP | MF_HILITE | MF_MOUSESELECT));
    EXPECT_EQ(select.lParam, reinterpret_cast<LPARAM>(P().bar));
    EXPECT_FALSE(select.popupShown);
    EXPECT_EQ(P().notes[3].wParam, reinterpret_cast<WPARAM>(GetSubMenu(P().bar, 0)));
    EXPECT_EQ(P().notes[3].lParam, MAKELPARAM(0, FALSE));
    EXPECT_FALSE(P().notes[3].popupShown);

    // A second press on the open title closes the menu: the closing notification, then the
    // end of the loop, and no command.
    P().notes.clear();
    headless::Click(FILE_X, BAR_Y);
    EXPECT_TRUE(Popups().empty());
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_UNINITMENUPOPUP, WM_MENUSELECT, WM_EXITMENULOOP}));
    EXPECT_EQ(P().notes[1].wParam, MAKEWPARAM(0, 0xFFFF));
    EXPECT_EQ(P().notes[1].lParam, 0);
}

TEST_F(MenuTrackingTest, MovingAlongTheBarSwitchesPopupsAndAReleaseOnAnItemPostsItsCommand)
{
    headless::Click(FILE_X, BAR_Y);
    // Move right until the highlight reaches the Edit title.
    int x = FILE_X;
    while (x < 400 && Find(WM_INITMENUPOPUP, 4) == nullptr) {
        x += 4;
        headless::MovePointer(x, BAR_Y);
    }
    const Note* opened = Find(WM_INITMENUPOPUP, 4);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->wParam, reinterpret_cast<WPARAM>(P().edit));
    EXPECT_EQ(opened->lParam, MAKELPARAM(1, FALSE));
    ASSERT_EQ(Popups().size(), 1u);  // the File popup has gone
    EXPECT_GT(Popups()[0].x, 100);
    // The refresh on WM_MENUSELECT ran before the popup showed: Redo is grayed, so a release on
    // it does nothing and the menu stays.
    EXPECT_TRUE(GetMenuState(P().edit, CMD_REDO, MF_BYCOMMAND) & MF_GRAYED);
    POINT redo = Item(1);
    headless::Click(redo.x, redo.y);
    EXPECT_EQ(Popups().size(), 1u);
    EXPECT_EQ(Find(WM_COMMAND), nullptr);
    // Hot tracking: the item under the pointer is selected by command, with its popup menu.
    separators_ = {2, 5};
    POINT cut = Item(6);
    P().notes.clear();
    headless::MovePointer(cut.x, cut.y);
    ASSERT_EQ(Messages(), (std::vector<UINT>{WM_MENUSELECT}));
    EXPECT_EQ(P().notes[0].wParam, MAKEWPARAM(CMD_CUT, MF_HILITE | MF_MOUSESELECT));
    EXPECT_EQ(P().notes[0].lParam, reinterpret_cast<LPARAM>(P().edit));
    headless::Press();
    headless::Release();
    EXPECT_TRUE(Popups().empty());
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_MENUSELECT, WM_UNINITMENUPOPUP, WM_MENUSELECT,
                                             WM_EXITMENULOOP, WM_COMMAND}));
    EXPECT_EQ(P().notes.back().wParam, MAKEWPARAM(CMD_CUT, 0));
    EXPECT_EQ(P().notes.back().lParam, 0);
}

TEST_F(MenuTrackingTest, APressOutsideTheMenusClosesThemWithoutACommand)
{
    headless::Click(FILE_X, BAR_Y);
    headless::Click(300, 250);
    EXPECT_TRUE(Popups().empty());
    EXPECT_EQ(Find(WM_COMMAND), nullptr);
    ASSERT_NE(Find(WM_EXITMENULOOP), nullptr);
    // The pane gets presses again once the menu is gone.
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(MenuTrackingTest, AltAloneSelectsTheBarAndTheArrowsEnterAndEscapeWalkIt)
{
    headless::Key(VK_MENU);
    EXPECT_TRUE(Popups().empty());
    ASSERT_EQ(Messages(), (std::vector<UINT>{WM_ENTERMENULOOP, WM_INITMENU, WM_MENUSELECT}));
    EXPECT_EQ(P().notes[2].wParam, MAKEWPARAM(0, MF_POPUP | MF_HILITE));
    P().notes.clear();
    headless::Key(VK_RIGHT);
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_MENUSELECT}));
    EXPECT_EQ(LOWORD(P().notes[0].wParam), 1);
    EXPECT_TRUE(Popups().empty());
    P().notes.clear();
    headless::Key(VK_DOWN);  // opens Edit with its first item selected
    ASSERT_EQ(Popups().size(), 1u);
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_INITMENUPOPUP, WM_MENUSELECT}));
    EXPECT_EQ(P().notes[1].wParam, MAKEWPARAM(CMD_UNDO, MF_HILITE));
    P().notes.clear();
    headless::Key(VK_DOWN);  // Redo, grayed but reachable by keyboard
    headless::Key(VK_DOWN);  // past the separator
    ASSERT_EQ(P().notes.size(), 2u);
    EXPECT_EQ(P().notes[0].wParam, MAKEWPARAM(CMD_REDO, MF_HILITE | MF_GRAYED));
    EXPECT_EQ(LOWORD(P().notes[1].wParam), CMD_SELECT);
    headless::Key(VK_UP);
    headless::Key(VK_RETURN);  // Enter on the grayed item chooses nothing
    EXPECT_EQ(Popups().size(), 1u);
    headless::Key(VK_ESCAPE);  // back to the bar, Edit still highlighted
    EXPECT_TRUE(Popups().empty());
    EXPECT_EQ(Find(WM_EXITMENULOOP), nullptr);
    headless::Key(VK_RIGHT);
    EXPECT_EQ(LOWORD(P().notes.back().wParam), 2);
    headless::Key(VK_RETURN);
    ASSERT_EQ(Popups().size(), 1u);
    headless::Key(VK_RETURN);  // the View popup's one item
    EXPECT_TRUE(Popups().empty());
    ASSERT_FALSE(P().notes.empty());
    EXPECT_EQ(P().notes.back().wParam, MAKEWPARAM(CMD_GRID, 0));

    // F10 does the same as Alt; Escape twice leaves.
    P().notes.clear();
    headless::Key(VK_F10);
    headless::Key(VK_DOWN);
    EXPECT_EQ(Popups().size(), 1u);
    headless::Key(VK_ESCAPE);
    headless::Key(VK_ESCAPE);
    EXPECT_EQ(Messages().back(), static_cast<UINT>(WM_EXITMENULOOP));
    EXPECT_EQ(Find(WM_COMMAND), nullptr);
    // Alt pressed with another key is no menu key.
    P().notes.clear();
    headless::Key('Q', headless::MOD_ALT);
    EXPECT_TRUE(P().notes.empty());
}

TEST_F(MenuTrackingTest, AltWithAnAccessKeyOpensThatPopupAndAnItemKeyChoosesIt)
{
    headless::KeyDown(VK_MENU);
    headless::KeyDown('E');
    headless::Type("e");
    headless::KeyUp('E');
    // Alt held on repeats inside the menu; its release is no Alt pressed alone.
    headless::KeyDown(VK_MENU);
    headless::KeyUp(VK_MENU);
    ASSERT_EQ(Popups().size(), 1u);
    const Note* opened = Find(WM_INITMENUPOPUP);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->wParam, reinterpret_cast<WPARAM>(P().edit));
    headless::KeyDown('T');
    headless::KeyUp('T');
    EXPECT_TRUE(Popups().empty());
    EXPECT_EQ(P().notes.back().wParam, MAKEWPARAM(CMD_CUT, 0));
    // The key made one system character, which the pane passed on; the text that a display
    // reports for it as well does not come a second time.
    EXPECT_EQ(P().chars, 1);
    // A key that no title has opens nothing.
    P().notes.clear();
    headless::KeyDown(VK_MENU);
    headless::KeyDown('K');
    headless::Type("k");
    headless::KeyUp('K');
    headless::KeyUp(VK_MENU);
    EXPECT_TRUE(P().notes.empty());
}

TEST_F(MenuTrackingTest, WithTheKeyboardFollowingThePointerKeysOnAnyOfTheSurfacesReachTheMenu)
{
    headless::FocusFollowsPointer();
    EXPECT_EQ(GetActiveWindow(), nullptr);
    // Keys that come to the window while none is active make it active, as the display gave
    // it the keyboard: Alt alone selects the bar.
    headless::MovePointer(300, 250);
    headless::Key(VK_MENU);
    ASSERT_NE(Find(WM_ENTERMENULOOP), nullptr);
    EXPECT_EQ(GetActiveWindow(), P().top);
    // The display takes the keyboard away again while only the bar is selected; the keys that
    // still come are the menu's.
    headless::FocusFollowsPointer();
    headless::Key(VK_RIGHT);
    headless::Key(VK_DOWN);
    ASSERT_EQ(Popups().size(), 1u);
    // Over the popup the keys come on the popup's surface.
    separators_ = {2, 5};
    POINT select = Item(3);
    headless::MovePointer(select.x, select.y);
    headless::Key(VK_DOWN);
    headless::Key(VK_RETURN);
    EXPECT_TRUE(Popups().empty());
    ASSERT_FALSE(P().notes.empty());
    EXPECT_EQ(P().notes.back().wParam, MAKEWPARAM(CMD_DRAW, 0));
}

TEST_F(MenuTrackingTest, TrackPopupMenuRunsItsLoopAndTheChoiceArrivesAfterItReturns)
{
    headless::Click(200, 150, backend::BUTTON_RIGHT);
    ASSERT_EQ(Popups().size(), 1u);
    EXPECT_EQ(Popups()[0].x, 200);
    EXPECT_EQ(Popups()[0].y, 150);
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP}));
    EXPECT_EQ(P().notes[0].wParam, static_cast<WPARAM>(TRUE));
    EXPECT_EQ(P().notes[2].wParam, reinterpret_cast<WPARAM>(P().context));
    // A right-button release chooses with TPM_RIGHTBUTTON; the grayed item cannot be chosen.
    POINT undo = Item(1);
    headless::Click(undo.x, undo.y, backend::BUTTON_RIGHT);
    EXPECT_EQ(Popups().size(), 1u);
    POINT draw = Item(2);
    headless::Click(draw.x, draw.y, backend::BUTTON_RIGHT);
    EXPECT_TRUE(Popups().empty());
    EXPECT_EQ(P().tracked, TRUE);
    std::vector<UINT> all = Messages();
    ASSERT_GE(all.size(), 3u);
    std::vector<UINT> tail(all.end() - 3, all.end());
    EXPECT_EQ(tail, (std::vector<UINT>{WM_EXITMENULOOP, RETURNED, WM_COMMAND}));
    EXPECT_EQ(P().notes.back().wParam, MAKEWPARAM(CMD_DRAW, 0));
}

TEST_F(MenuTrackingTest, ReturnCmdHandsTheChoiceBackAndNoNotifyKeepsTheOwnerUntold)
{
    P().trackFlags = TPM_RETURNCMD | TPM_NONOTIFY;
    headless::Click(200, 150, backend::BUTTON_RIGHT);
    POINT draw = Item(2);
    headless::Click(draw.x, draw.y);
    EXPECT_TRUE(Popups().empty());
    EXPECT_EQ(P().tracked, static_cast<BOOL>(CMD_DRAW));
    EXPECT_EQ(Messages(), (std::vector<UINT>{RETURNED}));
    // Dismissed, it returns 0.
    headless::Click(200, 150, backend::BUTTON_RIGHT);
    headless::Key(VK_ESCAPE);
    EXPECT_EQ(P().tracked, 0);
}

TEST_F(MenuTrackingTest, ASubmenuOpensBesideItsItemAndStepsBackWithLeft)
{
    headless::Click(200, 150, backend::BUTTON_RIGHT);
    POINT more = Item(3);
    headless::MovePointer(more.x, more.y);  // hovering the item opens its submenu
    ASSERT_EQ(Popups().size(), 2u);
    EXPECT_EQ(Popups()[1].x, Popups()[0].x + Popups()[0].width - 3);
    const Note* select = Find(WM_MENUSELECT);
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->wParam, MAKEWPARAM(3, MF_POPUP | MF_HILITE | MF_MOUSESELECT));
    headless::Key(VK_LEFT);
    EXPECT_EQ(Popups().size(), 1u);
    headless::Key(VK_RIGHT);  // the keyboard opens it with its first item selected
    ASSERT_EQ(Popups().size(), 2u);
    headless::Key(VK_DOWN);
    headless::Key(VK_RETURN);
    EXPECT_TRUE(Popups().empty());
    EXPECT_EQ(P().notes.back().wParam, MAKEWPARAM(CMD_EXIT, 0));
}

TEST_F(MenuTrackingTest, APopupThatWouldLeaveTheScreenOpensOnTheOtherSideOfThePoint)
{
    // The menu key asks for the context menu at no point; the owner opens it at the cursor,
    // here close to the screen's bottom-right corner.
    SetWindowPos(P().top, nullptr, headless::SCREEN_WIDTH - 300, headless::SCREEN_HEIGHT - 200, 300, 200,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    headless::RunUntilIdle();
    headless::MovePointer(headless::SCREEN_WIDTH - 5, headless::SCREEN_HEIGHT - 5);
    headless::Key(VK_APPS);
    ASSERT_EQ(Popups().size(), 1u);
    headless::SurfaceInfo popup = Popups()[0];
    EXPECT_EQ(popup.x + popup.width, headless::SCREEN_WIDTH - 5);
    EXPECT_EQ(popup.y + popup.height, headless::SCREEN_HEIGHT - 5);
    headless::Key(VK_ESCAPE);
    EXPECT_TRUE(Popups().empty());
    EXPECT_EQ(Messages().back(), RETURNED);
    EXPECT_EQ(Find(WM_COMMAND), nullptr);
}

TEST_F(MenuTrackingTest, QuitPostedInsideTheMenuLoopEndsItAndReachesTheOuterLoop)
{
    headless::Click(FILE_X, BAR_Y);
    PostQuitMessage(3);
    headless::RunUntilIdle();
    EXPECT_TRUE(headless::Finished());
    EXPECT_EQ(headless::ExitCode(), 3);
}

}  // namespace
