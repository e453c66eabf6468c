// Painting: WM_PAINT after everything else, update regions that accumulate until BeginPaint
// validates them, erasing only on request, WM_SETREDRAW, and the composed, presented frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "test_window.h"

namespace {

using test::Messages;

// Pixels are compared as 0xRRGGBB, whereas a COLORREF keeps red in its low byte: RGB(255, 0, 0) is
// 0x0000FF but reads back as 0xFF0000.
constexpr uint32_t BUTTON_FACE = 0xF0F0F0;

class PaintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::Install();
        test::RegisterTestClass("TestWindow");
        top = CreateWindowExA(0, "TestWindow", "Paint", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0,
                              0, 200, 150, nullptr, nullptr, nullptr, nullptr);
        // The paint caused by creating the window is handled here, before the reset, so that it
        // does not show up in a test's expected messages.
        test::Pump();
        test::Reset({WM_PAINT, WM_ERASEBKGND, WM_APP, WM_NCPAINT});
    }

    // Paints like a careful program: records the paint rectangle and whether the background
    // still needs erasing.
    void PaintRecording()
    {
        test::CurrentHook() = [this](HWND w, UINT m, WPARAM, LPARAM, LRESULT*) {
            if (m != WM_PAINT) {
                return false;
            }
            PAINTSTRUCT ps;
            // BeginPaint validates the update region. Without it the region would stay dirty and
            // WM_PAINT would keep coming back.
            BeginPaint(w, &ps);
            painted.push_back(ps.rcPaint);
            EndPaint(w, &ps);
            return true;
        };
    }

    HWND top = nullptr;
    std::vector<RECT> painted;
};

TEST_F(PaintTest, PaintComesOnlyWhenNothingElseIsQueued)
{
    // The invalidation comes first on purpose: WM_PAINT is produced only once the queue is empty,
    // so both posted messages still overtake it.
    InvalidateRect(top, nullptr, FALSE);
    PostMessageA(top, WM_APP, 0, 0);
    PostMessageA(top, WM_APP, 1, 0);
    test::Pump();
    EXPECT_EQ(Messages(top), (std::vector<UINT>{WM_APP, WM_APP, WM_PAINT}));
}

TEST_F(PaintTest, InvalidationsAccumulateUntilBeginPaintValidatesThem)
{
    PaintRecording();
    // The two rectangles do not touch, so the update rectangle is their bounding box, (10, 10) to
    // (60, 70): left and top come from a, right and bottom from b.
    RECT a = {10, 10, 20, 20}, b = {50, 40, 60, 70};
    InvalidateRect(top, &a, FALSE);
    InvalidateRect(top, &b, FALSE);
    RECT update;
    ASSERT_TRUE(GetUpdateRect(top, &update, FALSE));
    EXPECT_EQ(update.left, 10);
    EXPECT_EQ(update.bottom, 70);
    test::Pump();
    ASSERT_EQ(painted.size(), 1u);  // one WM_PAINT for both
    EXPECT_EQ(painted[0].left, 10);
    EXPECT_EQ(painted[0].right, 60);
    EXPECT_FALSE(GetUpdateRect(top, &update, FALSE));
    ValidateRect(top, nullptr);
    InvalidateRect(top, &a, FALSE);
    // Validating the same rectangle leaves nothing to update, so the next pump adds no paint and
    // the count stays at 1.
    ValidateRect(top, &a);
    test::Pump();
    EXPECT_EQ(painted.size(), 1u);
}

TEST_F(PaintTest, BackgroundIsErasedOnlyWhenAnInvalidationAskedForIt)
{
    PaintRecording();
    InvalidateRect(top, nullptr, FALSE);
    test::Pump();
    EXPECT_EQ(Messages(top), (std::vector<UINT>{WM_PAINT}));
    RECT a = {0, 0, 5, 5};
    InvalidateRect(top, &a, TRUE);
    // A later invalidation without erase does not cancel the earlier request, so the background is
    // still erased.
    InvalidateRect(top, nullptr, FALSE);
    test::Pump();
    // The log still holds the first round's WM_PAINT. WM_ERASEBKGND follows the second one because
    // BeginPaint sends it from inside the paint handler.
    EXPECT_EQ(Messages(top), (std::vector<UINT>{WM_PAINT, WM_PAINT, WM_ERASEBKGND}));
}

TEST_F(PaintTest, RedrawOffGathersNothingUntilItIsOnAgain)
{
    PaintRecording();
    SendMessageA(top, WM_SETREDRAW, FALSE, 0);
    InvalidateRect(top, nullptr, FALSE);
    // Scrolling by 5 pixels would normally uncover a strip and invalidate it; with redraw off that
    // must be dropped as well.
    ScrollWindowEx(top, 0, 5, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
    test::Pump();
    EXPECT_TRUE(painted.empty());
    SendMessageA(top, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(top, nullptr, FALSE);
    test::Pump();
    EXPECT_EQ(painted.size(), 1u);
}

// A window whose client pixel (x, y) shows content pixel (x + offsetX, y + offsetY), each
// content pixel in a colour of its own, painted only where BeginPaint asks.
class ScrolledContentTest : public PaintTest {
protected:
    static COLORREF Content(int x, int y)
    {
        return RGB(x & 0xFF, y & 0xFF, ((x >> 8) << 4 | (y >> 8)) & 0xFF);
    }
    static uint32_t Shown(COLORREF c) { return GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c); }

    void SetUp() override
    {
        PaintTest::SetUp();
        test::CurrentHook() = [this](HWND w, UINT m, WPARAM, LPARAM, LRESULT*) {
            if (m != WM_PAINT) {
                return false;
            }
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(w, &ps);
            painted.push_back(ps.rcPaint);
            for (int y = ps.rcPaint.top; y < ps.rcPaint.bottom; y++) {
                for (int x = ps.rcPaint.left; x < ps.rcPaint.right; x++) {
                    SetPixel(dc, x, y, Content(x + offsetX, y + offsetY));
                }
            }
            EndPaint(w, &ps);
            return true;
        };
        InvalidateRect(top, nullptr, FALSE);
        test::Pump();
        surface = headless::FindSurface("Paint");
        painted.clear();
    }

    // Counts the pixels of the client area that differ from what `expected` says they show,
    // on the display and, after the display asked for all of it again, in the frame.
    int WrongPixels(const std::function<COLORREF(int, int)>& expected)
    {
        int wrong = WrongOnDisplay(expected);
        headless::Expose(surface);
        test::Pump();
        return wrong + WrongOnDisplay(expected);
    }

    int WrongOnDisplay(const std::function<COLORREF(int, int)>& expected)
    {
        RECT client;
        GetClientRect(top, &client);
        int wrong = 0;
        for (int y = 0; y < client.bottom; y++) {
            for (int x = 0; x < client.right; x++) {
                wrong += headless::Pixel(surface, x, y) != Shown(expected(x, y)) ? 1 : 0;
            }
        }
        return wrong;
    }

    int offsetX = 0, offsetY = 0;
    backend::SurfaceId surface = 0;
};

TEST_F(ScrolledContentTest, ScrollingMovesThePixelsAndPaintsOnlyWhatComesIntoView)
{
    struct Case {
        int dx, dy;
        RECT uncovered;
    } cases[] = {
        {0, -1, {0, 149, 200, 150}}, {0, 5, {0, 0, 200, 5}},      {-7, 0, {193, 0, 200, 150}},
        {12, 0, {0, 0, 12, 150}},    {-3, 4, {0, 0, 200, 150}},    // both ways: an L, whose bounds are all
        {0, 150, {0, 0, 200, 150}},  {-250, 0, {0, 0, 200, 150}},  // past the whole client area
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy));
        painted.clear();
        int copies = headless::CopyCount(surface);
        long long sent = headless::PresentedPixels(surface);
        RECT update = {};
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        int kind = ScrollWindowEx(top, c.dx, c.dy, nullptr, nullptr, region, &update, SW_INVALIDATE);
        offsetX -= c.dx;
        offsetY -= c.dy;
        EXPECT_TRUE(EqualRect(&update, &c.uncovered));
        RECT box;
        GetRgnBox(region, &box);
        EXPECT_TRUE(EqualRect(&box, &c.uncovered));
        EXPECT_EQ(kind, c.dx != 0 && c.dy != 0 && std::abs(c.dx) < 200 ? COMPLEXREGION : SIMPLEREGION);
        DeleteObject(region);
        test::Pump();
        ASSERT_EQ(painted.size(), 1u);
        EXPECT_TRUE(EqualRect(&painted[0], &c.uncovered));
        // The display moved its own pixels and was sent only the uncovered ones.
        bool overlaps = std::abs(c.dx) < 200 && std::abs(c.dy) < 150;
        EXPECT_EQ(headless::CopyCount(surface) - copies, overlaps ? 1 : 0);
        long long uncovered =
            overlaps ? 200LL * 150 - (200LL - std::abs(c.dx)) * (150 - std::abs(c.dy)) : 200LL * 150;
        EXPECT_EQ(headless::PresentedPixels(surface) - sent, uncovered);
        EXPECT_EQ(WrongPixels([&](int x, int y) { return Content(x + offsetX, y + offsetY); }), 0);
    }
}

TEST_F(ScrolledContentTest, AScrollRectangleUsedAsClipMovesOnlyThePixelsInside)
{
    const RECT inside = {20, 30, 120, 100};
    ScrollWindowEx(top, 0, -6, &inside, &inside, nullptr, nullptr, SW_INVALIDATE);
    test::Pump();
    ASSERT_EQ(painted.size(), 1u);
    const RECT strip = {20, 94, 120, 100};
    EXPECT_TRUE(EqualRect(&painted[0], &strip));
    // Above the strip the pixels inside moved up; the strip itself is the window's own paint,
    // here without an offset of its own, and nothing outside the rectangle moved. (The window's
    // paint knows nothing of the moved rectangle, so only the display is asked: an exposure
    // would have the window paint the moved part again as it sees it.)
    EXPECT_EQ(WrongOnDisplay([&](int x, int y) {
                  POINT p = {x, y};
                  bool moved = PtInRect(&inside, p) && y < 94;
                  return Content(x, moved ? y + 6 : y);
              }),
              0);
}

TEST_F(PaintTest, APendingUpdateMovesWithThePixelsAndEraseIsAskedOnlyWithInvalidate)
{
    struct Case {
        UINT flags;
        bool stripInvalid, erase;
    } cases[] = {{0, false, false},
                 {SW_INVALIDATE, true, false},
                 {SW_INVALIDATE | SW_ERASE, true, true},
                 {SW_ERASE, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        ValidateRect(top, nullptr);
        RECT cell = {10, 10, 20, 20};
        InvalidateRect(top, &cell, FALSE);
        ScrollWindowEx(top, 0, -5, nullptr, nullptr, nullptr, nullptr, c.flags);
        HRGN update = CreateRectRgn(0, 0, 0, 0);
        GetUpdateRgn(top, update, FALSE);
        EXPECT_TRUE(PtInRegion(update, 10, 5));
        EXPECT_TRUE(PtInRegion(update, 19, 14));
        EXPECT_FALSE(PtInRegion(update, 10, 15));
        EXPECT_EQ(PtInRegion(update, 100, 149) != FALSE, c.stripInvalid);
        DeleteObject(update);
        test::Log().clear();
        test::Pump();
        std::vector<UINT> seen = Messages(top);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), (UINT)WM_ERASEBKGND), c.erase ? 1 : 0);
    }
}

TEST_F(ScrolledContentTest, RedrawOffMovesNothingAndPresentsNothing)
{
    int presents = headless::PresentCount(surface);
    SendMessageA(top, WM_SETREDRAW, FALSE, 0);
    EXPECT_EQ(ScrollWindowEx(top, 0, -5, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE), NULLREGION);
    test::Pump();
    EXPECT_EQ(headless::PresentCount(surface), presents);
    EXPECT_EQ(headless::CopyCount(surface), 0);
    SendMessageA(top, WM_SETREDRAW, TRUE, 0);
    test::Pump();
    EXPECT_TRUE(painted.empty());
    EXPECT_EQ(WrongPixels([&](int x, int y) { return Content(x, y); }), 0);
}

TEST_F(ScrolledContentTest, ScrollsBetweenTwoPresentsReachTheDisplayInOrder)
{
    // Two scrolls and a repaint of a square that the second one moves, all before the next
    // present: the display must end where the frame is.
    ScrollWindowEx(top, 0, -10, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
    offsetY += 10;
    RECT square = {50, 50, 60, 60};
    InvalidateRect(top, &square, FALSE);
    UpdateWindow(top);  // paints without presenting, as a message loop only presents when idle
    ScrollWindowEx(top, 4, 3, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
    offsetX -= 4;
    offsetY -= 3;
    test::Pump();
    EXPECT_EQ(headless::CopyCount(surface), 2);
    EXPECT_EQ(WrongPixels([&](int x, int y) { return Content(x + offsetX, y + offsetY); }), 0);
}

TEST_F(PaintTest, FrameShowsTheErasedBackgroundAndChildrenPaintTheirOwnRectangles)
{
    HWND child = CreateWindowExA(WS_EX_CLIENTEDGE, "TestWindow", nullptr, WS_CHILD | WS_VISIBLE, 20, 30, 60,
                                 40, top, nullptr, nullptr, nullptr);
    // The child was created after the pump in SetUp, so its first paint is still due and this hook
    // has to be in place before the next pump. Messages for the top window are declined, which
    // leaves its background to the normal erase.
    test::CurrentHook() = [child](HWND w, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (m != WM_PAINT || w != child) {
            return false;
        }
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        RECT all = {-100, -100, 1000, 1000};  // the DC clips to the child's client area
        FillRect(dc, &all, red);
        DeleteObject(red);
        EndPaint(w, &ps);
        return true;
    };
    InvalidateRect(top, nullptr, TRUE);
    test::Pump();
    backend::SurfaceId s = headless::FindSurface("Paint");
    EXPECT_EQ(headless::Pixel(s, 5, 5), BUTTON_FACE);
    // The child starts at (20, 30) and its client edge is 2 pixels wide, so its client area begins
    // at (22, 32) and the sample at (32, 42) lies well inside.
    EXPECT_EQ(headless::Pixel(s, 20 + 2 + 10, 30 + 2 + 10), 0xFF0000u);  // inside the child's client
    EXPECT_NE(headless::Pixel(s, 20, 30), 0xFF0000u);                    // the child's edge
    // The child covers x from 20 to 79, so x = 80 is the first column that shows the parent,
    // proving that the oversized fill was clipped.
    EXPECT_EQ(headless::Pixel(s, 20 + 60, 30), BUTTON_FACE);             // just right of the child
    int presents = headless::PresentCount(s);
    test::Pump();
    EXPECT_EQ(headless::PresentCount(s), presents);  // nothing changed, nothing presented
}

// A resize the display makes, larger and smaller, presents what a full repaint at the new
// size presents: nothing of the old frame is left where it no longer belongs, and nothing of
// the display's new memory is shown unpainted (the headless display fills it with magenta).
TEST_F(PaintTest, AResizeByTheDisplayPresentsAWholeRepaint)
{
    constexpr uint32_t NEW_MEMORY = 0xFF00FF;
    HWND child = CreateWindowExA(WS_EX_CLIENTEDGE, "TestWindow", nullptr, WS_CHILD | WS_VISIBLE, 20, 30, 60,
                                 40, top, nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    backend::SurfaceId s = headless::FindSurface("Paint");
    HDC dc = GetDC(top);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT square = {100, 60, 140, 90};
    FillRect(dc, &square, red);
    DeleteObject(red);
    ReleaseDC(top, dc);
    test::Pump();
    auto shown = [s](int width, int height) {
        std::vector<uint32_t> pixels;
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                pixels.push_back(headless::Pixel(s, x, y));
            }
        }
        return pixels;
    };
    for (auto [width, height] : {std::pair{260, 210}, std::pair{150, 120}, std::pair{300, 90}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        headless::ResizeSurface(s, width, height);
        test::Pump();
        std::vector<uint32_t> resized = shown(width, height);
        EXPECT_EQ(std::count(resized.begin(), resized.end(), NEW_MEMORY), 0);
        RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        test::Pump();
        EXPECT_EQ(resized, shown(width, height));
    }
}

}  // namespace
