// LoadBitmapA with the program's compiled resources: every chip picture loads as 16 x 16,
// and the eraser shows the look of an empty cell.
#include "resources/resource.h"
#include "tests/platform/gdi/gdi_fixture.h"

namespace {

const HINSTANCE INSTANCE = (HINSTANCE)(uintptr_t)0x400000;

TEST(BitmapResources, EveryChipPictureLoadsAsSixteenBySixteen)
{
    // Chips 1 to 40 are numbered in a row; 41 to 44 and the eraser come from 4- and 8-bit files.
    std::vector<int> ids;
    for (int id = IDB_CHIP_01; id <= IDB_CHIP_40; id++) {
        ids.push_back(id);
    }
    for (int id : {IDB_CHIP_41, IDB_CHIP_42, IDB_CHIP_43, IDB_CHIP_44, IDB_ERASER}) {
        ids.push_back(id);
    }
    for (int id : ids) {
        HBITMAP b = LoadBitmapA(INSTANCE, MAKEINTRESOURCEA(id));
        ASSERT_NE(b, nullptr) << id;
        BITMAP bm{};
        ASSERT_EQ(GetObjectA(b, sizeof bm, &bm), (int)sizeof bm) << id;
        EXPECT_EQ(bm.bmWidth, 16) << id;
        EXPECT_EQ(bm.bmHeight, 16) << id;
        EXPECT_TRUE(DeleteObject(b)) << id;
    }
}

TEST(BitmapResources, EraserIsALightGreySquareInTheGridColour)
{
    HBITMAP eraser = LoadBitmapA(INSTANCE, MAKEINTRESOURCEA(IDB_ERASER));
    ASSERT_NE(eraser, nullptr);
    gditest::DibDc d(16, 16);
    HDC source = CreateCompatibleDC(d.dc);
    SelectObject(source, eraser);
    BitBlt(d.dc, 0, 0, 16, 16, source, 0, 0, SRCCOPY);
    DeleteDC(source);
    EXPECT_EQ(GetPixel(d.dc, 0, 0), RGB(100, 100, 0));
    EXPECT_EQ(GetPixel(d.dc, 8, 8), RGB(192, 192, 192));
    DeleteObject(eraser);
}

}  // namespace
