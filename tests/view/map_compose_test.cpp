// The composed view against the view's layered drawing, drawn here call by call with GDI as
// the reference: every layer of every cell in use into a fresh 24-bit bitmap. The composed
// picture of any part of the view must be that picture, pixel for pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "document/map_grid.h"
#include "palette/chip_bitmaps.h"
#include "tools/edit_mode.h"
#include "view/map_render.h"
#include "view/map_view.h"

namespace {

// It must fit in 24 bits, because Window::At masks the top byte off before a pixel is compared
// with it.
constexpr uint32_t UNTOUCHED = 0x123456;

// GDI leaves out the right and bottom coordinates, so the 1-pixel outline falls on x and x + 16.
// Cells lie 16 apart and therefore share lines: a cell at 3 ends on 19, where the next begins, and
// the later drawing wins there. The inside is filled with whatever brush the DC holds.
void OutlineCell(HDC dc, int x, int y)
{
    Rectangle(dc, x, y, x + 17, y + 17);
}

template <typename Draw>
void EveryCell(Draw draw)
{
    // The row-major order decides which neighbour's colour stays on a shared line. The index steps
    // by MAP_MAX_SIDE per row, not by MapWidth, as the grids keep their full row length. With
    // ScrollX 21, column 2 lands at 2 * 16 + 3 - 21 = 14.
    for (int row = 0; row < MapHeight; row++) {
        for (int column = 0; column < MapWidth; column++) {
            draw(column * 16 + 3 - ScrollX, row * 16 + 3 - ScrollY, row * MAP_MAX_SIDE + column);
        }
    }
}

// The view of width x height pixels as the layers draw it, rows top-down, 0x00RRGGBB.
std::vector<uint32_t> LayeredDrawing(int width, int height)
{
    void* bits = nullptr;
    HBITMAP bitmap = CreateOffscreenBitmap(width, height, 24, &bits);
    // A fatal ASSERT cannot be used in a function that returns a value.
    EXPECT_NE(bitmap, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previousBitmap = SelectObject(dc, bitmap);
    // SelectClipRgn works on a copy of the region, so the region can be deleted at once.
    HRGN clip = CreateRectRgn(0, 0, width, height);
    SelectClipRgn(dc, clip);
    DeleteObject(clip);
    HGDIOBJ previousBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    HPEN gridPen = CreatePen(PS_SOLID, 1, RGB(100, 100, 0));
    HGDIOBJ previousPen = SelectObject(dc, gridPen);

    // The grey brush is still selected, so this pass also lays the ground of each cell. It has to
    // come first, or it would paint over the chips.
    EveryCell([&](int x, int y, int) { OutlineCell(dc, x, y); });
    EveryCell([&](int x, int y, int index) {
        const int value = MapGrid[index];
        // Value n shows ChipBitmaps[n - 1]. Both 0 and values above CHIP_COUNT leave the grey cell
        // as it is. The chip covers x to x + 15, hence the cell's own left and top lines, but not
        // those at x + 16.
        if (value != 0 && value <= CHIP_COUNT) {
            HDC chipDc = CreateCompatibleDC(dc);
            SelectObject(chipDc, ChipBitmaps[value - 1]);
            BitBlt(dc, x, y, 16, 16, chipDc, 0, 0, SRCCOPY);
            // Deleting the DC also releases the chip's bitmap, which GDI allows in only one memory
            // DC at a time; the next cell may need the same one.
            DeleteDC(chipDc);
        }
    });
    // From here on the outlines must leave their insides alone, or they would wipe out the chips.
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    if (ShowGrid) {
        EveryCell([&](int x, int y, int index) {
            // Unlike the chip pass, this takes in values above CHIP_COUNT: such a cell shows no
            // chip but does get a grid line.
            if (MapGrid[index] != 0) {
                OutlineCell(dc, x, y);
            }
        });
    }
    HPEN cyanPen = nullptr;
    if (EditMode == MODE_SELECT) {
        HPEN bluePen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
        SelectObject(dc, bluePen);
        EveryCell([&](int x, int y, int index) {
            // Blue needs a mark of exactly 1, while the cyan pass below tests a single bit. Cyan
            // comes second and so wins on lines that a blue and a cyan cell share.
            if (SelectionMask[index] == 1) {
                OutlineCell(dc, x, y);
            }
        });
        cyanPen = CreatePen(PS_SOLID, 1, RGB(0, 255, 255));
        SelectObject(dc, cyanPen);
        // A pen must not be deleted while a DC holds it, so the blue one goes only after the cyan
        // one has replaced it. The other pens wait likewise until the previous pen is back.
        DeleteObject(bluePen);
        EveryCell([&](int x, int y, int index) {
            if (SelectionMask[index] & BAND_MARK) {
                OutlineCell(dc, x, y);
            }
        });
    }
    SelectObject(dc, previousPen);
    SelectObject(dc, previousBrush);
    if (cyanPen != nullptr) {
        DeleteObject(cyanPen);
    }
    DeleteObject(gridPen);
    SelectObject(dc, previousBitmap);
    SelectClipRgn(dc, nullptr);
    DeleteDC(dc);
    // GDI may batch its drawing; without the flush the bits read below could lack the last calls.
    GdiFlush();

    std::vector<uint32_t> picture((size_t)width * height);
    // Rows of a 24-bit bitmap are padded to a multiple of 4 bytes: a width of 333 takes 999 bytes
    // and gets a stride of 1000.
    const size_t stride = ((size_t)width * 3 + 3) & ~size_t{3};
    for (int y = 0; y < height; y++) {
        // The rows lie bottom-up in memory, so y = 0 is read from the last one. Each pixel is
        // stored blue, green, red; the grid pen's RGB(100, 100, 0) becomes 0x646400.
        const uint8_t* row = static_cast<const uint8_t*>(bits) + (size_t)(height - 1 - y) * stride;
        for (int x = 0; x < width; x++) {
            picture[(size_t)y * width + x] =
                (uint32_t)row[3 * x + 2] << 16 | (uint32_t)row[3 * x + 1] << 8 | row[3 * x];
        }
    }
    DeleteObject(bitmap);
    return picture;
}

// A window stand-in: a 32-bit top-down bitmap in a DC, every pixel UNTOUCHED at first.
class Window {
public:
    Window(int width, int height) : width_(width), height_(height)
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // The negative height makes the rows top-down, and 32-bit rows have no padding, so At can
        // index with y * width_ + x.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        pixels_ = static_cast<uint32_t*>(bits);
        std::fill(pixels_, pixels_ + (size_t)width * height, UNTOUCHED);
        dc_ = CreateCompatibleDC(nullptr);
        previous_ = SelectObject(dc_, bitmap_);
    }
    ~Window()
    {
        // The bitmap has to leave the DC before it can be deleted.
        SelectObject(dc_, previous_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    void Paint(const RECT& area)
    {
        PaintMap(dc_, width_, height_, area);
        GdiFlush();
    }
    // The top byte carries no colour and may differ between drawing calls, so it is kept out of
    // the comparison.
    uint32_t At(int x, int y) const { return pixels_[(size_t)y * width_ + x] & 0xFFFFFF; }

private:
    int width_, height_;
    HBITMAP bitmap_ = nullptr;
    HDC dc_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    uint32_t* pixels_ = nullptr;
};

// Pixels inside the painted part must be the expected picture's, those outside untouched.
::testing::AssertionResult PaintedAs(const Window& window, int width, int height, const RECT& area,
                                     const std::vector<uint32_t>& expected,
                                     const std::vector<uint32_t>* outside)
{
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            // Right and bottom are exclusive, as in any RECT. An empty area makes every pixel an
            // outside one.
            const bool inside = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
            // Without an `outside` picture the window must still hold its first fill; with one,
            // the pixels must be those of the earlier paint.
            const uint32_t want = inside               ? expected[(size_t)y * width + x]
                                  : outside != nullptr ? (*outside)[(size_t)y * width + x]
                                                       : UNTOUCHED;
            if (window.At(x, y) != want) {
                return ::testing::AssertionFailure()
                       << "pixel " << x << "," << y << (inside ? " inside" : " outside") << " the paint is "
                       << std::hex << window.At(x, y) << ", not " << want;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

enum class Cells { Empty, Full, Mixed, HighValues };
enum class Marks { None, Mixed, EdgeBands };

// Fills the whole grids, also beyond the part in use, whose cells the view must not show.
void FillMap(int width, int height, Cells cells, Marks marks, unsigned seed)
{
    MapWidth = width;
    MapHeight = height;
    // The same seed and arguments give the same map, so a failing combination can be repeated.
    std::mt19937 random(seed);
    for (int row = 0; row < MAP_MAX_SIDE; row++) {
        for (int column = 0; column < MAP_MAX_SIDE; column++) {
            const int index = row * MAP_MAX_SIDE + column;
            const bool inUse = column < width && row < height;
            int value = (int)(random() % 256);
            if (inUse) {
                switch (cells) {
                case Cells::Empty:
                    value = 0;
                    break;
                case Cells::Full:
                    // Runs through 1 to 45 along the store: index 44 gives 45 and index 45 gives 1
                    // again.
                    value = index % 45 + 1;
                    break;
                case Cells::Mixed:
                    value = random() % 100 < 30 ? 0 : (int)(random() % 45 + 1);
                    break;
                case Cells::HighValues:
                    // About a quarter are empty, the others lie between 45 and 255.
                    value = random() % 4 == 0 ? 0 : (int)(45 + random() % 211);
                    break;
                }
            }
            MapGrid[index] = (ChipNumber)value;
            BYTE mark = (BYTE)(random() % 4);
            if (inUse) {
                const bool edge = column == 0 || row == 0 || column == width - 1 || row == height - 1;
                switch (marks) {
                case Marks::None:
                    mark = 0;
                    break;
                case Marks::Mixed:
                    // About 5 of 8 cells end up unmarked, as the second draw can give 0 too; 1, 2
                    // and 3 share the rest evenly.
                    mark = random() % 2 == 0 ? 0 : (BYTE)(random() % 4);
                    break;
                case Marks::EdgeBands:
                    // Edge cells all carry BAND_MARK, half of them with bit 1 as well, so that
                    // band outlines meet the map's border. Of the inner cells about one in five is
                    // marked 1.
                    mark = edge ? BAND_MARK | (BYTE)(random() % 2) : random() % 5 == 0 ? 1 : 0;
                    break;
                }
            }
            SelectionMask[index] = mark;
        }
    }
}

class Composing : public testing::Test {
protected:
    void SetUp() override
    {
        AppInstance = GetModuleHandleA(nullptr);
        LoadChipBitmaps();
        for (int k = 0; k < CHIP_COUNT; k++) {
            // A fatal failure in SetUp keeps the test body from running, so no test draws with a
            // missing chip.
            ASSERT_NE(ChipBitmaps[k], nullptr);
        }
    }
    void TearDown() override
    {
        ReleaseChipBitmaps();
        // These globals outlive a test. The map and its marks are not reset here, so each test has
        // to call FillMap itself.
        ShowGrid = 1;
        EditMode = MODE_DRAW;
        ScrollX = ScrollY = 0;
    }
};

TEST_F(Composing, AnyPartOfTheViewIsTheLayeredDrawing)
{
    struct View {
        int width, height;
    };
    const View views[] = {{1, 1}, {2, 40}, {19, 17}, {150, 90}, {333, 201}};
    const Cells cellKinds[] = {Cells::Empty, Cells::Full, Cells::Mixed, Cells::HighValues};
    const Marks markKinds[] = {Marks::None, Marks::Mixed, Marks::EdgeBands};
    std::mt19937 random(2027);
    int seed = 0;
    for (Cells cells : cellKinds) {
        for (Marks marks : markKinds) {
            for (int mode : {MODE_SELECT, MODE_DRAW, MODE_FILL}) {
                for (BYTE grid : {BYTE{1}, BYTE{0}}) {
                    // The views rotate in steps of 5 while mode and grid repeat every 6 rounds, so
                    // within 30 rounds each view meets each pair of them. The 72 rounds, with 3
                    // scrolls and 5 areas each, make 1080 paints.
                    const View view = views[seed % std::size(views)];
                    // Maps smaller and larger than the view, so that both black and cut cells
                    // show at every edge.
                    const int mapWidth = 8 + (int)(random() % 30), mapHeight = 8 + (int)(random() % 20);
                    FillMap(mapWidth, mapHeight, cells, marks, ++seed);
                    EditMode = mode;
                    ShowGrid = grid;
                    // Cells start 3 pixels in. Eight columns give 134 pixels, with the last
                    // outline on pixel 131. The third scroll below lies within 3 pixels of the
                    // content's end, or is held at 0 where the map is smaller than the view.
                    const int contentWidth = mapWidth * 16 + 6, contentHeight = mapHeight * 16 + 6;
                    // Scrolled nowhere, to odd places, and to where the content's end shows.
                    const int scrolls[][2] = {
                        {0, 0},
                        {(int)(random() % 40), (int)(random() % 40)},
                        {std::max(0, contentWidth - view.width + (int)(random() % 7) - 3),
                         std::max(0, contentHeight - view.height + (int)(random() % 7) - 3)}};
                    for (const auto& scroll : scrolls) {
                        ScrollX = scroll[0];
                        ScrollY = scroll[1];
                        // Reads the scroll, mode and grid globals, so it must follow their
                        // setting. One reference serves all five areas.
                        const std::vector<uint32_t> expected = LayeredDrawing(view.width, view.height);
                        // The whole view, a pixel, strips along both edges and a rectangle
                        // anywhere, partly outside the view too.
                        const int x = (int)(random() % view.width), y = (int)(random() % view.height);
                        const RECT areas[] = {
                            {0, 0, view.width, view.height},
                            {x, y, x + 1, y + 1},
                            {0, y, view.width, std::min(view.height, y + 1 + (int)(random() % 20))},
                            {x, 0, std::min(view.width, x + 1 + (int)(random() % 20)), view.height},
                            {x - 5, y - 3, x + (int)(random() % 50), y + 9 + (int)(random() % 50)},
                        };
                        for (const RECT& area : areas) {
                            // A new window for each area, so that a pixel painted outside it shows
                            // up as no longer UNTOUCHED.
                            Window window(view.width, view.height);
                            window.Paint(area);
                            // The paint was given the raw area, which may reach past the view;
                            // only the comparison uses the clipped one. The explicit LONG is
                            // needed because RECT's fields and the int arguments differ in type.
                            const RECT inView = {std::max<LONG>(area.left, 0), std::max<LONG>(area.top, 0),
                                                 std::min<LONG>(area.right, view.width),
                                                 std::min<LONG>(area.bottom, view.height)};
                            ASSERT_TRUE(PaintedAs(window, view.width, view.height, inView, expected, nullptr))
                                << "cells " << (int)cells << ", marks " << (int)marks << ", mode " << mode
                                << ", grid " << (int)grid << ", map " << mapWidth << " x " << mapHeight
                                << ", view " << view.width << " x " << view.height << ", scrolled to "
                                << ScrollX << "," << ScrollY << ", paint " << area.left << "," << area.top
                                << "," << area.right << "," << area.bottom;
                        }
                    }
                }
            }
        }
    }
}

// A full-size view over the largest map, scrolled to odd places, the map's far corner
// included; painted whole and in the strips that a scroll uncovers.
TEST_F(Composing, AFullHdViewOfTheLargestMapIsTheLayeredDrawing)
{
    constexpr int WIDTH = 1920, HEIGHT = 1080, CONTENT = MAP_MAX_SIDE * 16 + 6;
    FillMap(MAP_MAX_SIDE, MAP_MAX_SIDE, Cells::Mixed, Marks::Mixed, 7);
    EditMode = MODE_SELECT;
    // The third scroll puts the content's far corner exactly at the view's bottom right.
    const int scrolls[][2] = {{0, 0}, {7, 13}, {CONTENT - WIDTH, CONTENT - HEIGHT}, {2001, 999}};
    for (const auto& scroll : scrolls) {
        ScrollX = scroll[0];
        ScrollY = scroll[1];
        const std::vector<uint32_t> expected = LayeredDrawing(WIDTH, HEIGHT);
        const RECT areas[] = {
            {0, 0, WIDTH, HEIGHT}, {0, HEIGHT - 17, WIDTH, HEIGHT}, {WIDTH - 33, 0, WIDTH, HEIGHT}};
        for (const RECT& area : areas) {
            Window window(WIDTH, HEIGHT);
            window.Paint(area);
            ASSERT_TRUE(PaintedAs(window, WIDTH, HEIGHT, area, expected, nullptr))
                << "scrolled to " << ScrollX << "," << ScrollY << ", paint " << area.left << "," << area.top;
        }
    }
}

// The bitmap kept from the last paint holds the old picture; a paint of a part after a change
// must show the new state there, and leave the window's other pixels as they were.
TEST_F(Composing, APaintOfAPartAfterAChangeShowsTheNewStateThereOnly)
{
    constexpr int WIDTH = 200, HEIGHT = 150;
    FillMap(30, 20, Cells::Mixed, Marks::Mixed, 3);
    EditMode = MODE_SELECT;
    ScrollX = 21;
    ScrollY = 5;
    Window window(WIDTH, HEIGHT);
    window.Paint(RECT{0, 0, WIDTH, HEIGHT});
    // Has to be drawn before the changes below, since it reads the live globals.
    const std::vector<uint32_t> before = LayeredDrawing(WIDTH, HEIGHT);
    ASSERT_TRUE(PaintedAs(window, WIDTH, HEIGHT, RECT{0, 0, WIDTH, HEIGHT}, before, nullptr));

    // A changed cell and selection, a mode and a grid change, each repainted in one square.
    MapGrid[5 * MAP_MAX_SIDE + 4] = 17;
    SelectionMask[5 * MAP_MAX_SIDE + 5] = BAND_MARK;
    // This alters lines all over the view, yet only the square is repainted; elsewhere the window
    // must keep the old grid.
    ShowGrid = 0;
    // Covers columns 4 and 5 of row 5. The + 4 takes in the closing line, as the RECT's end is
    // exclusive: x runs from 46 to 78 and y from 78 to 94, which is 33 x 17 pixels.
    const RECT square = {4 * 16 + 3 - ScrollX, 5 * 16 + 3 - ScrollY, 6 * 16 + 4 - ScrollX,
                         6 * 16 + 4 - ScrollY};
    window.Paint(square);
    const std::vector<uint32_t> after = LayeredDrawing(WIDTH, HEIGHT);
    EXPECT_TRUE(PaintedAs(window, WIDTH, HEIGHT, square, after, &before));
}

}  // namespace
