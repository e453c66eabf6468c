// Painting: WM_PAINT after everything else, update regions that accumulate until BeginPaint
// validates them, erasing only on request, WM_SETREDRAW, and the composed, presented frame.
#include <gtest/gtest.h>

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

}  // namespace
