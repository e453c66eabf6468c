// The map view's geometry and scrolling in the running program.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/main_window.h"
#include "document/map_grid.h"
#include "tests/app/scenario.h"
#include "view/map_view.h"

using namespace scenario;

namespace {

// The main window's first size: a 345 x 400 surface whose client area lies below the menu
// bar; the view fills it below the palette, inside a 2-pixel edge on every side.
constexpr int VIEW_CLIENT_WIDTH = 345 - 2 * VIEW_EDGE;
constexpr int VIEW_CLIENT_HEIGHT = 400 - MENU_BAR_HEIGHT - PaletteHeight(345) - 2 * VIEW_EDGE;

TEST(ViewGeometry, CellFromClientCountsTheMarginAsTheFirstCell)
{
    struct {
        int scrollX, scrollY, x, y, column, row;
    } cases[] = {
        {0, 0, 0, 0, 0, 0},      {0, 0, 2, 2, 0, 0},    {0, 0, 18, 0, 0, 0},  {0, 0, 19, 0, 1, 0},
        {35, 0, 0, 0, 2, 0},     {0, 0, -40, -7, 0, 0}, {0, 16, 0, 19, 0, 2}, {0, 0, 16 * 16 + 3, 0, 16, 0},
        {100, 200, 5, 5, 6, 12},
    };
    for (const auto& c : cases) {
        ScrollX = c.scrollX;
        ScrollY = c.scrollY;
        CellPos cell = CellFromClient(c.x, c.y);
        EXPECT_EQ(cell.column, c.column) << c.scrollX << " " << c.x;
        EXPECT_EQ(cell.row, c.row) << c.scrollY << " " << c.y;
    }
    ScrollX = ScrollY = 0;
    CellPos negative = CellFromLParam(MAKELPARAM(-5, 40));
    EXPECT_EQ(negative.column, 0);
    EXPECT_EQ(negative.row, 2);
}

TEST(MapView, InvalidateCellAsksForTheCellsSquareOnly)
{
    headless::Start({});
    struct {
        int scrollX, scrollY, column, row;
        RECT expected;
    } cases[] = {
        {0, 0, 0, 0, {3, 3, 20, 20}},
        {0, 0, 2, 1, {35, 19, 52, 36}},
        {10, 0, 1, 0, {9, 3, 26, 20}},
        {0, 0, 30, 0, {0, 0, 0, 0}},  // outside the client area: nothing to repaint
    };
    for (const auto& c : cases) {
        ScrollX = c.scrollX;
        ScrollY = c.scrollY;
        ValidateRect(ViewWindow, nullptr);
        InvalidateCell(c.column, c.row);
        RECT update = {};
        GetUpdateRect(ViewWindow, &update, FALSE);
        EXPECT_EQ(update.left, c.expected.left) << c.column;
        EXPECT_EQ(update.top, c.expected.top) << c.column;
        EXPECT_EQ(update.right, c.expected.right) << c.column;
        EXPECT_EQ(update.bottom, c.expected.bottom) << c.column;
    }
    ScrollX = ScrollY = 0;
}

TEST(MapView, ASmallMapNeedsNoScrollBars)
{
    headless::Start({});
    EXPECT_EQ(ViewWidth, VIEW_CLIENT_WIDTH);
    EXPECT_EQ(ViewHeight, VIEW_CLIENT_HEIGHT);
    EXPECT_EQ(ScrollX, 0);
    EXPECT_EQ(ScrollY, 0);
    EXPECT_EQ(ViewPixel(VIEW_CLIENT_WIDTH - 1, VIEW_CLIENT_HEIGHT - 1), BLACK);
}

class LargeMapView : public testing::Test {
protected:
    void SetUp() override
    {
        headless::Start({WriteMap("large.map", 400, 400, {})});
        ASSERT_EQ(MapWidth, 400);
        width_ = VIEW_CLIENT_WIDTH - SCROLL_BAR;
        height_ = VIEW_CLIENT_HEIGHT - SCROLL_BAR;
        barY_ = height_ + SCROLL_BAR / 2;
    }
    // Clicks the horizontal bar at x in view client pixels.
    void ClickBar(int x) { ClickView(x, barY_); }
    int width_ = 0, height_ = 0, barY_ = 0;
};

TEST_F(LargeMapView, BothBarsAppearAndTakeTheirRoomFromTheClientArea)
{
    EXPECT_EQ(ViewWidth, width_);
    EXPECT_EQ(ViewHeight, height_);
    EXPECT_EQ(HorzScrollInfo.nMax, 400 * 16 + 6 - 1);
    EXPECT_EQ((int)HorzScrollInfo.nPage, width_);
    EXPECT_EQ((int)VertScrollInfo.nPage, height_);
}

TEST_F(LargeMapView, ArrowsStepOnePixelAndPagesOneClientWidthAndStopAtTheEnds)
{
    ClickBar(width_ - SCROLL_BAR / 2);
    EXPECT_EQ(ScrollX, 1);
    // The grid line of column 0 has moved one pixel to the left.
    EXPECT_EQ(ViewPixel(2, 10), GRID);

    ClickBar(SCROLL_BAR / 2);
    EXPECT_EQ(ScrollX, 0);
    // A cell changed behind the view's back shows only once the view is repainted.
    MapGrid[0] = 44;
    ClickBar(SCROLL_BAR / 2);
    EXPECT_EQ(ScrollX, 0);
    EXPECT_EQ(ViewPixel(10, 10), CELL_GREY) << "a step at the end repainted the view";
    MapGrid[0] = 0;

    ClickBar(width_ - SCROLL_BAR - 4);
    EXPECT_EQ(ScrollX, width_);
    const int last = 400 * 16 + 6 - width_;
    for (int i = 0; i < 40 && ScrollX < last; i++) {
        ClickBar(width_ - SCROLL_BAR - 4);
    }
    EXPECT_EQ(ScrollX, last);
    ClickBar(width_ - SCROLL_BAR / 2);
    EXPECT_EQ(ScrollX, last);
    // After running into the end, one step back moves the view at once.
    ClickBar(SCROLL_BAR / 2);
    EXPECT_EQ(ScrollX, last - 1);
}

TEST_F(LargeMapView, HoldingAnArrowRepeatsTheStep)
{
    int sx, sy;
    ViewToScreen(width_ - SCROLL_BAR / 2, barY_, &sx, &sy);
    headless::MovePointer(sx, sy);
    headless::Press();
    EXPECT_EQ(ScrollX, 1);
    for (int i = 0; i < 20; i++) {
        headless::AdvanceClock(50);
    }
    headless::Release();
    EXPECT_GT(ScrollX, 5);
    int held = ScrollX;
    for (int i = 0; i < 20; i++) {
        headless::AdvanceClock(50);
    }
    EXPECT_EQ(ScrollX, held);
}

TEST_F(LargeMapView, DraggingTheThumbMovesTheViewWithIt)
{
    // The thumb starts right of the left arrow; drag it to the far end and back.
    int sx, sy;
    ViewToScreen(SCROLL_BAR + 3, barY_, &sx, &sy);
    headless::MovePointer(sx, sy);
    headless::Press();
    headless::MovePointer(sx + 60, sy);
    int middle = ScrollX;
    EXPECT_GT(middle, 0);
    headless::MovePointer(sx + 2000, sy);
    EXPECT_EQ(ScrollX, 400 * 16 + 6 - width_);
    headless::MovePointer(sx + 60, sy);
    EXPECT_EQ(ScrollX, middle);
    headless::Release();
    EXPECT_EQ(ScrollX, middle);
    // The vertical bar's thumb moves ScrollY the same way.
    ViewToScreen(width_ + SCROLL_BAR / 2, SCROLL_BAR + 3, &sx, &sy);
    headless::MovePointer(sx, sy);
    headless::Press();
    headless::MovePointer(sx, sy + 60);
    headless::Release();
    EXPECT_GT(ScrollY, 0);
}

// The presented pixels of the whole main window.
std::vector<uint32_t> Shown()
{
    headless::SurfaceInfo info;
    headless::GetSurface(MainSurface(), &info);
    std::vector<uint32_t> pixels;
    for (int y = 0; y < info.height; y++) {
        for (int x = 0; x < info.width; x++) {
            pixels.push_back(headless::Pixel(MainSurface(), x, y));
        }
    }
    return pixels;
}

int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    if (a.size() != b.size()) {
        return -1;
    }
    int differing = 0;
    for (size_t i = 0; i < a.size(); i++) {
        differing += a[i] != b[i] ? 1 : 0;
    }
    return differing;
}

// Drags with the left button from one view client point through others, one move each.
void Drag(int x, int y, const std::vector<std::pair<int, int>>& through)
{
    int sx, sy;
    ViewToScreen(x, y, &sx, &sy);
    headless::MovePointer(sx, sy);
    headless::Press();
    for (auto [dx, dy] : through) {
        headless::MovePointer(sx + dx, sy + dy);
    }
    headless::Release();
}

// Scrolling moves the pixels already drawn and paints only what comes into view; whatever the
// way the view is scrolled, the window then shows what a full repaint shows, and so does its
// frame, which the display is sent whole after an exposure.
TEST(MixedMapView, ScrollingByArrowsPagesAndThumbsShowsThePixelsOfAFullRepaint)
{
    // A chip in most cells, none in a repeating pattern a view scrolled wrongly could match.
    std::vector<MapCell> cells;
    for (int row = 0; row < 400; row++) {
        for (int column = 0; column < 400; column++) {
            int chip = (column * 7 + row * 13 + column * row) % 45;
            if (chip != 0) {
                cells.push_back({column, row, chip});
            }
        }
    }
    headless::Start({WriteMap("mixed.map", 400, 400, cells)});
    const int width = VIEW_CLIENT_WIDTH - SCROLL_BAR, height = VIEW_CLIENT_HEIGHT - SCROLL_BAR;
    ASSERT_EQ(ViewWidth, width);
    const int vBar = width + SCROLL_BAR / 2, hBar = height + SCROLL_BAR / 2;
    const int thumbStart = SCROLL_BAR + 3;
    struct Step {
        const char* name;
        std::function<void()> act;
        bool arrow;
    } steps[] = {
        {"vertical thumb drag",
         [&] {
             Drag(vBar, thumbStart, {{0, 5}, {0, 47}, {0, 90}, {0, 61}});
         },
         false},
        {"horizontal thumb drag",
         [&] {
             Drag(thumbStart, hBar, {{3, 0}, {70, 0}, {52, 0}});
         },
         false},
        {"page up", [&] { ClickView(vBar, SCROLL_BAR + 2); }, false},
        {"page left", [&] { ClickView(SCROLL_BAR + 2, hBar); }, false},
        {"page down", [&] { ClickView(vBar, height - SCROLL_BAR - 3); }, false},
        {"page right", [&] { ClickView(width - SCROLL_BAR - 3, hBar); }, false},
        {"down arrow", [&] { ClickView(vBar, height - SCROLL_BAR / 2); }, true},
        {"right arrow", [&] { ClickView(width - SCROLL_BAR / 2, hBar); }, true},
        {"up arrow", [&] { ClickView(vBar, SCROLL_BAR / 2); }, true},
        {"left arrow", [&] { ClickView(SCROLL_BAR / 2, hBar); }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const int x = ScrollX, y = ScrollY;
        const int copies = headless::CopyCount(MainSurface());
        const long long sent = headless::PresentedPixels(MainSurface());
        step.act();
        EXPECT_TRUE(ScrollX != x || ScrollY != y) << "the step did not scroll";
        if (step.arrow) {
            // One pixel of the view moved on the display; the strip and the bar were sent.
            EXPECT_EQ(headless::CopyCount(MainSurface()) - copies, 1);
            EXPECT_LT(headless::PresentedPixels(MainSurface()) - sent, (long long)width * height / 8);
        }
        const std::vector<uint32_t> scrolled = Shown();
        headless::Expose(MainSurface());
        EXPECT_EQ(Differing(Shown(), scrolled), 0) << "the frame differs from the display";
        InvalidateRect(ViewWindow, nullptr, FALSE);
        headless::RunUntilIdle();
        EXPECT_EQ(Differing(Shown(), scrolled), 0) << "a full repaint differs";
    }
}

TEST(MainWindow, AResizeLaysTheViewOutAgain)
{
    headless::Start({});
    headless::ResizeSurface(MainSurface(), 600, 500);
    EXPECT_EQ(ViewWidth, 600 - 2 * VIEW_EDGE);
    EXPECT_EQ(ViewHeight, 500 - MENU_BAR_HEIGHT - PaletteHeight(600) - 2 * VIEW_EDGE);
    RECT view;
    GetWindowRect(ViewWindow, &view);
    EXPECT_EQ(view.right - view.left, 600);
    EXPECT_EQ(ViewPixel(ViewWidth - 1, ViewHeight - 1), BLACK);
    // A window too small for the map gets scroll bars.
    headless::ResizeSurface(MainSurface(), 200, 200);
    EXPECT_EQ(ViewWidth, 200 - 2 * VIEW_EDGE - SCROLL_BAR);
}

TEST(MainWindow, AWindowTooNarrowForTheMenuBarWrapsItAndTheLayoutFollows)
{
    headless::Start({});
    auto clientTop = [] {
        POINT origin = {0, 0};
        ClientToScreen(MainWindow, &origin);
        RECT outer;
        GetWindowRect(MainWindow, &outer);
        return static_cast<int>(origin.y - outer.top);
    };
    ASSERT_EQ(clientTop(), MENU_BAR_HEIGHT);
    // "表示(V)" no longer fits beside the other two titles and takes a second row.
    headless::ResizeSurface(MainSurface(), 170, 400);
    EXPECT_EQ(clientTop(), 2 * MENU_BAR_HEIGHT);
    RECT client, palette, view;
    GetClientRect(MainWindow, &client);
    EXPECT_EQ(client.bottom, 400 - 2 * MENU_BAR_HEIGHT);
    GetWindowRect(PaletteWindow, &palette);
    GetWindowRect(ViewWindow, &view);
    POINT origin = {0, 0};
    ClientToScreen(MainWindow, &origin);
    EXPECT_EQ(palette.top, origin.y) << "the palette stays at the top of the client area";
    EXPECT_EQ(view.top, palette.bottom);
    EXPECT_EQ(view.bottom, origin.y + client.bottom) << "the view fills what is left";
    // The second row is drawn as the bar, where the palette stood before.
    EXPECT_EQ(headless::Pixel(MainSurface(), 160, MENU_BAR_HEIGHT + 2),
              headless::Pixel(MainSurface(), 160, 2));
    headless::ResizeSurface(MainSurface(), 345, 400);
    EXPECT_EQ(clientTop(), MENU_BAR_HEIGHT);
}

// A window resized while shown, larger and smaller, presents what a full repaint of it at
// that size presents: no part of the display's new memory is shown before it was composed.
TEST(MainWindow, AWindowResizedWhileShownPresentsThePixelsOfAFullRepaint)
{
    headless::Start({});
    for (auto [width, height] : {std::pair{600, 500}, std::pair{300, 260}, std::pair{700, 300}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        headless::ResizeSurface(MainSurface(), width, height);
        std::vector<uint32_t> shown;
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                shown.push_back(headless::Pixel(MainSurface(), x, y));
            }
        }
        RedrawWindow(MainWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        headless::RunUntilIdle();
        int wrong = 0;
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                wrong += headless::Pixel(MainSurface(), x, y) != shown[size_t(y) * width + x] ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(ViewPixel(ViewWidth - 1, ViewHeight - 1), BLACK);
    }
}

// Minimised, the window reports an empty client area and the view gets no room; restored,
// everything is where it was and shows what it showed.
TEST_F(LargeMapView, MinimisingEmptiesTheLayoutAndRestoringBringsItBack)
{
    ClickBar(width_ - SCROLL_BAR - 4);                             // a page to the right
    ClickView(width_ + SCROLL_BAR / 2, height_ - SCROLL_BAR / 2);  // a step down
    const int scrollX = ScrollX, scrollY = ScrollY;
    ASSERT_EQ(scrollX, width_);
    ASSERT_EQ(scrollY, 1);
    headless::SurfaceInfo surface;
    ASSERT_TRUE(headless::GetSurface(MainSurface(), &surface));
    auto pixels = [&] {
        std::vector<uint32_t> all;
        for (int y = 0; y < surface.height; y++) {
            for (int x = 0; x < surface.width; x++) {
                all.push_back(headless::Pixel(surface.id, x, y));
            }
        }
        return all;
    };
    std::vector<uint32_t> before = pixels();
    RECT viewBefore;
    GetWindowRect(ViewWindow, &viewBefore);
    const int viewWidth = ViewWidth, viewHeight = ViewHeight;

    headless::MinimizeSurface(surface.id);
    EXPECT_NE(GetWindowLongA(MainWindow, GWL_STYLE) & WS_MINIMIZE, 0);
    RECT client, view;
    GetClientRect(MainWindow, &client);
    EXPECT_TRUE(IsRectEmpty(&client));
    GetWindowRect(ViewWindow, &view);
    EXPECT_EQ(view.right - view.left, 0);
    EXPECT_EQ(view.bottom - view.top, 0);

    headless::RestoreSurface(surface.id);
    EXPECT_EQ(GetWindowLongA(MainWindow, GWL_STYLE) & WS_MINIMIZE, 0);
    GetWindowRect(ViewWindow, &view);
    EXPECT_TRUE(EqualRect(&view, &viewBefore));
    EXPECT_EQ(ViewWidth, viewWidth);
    EXPECT_EQ(ViewHeight, viewHeight);
    EXPECT_EQ(ScrollX, scrollX);
    EXPECT_EQ(ScrollY, scrollY);
    EXPECT_TRUE(pixels() == before);
}

TEST(MainWindow, ClosingEndsTheProgramWithExitCodeZero)
{
    headless::Start({});
    headless::RequestClose(MainSurface());
    headless::RunUntilIdle();
    ASSERT_TRUE(headless::Finished());
    EXPECT_EQ(headless::ExitCode(), 0);
}

TEST(MainWindow, AFileThatCannotBeReadEndsTheStartWithoutAWindow)
{
    headless::Start({testing::TempDir() + "missing.map"});
    // The program waits in the message box, owned by the main window that is never shown.
    ASSERT_FALSE(headless::Finished());
    backend::SurfaceId box = 0;
    for (const headless::SurfaceInfo& info : headless::Surfaces()) {
        if (info.visible) {
            EXPECT_EQ(info.kind, backend::SurfaceKind::Dialog);
            EXPECT_EQ(info.title, "Zanso");
            box = info.id;
        }
    }
    ASSERT_NE(box, 0u);
    headless::Key(VK_RETURN);
    ASSERT_TRUE(headless::Finished());
    EXPECT_EQ(headless::ExitCode(), 0);
    EXPECT_FALSE(IsWindow(MainWindow));
    for (const headless::SurfaceInfo& info : headless::Surfaces()) {
        EXPECT_FALSE(info.visible) << info.title;
    }
}

TEST(MainWindow, TheTitleNamesTheFileFromTheCommandLine)
{
    headless::Start({WriteMap("level1.map", 16, 16, {})});
    headless::SurfaceInfo info;
    ASSERT_TRUE(headless::GetSurface(MainSurface(), &info));
    EXPECT_EQ(info.title, "Zanso  <level1.map>");
}

}  // namespace
