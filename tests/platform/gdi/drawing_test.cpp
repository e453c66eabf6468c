// Drawing as a whole: random mixes of the calls a program makes, checked pixel by pixel
// against the documented rules, and copies of every width, source and target format.
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/kernels_internal.h"
#include "tests/platform/gdi/gdi_fixture.h"

namespace {

constexpr int W = 300, H = 240;
constexpr int CHIP = 16;
constexpr uint32_t WINDOW_BACKGROUND = 0x00123456;

uint32_t Xrgb(COLORREF c)
{
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

struct Chips {
    Chips()
    {
        std::mt19937 rng(7);
        for (auto& chip : pixels) {
            chip.resize(CHIP * CHIP);
            for (uint32_t& p : chip) {
                p = rng() & 0xFFFFFF;
            }
        }
        for (int k = 0; k < COUNT; k++) {
            bitmaps[k] = gdi::CreateBitmapFromPixels(pixels[k].data(), CHIP, CHIP);
        }
    }
    ~Chips()
    {
        for (HBITMAP b : bitmaps) {
            DeleteObject(b);
        }
    }
    static constexpr int COUNT = 5;
    std::vector<uint32_t> pixels[COUNT];
    HBITMAP bitmaps[COUNT];
};

// The picture the rules give: Rectangle(l, t, r, b) outlines the columns l and r - 1 and the
// rows t and b - 1 with the pen and fills the rest with the brush, or without a pen fills
// [l, r - 1) x [t, b - 1); FillRect fills [l, r) x [t, b); BitBlt copies the part of the block
// whose source lies inside the source bitmap. Logical coordinates are moved by the viewport,
// and every pixel lands only inside the bitmap and the clip region, which the viewport does
// not move.
struct Model {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(W * H, 0);
    POINT viewport{0, 0};
    std::optional<RECT> clip;
    std::optional<uint32_t> pen, brush;

    void Set(int x, int y, uint32_t v)
    {
        x += viewport.x;
        y += viewport.y;
        if (x < 0 || y < 0 || x >= W || y >= H) {
            return;
        }
        if (clip && (x < clip->left || x >= clip->right || y < clip->top || y >= clip->bottom)) {
            return;
        }
        pixels[size_t(y) * W + x] = v;
    }
    void Rectangle(int l, int t, int r, int b)
    {
        if (!pen) {
            if (brush) {
                Fill(l, t, r - 1, b - 1, *brush);
            }
            return;
        }
        for (int y = t; y < b; y++) {
            for (int x = l; x < r; x++) {
                if (x == l || x == r - 1 || y == t || y == b - 1) {
                    Set(x, y, *pen);
                } else if (brush) {
                    Set(x, y, *brush);
                }
            }
        }
    }
    void Fill(int l, int t, int r, int b, uint32_t v)
    {
        for (int y = t; y < b; y++) {
            for (int x = l; x < r; x++) {
                Set(x, y, v);
            }
        }
    }
    void Copy(int x, int y, int w, int h, const std::vector<uint32_t>& chip, int sx, int sy)
    {
        for (int j = 0; j < h; j++) {
            for (int i = 0; i < w; i++) {
                const int cx = sx + i, cy = sy + j;
                if (cx >= 0 && cy >= 0 && cx < CHIP && cy < CHIP) {
                    Set(x + i, y + j, chip[size_t(cy) * CHIP + cx]);
                }
            }
        }
    }
};

// A random mix of the calls a map renderer and the controls make: rows of squares of the
// cell size and of other sizes down to one pixel and across many, with and without a fill or
// an outline; chips copied whole, cut by their source or by the clip and from DCs with a
// viewport of their own; pens and brushes swapped (a pen deleted and made again in another
// colour), the viewport moved, clip regions selected and removed; fills of any size.
void DrawRandomly(HDC dc, const Chips& chips, unsigned seed, Model& model)
{
    std::mt19937 rng(seed);
    auto pick = [&](int n) {
        return static_cast<int>(rng() % static_cast<unsigned>(n));
    };
    COLORREF penColors[2] = {RGB(100, 100, 0), RGB(0, 0, 255)};
    HPEN pens[2] = {CreatePen(PS_SOLID, 1, penColors[0]), CreatePen(PS_SOLID, 1, penColors[1])};
    const COLORREF solidColor = RGB(10, 200, 30);
    HBRUSH solid = CreateSolidBrush(solidColor);
    HGDIOBJ oldPen = SelectObject(dc, pens[0]);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    int selectedPen = 0;  // -1: the null pen
    model.pen = Xrgb(penColors[0]);
    model.brush = Xrgb(RGB(192, 192, 192));
    auto side = [&] {
        const int kind = pick(10);
        return kind < 7 ? 17 : kind < 9 ? 1 + pick(24) : 30 + pick(150);
    };
    int x = -7, y = -5;
    for (int step = 0; step < 1500; step++) {
        const int what = pick(100);
        if (what < 40) {
            // The next square of a row, now and then a row elsewhere or a few places on.
            if (pick(8) == 0) {
                x = pick(60) - 20;
                y = pick(H + 20) - 10;
            }
            const int w = side(), h = pick(4) == 0 ? side() : 17;
            if (pick(6) == 0) {
                x += (w - 1) * (1 + pick(3));
            }
            // Corners in either order name the same rectangle.
            if (pick(10) == 0) {
                Rectangle(dc, x + w, y + h, x, y);
            } else {
                Rectangle(dc, x, y, x + w, y + h);
            }
            model.Rectangle(x, y, x + w, y + h);
            x += w - 1;
        } else if (what < 70) {
            const int w = pick(6) == 0 ? 1 + pick(20) : 16, h = pick(6) == 0 ? 1 + pick(20) : 16;
            if (pick(6) == 0) {
                x += w * (1 + pick(3));
            }
            const int k = pick(Chips::COUNT);
            HDC chip = CreateCompatibleDC(dc);
            SelectObject(chip, chips.bitmaps[k]);
            POINT chipViewport{0, 0};
            if (pick(10) == 0) {
                chipViewport = POINT{pick(5) - 2, pick(5) - 2};
                SetViewportOrgEx(chip, chipViewport.x, chipViewport.y, nullptr);
            }
            const int sx = pick(8) == 0 ? pick(10) : 0, sy = pick(8) == 0 ? pick(10) : 0;
            BitBlt(dc, x, y, w, h, chip, sx, sy, SRCCOPY);
            model.Copy(x, y, w, h, chips.pixels[k], sx + chipViewport.x, sy + chipViewport.y);
            DeleteDC(chip);
            x += w;
        } else if (what < 78) {
            selectedPen = pick(5) == 0 ? -1 : pick(2);
            SelectObject(dc, selectedPen < 0 ? GetStockObject(NULL_PEN) : pens[selectedPen]);
            model.pen =
                selectedPen < 0 ? std::nullopt : std::optional<uint32_t>(Xrgb(penColors[selectedPen]));
        } else if (what < 84) {
            const int b = pick(3);
            const HGDIOBJ brushes[3] = {GetStockObject(LTGRAY_BRUSH), GetStockObject(NULL_BRUSH), solid};
            SelectObject(dc, brushes[b]);
            model.brush = b == 0   ? std::optional<uint32_t>(Xrgb(RGB(192, 192, 192)))
                          : b == 1 ? std::nullopt
                                   : std::optional<uint32_t>(Xrgb(solidColor));
        } else if (what < 88) {
            model.viewport = POINT{pick(9) - 4, pick(9) - 4};
            SetViewportOrgEx(dc, model.viewport.x, model.viewport.y, nullptr);
        } else if (what < 92) {
            if (pick(3) == 0) {
                SelectClipRgn(dc, nullptr);
                model.clip.reset();
            } else {
                const RECT r{pick(W / 2), pick(H / 2), W / 2 + pick(W / 2), H / 2 + pick(H / 2)};
                HRGN clip = CreateRectRgn(r.left, r.top, r.right, r.bottom);
                SelectClipRgn(dc, clip);
                DeleteObject(clip);
                model.clip = r;
            }
        } else if (what < 95) {
            // The same place, another colour: the pen made again may well take the old one's memory.
            const int k = pick(2);
            SelectObject(dc, GetStockObject(BLACK_PEN));
            DeleteObject(pens[k]);
            penColors[k] = RGB(pick(256), pick(256), pick(256));
            pens[k] = CreatePen(PS_SOLID, 1, penColors[k]);
            SelectObject(dc, selectedPen < 0 ? GetStockObject(NULL_PEN) : pens[selectedPen]);
            model.pen =
                selectedPen < 0 ? std::nullopt : std::optional<uint32_t>(Xrgb(penColors[selectedPen]));
        } else {
            RECT r{pick(W) - 10, pick(H) - 10, 0, 0};
            r.right = r.left + (pick(6) == 0 ? pick(W) : pick(40));
            r.bottom = r.top + pick(20);
            FillRect(dc, &r, solid);
            model.Fill(r.left, r.top, r.right, r.bottom, Xrgb(solidColor));
        }
    }
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    for (HPEN pen : pens) {
        DeleteObject(pen);
    }
    DeleteObject(solid);
}

TEST(Drawing, RandomCallsFollowThePixelRules)
{
    Chips chips;
    // The bitmap reaches a window whole, or through two visible pieces of it.
    const std::vector<std::vector<RECT>> visibles = {{RECT{0, 0, W, H}},
                                                     {RECT{3, 0, 150, 70}, RECT{100, 90, 299, 200}}};
    for (unsigned seed = 1; seed <= 12; seed++) {
        const int bits = seed % 3 == 0 ? 32 : 24;
        const std::vector<RECT>& visible = visibles[seed % 2];
        SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(bits) + " bits");
        Model model;
        std::vector<uint32_t> frame(W * H, WINDOW_BACKGROUND);
        {
            gditest::DibDc off(W, H, bits);
            DrawRandomly(off.dc, chips, seed, model);
            SetViewportOrgEx(off.dc, 0, 0, nullptr);
            SelectClipRgn(off.dc, nullptr);
            gdi::Surface surface{frame.data(), W, H, W};
            HDC window = gdi::CreateSurfaceDC(surface, POINT{0, 0}, visible);
            BitBlt(window, 0, 0, W, H, off.dc, 0, 0, SRCCOPY);
            gdi::DeleteSurfaceDC(window);
        }
        int wrong = 0, drawn = 0, shownPixels = 0;
        for (int y = 0; y < H; y++) {
            for (int x = 0; x < W; x++) {
                bool shown = false;
                for (const RECT& r : visible) {
                    shown = shown || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
                }
                const uint32_t expected = shown ? model.pixels[size_t(y) * W + x] : WINDOW_BACKGROUND;
                const uint32_t got = frame[size_t(y) * W + x];
                if (got != expected && wrong++ < 5) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << got << ", not "
                                  << expected;
                }
                shownPixels += shown;
                drawn += shown && expected != 0;
            }
        }
        EXPECT_EQ(wrong, 0);
        // The mix covers most of what the window shows, so the comparison is about drawn pixels.
        EXPECT_GT(drawn, shownPixels / 2);
    }
}

// Copies of blocks of every width must give the source's pixels exactly, from device bitmaps
// and from DIB sections of 24 and 32 bits (whose top bytes only a 32-bit target keeps), into
// 24- and 32-bit targets, on their way to a window.
enum class Source { Device32, Dib32, Dib24 };

uint32_t BlockPixel(int block, int x, int y)
{
    return ((block * 77u + x * 13u + y * 29u) * 2654435761u) >> 8;
}

HBITMAP MakeBlock(Source source, int block, int width, int height)
{
    std::vector<uint32_t> pixels(size_t(width) * height);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            pixels[size_t(y) * width + x] = BlockPixel(block, x, y);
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

TEST(BitBlt, BlocksOfEveryWidthCopyTheirPixels)
{
    constexpr int BLOCK_HEIGHT = 12, PER_ROW = 6, ROWS = 2, LEFT = 3, TOP = 4;
    for (int width : {16, 1, 8, 15, 17, 32, 33}) {
        for (Source source : {Source::Device32, Source::Dib32, Source::Dib24}) {
            for (int targetBits : {24, 32}) {
                SCOPED_TRACE("width " + std::to_string(width) + ", source " + std::to_string(int(source)) +
                             ", target " + std::to_string(targetBits) + " bits");
                HBITMAP blocks[3];
                for (int k = 0; k < 3; k++) {
                    blocks[k] = MakeBlock(source, k, width, BLOCK_HEIGHT);
                }
                const int w = LEFT + PER_ROW * width + 5, h = TOP + ROWS * BLOCK_HEIGHT + 3;
                std::vector<uint32_t> frame(size_t(w) * h, WINDOW_BACKGROUND);
                {
                    gditest::DibDc off(w, h, targetBits);
                    for (int r = 0; r < ROWS; r++) {
                        for (int c = 0; c < PER_ROW; c++) {
                            HDC block = CreateCompatibleDC(off.dc);
                            SelectObject(block, blocks[(r + c) % 3]);
                            BitBlt(off.dc, LEFT + c * width, TOP + r * BLOCK_HEIGHT, width, BLOCK_HEIGHT,
                                   block, 0, 0, SRCCOPY);
                            DeleteDC(block);
                        }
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
                        const int c = (x - LEFT) / width, r = (y - TOP) / BLOCK_HEIGHT;
                        const bool inside = x >= LEFT && y >= TOP && c < PER_ROW && r < ROWS;
                        const uint32_t expected = inside ? top | BlockPixel((r + c) % 3, (x - LEFT) % width,
                                                                            (y - TOP) % BLOCK_HEIGHT)
                                                         : 0;
                        wrong += frame[size_t(y) * w + x] != expected;
                    }
                }
                EXPECT_EQ(wrong, 0);
                for (HBITMAP b : blocks) {
                    DeleteObject(b);
                }
            }
        }
    }
}

// What the program wrote into a DIB section's bits shows wherever drawing leaves them, and a
// 32-bit source keeps no top byte in a 24-bit bitmap.
TEST(BitBlt, TheWindowShowsTheBitsTheProgramWroteAndOnly24BitsOfA32BitSource)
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
    gditest::DibDc block(16, 16, 32);
    auto* blockBits = static_cast<uint32_t*>(block.pixels);
    for (int i = 0; i < 256; i++) {
        blockBits[i] = 0xAB00FF00;
    }
    BitBlt(off.dc, 20, 4, 16, 16, block.dc, 0, 0, SRCCOPY);

    std::vector<uint32_t> frame(w * h, WINDOW_BACKGROUND);
    gdi::Surface surface{frame.data(), w, h, w};
    HDC window = gdi::CreateSurfaceDC(surface, POINT{0, 0}, {RECT{0, 0, w, h}});
    BitBlt(window, 0, 0, w, h, off.dc, 0, 0, SRCCOPY);
    gdi::DeleteSurfaceDC(window);
    EXPECT_EQ(frame[1 * w + 3], 0x00332211u);
    EXPECT_EQ(frame[0], 0u);
    EXPECT_EQ(frame[10 * w + 25], 0x0000FF00u);
    EXPECT_EQ(GetPixel(off.dc, 25, 10), RGB(0, 255, 0));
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

}  // namespace
