// Scroll bars: the documented clamping and return value, bars that appear and vanish with
// the range and the layout that settles, and the tracking loop's messages on the clock.
#include <gtest/gtest.h>

#include <algorithm>

#include "test_window.h"

namespace {

using test::Messages;

constexpr int BAR = 17;

SCROLLINFO Info(int min, int max, UINT page, int pos, UINT mask = SIF_RANGE | SIF_PAGE | SIF_POS)
{
    return SCROLLINFO{sizeof(SCROLLINFO), mask, min, max, page, pos, 0};
}

class ScrollInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::Install();
        test::RegisterTestClass("Scroll");
        top = CreateWindowExA(0, "Scroll", "Bars", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                              nullptr, nullptr, nullptr);
        view = CreateWindowExA(WS_EX_CLIENTEDGE, "Scroll", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 204, 154,
                               top, nullptr, nullptr, nullptr);
        test::Pump();
        test::Reset({WM_SIZE});
    }
    HWND top = nullptr, view = nullptr;
};

TEST_F(ScrollInfoTest, PageAndPositionAreClampedAndTheNewPositionReturned)
{
    struct Case {
        int min, max;
        UINT page;
        int pos;
        UINT wantPage;
        int wantPos;
    };
    const Case cases[] = {
        {0, 261, 200, 100, 200, 62},                                // position up to max - (page - 1)
        {0, 261, 200, -5, 200, 0},                                  // below the minimum
        {0, 261, 300, 40, 262, 0},                                  // page at most max - min + 1
        {0, 6405, 100, 6405, 100, 6306}, {0, 261, 0, 500, 0, 261},  // no page: up to max
        {10, 20, 5, 12, 5, 12},
    };
    for (const Case& c : cases) {
        SCROLLINFO si = Info(c.min, c.max, c.page, c.pos);
        EXPECT_EQ(SetScrollInfo(view, SB_HORZ, &si, TRUE), c.wantPos);
        SCROLLINFO got = Info(0, 0, 0, 0, SIF_ALL);
        ASSERT_TRUE(GetScrollInfo(view, SB_HORZ, &got));
        EXPECT_EQ(got.nPage, c.wantPage);
        EXPECT_EQ(got.nPos, c.wantPos);
        EXPECT_EQ(GetScrollPos(view, SB_HORZ), c.wantPos);
    }
    SCROLLINFO bad = Info(0, 10, 1, 1);
    bad.cbSize = 20;
    EXPECT_EQ(SetScrollInfo(view, SB_VERT, &bad, TRUE), 0);
}

TEST_F(ScrollInfoTest, BarsAppearWhenTheRangeExceedsThePageAndChangeTheClientArea)
{
    RECT c;
    GetClientRect(view, &c);
    EXPECT_EQ(c.right, 200);
    SCROLLINFO si = Info(0, 261, 200, 0);
    SetScrollInfo(view, SB_HORZ, &si, TRUE);
    EXPECT_TRUE(GetWindowLongPtrA(view, GWL_STYLE) & WS_HSCROLL);
    GetClientRect(view, &c);
    EXPECT_EQ(c.bottom, 150 - BAR);
    ASSERT_FALSE(test::Log().empty());
    EXPECT_EQ(test::Log().back().lParam, MAKELPARAM(200, 150 - BAR));
    si = Info(0, 199, 200, 0);
    SetScrollInfo(view, SB_HORZ, &si, TRUE);
    GetClientRect(view, &c);
    EXPECT_EQ(c.bottom, 150);
    // With SIF_DISABLENOSCROLL an unneeded bar stays, disabled, and keeps its room.
    si = Info(0, 100, 200, 0, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL);
    SetScrollInfo(view, SB_VERT, &si, TRUE);
    GetClientRect(view, &c);
    EXPECT_EQ(c.right, 200 - BAR);
}

// A view that sets each page from its client size on every WM_SIZE, as the map view does;
// the bars it shows shrink the client, which sends WM_SIZE again from inside SetScrollInfo.
TEST_F(ScrollInfoTest, LayoutSettlesWhenBarsAppearFromInsideWmSize)
{
    static SCROLLINFO h, v;
    h = Info(0, 261, 0, 0);
    v = Info(0, 261, 0, 0);
    static int sizes = 0;
    sizes = 0;
    test::CurrentHook() = [](HWND w, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (m != WM_SIZE) {
            return false;
        }
        sizes++;
        RECT c;
        GetClientRect(w, &c);
        if (c.right > 0 && c.bottom > 0) {
            h.nPage = c.right;
            SetScrollInfo(w, SB_HORZ, &h, TRUE);
            GetClientRect(w, &c);
            v.nPage = c.bottom;
            SetScrollInfo(w, SB_VERT, &v, TRUE);
        }
        return true;
    };
    struct Case {
        int width, height;
        bool hbar, vbar;
    };
    const Case cases[] = {
        {270, 270, false, false}, {255, 300, true, false}, {300, 255, false, true},
        {270, 250, true, true},  // the vertical bar makes the horizontal one needed too
        {266, 266, true, true},  // with both bars the client is too small for the content
        {290, 290, false, false},
    };
    for (const Case& c : cases) {
        sizes = 0;
        MoveWindow(view, 0, 0, c.width + 4, c.height + 4, TRUE);
        EXPECT_LT(sizes, 10);
        DWORD style = static_cast<DWORD>(GetWindowLongPtrA(view, GWL_STYLE));
        EXPECT_EQ((style & WS_HSCROLL) != 0, c.hbar) << c.width << "x" << c.height;
        EXPECT_EQ((style & WS_VSCROLL) != 0, c.vbar) << c.width << "x" << c.height;
        RECT client;
        GetClientRect(view, &client);
        EXPECT_EQ(client.right, c.width - (c.vbar ? BAR : 0));
        EXPECT_EQ(client.bottom, c.height - (c.hbar ? BAR : 0));
    }
}

// A new position redraws the bar only when its thumb moves, and then the bar alone: no
// WM_NCPAINT, no present for a thumb that stays where it was.
TEST_F(ScrollInfoTest, ABarIsDrawnAgainAloneAndOnlyWhenItsThumbMoves)
{
    static int ncPaints = 0;
    ncPaints = 0;
    const HWND watched = view;
    test::CurrentHook() = [watched](HWND w, UINT m, WPARAM, LPARAM, LRESULT*) {
        ncPaints += w == watched && m == WM_NCPAINT ? 1 : 0;
        return false;
    };
    // A 150-pixel bar: arrows of 17, a track of 116 and a thumb of 11 that moves one pixel for
    // about 860 positions.
    SCROLLINFO si = Info(0, 99999, 10000, 0);
    SetScrollInfo(view, SB_VERT, &si, TRUE);
    test::Pump();
    const backend::SurfaceId s = headless::FindSurface("Bars");
    headless::SurfaceInfo surface;
    ASSERT_TRUE(headless::GetSurface(s, &surface));
    RECT r;
    GetWindowRect(view, &r);
    const int x = r.right - 2 - BAR / 2 - surface.x, trackTop = r.top + 2 + BAR - surface.y;
    constexpr uint32_t TRACK = 0xF0F0F0, THUMB = 0xCDCDCD;
    EXPECT_EQ(headless::Pixel(s, x, trackTop + 5), THUMB);
    EXPECT_EQ(headless::Pixel(s, x, trackTop + 57), TRACK);

    ncPaints = 0;
    const int presents = headless::PresentCount(s);
    si = Info(0, 0, 0, 500, SIF_POS);
    EXPECT_EQ(SetScrollInfo(view, SB_VERT, &si, TRUE), 500);
    test::Pump();
    EXPECT_EQ(headless::PresentCount(s), presents);

    si = Info(0, 0, 0, 45000, SIF_POS);
    EXPECT_EQ(SetScrollInfo(view, SB_VERT, &si, TRUE), 45000);
    test::Pump();
    EXPECT_GT(headless::PresentCount(s), presents);
    EXPECT_EQ(headless::Pixel(s, x, trackTop + 5), TRACK);
    EXPECT_EQ(headless::Pixel(s, x, trackTop + 57), THUMB);
    EXPECT_EQ(ncPaints, 0);

    // Without redraw nothing is drawn until the non-client area is painted for another reason.
    si = Info(0, 0, 0, 0, SIF_POS);
    SetScrollInfo(view, SB_VERT, &si, FALSE);
    test::Pump();
    EXPECT_EQ(headless::Pixel(s, x, trackTop + 57), THUMB);
}

TEST_F(ScrollInfoTest, AHandlerThatKeepsTogglingItsBarCannotRecurseWithoutEnd)
{
    static int sizes = 0;
    test::CurrentHook() = [](HWND w, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (m != WM_SIZE) {
            return false;
        }
        sizes++;
        ShowScrollBar(w, SB_VERT, (GetWindowLongPtrA(w, GWL_STYLE) & WS_VSCROLL) == 0);
        return true;
    };
    MoveWindow(view, 0, 0, 150, 100, TRUE);
    EXPECT_GT(sizes, 1);
    EXPECT_LT(sizes, 40);
}

// A quick drag can reach the program in one batch: the press, the moves and the release are
// all queued before the press starts the tracking, so they were routed as if no capture
// existed, as non-client messages of the bar's window or, off every window, nowhere.
class QueuedDragTest : public ScrollInfoTest {
protected:
    void SetUp() override
    {
        ScrollInfoTest::SetUp();
        SCROLLINFO si = Info(0, 6405, 150, 0);
        SetScrollInfo(view, SB_VERT, &si, TRUE);
        test::Pump();
        scrolls.clear();
        test::CurrentHook() = [](HWND, UINT m, WPARAM wp, LPARAM, LRESULT* result) {
            if (m != WM_VSCROLL) {
                return false;
            }
            scrolls.emplace_back(LOWORD(wp), HIWORD(wp));
            *result = 0;
            return true;
        };
        RECT frame;
        GetWindowRect(view, &frame);
        x = frame.right - 2 - BAR / 2;
        y = frame.top + 2 + BAR + 2;  // on the thumb, right below the up arrow
    }
    void TearDown() override { test::CurrentHook() = nullptr; }
    // Queues a press on the thumb, moves down by each step and a release at the last one,
    // then lets the program handle them all.
    void Drag(std::vector<int> steps)
    {
        headless::MovePointer(x, y);
        headless::Press();
        for (int step : steps) {
            headless::MovePointer(x, y + step);
        }
        headless::Release();
        test::Pump();
    }
    static inline std::vector<std::pair<int, int>> scrolls;
    int x = 0, y = 0;
};

TEST_F(QueuedDragTest, MovesQueuedBehindThePressDragTheThumb)
{
    Drag({40, 100});
    ASSERT_GE(scrolls.size(), 3u);
    EXPECT_EQ(scrolls[scrolls.size() - 3].first, SB_THUMBTRACK);
    EXPECT_EQ(scrolls[scrolls.size() - 2].first, SB_THUMBPOSITION);
    EXPECT_GT(scrolls[scrolls.size() - 2].second, 3000);
    EXPECT_EQ(scrolls.back().first, SB_ENDSCROLL);
}

TEST_F(QueuedDragTest, AReleaseOffEveryWindowStillEndsTheDrag)
{
    Drag({40, 400});  // below the top-level window
    ASSERT_GE(scrolls.size(), 3u);
    EXPECT_EQ(scrolls[scrolls.size() - 3].first, SB_THUMBTRACK);
    EXPECT_GT(scrolls[scrolls.size() - 3].second, 0);
    EXPECT_EQ(scrolls[scrolls.size() - 2],
              std::make_pair(static_cast<int>(SB_THUMBPOSITION), scrolls[scrolls.size() - 3].second));
    EXPECT_EQ(scrolls.back().first, SB_ENDSCROLL);
    // With the drag over, moving the pointer over the bar scrolls nothing.
    size_t ended = scrolls.size();
    headless::MovePointer(x, y + 20);
    test::Pump();
    EXPECT_EQ(scrolls.size(), ended);
    EXPECT_EQ(GetCapture(), nullptr);
}

// Pointer moves come faster than the window paints: each batch of moves arrives while the
// window handles the scroll of the one before, as a display delivers a fast drag.
TEST_F(QueuedDragTest, ABurstOfMovesDuringAThumbDragLetsThePaintsThroughAndTheLastPositionWins)
{
    constexpr int BATCHES = 100, PER_BATCH = 100;
    const backend::SurfaceId surface = headless::FindSurface("Bars");
    std::vector<int> presents;  // frames presented when each scroll arrives
    int pushed = 0;
    std::vector<UINT> seen;  // WM_VSCROLL codes as WM_USER + code, and WM_PAINT of the view
    // Batch k wanders around and ends k pixels below where the thumb was grabbed.
    auto pushBatch = [&] {
        int k = pushed / PER_BATCH + 1;
        for (int i = 0; i < PER_BATCH; i++, pushed++) {
            int last = i == PER_BATCH - 1;
            headless::MovePointer(x + (last ? 0 : i % 3 - 1), y + k + (last ? 0 : (i * 37) % 61 - 30));
        }
        if (pushed == BATCHES * PER_BATCH) {
            headless::Release();
        }
    };
    test::CurrentHook() = [&](HWND w, UINT m, WPARAM wp, LPARAM, LRESULT* result) {
        if (w == view && m == WM_PAINT) {
            PAINTSTRUCT ps;
            BeginPaint(w, &ps);
            EndPaint(w, &ps);
            seen.push_back(WM_PAINT);
        } else if (m == WM_VSCROLL) {
            seen.push_back(WM_USER + LOWORD(wp));
            scrolls.emplace_back(LOWORD(wp), HIWORD(wp));
            if (LOWORD(wp) == SB_THUMBTRACK) {
                presents.push_back(headless::PresentCount(surface));
                InvalidateRect(view, nullptr, FALSE);
                if (pushed < BATCHES * PER_BATCH) {
                    pushBatch();
                }
            }
        } else {
            return false;
        }
        *result = 0;
        return true;
    };
    headless::MovePointer(x, y);
    headless::Press();
    pushBatch();
    test::Pump();

    int tracks = 0, unpainted = 0;
    for (size_t i = 0; i < seen.size(); i++) {
        if (seen[i] != WM_USER + SB_THUMBTRACK) {
            continue;
        }
        tracks++;
        auto next = std::find(seen.begin() + i + 1, seen.end(), (UINT)(WM_USER + SB_THUMBTRACK));
        if (next != seen.end() && std::find(seen.begin() + i + 1, next, (UINT)WM_PAINT) == next) {
            unpainted++;
        }
    }
    EXPECT_EQ(unpainted, 0) << "scrolls followed by another without a paint between them";
    // And what was painted reached the display before the next scroll was handled.
    int unshown = 0;
    for (size_t i = 1; i < presents.size(); i++) {
        unshown += presents[i] > presents[i - 1] ? 0 : 1;
    }
    EXPECT_EQ(unshown, 0);
    // One scroll per batch: the moves of a batch wait as one, at the newest position.
    EXPECT_EQ(tracks, BATCHES);
    ASSERT_GE(scrolls.size(), 3u);
    // The thumb's track is 150 - 2 * 17 - 8 = 108 pixels for positions 0 ... 6405 - 149.
    const int last = (BATCHES * 6256 + 54) / 108;
    EXPECT_EQ(scrolls[scrolls.size() - 3], std::make_pair((int)SB_THUMBTRACK, last));
    EXPECT_EQ(scrolls[scrolls.size() - 2], std::make_pair((int)SB_THUMBPOSITION, last));
}

// The tracking loop runs as a modal loop on the program thread; the test drives it with the
// pointer and the clock.
struct Tracked {
    HWND top = nullptr, view = nullptr;
    std::vector<std::pair<int, int>> scrolls;  // (code, position)
    int quitOnLineDown = 0;
};
Tracked& T()
{
    static Tracked t;
    return t;
}

LRESULT CALLBACK TrackedProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_VSCROLL || m == WM_HSCROLL) {
        T().scrolls.emplace_back(LOWORD(wp), HIWORD(wp));
        if (LOWORD(wp) == SB_LINEDOWN && T().quitOnLineDown) {
            PostQuitMessage(T().quitOnLineDown);
        }
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

int TrackedProgram()
{
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = TrackedProc;
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = "Tracked";
    RegisterClassExA(&wc);
    T().top = CreateWindowExA(0, "Tracked", "Track", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 300,
                              nullptr, nullptr, nullptr, nullptr);
    T().view = CreateWindowExA(0, "Tracked", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 200, 200, T().top, nullptr,
                               nullptr, nullptr);
    SCROLLINFO si = Info(0, 6405, 200, 0);
    SetScrollInfo(T().view, SB_VERT, &si, TRUE);
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    return static_cast<int>(m.wParam);
}

class TrackingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        T() = Tracked{};
        headless::StartWith(TrackedProgram);
        ASSERT_NE(T().view, nullptr);
    }
    std::vector<int> Codes()
    {
        std::vector<int> codes;
        for (auto& [code, pos] : T().scrolls) {
            codes.push_back(code);
        }
        return codes;
    }
    static constexpr int BAR_X = 200 - BAR / 2;  // the vertical bar, x in the view = screen
};

TEST_F(TrackingTest, HeldArrowRepeatsAfterTheFirstDelayThenSteadily)
{
    headless::MovePointer(BAR_X, 200 - 5);  // the down arrow
    headless::Press();
    EXPECT_EQ(Codes(), (std::vector<int>{SB_LINEDOWN}));
    headless::AdvanceClock(349);
    EXPECT_EQ(Codes().size(), 1u);
    headless::AdvanceClock(1);
    EXPECT_EQ(Codes().size(), 2u);
    headless::AdvanceClock(50);
    headless::AdvanceClock(50);
    EXPECT_EQ(Codes().size(), 4u);
    headless::Release();
    EXPECT_EQ(Codes(), (std::vector<int>{SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_ENDSCROLL}));
    headless::AdvanceClock(500);
    EXPECT_EQ(Codes().size(), 5u);
}

TEST_F(TrackingTest, ClicksOnArrowsAndPageAreasSendTheirCodes)
{
    struct Case {
        int y;
        int code;
    };
    const Case cases[] = {{5, SB_LINEUP}, {150, SB_PAGEDOWN}, {195, SB_LINEDOWN}};
    for (const Case& c : cases) {
        T().scrolls.clear();
        headless::Click(BAR_X, c.y);
        EXPECT_EQ(Codes(), (std::vector<int>{c.code, SB_ENDSCROLL})) << c.y;
    }
    // Move the bar down so that the page area above the thumb exists.
    SCROLLINFO si = Info(0, 6405, 200, 3000);
    SetScrollInfo(T().view, SB_VERT, &si, TRUE);
    headless::RunUntilIdle();
    T().scrolls.clear();
    headless::Click(BAR_X, 30);
    EXPECT_EQ(Codes(), (std::vector<int>{SB_PAGEUP, SB_ENDSCROLL}));
}

TEST_F(TrackingTest, ThumbDragSendsTrackPositionsThenThePositionOnRelease)
{
    // Track 200 - 2 * 17 = 166 pixels; the thumb is 166 * 200 / 6406 = 5, at least 8 pixels.
    headless::MovePointer(BAR_X, BAR + 2);
    headless::Press();
    EXPECT_TRUE(T().scrolls.empty());
    headless::MovePointer(BAR_X, BAR + 2 + 79);
    ASSERT_EQ(T().scrolls.size(), 1u);
    EXPECT_EQ(T().scrolls[0].first, SB_THUMBTRACK);
    int expected = (79 * 6206 + 79) / 158;  // offset * (max - (page - 1)) / (track - thumb), rounded
    EXPECT_EQ(T().scrolls[0].second, expected);
    headless::MovePointer(BAR_X, 1000);  // far below the bar: the end of the range
    EXPECT_EQ(T().scrolls.back().second, 6206);
    headless::Release();
    EXPECT_EQ(Codes(), (std::vector<int>{SB_THUMBTRACK, SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL}));
    EXPECT_EQ(T().scrolls[2].second, 6206);  // positions above 65535 would need the 32-bit call
}

TEST_F(TrackingTest, QuitSeenInsideTheTrackingLoopEndsItAndReachesTheOuterLoop)
{
    T().quitOnLineDown = 7;
    headless::Click(BAR_X, 195);
    EXPECT_TRUE(headless::Finished());
    EXPECT_EQ(headless::ExitCode(), 7);
    EXPECT_EQ(Codes(), (std::vector<int>{SB_LINEDOWN, SB_ENDSCROLL}));
}

}  // namespace
