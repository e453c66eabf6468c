// Windows and their tree: creation and destruction order, creation that fails, stale
// handles, and the order of sent and posted messages.
#include <gtest/gtest.h>

#include "test_window.h"

namespace {

using test::Messages;

// These tests call the Win32 functions of a headless window manager and compare what RecordingProc
// logged with an exact list of messages. SetUp installs that manager, registers the class and
// calls test::Reset, because the log, the watch list and the hook are statics that outlive a
// single test. A test that cares only about a later step calls Reset again once its windows exist,
// which drops their creation messages and any hook. A hook has to be set before the window it
// observes is created, since creation sends its messages before CreateWindowExA returns.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::Install();
        test::RegisterTestClass("TestWindow");
        // The watch list decides what the expected lists below must contain: a message missing
        // here is handled but not logged.
        test::Reset({WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_DESTROY, WM_NCDESTROY,
                     WM_APP, WM_APP + 1});
    }

    // The position and size matter to later checks, such as the right edge of 310 and the child's
    // screen position.
    HWND Top(DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE)
    {
        return CreateWindowExA(0, "TestWindow", "Top", style, 10, 20, 300, 200, nullptr, nullptr, nullptr,
                               nullptr);
    }
};

TEST_F(WindowTest, CreationSendsItsMessagesInOrderAndCarriesTheCreateParams)
{
    int marker = 0;
    LPVOID seen = nullptr;
    // The hook only looks: returning false lets RecordingProc go on to DefWindowProcA, so creation
    // runs as usual.
    test::CurrentHook() = [&](HWND, UINT m, WPARAM, LPARAM lp, LRESULT*) {
        if (m == WM_CREATE) {
            // The CREATESTRUCT is only good during the message, so the pointer it carries is
            // copied out here.
            seen = reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams;
        }
        return false;
    };
    HWND w = CreateWindowExA(0, "TestWindow", "Top", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 20, 300, 200,
                             nullptr, nullptr, nullptr, &marker);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(seen, &marker);
    EXPECT_EQ(Messages(w), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW}));
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 10);
    // The right edge is exclusive: 10 + 300 = 310.
    EXPECT_EQ(r.right, 310);
    EXPECT_TRUE(IsWindowVisible(w));
}

TEST_F(WindowTest, DestroyingSendsDestroyToParentsFirstAndNcDestroyToChildrenFirst)
{
    HWND top = Top();
    // With WS_CHILD the menu argument is the control's id, which is how 7 reaches GetDlgCtrlID and
    // GetDlgItem.
    HWND child = CreateWindowExA(0, "TestWindow", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top,
                                 (HMENU)(INT_PTR)7, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetParent(child), top);
    EXPECT_EQ(GetDlgCtrlID(child), 7);
    EXPECT_EQ(GetDlgItem(top, 7), child);
    test::Reset({WM_DESTROY, WM_NCDESTROY});
    // Focus and capture sit on the child, so destroying only its parent has to release both.
    SetFocus(child);
    SetCapture(child);
    EXPECT_TRUE(DestroyWindow(top));
    // Messages() drops the window, and the order across two windows is the point, so the pairs are
    // built from the log.
    std::vector<std::pair<HWND, UINT>> order;
    for (const test::Logged& l : test::Log()) {
        order.emplace_back(l.window, l.message);
    }
    EXPECT_EQ(order,
              (std::vector<std::pair<HWND, UINT>>{
                  {top, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {top, WM_NCDESTROY}}));
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(WindowTest, StaleAndForeignHandlesAreRefused)
{
    HWND w = Top();
    DestroyWindow(w);
    // Created right after the first is gone, so a handle made from the slot alone would come out
    // equal to the stale one.
    HWND again = Top();
    EXPECT_NE(again, w);  // the slot is reused with a new generation
    test::Reset({WM_APP});
    // DefWindowProcA would also answer 0 here, so it is the empty log checked below that shows
    // nothing was delivered.
    EXPECT_EQ(SendMessageA(w, WM_APP, 0, 0), 0);
    EXPECT_FALSE(PostMessageA(w, WM_APP, 0, 0));
    EXPECT_FALSE(SetWindowTextA(w, "x"));
    EXPECT_FALSE(DestroyWindow(w));
    RECT r;
    EXPECT_FALSE(GetClientRect(w, &r));
    EXPECT_TRUE(Messages().empty());
    // Menus and windows are both handles, and each kind must be refused where the other is
    // expected.
    HMENU menu = CreateMenu();
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(menu)));
    EXPECT_FALSE(IsMenu(reinterpret_cast<HMENU>(again)));
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(uintptr_t{0x1234})));
}

TEST_F(WindowTest, WindowDestroyedInsideItsCreateYieldsNoWindowAndIsNotTouchedAgain)
{
    test::CurrentHook() = [](HWND w, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (m == WM_CREATE) {
            // Enter, queued before the box opens, answers it.
            headless::Key(VK_RETURN);
            // The box runs its own message loop, which retrieves the Enter queued above; without
            // it the call would wait for an answer.
            EXPECT_EQ(MessageBoxA(w, "cannot read", "Test", MB_OK), IDOK);
            DestroyWindow(w);
            // Posted after the box has closed, so that the box's loop cannot take it and it is
            // still queued after creation.
            PostQuitMessage(0);
        }
        return false;
    };
    HWND w = Top();
    EXPECT_EQ(w, nullptr);
    std::vector<UINT> seen = Messages();
    // No WM_SIZE, WM_MOVE or WM_SHOWWINDOW follows: creation must notice that the window died
    // inside WM_CREATE.
    EXPECT_EQ(seen, (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
    EXPECT_EQ(headless::Surfaces().size(), 0u);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
}

TEST_F(WindowTest, CreateReturningMinusOneFailsCreation)
{
    test::CurrentHook() = [](HWND, UINT m, WPARAM, LPARAM, LRESULT* result) {
        *result = -1;
        // The result is written for every message but counts only when the hook returns true, so
        // -1 answers WM_CREATE alone.
        return m == WM_CREATE;
    };
    EXPECT_EQ(Top(), nullptr);
    // The window already exists when WM_CREATE is refused, so it is taken down with the usual two
    // messages.
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
}

TEST_F(WindowTest, SendCallsTheProcedureAtOnceWhilePostWaitsForRetrieval)
{
    HWND w = Top();
    test::Pump();
    test::Reset({WM_APP, WM_APP + 1});
    // Posted first but logged last: the send runs the procedure before it returns, while the post
    // waits for Pump.
    PostMessageA(w, WM_APP, 1, 0);
    SendMessageA(w, WM_APP + 1, 2, 0);
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_APP + 1}));
    test::Pump();
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_APP + 1, WM_APP}));
}

TEST_F(WindowTest, TopLevelWindowsAreSurfacesThatFollowTitleMoveAndVisibility)
{
    HWND w = Top(WS_OVERLAPPEDWINDOW);
    // The list is a snapshot; its id is kept to ask for the surface's state again after the
    // changes.
    auto surfaces = headless::Surfaces();
    ASSERT_EQ(surfaces.size(), 1u);
    EXPECT_FALSE(surfaces[0].visible);
    SetWindowTextA(w, "マップ - Zanso");
    MoveWindow(w, 30, 40, 320, 240, TRUE);
    ShowWindow(w, SW_SHOW);
    headless::SurfaceInfo info;
    ASSERT_TRUE(headless::GetSurface(surfaces[0].id, &info));
    EXPECT_EQ(info.title, "マップ - Zanso");
    EXPECT_EQ(info.x, 30);
    EXPECT_EQ(info.width, 320);
    EXPECT_TRUE(info.visible);
    // Room for five bytes and the terminator; cutting by bytes alone would keep two bytes of the
    // second character.
    char text[6];
    EXPECT_EQ(GetWindowTextA(w, text, sizeof(text)), 3);  // "マ" is 3 bytes; the next does not fit
    EXPECT_STREQ(text, "マ");
    // Class names match without regard to case; this one was registered as TestWindow.
    EXPECT_EQ(FindWindowA("testwindow", nullptr), w);
    EXPECT_EQ(FindWindowA(nullptr, "マップ - Zanso"), w);
    EXPECT_EQ(FindWindowA("Other", nullptr), nullptr);
}

TEST_F(WindowTest, MoveWindowSendsSizeAndMoveOnlyWhenTheyChange)
{
    HWND top = Top();
    // The child starts empty at 0, 0, so the first move to 0, 30 at 100 by 80 changes both size
    // and position.
    HWND child = CreateWindowExA(WS_EX_CLIENTEDGE, "TestWindow", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                                 top, nullptr, nullptr, nullptr);
    test::Reset({WM_SIZE, WM_MOVE});
    MoveWindow(child, 0, 30, 100, 80, TRUE);
    ASSERT_EQ(Messages(child), (std::vector<UINT>{WM_SIZE, WM_MOVE}));
    // 100 - 2 * 2 = 96 and 80 - 2 * 2 = 76.
    EXPECT_EQ(test::Log()[0].lParam, MAKELPARAM(96, 76));  // the client edge takes 2 pixels a side
    MoveWindow(child, 0, 30, 100, 80, TRUE);
    EXPECT_EQ(Messages(child).size(), 2u);
    // Only x changes, so one WM_MOVE is added and no WM_SIZE.
    MoveWindow(child, 5, 30, 100, 80, TRUE);
    EXPECT_EQ(Messages(child), (std::vector<UINT>{WM_SIZE, WM_MOVE, WM_MOVE}));
    POINT p = {0, 0};
    ClientToScreen(child, &p);
    // The top window's x, the child's x in it and the child's left edge add up to 17; the top
    // window's own frame adds nothing.
    EXPECT_EQ(p.x, 10 + 5 + 2);
    EXPECT_EQ(p.y, 20 + 30 + 2);
    ScreenToClient(child, &p);
    EXPECT_EQ(p.x, 0);
}

TEST_F(WindowTest, WindowLongsReadAndReplaceTheirFields)
{
    HWND w = Top();
    EXPECT_EQ(SetWindowLongPtrA(w, GWLP_USERDATA, 42), 0);
    EXPECT_EQ(GetWindowLongPtrA(w, GWLP_USERDATA), 42);
    EXPECT_TRUE(GetWindowLongPtrA(w, GWL_STYLE) & WS_VISIBLE);
    WNDPROC old = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(w, GWLP_WNDPROC));
    // Static, because a lambda must capture nothing to convert to a WNDPROC; it is zeroed below in
    // case the test is repeated in one process.
    static int calls = 0;
    calls = 0;
    auto sub = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_APP) {
            calls++;
        }
        return CallWindowProcA(test::RecordingProc, h, m, wp, lp);
    };
    // The unary plus turns the lambda into a plain function pointer, which can then be cast to an
    // integer.
    SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+sub));
    SendMessageA(w, WM_APP, 0, 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(old, test::RecordingProc);
}

}  // namespace
