// Bookkeeping of GDI objects: selection, deletion, stale and foreign handles, stock objects,
// clip regions and system colours.
#include "platform/gdi/gdi_internal.h"
#include "tests/platform/gdi/gdi_fixture.h"

namespace {

// SelectObject answers with whatever the DC held before, so the first calls reveal the defaults of
// a new DC, black pen and white brush, and the later ones must hand back the test's own objects.
TEST(SelectObject, ReturnsThePreviousObjectOfEachKind)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
    HBITMAP bitmap = gditest::MakeDib(4, 4, 24);
    EXPECT_EQ(SelectObject(dc, pen), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(dc, brush), GetStockObject(WHITE_BRUSH));
    // The starting bitmap's handle comes only from this call. It has to be kept, because selecting
    // it again is how the DIB leaves the DC before it is deleted.
    HGDIOBJ firstBitmap = SelectObject(dc, bitmap);
    ASSERT_NE(firstBitmap, nullptr);
    // Stock objects take the place of the pen and brush here, so that neither is still selected
    // when the deletes at the end expect TRUE.
    EXPECT_EQ(SelectObject(dc, GetStockObject(NULL_PEN)), pen);
    EXPECT_EQ(SelectObject(dc, GetStockObject(NULL_BRUSH)), brush);
    EXPECT_EQ(SelectObject(dc, firstBitmap), bitmap);
    // A memory DC starts with a 1 x 1 monochrome bitmap.
    BITMAP bm{};
    // GetObjectA returns the number of bytes it wrote, so this equality means the whole BITMAP was
    // filled in.
    ASSERT_EQ(GetObjectA(firstBitmap, sizeof bm, &bm), (int)sizeof(BITMAP));
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmHeight, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteDC(dc));
}

// A refused delete must have no side effect. The test therefore goes on to draw with the refused
// pen into the refused bitmap, and only then deselects both and deletes them.
TEST(DeleteObject, RefusesObjectsStillSelectedAndKeepsThemUsable)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(9, 9, 9));
    HBITMAP bitmap = gditest::MakeDib(2, 2, 24);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    EXPECT_FALSE(DeleteObject(pen));
    EXPECT_FALSE(DeleteObject(bitmap));
    // The one-pixel outline of a 2 x 2 rectangle covers all four pixels, so the selected brush
    // plays no part and (0, 0) must have the pen colour.
    EXPECT_TRUE(Rectangle(dc, 0, 0, 2, 2));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(9, 9, 9));
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBitmap);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(bitmap));
    // Deleting the DC releases what it held.
    HBRUSH brush = CreateSolidBrush(RGB(1, 1, 1));
    // The previous brush is not kept, on purpose: nothing deselects this one, so the later
    // DeleteObject can succeed only if DeleteDC let go of it.
    SelectObject(dc, brush);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DeleteObject(brush));
}

// Deleting a stock object reports success but changes nothing, which is why each TRUE is followed
// by a check that the handle still has a type.
TEST(DeleteObject, StockObjectsSurviveDeletion)
{
    for (int index : {WHITE_BRUSH, LTGRAY_BRUSH, NULL_BRUSH, BLACK_PEN, NULL_PEN, DEFAULT_GUI_FONT}) {
        HGDIOBJ stock = GetStockObject(index);
        ASSERT_NE(stock, nullptr) << index;
        EXPECT_TRUE(DeleteObject(stock)) << index;
        EXPECT_NE(GetObjectType(stock), 0u) << index;
    }
    // Brushes for system colours follow the same rule as stock objects, so asking for the colour
    // again must still give a live brush.
    EXPECT_TRUE(DeleteObject(GetSysColorBrush(COLOR_BTNFACE)));
    EXPECT_EQ(GetObjectType(GetSysColorBrush(COLOR_BTNFACE)), (DWORD)OBJ_BRUSH);
    // Stock numbering goes from NULL_PEN, 8, to OEM_FIXED_FONT, 10, so 9 names no object, and -1
    // lies below the range.
    EXPECT_EQ(GetStockObject(9), nullptr);
    EXPECT_EQ(GetStockObject(-1), nullptr);
}

TEST(Handles, StaleAndForeignHandlesAreRefused)
{
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    ASSERT_TRUE(DeleteObject(brush));
    HBRUSH reused = CreateSolidBrush(RGB(4, 5, 6));  // may take the same slot
    // The values must differ even if the slot is the same. Otherwise the stale handle would reach
    // the new brush, and the delete below would destroy it instead of being refused.
    EXPECT_NE(brush, reused);
    EXPECT_FALSE(DeleteObject(brush));
    EXPECT_EQ(GetObjectType(brush), 0u);

    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(dc, brush), nullptr);
    EXPECT_EQ(SelectObject(dc, (HGDIOBJ)(uintptr_t)0x12345678), nullptr);
    EXPECT_EQ(SelectObject((HDC)reused, GetStockObject(BLACK_PEN)), nullptr);  // a brush is no DC
    EXPECT_FALSE(DeleteDC((HDC)reused));
    EXPECT_FALSE(DeleteObject(dc));  // DCs go through DeleteDC
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
    // A dead DC handle is refused both for drawing and as a model for a new DC. That differs from
    // a null argument to CreateCompatibleDC, which is valid and means the screen.
    EXPECT_FALSE(Rectangle(dc, 0, 0, 2, 2));
    EXPECT_EQ(CreateCompatibleDC(dc), nullptr);
    // This brush was passed above as if it were a DC, also to DeleteDC. That it can still be
    // deleted shows those refusals left it alive.
    EXPECT_TRUE(DeleteObject(reused));
}

// Deleted DCs are reused: one made after a DeleteDC starts as a new DC does, whatever the
// deleted one held, and the deleted handle stays refused.
TEST(Handles, ADcMadeAfterADeleteStartsFresh)
{
    HBITMAP bitmap = gditest::MakeDib(8, 8, 32);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(9, 9, 9));
    HRGN clip = CreateRectRgn(1, 1, 3, 3);
    HDC old = CreateCompatibleDC(nullptr);
    // Everything set from here to the delete differs from the default checked further down, so a
    // value carried over into the next DC would fail one of the checks.
    SelectObject(old, bitmap);
    SelectObject(old, pen);
    SelectObject(old, GetStockObject(NULL_BRUSH));
    SelectClipRgn(old, clip);
    SetTextColor(old, RGB(1, 2, 3));
    SetBkColor(old, RGB(4, 5, 6));
    SetBkMode(old, TRANSPARENT);
    SetViewportOrgEx(old, 5, 6, nullptr);
    MoveToEx(old, 7, 8, nullptr);
    ASSERT_TRUE(DeleteDC(old));

    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_NE(dc, old);
    EXPECT_EQ(GetObjectType(old), 0u);
    EXPECT_EQ(SelectObject(old, GetStockObject(BLACK_PEN)), nullptr);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
    // One bit per pixel is the depth of the monochrome bitmap a memory DC starts with. The DIB
    // selected into the old DC would give 32.
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 1);
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    // Starting from -1 separates a call that wrote zeros from one that wrote nothing.
    POINT viewport{-1, -1};
    GetViewportOrgEx(dc, &viewport);
    EXPECT_EQ(viewport.x, 0);
    EXPECT_EQ(viewport.y, 0);
    POINT position{-1, -1};
    // MoveToEx hands back the old position through its last argument. The move itself does not
    // matter here; it is the way to read the position.
    MoveToEx(dc, 0, 0, &position);
    EXPECT_EQ(position.x, 0);
    EXPECT_EQ(position.y, 0);
    // The bitmap the deleted DC held is free: a new DC takes it whole, with no clip left over.
    EXPECT_NE(SelectObject(dc, bitmap), nullptr);
    RECT box{};
    // Without a clip region the box is the whole 8 x 8 bitmap. The old DC's region would have cut
    // it to 1, 1, 3, 3.
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 8);
    EXPECT_EQ(box.bottom, 8);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(clip));
}

TEST(SelectObject, ABitmapLivesInOneDcAtATime)
{
    HBITMAP bitmap = gditest::MakeDib(2, 2, 24);
    HDC a = CreateCompatibleDC(nullptr);
    HDC b = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(a, bitmap);
    EXPECT_NE(old, nullptr);
    EXPECT_EQ(SelectObject(b, bitmap), nullptr);
    // Selecting the first bitmap again takes the DIB out of this DC, and only then can the other
    // DC accept it.
    SelectObject(a, old);
    EXPECT_NE(SelectObject(b, bitmap), nullptr);
    EXPECT_TRUE(DeleteDC(b));  // deleting the DC frees the bitmap for deletion
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteDC(a));
}

TEST(Clipping, RegionsSelectedIntoADcAreCopiedAndCanBeRemoved)
{
    gditest::DibDc d(10, 10);
    HRGN region = CreateRectRgn(2, 2, 6, 6);
    // For a region, SelectObject returns the kind of the resulting region rather than a previous
    // handle, hence the cast to an integer.
    EXPECT_EQ((intptr_t)SelectObject(d.dc, region), SIMPLEREGION);
    SetRectRgn(region, 0, 0, 1, 1);  // the DC keeps its own copy
    RECT box{};
    EXPECT_EQ(GetClipBox(d.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.right, 6);
    // The pixel (1, 1) is inside the bitmap but outside the clip square, which starts at (2, 2),
    // so the write is refused.
    EXPECT_EQ(SetPixel(d.dc, 1, 1, RGB(255, 255, 255)), CLR_INVALID);
    // A null region removes clipping altogether, so the box grows from the square ending at 6 back
    // to the bitmap's full 10 x 10.
    EXPECT_EQ(SelectClipRgn(d.dc, nullptr), SIMPLEREGION);
    EXPECT_EQ(GetClipBox(d.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 10);
    EXPECT_EQ(box.bottom, 10);
    EXPECT_TRUE(DeleteObject(region));
}

TEST(Regions, CombineOffsetAndQuery)
{
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN b = CreateRectRgn(5, 5, 15, 15);
    HRGN out = CreateRectRgn(0, 0, 0, 0);
    // Each case gives the expected kind of the result, a point it must contain and one it must
    // not. The squares overlap from 5 to 10. For RGN_OR, (12, 2) is inside the bounding box but in
    // neither square; for RGN_COPY, (10, 10) is in the second square but just past the first,
    // which alone is copied.
    struct Case {
        int mode;
        int type;
        POINT inside, outside;
    } cases[] = {
        {RGN_OR, COMPLEXREGION, {14, 14}, {12, 2}}, {RGN_AND, SIMPLEREGION, {7, 7}, {2, 2}},
        {RGN_DIFF, COMPLEXREGION, {2, 2}, {7, 7}},  {RGN_XOR, COMPLEXREGION, {12, 12}, {7, 7}},
        {RGN_COPY, SIMPLEREGION, {9, 9}, {10, 10}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CombineRgn(out, a, b, c.mode), c.type) << c.mode;
        EXPECT_TRUE(PtInRegion(out, c.inside.x, c.inside.y)) << c.mode;
        EXPECT_FALSE(PtInRegion(out, c.outside.x, c.outside.y)) << c.mode;
    }
    // This works on what the last case left behind, so RGN_COPY must stay last in the table: the
    // copy 0, 0, 10, 10 moved by (3, -2) becomes 3, -2, 13, 8.
    EXPECT_EQ(OffsetRgn(out, 3, -2), SIMPLEREGION);
    RECT box{};
    EXPECT_EQ(GetRgnBox(out, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 3);
    EXPECT_EQ(box.top, -2);
    EXPECT_EQ(box.right, 13);
    EXPECT_EQ(box.bottom, 8);
    // An unknown mode and a handle that is no region both give ERROR, which is distinct from the
    // NULLREGION of a valid but empty result below.
    EXPECT_EQ(CombineRgn(out, a, b, 99), ERROR);
    EXPECT_EQ(CombineRgn(out, a, (HRGN)(uintptr_t)0x55, RGN_OR), ERROR);
    EXPECT_EQ(CombineRgn(out, a, a, RGN_DIFF), NULLREGION);
    // The window manager reads and writes the same regions.
    ASSERT_NE(gdi::RegionOf(out), nullptr);
    EXPECT_TRUE(gdi::RegionOf(out)->Empty());
    // The region is replaced through the internal call and read back through the public
    // PtInRegion, so both must work on the same data.
    EXPECT_TRUE(gdi::SetRegionOf(out, gdi::Region(1, 1, 2, 2)));
    EXPECT_TRUE(PtInRegion(out, 1, 1));
    EXPECT_EQ(gdi::RegionOf((HRGN)GetStockObject(WHITE_BRUSH)), nullptr);
    DeleteObject(a);
    DeleteObject(b);
    DeleteObject(out);
}

TEST(SystemColours, ValuesAndBrushesOfTheLook)
{
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(240, 240, 240));
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), RGB(0, 0, 0));
    COLORREF c = 0;
    // Win32 lets a colour index plus one stand in for a brush handle; the one added keeps index 0
    // from looking like null. ResolveBrush turns such a value into a brush that BrushColor can
    // read.
    ASSERT_TRUE(gdi::BrushColor(gdi::ResolveBrush((HBRUSH)(COLOR_BTNFACE + 1)), &c));
    EXPECT_EQ(c, RGB(240, 240, 240));
    ASSERT_TRUE(gdi::BrushColor(GetSysColorBrush(COLOR_HIGHLIGHT), &c));
    EXPECT_EQ(c, GetSysColor(COLOR_HIGHLIGHT));
    ASSERT_TRUE(gdi::BrushColor((HBRUSH)GetStockObject(LTGRAY_BRUSH), &c));
    EXPECT_EQ(c, RGB(192, 192, 192));
    // A null brush paints nothing and so has no colour to report.
    EXPECT_FALSE(gdi::BrushColor((HBRUSH)GetStockObject(NULL_BRUSH), &c));
    EXPECT_EQ(gdi::ResolveBrush(nullptr), nullptr);
    // This value is neither a colour index plus one nor a live handle. The pen below is a live
    // handle of the wrong kind, and both resolve to null.
    EXPECT_EQ(gdi::ResolveBrush((HBRUSH)(uintptr_t)0x999), nullptr);
    EXPECT_EQ(gdi::ResolveBrush((HBRUSH)GetStockObject(BLACK_PEN)), nullptr);
}

TEST(DeviceCaps, ScreenDepthAndLogicalDpi)
{
    HDC dc = CreateCompatibleDC(nullptr);
    gditest::DibDc d(3, 3);
    // The DIB here has 24 bits, yet the answer is 32: with a colour bitmap selected, the DC
    // reports the screen's depth and not the bitmap's own.
    EXPECT_EQ(GetDeviceCaps(d.dc, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(d.dc, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(d.dc, LOGPIXELSY), 96);
    DeleteDC(dc);
}

}  // namespace
