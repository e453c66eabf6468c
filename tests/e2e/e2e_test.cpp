// The real program on a real X display: start-up, the map on the command line, the message box of
// a file that cannot be read, scrolling by the scroll bars, resizing and closing.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gdi/gdi_internal.h"
#include "tests/e2e/program_fixture.h"
#include "tests/e2e/x11_harness.h"
#include "tests/support/layout.h"
#include "tests/support/map_files.h"
#include "tests/support/processes.h"

namespace {

using namespace support::layout;

using testmap::MapCell;
using testmap::WriteMap;

class RealProgram : public e2e::ProgramTest {
protected:
    // Saves a picture of the window for a developer when a check fails.
    void Keep(const e2e::Shot& shot, const char* name)
    {
        if (HasFailure()) {
            shot.SavePng(testing::TempDir() + name);
        }
    }

    // Client x, in the view, of the first whole white chip's left outline in the top row.
    int FirstWhiteChipLeft(const e2e::Shot& shot, int viewWidth)
    {
        int y = VIEW_TOP + 3 + 8;
        for (int x = 0; x + 1 < viewWidth; x++) {
            if (shot.At(VIEW_LEFT + x, y) == GRID && shot.At(VIEW_LEFT + x + 1, y) == WHITE) {
                return x;
            }
        }
        return -1000;
    }
};

TEST_F(RealProgram, StartsWithItsTitleAndTheThreeMenuTitles)
{
    ASSERT_NO_FATAL_FAILURE(Start({}));
    EXPECT_EQ(window_.title, "Zanso");
    e2e::Shot shot = session_.Capture(window_);
    // The menu bar shows three titles: three runs of dark text pixels separated by gaps.
    std::vector<bool> inked(shot.width, false);
    for (int y = 0; y < MENU_BAR_HEIGHT; y++) {
        for (int x = 0; x < shot.width; x++) {
            uint32_t p = shot.At(x, y);
            int luminance = (int)((p >> 16) & 255) + (int)((p >> 8) & 255) + (int)(p & 255);
            if (luminance < 3 * 100) {
                inked[x] = true;
            }
        }
    }
    int runs = 0;
    int gap = 100;
    for (int x = 0; x < shot.width; x++) {
        if (inked[x]) {
            if (gap >= 8) {
                runs++;
            }
            gap = 0;
        } else {
            gap++;
        }
    }
    EXPECT_EQ(runs, 3);
    Keep(shot, "menu_bar.png");
}

TEST_F(RealProgram, ShowsTheMapNamedOnTheCommandLine)
{
    std::string path = WriteMap("shown.map", 16, 16, {{0, 0, 44}, {2, 1, 44}});
    ASSERT_NO_FATAL_FAILURE(Start({path}));
    EXPECT_EQ(window_.title, "Zanso  <shown.map>");
    e2e::Shot shot = session_.Capture(window_);
    auto at = [&](int contentX, int contentY) {
        return shot.At(VIEW_LEFT + contentX, VIEW_TOP + contentY);
    };
    struct Expect {
        int x, y;
        uint32_t rgb;
    } expected[] = {
        {1, 1, BLACK},                        // the margin in front of the first row and column
        {3, 10, GRID},                        // the left outline of cell (0, 0), drawn over the chip
        {10, 10, WHITE},                      // the plain floor chip in cell (0, 0)
        {16 + 3 + 8, 10, CELL_GREY},          // the empty cell (1, 0)
        {16 + 3 + 16, 10, GRID},              // the line between cells (1, 0) and (2, 0)
        {2 * 16 + 3 + 8, 16 + 3 + 8, WHITE},  // the chip in cell (2, 1)
        {16 * 16 + 3, 100, GRID},             // the last column's right outline
        {16 * 16 + 5, 100, BLACK},            // beyond the content
        {100, 16 * 16 + 5, BLACK},
    };
    for (const Expect& e : expected) {
        EXPECT_EQ(at(e.x, e.y), e.rgb) << "at content pixel " << e.x << ", " << e.y;
    }
    Keep(shot, "map_shown.png");
}

TEST_F(RealProgram, ScrollBarClicksMoveTheViewByItsGeometry)
{
    std::vector<MapCell> cells;
    for (int column = 0; column < 400; column += 10) {
        cells.push_back({column, 0, 44});
    }
    ASSERT_NO_FATAL_FAILURE(Start({WriteMap("large.map", 400, 400, cells)}));
    int viewWidth = window_.width - 2 * VIEW_LEFT - SCROLL_BAR;
    int viewHeight = window_.height - VIEW_TOP - VIEW_EDGE - SCROLL_BAR;
    int barY = VIEW_TOP + viewHeight + SCROLL_BAR / 2;

    e2e::Shot shot = session_.Capture(window_);
    EXPECT_EQ(FirstWhiteChipLeft(shot, viewWidth), 3);

    // The right arrow scrolls by one pixel.
    session_.Click(window_, VIEW_LEFT + viewWidth - SCROLL_BAR / 2, barY);
    ASSERT_TRUE(session_.WaitPixel(window_, VIEW_LEFT + 2, VIEW_TOP + 3 + 8, GRID, 2000));
    shot = session_.Capture(window_);
    EXPECT_EQ(FirstWhiteChipLeft(shot, viewWidth), 2);

    // The page area right of the thumb scrolls by one client width.
    session_.Click(window_, VIEW_LEFT + viewWidth - SCROLL_BAR - 10, barY);
    int scroll = 1 + viewWidth;
    int expectedLeft = (scroll + 159) / 160 * 160 + 3 - scroll;
    EXPECT_TRUE(session_.WaitPixel(window_, VIEW_LEFT + expectedLeft + 1, VIEW_TOP + 3 + 8, WHITE, 2000));
    shot = session_.Capture(window_);
    EXPECT_EQ(FirstWhiteChipLeft(shot, viewWidth), expectedLeft);

    // The left arrow steps back by one pixel.
    session_.Click(window_, VIEW_LEFT + SCROLL_BAR / 2, barY);
    EXPECT_TRUE(session_.WaitPixel(window_, VIEW_LEFT + expectedLeft + 2, VIEW_TOP + 3 + 8, WHITE, 2000));
    shot = session_.Capture(window_);
    EXPECT_EQ(FirstWhiteChipLeft(shot, viewWidth), expectedLeft + 1);
    Keep(shot, "scrolled.png");
}

TEST_F(RealProgram, ResizingLaysTheViewOutAgain)
{
    ASSERT_NO_FATAL_FAILURE(Start({}));
    session_.Resize(window_, 600, 500);
    // The palette now takes two rows, and the view's edge lies below them across the whole
    // new width; the view reaches the new bottom-right corner, black beyond the map's content.
    int viewTop = MENU_BAR_HEIGHT + PaletteHeight(600);
    ASSERT_TRUE(session_.WaitPixel(window_, 500, viewTop, 0xA0A0A0, 3000));
    ASSERT_TRUE(session_.WaitPixel(window_, 600 - VIEW_LEFT - 5, 500 - 2 - 5, BLACK, 3000));
    ASSERT_TRUE(session_.Refresh(&window_));
    EXPECT_EQ(window_.width, 600);
    EXPECT_EQ(window_.height, 500);
    e2e::Shot shot = session_.Capture(window_);
    // The map still starts at the view's corner and no scroll bar has appeared.
    EXPECT_EQ(shot.At(VIEW_LEFT + 10, viewTop + 2 + 10), CELL_GREY);
    EXPECT_EQ(shot.At(600 - VIEW_LEFT - 8, 300), BLACK);
    EXPECT_EQ(shot.At(300, 500 - 2 - 8), BLACK);
    Keep(shot, "resized.png");
}

// The picture file of palette button k: chips 1 to 44, then the eraser.
std::vector<uint32_t> ButtonPicture(int k)
{
    char name[32];
    std::snprintf(name, sizeof name, k < 44 ? "chip%02d.bmp" : "eraser.bmp", k + 1);
    std::ifstream file(std::string(std::getenv("ZANSO_SOURCE_DIR")) + "/resources/pictures/" + name,
                       std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    if (!gdi::DecodeBmp(bytes.data(), bytes.size(), &pixels, &width, &height) || width != 16 ||
        height != 16) {
        pixels.clear();
    }
    return pixels;
}

TEST_F(RealProgram, ThePaletteShowsTheChipsAndAClickMovesTheCheckedLook)
{
    ASSERT_NO_FATAL_FAILURE(Start({}));
    constexpr uint32_t FACE = 0xF0F0F0, SHADOW = 0xA0A0A0;
    // Button k's top-left corner in the window: 15 buttons of 23 x 22 a row, below the divider.
    auto corner = [](int k, int* x, int* y) {
        *x = k % 15 * 23;
        *y = MENU_BAR_HEIGHT + 2 + k / 15 * 22;
    };
    e2e::Shot shot = session_.Capture(window_);
    for (int k = 0; k < 45; k++) {
        std::vector<uint32_t> picture = ButtonPicture(k);
        ASSERT_EQ(picture.size(), 256u) << "picture of button " << k;
        int x, y, shift = k == 0 ? 1 : 0;  // the checked button's picture sits one pixel lower
        corner(k, &x, &y);
        int mismatches = 0;
        for (int i = 0; i < 256; i++) {
            mismatches += shot.At(x + 3 + shift + i % 16, y + 3 + shift + i / 16) != picture[i];
        }
        EXPECT_EQ(mismatches, 0) << "button " << k;
    }
    int x0, y0, x7, y7;
    corner(0, &x0, &y0);
    corner(7, &x7, &y7);
    EXPECT_EQ(shot.At(x0, y0), SHADOW) << "the first button is checked";
    EXPECT_EQ(shot.At(x7, y7), FACE);
    Keep(shot, "palette.png");

    session_.Click(window_, x7 + 11, y7 + 11);
    EXPECT_TRUE(session_.WaitPixel(window_, x0, y0, FACE, 2000)) << "the first button is released";
    shot = session_.Capture(window_);
    EXPECT_EQ(shot.At(x7, y7), SHADOW) << "the clicked button is checked";
    Keep(shot, "palette_clicked.png");
}

TEST_F(RealProgram, ClosingTheWindowEndsTheProgramWithExitCodeZero)
{
    ASSERT_NO_FATAL_FAILURE(Start({}));
    session_.RequestClose(window_);
    EXPECT_EQ(session_.WaitExit(pid_, 5000), 0);
    pid_ = -1;
}

// A click that reaches the program together with the keyboard focus, as the first click on a
// window just shown does when the program is slow to read its events, is a click like any
// other, as on Windows. The program is held while the focus leaves and comes back and the
// click is made, so that it reads them all at once.
TEST_F(RealProgram, AClickArrivingWithTheFocusIsNotLost)
{
    ASSERT_NO_FATAL_FAILURE(Start({WriteMap("focus.map", 16, 16, {})}));
    const int x = VIEW_LEFT + 16 * 5 + 3 + 8, y = VIEW_TOP + 16 * 3 + 3 + 8;
    session_.MovePointer(window_, x - 16, y);
    ASSERT_TRUE(support::Signal(pid_, SIGSTOP));
    session_.Unfocus();
    session_.Focus(window_);
    session_.Click(window_, x, y);
    ASSERT_TRUE(support::Signal(pid_, SIGCONT));
    EXPECT_TRUE(session_.WaitPixel(window_, x, y, WHITE, 3000)) << "the click was lost";
}

// Draws a stroke with the pen, fills the inside of a walled room and selects a rectangle with
// the rubber band, looking at the window after each step.
TEST_F(RealProgram, DrawsFillsAndSelectsWithThePointer)
{
    constexpr uint32_t BLUE = 0x0000FF;
    std::vector<MapCell> walls;
    for (int i = 8; i <= 13; i++) {
        walls.insert(walls.end(), {{i, 1, 44}, {i, 6, 44}, {8, i - 7, 44}, {13, i - 7, 44}});
    }
    Start({WriteMap("room.map", 16, 16, walls)});
    auto middle = [](int cell) {
        return 16 * cell + 3 + 8;
    };
    auto at = [&](int column, int row) {
        return std::make_pair(VIEW_LEFT + middle(column), VIEW_TOP + middle(row));
    };

    // A stroke along row 3 from column 1 to column 5, in draw mode with the first chip.
    session_.Drag(window_, {at(1, 3), at(2, 3), at(3, 3), at(4, 3), at(5, 3)});
    ASSERT_TRUE(session_.WaitPixel(window_, at(5, 3).first, at(5, 3).second, WHITE, 3000));
    e2e::Shot shot = session_.Capture(window_);
    for (int column = 1; column <= 5; column++) {
        EXPECT_EQ(shot.At(at(column, 3).first, at(column, 3).second), WHITE) << column;
    }
    EXPECT_EQ(shot.At(at(6, 3).first, at(6, 3).second), CELL_GREY);
    shot.SavePng(testing::TempDir() + "pointer_stroke.png");

    // Space switches to fill mode; a click inside the room fills its 16 inner cells only.
    session_.Key("space");
    session_.Click(window_, at(10, 3).first, at(10, 3).second);
    ASSERT_TRUE(session_.WaitPixel(window_, at(12, 5).first, at(12, 5).second, WHITE, 3000));
    shot = session_.Capture(window_);
    EXPECT_EQ(shot.At(at(9, 2).first, at(9, 2).second), WHITE);
    EXPECT_EQ(shot.At(at(14, 3).first, at(14, 3).second), CELL_GREY);
    EXPECT_EQ(shot.At(at(3, 10).first, at(3, 10).second), CELL_GREY);
    shot.SavePng(testing::TempDir() + "pointer_fill.png");

    // Space again: select mode; a band from (2, 9) to (6, 12) outlines its cells in blue.
    session_.Key("space");
    session_.Drag(window_, {at(2, 9), at(4, 10), at(6, 12)});
    int right = VIEW_LEFT + 16 * 7 + 3;
    ASSERT_TRUE(session_.WaitPixel(window_, right, at(10, 10).second, BLUE, 3000));
    shot = session_.Capture(window_);
    EXPECT_EQ(shot.At(VIEW_LEFT + 16 * 2 + 3, at(9, 9).second), BLUE);
    EXPECT_EQ(shot.At(at(4, 10).first, VIEW_TOP + 16 * 13 + 3), BLUE);
    EXPECT_EQ(shot.At(at(4, 14).first, VIEW_TOP + 16 * 14 + 3), GRID);
    shot.SavePng(testing::TempDir() + "pointer_band.png");
}

TEST_F(RealProgram, ABadFileShowsTheMessageBoxAndEndsWithZeroOnceItIsAnswered)
{
    pid_ = session_.Spawn(ZANSO_BINARY, {testing::TempDir() + "no-such-file.map"});
    ASSERT_GT(pid_, 0) << session_.Error();
    ASSERT_TRUE(session_.WaitWindow("Zanso", 10000, &window_)) << "no message box appeared";
    // The white text area holds the dark strokes of the Japanese text once it is painted; a
    // slow machine may show the box's background a moment before its text.
    ASSERT_TRUE(session_.WaitPixel(window_, 2, 2, WHITE, 5000));
    e2e::Shot shot;
    int ink = 0;
    for (double end = e2e::NowMs() + 5000; ink <= 100 && e2e::NowMs() < end;) {
        shot = session_.Capture(window_);
        ink = 0;
        for (int y = 0; y < shot.height / 2; y++) {
            for (int x = 0; x < shot.width; x++) {
                ink += (shot.At(x, y) & 0xFF) < 0x60 ? 1 : 0;
            }
        }
    }
    EXPECT_GT(ink, 100);
    EXPECT_GT(window_.width, 150);
    Keep(shot, "message_box.png");
    // A click on the text does nothing but leaves the pointer over the box, which gives it the
    // keys on a server without a window manager.
    session_.Click(window_, window_.width / 2, 4);
    session_.Key("Return");
    EXPECT_EQ(session_.WaitExit(pid_, 5000), 0);
    pid_ = -1;
}

// A display that goes away under an open dialog ends the program with one line and exit code
// 1, instead of leaving it waiting for an answer from a server that is gone.
TEST_F(RealProgram, ADisplayThatGoesAwayUnderADialogEndsTheProgram)
{
    ASSERT_NO_FATAL_FAILURE(Start({}));
    session_.Key("alt+e");
    session_.Key("z");
    e2e::WindowInfo dialog;
    ASSERT_TRUE(session_.WaitWindow("マップサイズの設定", 5000, &dialog));
    session_.StopServer();
    EXPECT_EQ(session_.WaitExit(pid_, 5000), 1);
    pid_ = -1;
}

TEST(RealProgramWithoutDisplay, SaysSoAndExitsWithOne)
{
    std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY ") + ZANSO_BINARY + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
        output += buffer;
    }
    int status = pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
}

}  // namespace
