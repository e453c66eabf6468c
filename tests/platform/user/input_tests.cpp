// Input: double-clicks, capture, key state that follows the messages read, the context menu
// passed up the tree, and the keyboard's close.
#include <gtest/gtest.h>

#include "test_window.h"

namespace {

using test::Messages;

// Both children cover y 0 to 99 of the top window: `dbl` holds x 0 to 99 and `plain` x 100 to 199.
// Nothing shifts the client area here, so a pointer position such as (150, 50) can be read
// straight off this layout. The children differ in class, and only that of `dbl` has CS_DBLCLKS.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::Install();
        test::RegisterTestClass("Plain");
        test::RegisterTestClass("Dbl", CS_DBLCLKS);
        top = CreateWindowExA(0, "Plain", "Input", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                              nullptr, nullptr, nullptr);
        dbl = CreateWindowExA(0, "Dbl", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, top, nullptr, nullptr,
                              nullptr);
        plain = CreateWindowExA(0, "Plain", nullptr, WS_CHILD | WS_VISIBLE, 100, 0, 100, 100, top, nullptr,
                                nullptr, nullptr);
        // Pumping before the reset gets the messages left from creating the windows handled before
        // a test starts to log.
        test::Pump();
        test::Reset({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_MOUSEMOVE, WM_CONTEXTMENU,
                     WM_CAPTURECHANGED, WM_CLOSE, WM_KEYDOWN, WM_SYSKEYDOWN, WM_CHAR});
    }

    HWND top = nullptr, dbl = nullptr, plain = nullptr;
};

TEST_F(InputTest, QuickSecondPressIsADoubleClickOnlyForClassesThatAskForIt)
{
    struct Case {
        const char* name;
        int secondX;
        // Milliseconds the headless clock advances between the two clicks.
        uint32_t wait;
        bool inDbl;
        bool expectDouble;
    };
    // The limits are 500 ms and a box 4 pixels wide centred on the first press, so 2 to either
    // side. From x 10, a second press at 11 is inside and one at 13 is outside; 501 ms is one too
    // many.
    const Case cases[] = {
        {"quick and close", 11, 100, true, true},
        {"too slow", 10, 501, true, false},
        {"too far", 13, 100, true, false},
        {"class without CS_DBLCLKS", 111, 100, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::Log().clear();
        // Separates the cases: "too slow" ends with a single press at x 10, where "too far"
        // begins, and without the gap those two would make a double-click.
        headless::AdvanceClock(2000);
        int x = c.inDbl ? 10 : 110;
        headless::Click(x, 10);
        test::Pump();
        headless::AdvanceClock(c.wait);
        headless::Click(c.secondX, 10);
        test::Pump();
        std::vector<UINT> seen;
        for (UINT m : Messages(c.inDbl ? dbl : plain)) {
            if (m != WM_MOUSEMOVE) {
                seen.push_back(m);
            }
        }
        // The double-click message takes the place of the second press instead of following it, so
        // both outcomes have four button messages.
        UINT second = c.expectDouble ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
        EXPECT_EQ(seen, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, second, WM_LBUTTONUP}));
    }
    EXPECT_EQ(GetDoubleClickTime(), 500u);
    EXPECT_EQ(GetSystemMetrics(SM_CXDOUBLECLK), 4);
}

TEST_F(InputTest, CaptureRoutesThePointerAndALostCaptureIsNotGivenBack)
{
    headless::MovePointer(50, 50);
    test::Pump();
    SetCapture(dbl);
    headless::MovePointer(150, 60);
    test::Pump();
    ASSERT_FALSE(test::Log().empty());
    // The reference points into the log, so it is read before the SetCapture below causes another
    // entry.
    const test::Logged& move = test::Log().back();
    EXPECT_EQ(move.window, dbl);  // over `plain`, but `dbl` holds the capture
    // Counted from the left edge of `dbl`, which is at 0, so a captured move can lie beyond the
    // window's own width of 100.
    EXPECT_EQ(GET_X_LPARAM(move.lParam), 150);
    SetCapture(plain);
    // No pump is needed before this check: the old holder is told while SetCapture runs. The
    // release that follows leaves no holder at all, it does not return the capture to `dbl`.
    EXPECT_EQ(Messages(dbl).back(), static_cast<UINT>(WM_CAPTURECHANGED));
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
    test::Log().clear();
    headless::MovePointer(40, 40);
    test::Pump();
    EXPECT_EQ(Messages(dbl), (std::vector<UINT>{WM_MOUSEMOVE}));
    headless::MovePointer(300 + 40, 40);  // off every window: no one gets it without capture
    test::Pump();
    // The one entry is still the move to (40, 40) from before.
    EXPECT_EQ(Messages().size(), 1u);
}

TEST_F(InputTest, APressThatTakesTheCaptureGetsTheMovesQueuedBehindIt)
{
    // A quick drag reaches the program in one batch; the press takes the capture while it is
    // handled, and the moves and the release behind it must already follow that capture. The
    // moves between the press and the release wait as one, at the newest position.
    test::CurrentHook() = [](HWND w, UINT m, WPARAM, LPARAM, LRESULT* result) {
        if (m == WM_LBUTTONDOWN) {
            SetCapture(w);
        } else if (m == WM_LBUTTONUP) {
            ReleaseCapture();
        } else {
            return false;
        }
        *result = 0;
        return true;
    };
    headless::MovePointer(50, 50);
    test::Pump();
    test::Log().clear();
    headless::Press();
    headless::MovePointer(150, 60);  // over `plain`
    headless::MovePointer(400, 60);  // off every window
    headless::Release();
    test::Pump();
    std::vector<test::Logged> seen;
    for (const test::Logged& l : test::Log()) {
        if (l.window == dbl && l.message != WM_CAPTURECHANGED) {
            seen.push_back(l);
        }
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(seen[1].message, static_cast<UINT>(WM_MOUSEMOVE));
    EXPECT_EQ(GET_X_LPARAM(seen[1].lParam), 400);
    EXPECT_EQ(seen[2].message, static_cast<UINT>(WM_LBUTTONUP));
    EXPECT_TRUE(Messages(plain).empty());
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(InputTest, KeyStateFollowsTheMessagesReadNotTheKeyboard)
{
    SetFocus(plain);
    headless::KeyDown(VK_CONTROL);
    MSG m;
    // PM_NOREMOVE looks at the key message but leaves it queued, so it does not yet count as read.
    // Both key state calls return a negative number for a key that is down.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_LT(GetAsyncKeyState(VK_CONTROL), 0);  // the key is down
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);       // but its message has not been read yet
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(m.hwnd, plain);
    EXPECT_LT(GetKeyState(VK_CONTROL), 0);
    headless::KeyUp(VK_CONTROL);
    // The key is already up, but its WM_KEYUP is still queued; the pump below reads it and only
    // then does GetKeyState change.
    EXPECT_LT(GetKeyState(VK_CONTROL), 0);
    test::Pump();
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);
}

TEST_F(InputTest, ModifiersReachMouseMessagesAndKeysBecomeCharacters)
{
    SetFocus(plain);
    headless::KeyDown(VK_SHIFT);
    headless::Click(150, 50);
    // Shift is up again before anything is pumped, so MK_SHIFT in the press has to reflect the
    // state at the click, not the state when the message is handled.
    headless::KeyUp(VK_SHIFT);
    headless::Key(VK_RETURN);
    test::Pump();
    headless::Type("é");
    test::Pump();
    const test::Logged* down = nullptr;
    std::vector<WPARAM> chars;
    for (const test::Logged& l : test::Log()) {
        if (l.message == WM_LBUTTONDOWN) {
            down = &l;
        }
        if (l.message == WM_CHAR) {
            chars.push_back(l.wParam);
        }
    }
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->wParam, static_cast<WPARAM>(MK_LBUTTON | MK_SHIFT));
    EXPECT_EQ(chars, (std::vector<WPARAM>{'\r', 0xC3, 0xA9}));  // one WM_CHAR per UTF-8 byte
}

TEST_F(InputTest, RightClickInAChildAsksItsParentForTheContextMenu)
{
    headless::Click(150, 50, backend::BUTTON_RIGHT);
    test::Pump();
    std::vector<std::pair<HWND, UINT>> order;
    LPARAM point = 0;
    for (const test::Logged& l : test::Log()) {
        if (l.message == WM_CONTEXTMENU) {
            order.emplace_back(l.window, l.message);
            point = l.lParam;
            // The window clicked stays in wParam while the message climbs, so `top` can tell that
            // it came from `plain`.
            EXPECT_EQ(reinterpret_cast<HWND>(l.wParam), plain);
        }
    }
    EXPECT_EQ(order, (std::vector<std::pair<HWND, UINT>>{{plain, WM_CONTEXTMENU}, {top, WM_CONTEXTMENU}}));
    EXPECT_EQ(GET_X_LPARAM(point), 150);  // screen coordinates
    test::Log().clear();
    SetFocus(plain);
    headless::Key(VK_F10, headless::MOD_SHIFT);
    test::Pump();
    // The keys themselves go to `plain`, which has the focus, so the request passed up is all that
    // `top` logs. An lParam of -1 means that it came from the keyboard and has no point.
    ASSERT_EQ(Messages(top), (std::vector<UINT>{WM_CONTEXTMENU}));
    EXPECT_EQ(test::Log().back().lParam, -1);
}

// Shift+F10 asks for the context menu at its press, in whichever order the two keys are let
// go, and F10's release then selects no menu bar; F10 alone still does.
TEST_F(InputTest, ShiftF10AsksForTheContextMenuAtThePressWhateverKeyIsReleasedFirst)
{
    HMENU bar = CreateMenu();
    AppendMenuA(bar, MF_STRING, 1, "&File");
    SetMenu(top, bar);
    test::Watched().push_back(WM_SYSCOMMAND);
    // The bar's tracking would run a loop of its own; that it was asked for is enough here.
    test::CurrentHook() = [](HWND, UINT m, WPARAM, LPARAM, LRESULT* result) {
        *result = 0;
        return m == WM_SYSCOMMAND;
    };
    struct Case {
        const char* name;
        int firstUp, secondUp;
    } cases[] = {
        {"Shift let go first", VK_SHIFT, VK_F10},
        {"F10 let go first", VK_F10, VK_SHIFT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetFocus(plain);
        test::Log().clear();
        headless::KeyDown(VK_SHIFT);
        headless::KeyDown(VK_F10);
        test::Pump();
        EXPECT_EQ(Messages(top), (std::vector<UINT>{WM_CONTEXTMENU}));
        headless::KeyUp(c.firstUp);
        headless::KeyUp(c.secondUp);
        test::Pump();
        EXPECT_EQ(Messages(top), (std::vector<UINT>{WM_CONTEXTMENU}));
    }
    test::Log().clear();
    headless::Key(VK_F10);
    test::Pump();
    ASSERT_EQ(Messages(top), (std::vector<UINT>{WM_SYSCOMMAND}));
    EXPECT_EQ(test::Log().back().wParam & 0xFFF0, static_cast<WPARAM>(SC_KEYMENU));
    test::CurrentHook() = nullptr;
    SetMenu(top, nullptr);
    DestroyMenu(bar);
}

// A minimised surface reaches its window as a size change to nothing, and its return as a
// size change back to the client area it had; a restore of a window that is not minimised,
// as after a maximised one, changes nothing.
TEST_F(InputTest, MinimiseAndRestoreReachTheWindowAsSizeChanges)
{
    test::Watched().push_back(WM_SIZE);
    RECT client;
    GetClientRect(top, &client);
    backend::SurfaceId surface = headless::FindSurface("Input");
    ASSERT_NE(surface, 0u);
    struct Step {
        void (*act)(backend::SurfaceId);
        std::vector<std::pair<WPARAM, LPARAM>> sizes;
    } steps[] = {
        {headless::MinimizeSurface, {{SIZE_MINIMIZED, 0}}},
        {headless::MinimizeSurface, {}},
        {headless::RestoreSurface, {{SIZE_RESTORED, MAKELPARAM(client.right, client.bottom)}}},
        {headless::RestoreSurface, {}},
    };
    for (const Step& step : steps) {
        test::Log().clear();
        step.act(surface);
        test::Pump();
        std::vector<std::pair<WPARAM, LPARAM>> sizes;
        for (const test::Logged& l : test::Log()) {
            if (l.window == top && l.message == WM_SIZE) {
                sizes.emplace_back(l.wParam, l.lParam);
            }
        }
        EXPECT_EQ(sizes, step.sizes);
    }
    RECT now;
    GetClientRect(top, &now);
    EXPECT_TRUE(EqualRect(&now, &client));
}

TEST_F(InputTest, AltF4AndTheCloseBoxCloseTheTopLevelWindow)
{
    SetFocus(plain);
    // The focus is on a child, yet the window that closes is the top-level one.
    headless::Key(VK_F4, headless::MOD_ALT);
    test::Pump();
    EXPECT_FALSE(IsWindow(top));
    // The handle is dead by now and serves only as a value to pick entries from the log.
    EXPECT_EQ(Messages(top), (std::vector<UINT>{WM_CLOSE}));

    HWND other = CreateWindowExA(0, "Plain", "Other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100,
                                 nullptr, nullptr, nullptr, nullptr);
    headless::RequestClose(headless::FindSurface("Other"));
    test::Pump();
    EXPECT_FALSE(IsWindow(other));
}

TEST_F(InputTest, ClassCursorIsShownOverTheClientArea)
{
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    // With the cursor cleared first, an arrow at the end can only come from the move.
    SetCursor(nullptr);
    headless::MovePointer(50, 50);
    test::Pump();
    EXPECT_EQ(GetCursor(), arrow);
}

TEST_F(InputTest, TrackMouseEventPostsOneLeaveOnceThePointerIsOffTheClientArea)
{
    struct Case {
        const char* name;
        int x, y;  // where the pointer goes after the request; -1 leaves the surface
        bool cancel;
        int leaves;
    };
    const Case cases[] = {
        {"onto a sibling", 150, 50, false, 1},
        {"out of the surface", -1, -1, false, 1},
        {"within the window", 60, 60, false, 0},
        {"cancelled first", 150, 50, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts over `dbl`, because a request made with the pointer elsewhere is
        // answered at once, as the end of this test shows.
        headless::MovePointer(50, 50);
        test::Pump();
        test::Reset({WM_MOUSELEAVE});
        TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, dbl, 0};
        ASSERT_TRUE(TrackMouseEvent(&track));
        if (c.cancel) {
            track.dwFlags = TME_LEAVE | TME_CANCEL;
            ASSERT_TRUE(TrackMouseEvent(&track));
        }
        if (c.x < 0) {
            headless::LeavePointer(headless::FindSurface("Input"));
        } else {
            headless::MovePointer(c.x, c.y);
        }
        test::Pump();
        EXPECT_EQ(Messages(dbl).size(), static_cast<size_t>(c.leaves));
        // Once told, the window hears nothing more until it asks again.
        headless::MovePointer(160, 60);
        test::Pump();
        // This move goes onto `plain`. "within the window" gets its leave only now, going from 0
        // to 1; the two cases already told stay at 1, and the cancelled one stays at 0.
        EXPECT_EQ(Messages(dbl).size(), c.cancel ? 0u : 1u);
        // The checks above do not stop the test when they fail, so this drops a request that might
        // still be open before the next case.
        track.dwFlags = TME_LEAVE | TME_CANCEL;
        TrackMouseEvent(&track);
    }
    // Asked while the pointer is elsewhere already, the leave comes at once.
    test::Reset({WM_MOUSELEAVE});
    // The pointer still rests at (160, 60), over `plain`, from the last case.
    TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, dbl, 0};
    ASSERT_TRUE(TrackMouseEvent(&track));
    test::Pump();
    EXPECT_EQ(Messages(dbl), std::vector<UINT>{WM_MOUSELEAVE});
}

}  // namespace
