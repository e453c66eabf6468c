// Drawing into a bitmap is recorded and done later in bands; the pictures must be exactly those
// of drawing every call at once. The reference here flushes after every call.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/gdi/band_workers_internal.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/kernels_internal.h"
#include "tests/platform/gdi/gdi_fixture.h"

namespace {

// Large enough (over 64 K pixels) that a full replay is shared among the drawing threads.
constexpr int W = 300, H = 240;

struct Chips {
    Chips()
    {
        std::mt19937 rng(7);
        for (HBITMAP& b : bitmaps) {
            std::vector<uint32_t> pixels(256);
            for (uint32_t& p : pixels) {
                p = rng() & 0xFFFFFF;
            }
            b = gdi::CreateBitmapFromPixels(pixels.data(), 16, 16);
        }
    }
    ~Chips()
    {
        for (HBITMAP b : bitmaps) {
            DeleteObject(b);
        }
    }
    HBITMAP bitmaps[5];
};

// A map view's layers, cut at every edge: squares, chips, a grid, two outline layers, and a
// plain fill. `sync` runs after every call.
template <class Sync>
void DrawScene(HDC dc, const Chips& chips, int scroll, Sync sync)
{
    const int first = -1, last = 20;
    auto x = [&](int c) {
        return c * 16 + 3 - scroll;
    };
    HPEN grid = CreatePen(PS_SOLID, 1, RGB(100, 100, 0));
    HPEN blue = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    HGDIOBJ oldPen = SelectObject(dc, grid);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    for (int r = first; r < 13; r++) {
        for (int c = first; c < last; c++) {
            Rectangle(dc, x(c), x(r), x(c) + 17, x(r) + 17);
            sync();
        }
    }
    for (int r = first; r < 13; r++) {
        for (int c = first; c < last; c++) {
            if ((r * 7 + c * 3) % 5 == 0) {
                continue;
            }
            HDC chip = CreateCompatibleDC(dc);
            SelectObject(chip, chips.bitmaps[(r + c + 10) % 5]);
            BitBlt(dc, x(c), x(r), 16, 16, chip, 0, 0, SRCCOPY);
            DeleteDC(chip);
            sync();
        }
    }
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    for (HPEN pen : {grid, blue}) {
        SelectObject(dc, pen);
        for (int r = first; r < 13; r++) {
            for (int c = first; c < last; c++) {
                if (pen == blue && (r + c) % 3 == 0) {
                    continue;
                }
                Rectangle(dc, x(c), x(r), x(c) + 17, x(r) + 17);
                sync();
            }
        }
    }
    RECT band{40, 150, 260, 170};
    FillRect(dc, &band, (HBRUSH)(COLOR_HIGHLIGHT + 1));
    sync();
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(grid);
    DeleteObject(blue);
}

std::vector<uint32_t> PaintToWindow(const Chips& chips, int scroll, bool flushEachCall, const RECT& visible)
{
    std::vector<uint32_t> frame(W * H, 0x00123456);
    gdi::Surface surface{frame.data(), W, H, W};
    HDC window = gdi::CreateSurfaceDC(surface, POINT{0, 0}, {visible});
    {
        gditest::DibDc off(W, H);
        HRGN clip = CreateRectRgn(0, 0, W, H);
        SelectClipRgn(off.dc, clip);
        DeleteObject(clip);
        DrawScene(off.dc, chips, scroll, [&] {
            if (flushEachCall) {
                GdiFlush();
            }
        });
        BitBlt(window, 0, 0, W, H, off.dc, 0, 0, SRCCOPY);
    }
    gdi::DeleteSurfaceDC(window);
    return frame;
}

TEST(DeferredDrawing, BandsGiveThePictureOfDrawingEveryCallAtOnce)
{
    Chips chips;
    for (int scroll : {0, 5, 21}) {
        for (RECT visible : {RECT{0, 0, W, H}, RECT{17, 33, 140, 90}}) {
            SCOPED_TRACE("scroll " + std::to_string(scroll) + ", visible from " +
                         std::to_string(visible.left));
            const std::vector<uint32_t> recorded = PaintToWindow(chips, scroll, false, visible);
            const std::vector<uint32_t> reference = PaintToWindow(chips, scroll, true, visible);
            ASSERT_EQ(recorded.size(), reference.size());
            int differing = 0;
            for (size_t i = 0; i < recorded.size(); i++) {
                differing += recorded[i] != reference[i];
            }
            EXPECT_EQ(differing, 0);
            // Outside the visible part the window keeps its pixels; inside it shows the map.
            const size_t inside = size_t(visible.top + 5) * W + visible.left + 5;
            if (visible.left != 0) {
                EXPECT_EQ(recorded[0], 0x00123456u);
            }
            EXPECT_NE(recorded[inside], 0x00123456u);
        }
    }
}

TEST(DeferredDrawing, ReadingTheBitmapSeesEveryRecordedCall)
{
    Chips chips;
    gditest::DibDc off(W, H);
    DrawScene(off.dc, chips, 5, [] {});
    // GetPixel, a blit to another bitmap and GdiFlush all see the drawing.
    gditest::DibDc copy(W, H);
    BitBlt(copy.dc, 0, 0, W, H, off.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(off.dc, 45, 160), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(GetPixel(copy.dc, 45, 160), GetSysColor(COLOR_HIGHLIGHT));
    DrawScene(off.dc, chips, 21, [] {});
    ASSERT_TRUE(GdiFlush());
    const uint8_t* bits = static_cast<const uint8_t*>(off.pixels);
    const size_t stride = (W * 3 + 3) & ~3;
    const uint8_t* row = bits + (H - 1 - 160) * stride + 45 * 3;  // bottom-up rows
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    EXPECT_EQ(row[0], GetBValue(highlight));
    EXPECT_EQ(row[1], GetGValue(highlight));
    EXPECT_EQ(row[2], GetRValue(highlight));
}

TEST(DeferredDrawing, DeletingAChipStillReadByTheRecordDrawsItFirst)
{
    gditest::DibDc off(40, 20);
    std::vector<uint32_t> red(256, 0x00FF0000);
    HBITMAP chip = gdi::CreateBitmapFromPixels(red.data(), 16, 16);
    HDC chipDc = CreateCompatibleDC(off.dc);
    HGDIOBJ old = SelectObject(chipDc, chip);
    BitBlt(off.dc, 2, 2, 16, 16, chipDc, 0, 0, SRCCOPY);
    SelectObject(chipDc, old);
    DeleteDC(chipDc);
    EXPECT_TRUE(DeleteObject(chip));
    EXPECT_EQ(GetPixel(off.dc, 10, 10), RGB(255, 0, 0));
}

// What the program wrote into a DIB section's bits before drawing with GDI shows wherever the
// drawing leaves them, and a 32-bit source keeps no top byte in a 24-bit bitmap, also when the
// bitmap goes to a window straight from the record.
TEST(DeferredDrawing, TheWindowShowsTheBitsTheProgramWroteAndOnly24BitsOfA32BitSource)
{
    constexpr int w = 40, h = 20;
    gditest::DibDc off(w, h);
    auto* bits = static_cast<uint8_t*>(off.pixels);
    const size_t stride = (w * 3 + 3) & ~3;
    for (int x = 0; x < w; x++) {
        uint8_t* p = bits + (h - 1 - 1) * stride + x * 3;  // row 1, bottom-up
        p[0] = 0x11;
        p[1] = 0x22;
        p[2] = 0x33;
    }
    gditest::DibDc chip(16, 16, 32);
    auto* chipBits = static_cast<uint32_t*>(chip.pixels);
    for (int i = 0; i < 256; i++) {
        chipBits[i] = 0xAB00FF00;
    }
    BitBlt(off.dc, 20, 4, 16, 16, chip.dc, 0, 0, SRCCOPY);

    std::vector<uint32_t> frame(w * h, 0x00123456);
    gdi::Surface surface{frame.data(), w, h, w};
    HDC window = gdi::CreateSurfaceDC(surface, POINT{0, 0}, {RECT{0, 0, w, h}});
    BitBlt(window, 0, 0, w, h, off.dc, 0, 0, SRCCOPY);
    gdi::DeleteSurfaceDC(window);
    EXPECT_EQ(frame[1 * w + 3], 0x00332211u);
    EXPECT_EQ(frame[0], 0u);
    EXPECT_EQ(frame[10 * w + 25], 0x0000FF00u);
    EXPECT_EQ(GetPixel(off.dc, 25, 10), RGB(0, 255, 0));
}

// A frame-sized DIB section whose bits the program was given goes to a window without being
// read where nothing drew: untouched it is black there, as a new DIB section is; whatever the
// program wrote or only looked at still shows.
TEST(DeferredDrawing, AWindowShowsANeverDrawnPartOfALargeBitmapAsBlackOrAsTheProgramWroteIt)
{
    constexpr int w = 320, h = 240;  // large enough for memory of its own mapping
    struct Case {
        const char* name;
        bool write;  // the program writes the top-left pixel through its pointer
        bool read;   // the program reads the bits through its pointer
        uint32_t expected;
    };
    const Case cases[] = {{"untouched", false, false, 0x000000},
                          {"read only", false, true, 0x000000},
                          {"written", true, false, 0x00332211}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gditest::DibDc off(w, h);
        auto* bits = static_cast<volatile uint8_t*>(off.pixels);
        const size_t stride = (w * 3 + 3) & ~3;
        volatile uint8_t* topLeft = bits + (h - 1) * stride;  // bottom-up rows
        if (c.write) {
            topLeft[0] = 0x11;
            topLeft[1] = 0x22;
            topLeft[2] = 0x33;
        }
        if (c.read) {
            for (size_t i = 0; i < stride * h; i += 4096) {
                EXPECT_EQ(bits[i], 0);
            }
        }
        // Drawing away from the corner, so that the replay has something to do.
        SelectObject(off.dc, GetStockObject(LTGRAY_BRUSH));
        Rectangle(off.dc, 100, 100, 117, 117);
        std::vector<uint32_t> frame(w * h, 0x00123456);
        gdi::Surface surface{frame.data(), w, h, w};
        HDC window = gdi::CreateSurfaceDC(surface, POINT{0, 0}, {RECT{0, 0, w, h}});
        BitBlt(window, 0, 0, w, h, off.dc, 0, 0, SRCCOPY);
        gdi::DeleteSurfaceDC(window);
        EXPECT_EQ(frame[0], c.expected);
        EXPECT_EQ(frame[1], 0u);
        EXPECT_EQ(frame[(h - 1) * w + w - 1], 0u);
        EXPECT_EQ(frame[108 * w + 108], 0x00C0C0C0u);
    }
}

// Rows of fills that cover every pixel hide whatever the program wrote into the bits; a row
// or a column they leave out still shows it.
TEST(DeferredDrawing, RowsCoveringTheWholeBitmapHideWhatTheProgramWroteAndAGapShowsIt)
{
    constexpr int w = 320, h = 240;
    struct Case {
        const char* name;
        int gapTop, gapBottom;  // rows no fill covers
        int left;               // where the fills start
        POINT written;          // the pixel the program writes
        uint32_t expected;      // what the window shows there
    };
    constexpr uint32_t fill = 0x0014C80A;  // RGB(20, 200, 10) as the frame holds it
    const Case cases[] = {{"covered", 0, 0, 0, {5, 50}, fill},
                          {"a row left out", 50, 51, 0, {5, 50}, 0x00332211},
                          {"the top row left out", 0, 1, 0, {5, 0}, 0x00332211},
                          {"the bottom row left out", h - 1, h, 0, {5, h - 1}, 0x00332211},
                          {"the first column left out", 0, 0, 1, {0, 50}, 0x00332211}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gditest::DibDc off(w, h);
        const size_t stride = (w * 3 + 3) & ~3;
        volatile uint8_t* p = static_cast<volatile uint8_t*>(off.pixels) + (h - 1 - c.written.y) * stride +
                              c.written.x * 3;  // bottom-up rows
        p[0] = 0x11;
        p[1] = 0x22;
        p[2] = 0x33;
        HBRUSH brush = CreateSolidBrush(RGB(20, 200, 10));
        for (int y = 0; y < h; y += 17) {
            const int top = y, bottom = std::min(y + 17, h);
            if (c.gapBottom > c.gapTop && top < c.gapBottom && bottom > c.gapTop) {
                const RECT above{c.left, top, w, c.gapTop}, below{c.left, c.gapBottom, w, bottom};
                if (above.bottom > above.top) {
                    FillRect(off.dc, &above, brush);
                }
                if (below.bottom > below.top) {
                    FillRect(off.dc, &below, brush);
                }
                continue;
            }
            const RECT r{c.left, top, w, bottom};
            FillRect(off.dc, &r, brush);
        }
        std::vector<uint32_t> frame(w * h, 0x00123456);
        gdi::Surface surface{frame.data(), w, h, w};
        HDC window = gdi::CreateSurfaceDC(surface, POINT{0, 0}, {RECT{0, 0, w, h}});
        BitBlt(window, 0, 0, w, h, off.dc, 0, 0, SRCCOPY);
        gdi::DeleteSurfaceDC(window);
        DeleteObject(brush);
        EXPECT_EQ(frame[c.written.y * w + c.written.x], c.expected);
        EXPECT_EQ(frame[120 * w + 160], fill);
    }
}

// A random mix of the calls a renderer makes, with the state changes that must end a
// recorded row of squares or chips in between: pens and brushes swapped (and a pen deleted and
// made again in another colour), the viewport moved, clip regions selected, chips cut by the
// source and the clip. Recorded or drawn call by call, the window must show the same.
template <class Sync>
void DrawRandomly(HDC dc, const Chips& chips, unsigned seed, Sync sync)
{
    std::mt19937 rng(seed);
    auto pick = [&](int n) {
        return static_cast<int>(rng() % static_cast<unsigned>(n));
    };
    HPEN pens[2] = {CreatePen(PS_SOLID, 1, RGB(100, 100, 0)), CreatePen(PS_SOLID, 1, RGB(0, 0, 255))};
    HBRUSH solid = CreateSolidBrush(RGB(10, 200, 30));
    HGDIOBJ oldPen = SelectObject(dc, pens[0]);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    int x = -7, y = -5;
    for (int step = 0; step < 1500; step++) {
        const int what = pick(100);
        if (what < 40) {
            // The next square of a row, now and then a row further down, a square off the row or
            // one a few places on, the squares between left out.
            if (pick(8) == 0) {
                x = pick(60) - 20;
                y = pick(H + 20) - 10;
            }
            const int side = pick(10) == 0 ? 5 + pick(20) : 17;
            if (pick(6) == 0) {
                x += (side - 1) * (1 + pick(3));
            }
            Rectangle(dc, x, y, x + side, y + 17);
            x += side - 1;
        } else if (what < 70) {
            const int w = pick(6) == 0 ? 1 + pick(16) : 16, h = pick(6) == 0 ? 1 + pick(16) : 16;
            if (pick(6) == 0) {
                x += w * (1 + pick(3));  // a few places on, as past empty cells
            }
            HDC chip = CreateCompatibleDC(dc);
            SelectObject(chip, chips.bitmaps[pick(5)]);
            if (pick(10) == 0) {
                SetViewportOrgEx(chip, pick(5) - 2, pick(5) - 2, nullptr);
            }
            BitBlt(dc, x, y, w, h, chip, pick(8) == 0 ? pick(10) : 0, pick(8) == 0 ? pick(10) : 0, SRCCOPY);
            DeleteDC(chip);
            x += w;
        } else if (what < 78) {
            SelectObject(dc, pens[pick(2)]);
        } else if (what < 84) {
            const HGDIOBJ brushes[3] = {GetStockObject(LTGRAY_BRUSH), GetStockObject(NULL_BRUSH), solid};
            SelectObject(dc, brushes[pick(3)]);
        } else if (what < 88) {
            SetViewportOrgEx(dc, pick(9) - 4, pick(9) - 4, nullptr);
        } else if (what < 92) {
            if (pick(3) == 0) {
                SelectClipRgn(dc, nullptr);
            } else {
                HRGN clip = CreateRectRgn(pick(W / 2), pick(H / 2), W / 2 + pick(W / 2), H / 2 + pick(H / 2));
                SelectClipRgn(dc, clip);
                DeleteObject(clip);
            }
        } else if (what < 95) {
            // The same place, another colour: the pen made again may well take the old one's memory.
            const int k = pick(2);
            SelectObject(dc, GetStockObject(BLACK_PEN));
            DeleteObject(pens[k]);
            pens[k] = CreatePen(PS_SOLID, 1, RGB(pick(256), pick(256), pick(256)));
            SelectObject(dc, pens[k]);
        } else {
            RECT r{pick(W), pick(H), 0, 0};
            r.right = r.left + pick(40);
            r.bottom = r.top + pick(20);
            FillRect(dc, &r, solid);
        }
        sync();
    }
    // The picture ends on a row still being extended, squares or chips by the seed, so that
    // the window reads a record whose last entry is still growing; some pictures then end on a
    // row of outlines with holes longer than 64 places.
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SelectClipRgn(dc, nullptr);
    SelectObject(dc, pens[0]);
    if (seed % 4 == 2) {
        SelectObject(dc, GetStockObject(NULL_BRUSH));
    }
    for (int k = 0; k < 8; k++) {
        const int left = 10 + 16 * k;
        if (seed % 2 == 0) {
            if (seed % 4 == 2 && k % 3 == 1) {
                continue;  // a row with holes
            }
            Rectangle(dc, left, 120, left + 17, 137);
        } else {
            if (seed % 4 == 3 && k % 3 == 1) {
                continue;  // a row of chips with holes
            }
            HDC chip = CreateCompatibleDC(dc);
            SelectObject(chip, chips.bitmaps[k % 5]);
            BitBlt(dc, left, 120, 16, 16, chip, 0, 0, SRCCOPY);
            DeleteDC(chip);
        }
        sync();
    }
    if (seed % 4 == 2) {
        // A long row of outlines with holes, one before and after its 64th place.
        for (int k = 0; k < 90; k++) {
            if (k % 7 == 3 || k == 64 || k == 65) {
                continue;
            }
            Rectangle(dc, 5 + 3 * k, 150, 5 + 3 * k + 4, 154);
            sync();
        }
    }
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    for (HPEN pen : pens) {
        DeleteObject(pen);
    }
    DeleteObject(solid);
}

std::vector<uint32_t> PaintRandomly(const Chips& chips, unsigned seed, int bits, bool flushEachCall,
                                    const std::vector<RECT>& visible)
{
    std::vector<uint32_t> frame(W * H, 0x00123456);
    gdi::Surface surface{frame.data(), W, H, W};
    HDC window = gdi::CreateSurfaceDC(surface, POINT{0, 0}, visible);
    // Bits the program never sees start black.
    HBITMAP bitmap = support::MakeDib(W, H, bits);
    HDC off = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(off, bitmap);
    DrawRandomly(off, chips, seed, [&] {
        if (flushEachCall) {
            GdiFlush();
        }
    });
    SetViewportOrgEx(off, 0, 0, nullptr);
    SelectClipRgn(off, nullptr);
    BitBlt(window, 0, 0, W, H, off, 0, 0, SRCCOPY);
    SelectObject(off, previous);
    DeleteDC(off);
    DeleteObject(bitmap);
    gdi::DeleteSurfaceDC(window);
    return frame;
}

TEST(DeferredDrawing, RandomCallsGiveThePictureOfDrawingEveryCallAtOnce)
{
    Chips chips;
    const std::vector<std::vector<RECT>> visibles = {{RECT{0, 0, W, H}},
                                                     {RECT{3, 0, 150, 70}, RECT{100, 90, 299, 200}}};
    for (unsigned seed = 1; seed <= 12; seed++) {
        const int bits = seed % 3 == 0 ? 32 : 24;
        const std::vector<RECT>& visible = visibles[seed % 2];
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::vector<uint32_t> recorded = PaintRandomly(chips, seed, bits, false, visible);
        const std::vector<uint32_t> reference = PaintRandomly(chips, seed, bits, true, visible);
        int differing = 0;
        for (size_t i = 0; i < recorded.size(); i++) {
            differing += recorded[i] != reference[i];
        }
        EXPECT_EQ(differing, 0);
    }
}

}  // namespace

namespace {

// Chips 16 pixels wide take the paths shaped for the renderer's chips (kernels_internal.h);
// every other width takes the general ones. Both must copy the source's pixels exactly, from
// device bitmaps and from DIB sections of 24 and 32 bits (whose top bytes only a 32-bit
// target keeps), into 24- and 32-bit targets, read from the record, after a flush or drawn at
// once.
enum class Source { Device32, Dib32, Dib24 };
enum class Reading { FromTheRecord, AfterAFlush, CallByCall };

uint32_t ChipPixel(int chip, int x, int y)
{
    return ((chip * 77u + x * 13u + y * 29u) * 2654435761u) >> 8;
}

HBITMAP MakeChip(Source source, int chip, int width, int height)
{
    std::vector<uint32_t> pixels(size_t(width) * height);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            pixels[size_t(y) * width + x] = ChipPixel(chip, x, y);
        }
    }
    if (source == Source::Device32) {
        return gdi::CreateBitmapFromPixels(pixels.data(), width, height);
    }
    const int bits = source == Source::Dib32 ? 32 : 24;
    void* memory = nullptr;
    HBITMAP b = gditest::MakeDib(width, -height, bits, &memory);  // top-down
    const size_t stride = (size_t(width) * (bits / 8) + 3) & ~size_t(3);
    for (int y = 0; y < height; y++) {
        uint8_t* row = static_cast<uint8_t*>(memory) + y * stride;
        for (int x = 0; x < width; x++) {
            const uint32_t v = pixels[size_t(y) * width + x];
            if (bits == 32) {
                const uint32_t withTop = v | 0xAB000000u;
                std::memcpy(row + 4 * x, &withTop, 4);
            } else {
                row[3 * x] = uint8_t(v);
                row[3 * x + 1] = uint8_t(v >> 8);
                row[3 * x + 2] = uint8_t(v >> 16);
            }
        }
    }
    return b;
}

TEST(DeferredDrawing, ChipsOfEveryWidthCopyTheirPixels)
{
    constexpr int CHIP_HEIGHT = 12, PER_ROW = 6, ROWS = 2, LEFT = 3, TOP = 4;
    for (int width : {16, 1, 8, 15, 17, 32, 33}) {
        for (Source source : {Source::Device32, Source::Dib32, Source::Dib24}) {
            for (int targetBits : {24, 32}) {
                for (Reading reading : {Reading::FromTheRecord, Reading::AfterAFlush, Reading::CallByCall}) {
                    SCOPED_TRACE("width " + std::to_string(width) + ", source " +
                                 std::to_string(int(source)) + ", target " + std::to_string(targetBits) +
                                 " bits, reading " + std::to_string(int(reading)));
                    HBITMAP chips[3];
                    for (int k = 0; k < 3; k++) {
                        chips[k] = MakeChip(source, k, width, CHIP_HEIGHT);
                    }
                    const int w = LEFT + PER_ROW * width + 5, h = TOP + ROWS * CHIP_HEIGHT + 3;
                    std::vector<uint32_t> frame(size_t(w) * h, 0x00123456);
                    {
                        gditest::DibDc off(w, h, targetBits);
                        for (int r = 0; r < ROWS; r++) {
                            for (int c = 0; c < PER_ROW; c++) {
                                HDC chip = CreateCompatibleDC(off.dc);
                                SelectObject(chip, chips[(r + c) % 3]);
                                BitBlt(off.dc, LEFT + c * width, TOP + r * CHIP_HEIGHT, width, CHIP_HEIGHT,
                                       chip, 0, 0, SRCCOPY);
                                DeleteDC(chip);
                                if (reading == Reading::CallByCall) {
                                    GdiFlush();
                                }
                            }
                        }
                        if (reading == Reading::AfterAFlush) {
                            GdiFlush();
                        }
                        gdi::Surface surface{frame.data(), w, h, w};
                        HDC window = gdi::CreateSurfaceDC(surface, POINT{0, 0}, {RECT{0, 0, w, h}});
                        BitBlt(window, 0, 0, w, h, off.dc, 0, 0, SRCCOPY);
                        gdi::DeleteSurfaceDC(window);
                    }
                    // A 32-bit target keeps the top byte it is given, as a plain copy does.
                    const uint32_t top = source == Source::Dib32 && targetBits == 32 ? 0xAB000000u : 0;
                    int wrong = 0;
                    for (int y = 0; y < h; y++) {
                        for (int x = 0; x < w; x++) {
                            const int c = (x - LEFT) / width, r = (y - TOP) / CHIP_HEIGHT;
                            const bool inside = x >= LEFT && y >= TOP && c < PER_ROW && r < ROWS;
                            const uint32_t expected = inside
                                                          ? top | ChipPixel((r + c) % 3, (x - LEFT) % width,
                                                                            (y - TOP) % CHIP_HEIGHT)
                                                          : 0;
                            wrong += frame[size_t(y) * w + x] != expected;
                        }
                    }
                    EXPECT_EQ(wrong, 0);
                    for (HBITMAP b : chips) {
                        DeleteObject(b);
                    }
                }
            }
        }
    }
}

// With ZANSO_GDI_SCALAR=1 (the test command runs the GDI tests once so) no kernel may take
// a vector way, so that run really tests the plain ones.
TEST(Kernels, TheScalarSwitchTurnsTheVectorWaysOff)
{
    const char* scalar = std::getenv("ZANSO_GDI_SCALAR");
    if (scalar == nullptr || std::string(scalar) != "1") {
        GTEST_SKIP() << "ZANSO_GDI_SCALAR=1 is not set";
    }
    EXPECT_FALSE(gdi::VectorKernelsAllowed());
}

// The threads that share a replay: each item is done exactly once, by a thread whose number
// lies in range, the caller being thread 0, and the call returns only when all are done;
// round after round, as paint after paint, with item counts that do and do not divide evenly
// among the threads, with a thread that is slow, whose items the others take over, and with
// the threads woken ahead of the work or told ahead when it is likely to come.
TEST(DrawingThreads, EveryItemIsDoneOnceAndAllBeforeTheCallReturns)
{
    const int threads = gdi::DrawingThreads();
    ASSERT_GE(threads, 1);
    for (int round = 0; round < 60; round++) {
        const int count = 1 + round * 7 % 90;
        std::vector<std::atomic<int>> done(count);
        std::atomic<bool> numbersInRange{true}, callerIsZero{true};
        const std::thread::id caller = std::this_thread::get_id();
        auto work = [&](int item, int thread) {
            if (round % 3 == 0 && thread == threads - 1 && item % 5 == 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            done[item]++;
            numbersInRange = numbersInRange && thread >= 0 && thread < threads;
            if ((std::this_thread::get_id() == caller) != (thread == 0)) {
                callerIsZero = false;
            }
        };
        // Threads woken ahead of the work, which either comes while they wait awake or after
        // they have gone back to sleep.
        if (round % 4 == 1) {
            gdi::ExpectDrawing();
        } else if (round % 4 == 2) {
            gdi::ExpectDrawing();
            std::this_thread::sleep_for(std::chrono::milliseconds(round < 10 ? 2 : 0));
        } else if (round % 4 == 3) {
            // Told ahead when the work is likely to come: it comes before thread 1 wakes the
            // others, while they wait awake, after they have gone back to sleep, or along
            // with an expectation of its own.
            const int in[] = {5000, 300, 0, 0, 1000};
            const int sleep[] = {0, 400, 2500, 0, 100};
            const int k = round / 4 % 5;
            gdi::ExpectDrawingIn(in[k]);
            std::this_thread::sleep_for(std::chrono::microseconds(sleep[k]));
            if (k == 3) {
                gdi::ExpectDrawing();
            }
        }
        const bool shared = gdi::ForEachOnThreads(count, work);
        EXPECT_FALSE(shared && (count == 1 || threads == 1));  // one item is never shared
        for (int i = 0; i < count; i++) {
            ASSERT_EQ(done[i].load(), 1) << "item " << i << " of round " << round;
        }
        EXPECT_TRUE(numbersInRange);
        EXPECT_TRUE(callerIsZero);
    }
}

}  // namespace
