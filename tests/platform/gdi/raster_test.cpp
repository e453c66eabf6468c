// Pixels of Rectangle, FillRect, FrameRect, PatBlt and lines, and the memory layout of DIBs.
#include <cstring>

#include "tests/platform/gdi/gdi_fixture.h"

namespace {

using gditest::DibDc;

// The ink must be neither black nor the light grey 192, 192, 192, or Picture could not tell the
// pen from the background or the brush.
constexpr COLORREF INK = RGB(100, 100, 0);

// One drawing on a black bitmap of 6 x 5 pixels. The picture therefore needs five rows of six
// characters, each ended by a newline, with '#' for the pen and 'o' for the brush.
struct RectangleCase {
    const char* name;
    int stockBrush;  // -1: light grey
    // True selects the stock null pen, false a one-pixel pen in INK that the test creates and
    // deletes.
    bool nullPen;
    RECT clip;  // all zero: no clip region
    RECT rect;
    const char* picture;
};

// Right and bottom are exclusive: 1, 1, 5, 4 puts the outline on columns 1 to 4 and rows 1 to 3.
// With a null pen the fill stops one earlier, at column 3 and row 2. In the case cut by the bitmap
// edges, -2, -1, 3, 3, the left and top lines fall outside, so only column 2 and row 2 of the
// outline show.
const RectangleCase RECTANGLE_CASES[] = {
    {"pen and brush",
     LTGRAY_BRUSH,
     false,
     {},
     {1, 1, 5, 4},
     "......\n"
     ".####.\n"
     ".#oo#.\n"
     ".####.\n"
     "......\n"},
    {"corners in reverse order",
     LTGRAY_BRUSH,
     false,
     {},
     {5, 4, 1, 1},
     "......\n"
     ".####.\n"
     ".#oo#.\n"
     ".####.\n"
     "......\n"},
    {"null brush leaves the inside",
     NULL_BRUSH,
     false,
     {},
     {0, 0, 6, 5},
     "######\n"
     "#....#\n"
     "#....#\n"
     "#....#\n"
     "######\n"},
    {"null pen fills one less on the right and bottom",
     LTGRAY_BRUSH,
     true,
     {},
     {1, 1, 5, 4},
     "......\n"
     ".ooo..\n"
     ".ooo..\n"
     "......\n"
     "......\n"},
    {"null pen and null brush draw nothing",
     NULL_BRUSH,
     true,
     {},
     {1, 1, 5, 4},
     "......\n"
     "......\n"
     "......\n"
     "......\n"
     "......\n"},
    {"clip region cuts the square",
     LTGRAY_BRUSH,
     false,
     {0, 0, 3, 3},
     {1, 1, 5, 4},
     "......\n"
     ".##...\n"
     ".#o...\n"
     "......\n"
     "......\n"},
    {"clip region with null brush",
     NULL_BRUSH,
     false,
     {3, 0, 6, 5},
     {0, 0, 6, 5},
     "...###\n"
     ".....#\n"
     ".....#\n"
     ".....#\n"
     "...###\n"},
    {"bitmap edges cut the square",
     LTGRAY_BRUSH,
     false,
     {},
     {-2, -1, 3, 3},
     "oo#...\n"
     "oo#...\n"
     "###...\n"
     "......\n"
     "......\n"},
    {"square of one pixel",
     LTGRAY_BRUSH,
     false,
     {},
     {2, 2, 3, 3},
     "......\n"
     "......\n"
     "..#...\n"
     "......\n"
     "......\n"},
    {"empty square draws nothing",
     LTGRAY_BRUSH,
     false,
     {},
     {2, 2, 2, 4},
     "......\n"
     "......\n"
     "......\n"
     "......\n"
     "......\n"},
};

TEST(Rectangle, PixelsFollowTheOutlineAndFillRule)
{
    for (const RectangleCase& c : RECTANGLE_CASES) {
        for (int bits : {24, 32}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(bits) + " bits");
            // Every case and depth gets a new bitmap, so no pixel of an earlier drawing can end up
            // in the picture.
            DibDc d(6, 5, bits);
            HPEN pen = c.nullPen ? (HPEN)GetStockObject(NULL_PEN) : CreatePen(PS_SOLID, 1, INK);
            HGDIOBJ oldPen = SelectObject(d.dc, pen);
            HGDIOBJ oldBrush = SelectObject(d.dc, GetStockObject(c.stockBrush));
            // An all-zero clip has right equal to left and so selects no region, which leaves the
            // whole bitmap open to drawing.
            if (c.clip.right > c.clip.left) {
                HRGN clip = CreateRectRgn(c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
                EXPECT_EQ(SelectClipRgn(d.dc, clip), SIMPLEREGION);
                // The DC has its own copy of the region, so the handle can go before the drawing
                // starts.
                DeleteObject(clip);
            }
            EXPECT_TRUE(Rectangle(d.dc, c.rect.left, c.rect.top, c.rect.right, c.rect.bottom));
            // Clipping has to be off before the picture is taken: GetPixel returns CLR_INVALID
            // outside the clip region, and Picture would show those pixels as 'o' instead of '.'.
            SelectClipRgn(d.dc, nullptr);
            EXPECT_EQ(d.Picture(INK), c.picture);
            SelectObject(d.dc, oldBrush);
            // The pen must be out of the DC before the delete below, which is refused for a
            // selected object.
            SelectObject(d.dc, oldPen);
            if (!c.nullPen) {
                EXPECT_TRUE(DeleteObject(pen));
            }
        }
    }
}

TEST(Rectangle, InsideIsTheBrushColourAndNeighboursShareLines)
{
    DibDc d(40, 20);
    HPEN pen = CreatePen(PS_SOLID, 1, INK);
    SelectObject(d.dc, pen);
    SelectObject(d.dc, GetStockObject(LTGRAY_BRUSH));
    // The first square covers columns 3 to 19 and the second 19 to 35, so starting the second one
    // pixel before the first one's right edge makes the two outlines share column 19.
    Rectangle(d.dc, 3, 3, 20, 20);
    Rectangle(d.dc, 19, 3, 36, 20);
    EXPECT_EQ(GetPixel(d.dc, 10, 10), RGB(192, 192, 192));
    EXPECT_EQ(GetPixel(d.dc, 19, 10), INK);  // the shared column
    EXPECT_EQ(GetPixel(d.dc, 35, 10), INK);
    EXPECT_EQ(GetPixel(d.dc, 36, 10), RGB(0, 0, 0));
    // Column 20 is the first one inside the second square, directly after the shared line.
    EXPECT_EQ(GetPixel(d.dc, 20, 10), RGB(192, 192, 192));
    // Light grey in a 24-bit DIB is the byte 0xC0 in all three channels.
    const uint8_t* top = static_cast<const uint8_t*>(d.pixels) + (20 - 1 - 10) * 120;
    // Rows are stored from the bottom up, so row 10 starts (20 - 1 - 10) * 120 = 1080 bytes in. A
    // row of 40 pixels takes 120 bytes and needs no padding, and pixel 10 begins at byte 30 of it.
    EXPECT_EQ(top[10 * 3], 0xC0);
    EXPECT_EQ(top[10 * 3 + 1], 0xC0);
    EXPECT_EQ(top[10 * 3 + 2], 0xC0);
    SelectObject(d.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}

TEST(FillRect, ExcludesRightAndBottomAndResolvesSystemColours)
{
    DibDc d(6, 4);
    // With right and bottom excluded, this covers columns 1 to 3 and rows 1 to 2, three pixels by
    // two.
    RECT r{1, 1, 4, 3};
    EXPECT_EQ(FillRect(d.dc, &r, (HBRUSH)(COLOR_BTNFACE + 1)), 1);
    EXPECT_EQ(d.Picture(RGB(240, 240, 240)),
              "......\n"
              ".###..\n"
              ".###..\n"
              "......\n");
    // A value that is neither a colour index plus one nor a live brush makes the call return 0.
    EXPECT_EQ(FillRect(d.dc, &r, (HBRUSH)(uintptr_t)0x7777), 0);
}

TEST(FrameRect, DrawsAOnePixelBorderInsideTheRect)
{
    DibDc d(6, 5);
    HBRUSH brush = CreateSolidBrush(INK);
    RECT r{0, 0, 5, 4};
    // The frame is painted with the brush argument and not with the DC's pen. For 0, 0, 5, 4 it
    // takes columns 0 and 4 and rows 0 and 3, and the inside stays black. The brush is never
    // selected, so it can be deleted directly.
    EXPECT_EQ(FrameRect(d.dc, &r, brush), 1);
    EXPECT_EQ(d.Picture(INK),
              "#####.\n"
              "#...#.\n"
              "#...#.\n"
              "#####.\n"
              "......\n");
    DeleteObject(brush);
}

TEST(PatBlt, UsesTheSelectedBrushAndFixedColours)
{
    DibDc d(4, 3);
    HBRUSH brush = CreateSolidBrush(INK);
    SelectObject(d.dc, brush);
    // The last two numbers are a width and a height, not a right and bottom edge: 1, 0, 2, 2
    // paints columns 1 to 2 and rows 0 to 1.
    EXPECT_TRUE(PatBlt(d.dc, 1, 0, 2, 2, PATCOPY));
    EXPECT_EQ(d.Picture(INK), ".##.\n.##.\n....\n");
    // WHITENESS ignores the selected brush, which is still the INK one here.
    EXPECT_TRUE(PatBlt(d.dc, 0, 0, 4, 3, WHITENESS));
    EXPECT_EQ(d.Picture(RGB(255, 255, 255)), "####\n####\n####\n");
    // DSTINVERT works on the pixels already there, so it depends on the white fill before it: the
    // two left columns turn from white to black.
    EXPECT_TRUE(PatBlt(d.dc, 0, 0, 2, 3, DSTINVERT));
    EXPECT_EQ(d.Picture(RGB(255, 255, 255)), "..##\n..##\n..##\n");
    SelectObject(d.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
}

TEST(LineTo, DrawsUpToButNotIncludingTheEndPoint)
{
    DibDc d(5, 5);
    HPEN pen = CreatePen(PS_SOLID, 1, INK);
    SelectObject(d.dc, pen);
    MoveToEx(d.dc, 0, 0, nullptr);
    // This paints columns 0 to 3 only. The corner (4, 0) is painted by the next line, which starts
    // there and in turn stops at row 3, leaving (4, 4) black.
    LineTo(d.dc, 4, 0);
    LineTo(d.dc, 4, 4);
    MoveToEx(d.dc, 3, 4, nullptr);
    // Drawn from right to left, the line paints columns 3, 2 and 1 and leaves its end point (0, 4)
    // black.
    LineTo(d.dc, 0, 4);
    MoveToEx(d.dc, 0, 1, nullptr);
    LineTo(d.dc, 3, 4);  // a diagonal
    EXPECT_EQ(d.Picture(INK),
              "#####\n"
              "#...#\n"
              ".#..#\n"
              "..#.#\n"
              ".###.\n");
    POINT previous{};
    // LineTo moves the current position to its end point although it does not paint it, so the
    // diagonal leaves (3, 4) behind. The new position may lie outside the 5 x 5 bitmap.
    MoveToEx(d.dc, 7, 8, &previous);
    EXPECT_EQ(previous.x, 3);
    EXPECT_EQ(previous.y, 4);
    SelectObject(d.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}

TEST(Dib, BottomUpRowsArePaddedBgrWithTheTopRowLast)
{
    DibDc d(3, 2, 24);
    ASSERT_NE(d.pixels, nullptr);
    // Each channel gets a different value so that the byte order shows: RGB(1, 2, 3) must be
    // stored as 3, 2, 1, blue first.
    SetPixel(d.dc, 0, 0, RGB(1, 2, 3));
    SetPixel(d.dc, 2, 1, RGB(4, 5, 6));
    const uint8_t* p = static_cast<const uint8_t*>(d.pixels);
    // Rows of 9 bytes are padded to 12; memory starts with the bottom row.
    EXPECT_EQ(p[12 + 0], 3);
    EXPECT_EQ(p[12 + 1], 2);
    EXPECT_EQ(p[12 + 2], 1);
    // The pixel (2, 1) is the third in the bottom row, which comes first in memory, so it starts
    // at byte 2 * 3 = 6.
    EXPECT_EQ(p[6], 6);
    EXPECT_EQ(p[7], 5);
    EXPECT_EQ(p[8], 4);
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(d.bitmap, sizeof bm, &bm), (int)sizeof(BITMAP));
    EXPECT_EQ(bm.bmWidth, 3);
    EXPECT_EQ(bm.bmHeight, 2);
    EXPECT_EQ(bm.bmBitsPixel, 24);
    EXPECT_EQ(bm.bmWidthBytes, 12);
    // The bitmap must report the same address that its creation handed out, since callers write
    // pixels through either one.
    EXPECT_EQ(bm.bmBits, d.pixels);
}

TEST(Dib, TopDownThirtyTwoBitRowsAndWritesThroughMemoryAreSeen)
{
    void* pixels = nullptr;
    // The negative height asks for rows stored from the top down, so the first two values in
    // memory are the top row.
    HBITMAP bitmap = gditest::MakeDib(2, -2, 32, &pixels);
    ASSERT_NE(bitmap, nullptr);
    auto* p = static_cast<uint32_t*>(pixels);
    EXPECT_EQ(p[0] | p[1] | p[2] | p[3], 0u);  // new memory is black
    p[1] = 0x00102030;                         // top row, second pixel, as 0x00RRGGBB
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, bitmap);
    // A COLORREF keeps red in its lowest byte while the DIB keeps blue there, so GetPixel has to
    // swap the two: 0x00102030 in memory comes back as 0x00302010.
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0x10, 0x20, 0x30));
    // The first bitmap was not kept, so deleting the DC is what releases the DIB for the delete
    // that follows.
    DeleteDC(dc);
    DeleteObject(bitmap);
}

TEST(Dib, RefusesUnusableHeaders)
{
    // This header describes a usable 4 x 4 bitmap. Each case spoils a copy of it, so a refusal can
    // be put down to that one change.
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 4;
    info.bmiHeader.biHeight = 4;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    // The pointer starts out non-null so that the first refusal has to be seen clearing it.
    void* bits = (void*)1;
    struct Case {
        const char* name;
        void (*change)(BITMAPINFOHEADER&);
    } cases[] = {
        {"zero width",
         [](BITMAPINFOHEADER& h) {
             h.biWidth = 0;
         }},
        {"zero height",
         [](BITMAPINFOHEADER& h) {
             h.biHeight = 0;
         }},
        {"16 bits",
         [](BITMAPINFOHEADER& h) {
             h.biBitCount = 16;
         }},
        {"compressed",
         [](BITMAPINFOHEADER& h) {
             h.biCompression = BI_RLE8;
         }},
        {"short header",
         [](BITMAPINFOHEADER& h) {
             // The size is below the 40 bytes of a BITMAPINFOHEADER, so the fields set above
             // cannot be relied on.
             h.biSize = 12;
         }},
        {"huge",
         [](BITMAPINFOHEADER& h) {
             // At 3 bytes per pixel this asks for 2,700,000,000 bytes, more than a signed 32-bit
             // size can hold.
             h.biWidth = 30000;
             h.biHeight = 30000;
         }},
    };
    for (const Case& c : cases) {
        BITMAPINFO bad = info;
        c.change(bad.bmiHeader);
        EXPECT_EQ(CreateDIBSection(nullptr, &bad, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr) << c.name;
        EXPECT_EQ(bits, nullptr) << c.name;
    }
    EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
}

TEST(Dib, MemoryOfAFreedBitmapComesBackZeroed)
{
    void* first = nullptr;
    HBITMAP a = gditest::MakeDib(300, 300, 24, &first);
    // A row of 300 pixels is 900 bytes, already a multiple of four, so there is no padding and
    // this fills the bitmap's memory exactly to its end.
    std::memset(first, 0x5a, 300 * 300 * 3);
    // The first bitmap is freed before the second of equal size is made, so that its memory may be
    // handed out again; leftover 0x5a bytes would then show.
    DeleteObject(a);
    void* second = nullptr;
    HBITMAP b = gditest::MakeDib(300, 300, 24, &second);
    const auto* p = static_cast<const uint8_t*>(second);
    // Stepping by 997 samples 271 of the 270,000 bytes. The step is not a multiple of 3 or 900, so
    // the samples move through all channels and different columns.
    for (int i = 0; i < 300 * 300 * 3; i += 997) {
        ASSERT_EQ(p[i], 0) << i;
    }
    DeleteObject(b);
}

}  // namespace
