// The chip palette in the running program: the chip that the checked button names, clicks,
// the button pictures and looks, wrapping with the window's width, and the release at close.
#include <gtest/gtest.h>

#include "app/main_window.h"
#include "palette/chip_bitmaps.h"
#include "palette/chip_palette.h"
#include "tests/app/scenario.h"
#include "view/map_view.h"

using namespace scenario;

namespace {

constexpr uint32_t FACE = 0xF0F0F0;
constexpr uint32_t SHADOW = 0xA0A0A0;
constexpr uint32_t HIGHLIGHT = 0xFFFFFF;
constexpr uint32_t CHECKED_FACE = 0xE3E3E3;

class Palette : public testing::Test {
protected:
    void SetUp() override { headless::Start({}); }

    // Button k's rectangle on the main surface, as the bar's own layout places it.
    RECT ButtonOnSurface(int k)
    {
        RECT r = {};
        SendMessageA(PaletteWindow, TB_GETITEMRECT, k, (LPARAM)&r);
        OffsetRect(&r, 0, MENU_BAR_HEIGHT);
        return r;
    }

    void ScreenPoint(int k, int dx, int dy, int* x, int* y)
    {
        RECT r = ButtonOnSurface(k);
        *x = r.left + dx;
        *y = r.top + dy;
        headless::SurfaceToScreen(MainSurface(), x, y);
    }

    void ClickButton(int k)
    {
        int x, y;
        ScreenPoint(k, 11, 11, &x, &y);
        headless::Click(x, y);
    }

    // The buttons whose state has TBSTATE_CHECKED.
    std::vector<int> Checked()
    {
        std::vector<int> checked;
        for (int k = 0; k < CHIP_COUNT; k++) {
            if (SendMessageA(PaletteWindow, TB_GETSTATE, PALETTE_FIRST_ID + k, 0) & TBSTATE_CHECKED) {
                checked.push_back(k);
            }
        }
        return checked;
    }

    uint32_t SurfacePixel(int x, int y) { return headless::Pixel(MainSurface(), x, y); }
};

TEST_F(Palette, StartsWithTheFirstButtonCheckedSoChipOneIsCurrent)
{
    EXPECT_EQ(SendMessageA(PaletteWindow, TB_BUTTONCOUNT, 0, 0), CHIP_COUNT);
    EXPECT_EQ(Checked(), std::vector<int>{0});
    EXPECT_EQ(CurrentChip(), 1);
}

TEST_F(Palette, EveryButtonChoosesItsChipAndStaysCheckedWhenClickedAgain)
{
    for (int k = CHIP_COUNT - 1; k >= 0; k--) {
        ClickButton(k);
        EXPECT_EQ(CurrentChip(), k == ERASER_BUTTON ? 0 : k + 1) << "button " << k;
        EXPECT_EQ(Checked(), std::vector<int>{k}) << "button " << k;
        ClickButton(k);
        EXPECT_EQ(Checked(), std::vector<int>{k}) << "button " << k << " clicked again";
    }
}

TEST_F(Palette, APressReleasedAwayFromItsButtonChoosesNothing)
{
    int x, y;
    struct {
        const char* where;
        int button, dx, dy;
    } releases[] = {
        {"on the next button", 6, 11, 11},
        {"on the view below", 44, 11, 60},
        {"on the divider above", 5, 11, -3},
    };
    for (const auto& r : releases) {
        ScreenPoint(5, 11, 11, &x, &y);
        headless::MovePointer(x, y);
        headless::Press();
        ScreenPoint(r.button, r.dx, r.dy, &x, &y);
        headless::MovePointer(x, y);
        headless::Release();
        EXPECT_EQ(CurrentChip(), 1) << r.where;
        EXPECT_EQ(Checked(), std::vector<int>{0}) << r.where;
    }
    // Dragged off and back onto its button, the press chooses it after all.
    ScreenPoint(5, 11, 11, &x, &y);
    headless::MovePointer(x, y);
    headless::Press();
    headless::MovePointer(x + 40, y);
    headless::MovePointer(x, y);
    headless::Release();
    EXPECT_EQ(CurrentChip(), 6);
}

TEST_F(Palette, ButtonPicturesAreTheChipBitmapsPixelForPixel)
{
    HDC chip = CreateCompatibleDC(nullptr);
    for (int k = 0; k < CHIP_COUNT; k++) {
        RECT r = ButtonOnSurface(k);
        // The checked first button shows its picture one pixel down and right.
        int shift = k == 0 ? 1 : 0;
        HGDIOBJ old = SelectObject(chip, ChipBitmaps[k]);
        int mismatches = 0;
        for (int y = 0; y < 16; y++) {
            for (int x = 0; x < 16; x++) {
                COLORREF c = GetPixel(chip, x, y);
                uint32_t expected = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
                mismatches += SurfacePixel(r.left + 3 + shift + x, r.top + 3 + shift + y) != expected;
            }
        }
        SelectObject(chip, old);
        EXPECT_EQ(mismatches, 0) << "button " << k;
    }
    DeleteDC(chip);
}

TEST_F(Palette, CheckedAndHotButtonsShowTheirEdges)
{
    RECT first = ButtonOnSurface(0);
    RECT fourth = ButtonOnSurface(3);
    // Checked: a sunken edge around a darker face.
    EXPECT_EQ(SurfacePixel(first.left, first.top), SHADOW);
    EXPECT_EQ(SurfacePixel(first.right - 1, first.bottom - 1), HIGHLIGHT);
    EXPECT_EQ(SurfacePixel(first.left + 1, first.bottom - 2), CHECKED_FACE);
    // Neither checked nor under the pointer: flat.
    EXPECT_EQ(SurfacePixel(fourth.left, fourth.top), FACE);
    EXPECT_EQ(SurfacePixel(fourth.right - 1, fourth.bottom - 1), FACE);

    // Under the pointer: a raised edge, gone again once the pointer leaves for the view or
    // leaves the window altogether.
    struct {
        const char* how;
        bool leaveSurface;
    } leaves[] = {{"onto the view", false}, {"out of the window", true}};
    for (const auto& leave : leaves) {
        int x, y;
        ScreenPoint(3, 11, 11, &x, &y);
        headless::MovePointer(x, y);
        EXPECT_EQ(SurfacePixel(fourth.left, fourth.top), HIGHLIGHT) << leave.how;
        EXPECT_EQ(SurfacePixel(fourth.right - 1, fourth.bottom - 1), SHADOW) << leave.how;
        if (leave.leaveSurface) {
            headless::LeavePointer(MainSurface());
        } else {
            ScreenPoint(44, 11, 60, &x, &y);
            headless::MovePointer(x, y);
        }
        EXPECT_EQ(SurfacePixel(fourth.left, fourth.top), FACE) << leave.how;
        EXPECT_EQ(SurfacePixel(fourth.right - 1, fourth.bottom - 1), FACE) << leave.how;
    }
}

TEST_F(Palette, TheBarWrapsWithTheWidthAndTheViewFollowsItsHeight)
{
    struct {
        int width, height, rows;
    } sizes[] = {
        {200, 400, 6},   // 8 buttons a row
        {1100, 400, 1},  // all 45 in one row
        {345, 400, 3},   // the first size again: 15 a row
        {100, 120, 12},  // narrower still; the view keeps what is left
    };
    for (const auto& s : sizes) {
        headless::ResizeSurface(MainSurface(), s.width, s.height);
        RECT palette, view, last = ButtonOnSurface(CHIP_COUNT - 1);
        GetWindowRect(PaletteWindow, &palette);
        GetWindowRect(ViewWindow, &view);
        int height = 2 + s.rows * 22 + 2;
        EXPECT_EQ(palette.right - palette.left, s.width) << s.width;
        EXPECT_EQ(palette.bottom - palette.top, height) << s.width;
        EXPECT_EQ(last.bottom, MENU_BAR_HEIGHT + height - 2) << s.width;
        EXPECT_EQ(view.top, palette.bottom) << s.width;
        int viewHeight = s.height - MENU_BAR_HEIGHT - height;
        EXPECT_EQ(view.bottom - view.top, viewHeight > 0 ? viewHeight : 0) << s.width;
    }
}

TEST(PaletteClose, ClosingReleasesTheChipBitmapsAndTheImageList)
{
    headless::Start({});
    HIMAGELIST images = PaletteImages;
    ASSERT_EQ(ImageList_GetImageCount(images), CHIP_COUNT);
    headless::RequestClose(MainSurface());
    ASSERT_TRUE(headless::Finished());
    EXPECT_EQ(PaletteImages, nullptr);
    EXPECT_FALSE(ImageList_Destroy(images)) << "the list was destroyed already";
    for (int k = 0; k < CHIP_COUNT; k++) {
        EXPECT_EQ(ChipBitmaps[k], nullptr) << k;
    }
}

}  // namespace
