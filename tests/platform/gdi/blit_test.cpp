// BitBlt between DIBs, device bitmaps and window surfaces, with clipping on both sides.
#include <vector>

#include "platform/gdi/gdi_internal.h"
#include "tests/platform/gdi/gdi_fixture.h"

namespace {

using gditest::DibDc;

// Checks which pixels BitBlt changes and in which colours, mostly by filling a small source,
// copying it and reading the target back. InkSource supplies a uniformly coloured block for the
// clipping cases, whose results are compared as text pictures. Other tests copy into a window
// surface held in a plain pixel array, between colour depths, from a monochrome bitmap and within
// one bitmap. The last one covers the calls that must fail and the one kind that needs no source.
constexpr COLORREF INK = RGB(10, 200, 30);

// A 4 x 4 device bitmap whose every pixel is INK, in a memory DC of its own.
struct InkSource {
    InkSource()
    {
        std::vector<uint32_t> pixels(16, 0x000AC81E);  // INK as 0x00RRGGBB
        bitmap = gdi::CreateBitmapFromPixels(pixels.data(), 4, 4);
        dc = CreateCompatibleDC(nullptr);
        previous = SelectObject(dc, bitmap);
    }
    ~InkSource()
    {
        // The bitmap must leave the DC before it is deleted, since GDI does not delete a selected
        // bitmap.
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    HBITMAP bitmap;
    HDC dc;
    HGDIOBJ previous;
};

TEST(BitBlt, ClipsToTheDestinationClipRegionAndBothBitmaps)
{
    struct Case {
        const char* name;
        RECT clip;  // all zero: none
        int x, y, w, h, sx, sy;
        // One character per target pixel, # where it is INK. For a source origin of (-1, -2), the
        // first column and first two rows have no source pixels, so the 4 x 4 block shrinks to 3 x
        // 2 and starts at (1, 2).
        const char* picture;
    } cases[] = {
        {"whole source", {}, 1, 1, 4, 4, 0, 0, "......\n.####.\n.####.\n.####.\n.####.\n......\n"},
        {"source bounds cut the block",
         {},
         1,
         1,
         4,
         4,
         2,
         1,
         "......\n.##...\n.##...\n.##...\n......\n......\n"},
        {"negative source origin",
         {},
         0,
         0,
         4,
         4,
         -1,
         -2,
         "......\n......\n.###..\n.###..\n......\n......\n"},
        {"destination bounds cut the block",
         {},
         4,
         4,
         4,
         4,
         0,
         0,
         "......\n......\n......\n......\n....##\n....##\n"},
        {"clip region cuts the block",
         {2, 0, 4, 6},
         0,
         0,
         6,
         6,
         0,
         0,
         "..##..\n..##..\n..##..\n..##..\n......\n......\n"},
    };
    InkSource source;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DibDc d(6, 6);
        // The zeroed clip of the other cases fails this test, so no region is selected for them.
        if (c.clip.right > c.clip.left) {
            HRGN clip = CreateRectRgn(c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
            SelectClipRgn(d.dc, clip);
            // SelectClipRgn works with a copy of the region, so the handle can go at once.
            DeleteObject(clip);
        }
        // A block that is partly cut away still counts as success.
        EXPECT_TRUE(BitBlt(d.dc, c.x, c.y, c.w, c.h, source.dc, c.sx, c.sy, SRCCOPY));
        // Removes the clip so that it cannot affect reading the picture back.
        SelectClipRgn(d.dc, nullptr);
        EXPECT_EQ(d.Picture(INK), c.picture);
    }
}

TEST(BitBlt, ReachesAWindowSurfaceThroughItsOriginAndClipList)
{
    std::vector<uint32_t> frame(8 * 4, 0x00FFFFFF);
    gdi::Surface surface{frame.data(), 8, 4, 8};
    // The window's client area starts at (2, 1); only two pieces of it are visible.
    HDC window = gdi::CreateSurfaceDC(surface, POINT{2, 1}, {RECT{2, 1, 4, 3}, RECT{5, 1, 7, 2}});
    ASSERT_NE(window, nullptr);
    DibDc d(6, 3);
    SelectObject(d.dc, GetStockObject(LTGRAY_BRUSH));
    PatBlt(d.dc, 0, 0, 6, 3, PATCOPY);
    // A single odd pixel at the source's corner shows whether the origin is applied: client (0, 0)
    // must land at index 1 * 8 + 2 = 10.
    SetPixel(d.dc, 0, 0, RGB(1, 2, 3));
    EXPECT_TRUE(BitBlt(window, 0, 0, 6, 3, d.dc, 0, 0, SRCCOPY));
    const uint32_t W = 0x00FFFFFF, G = 0x00C0C0C0;
    const std::vector<uint32_t> expected = {
        W, W, W, W, W, W, W, W, W, W, 0x00010203, G, W, G, G, W,
        W, W, G, G, W, W, W, W, W, W, W,          W, W, W, W, W,
    };
    EXPECT_EQ(frame, expected);
    // Drawing with the window's own clip region stays inside the visible pieces too.
    HRGN all = CreateRectRgn(-10, -10, 100, 100);
    SelectClipRgn(window, all);
    DeleteObject(all);
    // In client coordinates this starts at (-2, -1), which is surface (0, 0), so the block spans
    // the whole 8 x 4 frame and only clipping can hold it back.
    PatBlt(window, -2, -1, 8, 4, BLACKNESS);
    for (int i = 0; i < 32; i++) {
        const bool visible = (i >= 10 && i < 12) || (i >= 18 && i < 20) || (i >= 13 && i < 15);
        EXPECT_EQ(frame[i] == 0, visible) << i;
    }
    // A surface DC belongs to the window manager, not to the program.
    EXPECT_FALSE(DeleteDC(window));
    gdi::DeleteSurfaceDC(window);
    // Once the surface DC is deleted its handle must no longer work.
    EXPECT_EQ(GetPixel(window, 0, 0), CLR_INVALID);
}

TEST(BitBlt, ConvertsBetweenEveryPairOfFormats)
{
    // Three different channel values make a swapped byte order visible.
    const COLORREF colour = RGB(0x12, 0x34, 0x56);
    for (int fromBits : {24, 32}) {
        for (int toBits : {24, 32}) {
            SCOPED_TRACE(std::to_string(fromBits) + " to " + std::to_string(toBits));
            // Five pixels take 15 bytes at 24 bits, padded to 16, but 20 at 32 bits, so the two
            // row layouts differ.
            DibDc from(5, 3, fromBits), to(5, 3, toBits);
            SetPixel(from.dc, 4, 2, colour);
            SetPixel(from.dc, 0, 0, colour);
            EXPECT_TRUE(BitBlt(to.dc, 0, 0, 5, 3, from.dc, 0, 0, SRCCOPY));
            EXPECT_EQ(GetPixel(to.dc, 4, 2), colour);
            EXPECT_EQ(GetPixel(to.dc, 0, 0), colour);
            // The neighbour must stay black: a wrong pixel size would spill colour into it.
            EXPECT_EQ(GetPixel(to.dc, 1, 0), RGB(0, 0, 0));
        }
    }
    // A device bitmap made compatible with a DC holding colour receives colour.
    DibDc screen(4, 4, 32);
    HBITMAP device = CreateCompatibleBitmap(screen.dc, 4, 4);
    HDC deviceDc = CreateCompatibleDC(screen.dc);
    SelectObject(deviceDc, device);
    SetPixel(screen.dc, 1, 1, colour);
    BitBlt(deviceDc, 0, 0, 4, 4, screen.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(deviceDc, 1, 1), colour);
    DeleteDC(deviceDc);
    DeleteObject(device);
}

TEST(BitBlt, MonochromeSourceTakesTheDestinationTextAndBackgroundColours)
{
    HDC monoDc = CreateCompatibleDC(nullptr);
    HBITMAP mono = CreateCompatibleBitmap(monoDc, 2, 1);  // monochrome: the DC holds its 1 x 1 stock bitmap
    BITMAP bm{};
    GetObjectA(mono, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    SelectObject(monoDc, mono);
    // White sets the bit of pixel 1 while pixel 0 stays clear. Clear bits take the target's text
    // colour and set bits its background colour, hence red then blue.
    SetPixel(monoDc, 1, 0, RGB(255, 255, 255));
    DibDc d(2, 1);
    SetTextColor(d.dc, RGB(255, 0, 0));
    SetBkColor(d.dc, RGB(0, 0, 255));
    BitBlt(d.dc, 0, 0, 2, 1, monoDc, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(d.dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(d.dc, 1, 0), RGB(0, 0, 255));
    DeleteDC(monoDc);
    DeleteObject(mono);
}

TEST(BitBlt, OverlappingCopyWithinOneBitmapMovesThePicture)
{
    DibDc d(6, 6);
    SetPixel(d.dc, 0, 0, INK);
    SetPixel(d.dc, 1, 1, INK);
    // Source and target overlap. Copying forwards in place would read (2, 2) after it had been
    // overwritten and put a third mark at (3, 3); the marks must move only to (1, 1) and (2, 2).
    EXPECT_TRUE(BitBlt(d.dc, 1, 1, 4, 4, d.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(d.Picture(INK), "#.....\n.#....\n..#...\n......\n......\n......\n");
}

TEST(BitBlt, RefusesBadHandlesAndUnknownOperations)
{
    DibDc d(2, 2);
    EXPECT_FALSE(BitBlt(d.dc, 0, 0, 2, 2, nullptr, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(nullptr, 0, 0, 2, 2, d.dc, 0, 0, SRCCOPY));
    // This handle is valid but names a bitmap, so the kind of object must be checked too.
    EXPECT_FALSE(BitBlt(d.dc, 0, 0, 2, 2, (HDC)d.bitmap, 0, 0, SRCCOPY));
    // Both DCs are good here, so the operation code alone must cause the refusal.
    EXPECT_FALSE(BitBlt(d.dc, 0, 0, 2, 2, d.dc, 0, 0, 0x00123456));
    // Operations without a source need no source DC.
    EXPECT_TRUE(BitBlt(d.dc, 0, 0, 2, 2, nullptr, 0, 0, WHITENESS));
    EXPECT_EQ(GetPixel(d.dc, 1, 1), RGB(255, 255, 255));
}

}  // namespace
