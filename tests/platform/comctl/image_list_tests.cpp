// Image lists: pictures added from bitmap strips, kept as copies, drawn by index; handles that
// are gone or foreign are refused.
#include <gtest/gtest.h>

#include <commctrl.h>

#include "headless.h"

namespace {

// A bitmap of `count` 16 x 16 squares side by side, square i in colours[i].
HBITMAP Strip(const std::vector<COLORREF>& colours)
{
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 16 * static_cast<int>(colours.size()), 16);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (size_t i = 0; i < colours.size(); i++) {
        RECT r = {static_cast<LONG>(16 * i), 0, static_cast<LONG>(16 * i + 16), 16};
        HBRUSH brush = CreateSolidBrush(colours[i]);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    }
    // One marked pixel per square shows that a picture is copied whole, not as one colour.
    for (size_t i = 0; i < colours.size(); i++) {
        SetPixel(dc, static_cast<int>(16 * i + 15), 15, RGB(1, 2, 3));
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

class ImageListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::Install();
        target = CreateCompatibleBitmap(nullptr, 16, 16);
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, target);
    }
    void TearDown() override
    {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(target);
    }

    HBITMAP target = nullptr;
    HDC dc = nullptr;
    HGDIOBJ old = nullptr;
};

TEST_F(ImageListTest, KeepsCopiesOfEveryPictureOfAStripAndDrawsThemByIndex)
{
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLORDDB, 0, 0);
    ASSERT_NE(list, nullptr);
    const std::vector<COLORREF> colours = {RGB(255, 0, 0),  RGB(0, 255, 0),   RGB(0, 0, 255),
                                           RGB(9, 99, 199), RGB(200, 100, 0), RGB(1, 1, 1)};
    HBITMAP first = Strip({colours[0], colours[1]});
    HBITMAP rest = Strip({colours[2], colours[3], colours[4], colours[5]});
    EXPECT_EQ(ImageList_Add(list, first, nullptr), 0);
    EXPECT_EQ(ImageList_Add(list, rest, nullptr), 2);
    EXPECT_EQ(ImageList_GetImageCount(list), 6);
    // The list owns its pictures: the bitmaps it was given may go.
    DeleteObject(first);
    DeleteObject(rest);
    for (int i = 0; i < 6; i++) {
        ASSERT_TRUE(ImageList_Draw(list, i, dc, 0, 0, ILD_NORMAL)) << i;
        EXPECT_EQ(GetPixel(dc, 0, 0), colours[i]) << i;
        EXPECT_EQ(GetPixel(dc, 14, 15), colours[i]) << i;
        EXPECT_EQ(GetPixel(dc, 15, 15), RGB(1, 2, 3)) << i;
    }
    EXPECT_TRUE(ImageList_Destroy(list));
}

TEST_F(ImageListTest, RefusesWhatItCannotHoldAndHandlesThatAreGone)
{
    EXPECT_EQ(ImageList_Create(16, 16, ILC_COLORDDB | ILC_MASK, 0, 0), nullptr) << "masks are not kept";
    EXPECT_EQ(ImageList_Create(0, 16, ILC_COLORDDB, 0, 0), nullptr);
    EXPECT_EQ(ImageList_Create(16, 100000, ILC_COLORDDB, 0, 0), nullptr);

    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLORDDB, 0, 0);
    HBITMAP narrow = CreateCompatibleBitmap(nullptr, 8, 16);
    HBITMAP square = Strip({RGB(5, 5, 5)});
    EXPECT_EQ(ImageList_Add(list, narrow, nullptr), -1) << "narrower than one picture";
    EXPECT_EQ(ImageList_Add(list, nullptr, nullptr), -1);
    EXPECT_EQ(ImageList_Add(list, square, nullptr), 0);
    EXPECT_FALSE(ImageList_Draw(list, 1, dc, 0, 0, ILD_NORMAL));
    EXPECT_FALSE(ImageList_Draw(list, -1, dc, 0, 0, ILD_NORMAL));

    ASSERT_TRUE(ImageList_Destroy(list));
    EXPECT_FALSE(ImageList_Destroy(list));
    EXPECT_EQ(ImageList_Add(list, square, nullptr), -1);
    EXPECT_FALSE(ImageList_Draw(list, 0, dc, 0, 0, ILD_NORMAL));
    EXPECT_EQ(ImageList_GetImageCount(list), 0);
    // Another kind of handle is no image list either.
    EXPECT_EQ(ImageList_Add(reinterpret_cast<HIMAGELIST>(square), square, nullptr), -1);
    DeleteObject(narrow);
    DeleteObject(square);
}

}  // namespace
