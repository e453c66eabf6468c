// The headless backend: strict lockstep with a program thread, the clock, pointer routing
// and grabs, presented pixels that only dirty rectangles change, and the PNG writer.
#include <gtest/gtest.h>

#include "headless.h"
#include "png/png_codec.h"

namespace {

struct Program {
    backend::SurfaceId surface = 0;
    std::vector<backend::Event> events;
    int waits = 0;
    bool quit = false;
};
Program& P()
{
    static Program p;
    return p;
}

// A tiny program straight on the backend: one surface painted grey, then every event is
// recorded until a close request arrives.
int TinyProgram()
{
    backend::Backend* b = backend::Current();
    backend::SurfaceDesc desc;
    desc.x = 100;
    desc.y = 50;
    desc.width = 40;
    desc.height = 30;
    desc.title = "Tiny";
    P().surface = b->CreateSurface(desc);
    b->ShowSurface(P().surface, true);
    std::vector<uint32_t> pixels(40 * 30, 0x808080);
    b->Present(P().surface, pixels.data(), 40, 30, 40, {backend::Rect{0, 0, 40, 30}});
    for (;;) {
        backend::Event e;
        P().waits++;
        if (!b->WaitEvent(&e, 100, {})) {
            continue;
        }
        P().events.push_back(e);
        if (e.type == backend::Event::CloseRequest) {
            return 3;
        }
        if (e.type == backend::Event::ButtonDown) {
            // Repaint a small square only; the rest of the presented frame stays as it was.
            std::vector<uint32_t> red(40 * 30, 0xFF0000);
            b->Present(P().surface, red.data(), 40, 30, 40, {backend::Rect{e.x, e.y, 2, 2}});
        }
    }
}

TEST(Headless, ProgramRunsOnlyUntilItWaitsAndSeesInputInItsOwnCoordinates)
{
    P() = Program{};
    headless::StartWith(TinyProgram);
    ASSERT_NE(P().surface, 0u);
    int waits = P().waits;
    EXPECT_EQ(headless::Pixel(P().surface, 5, 5), 0x808080u);
    // Nothing new: the program gets one look at its queue and waits again.
    headless::RunUntilIdle();
    EXPECT_EQ(P().waits, waits + 1);
    EXPECT_EQ(headless::Pixel(P().surface, 5, 5), 0x808080u);

    P().events.clear();  // the focus the new surface got
    headless::Click(110, 60);
    ASSERT_GE(P().events.size(), 3u);
    EXPECT_EQ(P().events[0].type, backend::Event::PointerMove);
    EXPECT_EQ(P().events[1].type, backend::Event::ButtonDown);
    EXPECT_EQ(P().events[1].x, 10);
    EXPECT_EQ(P().events[1].y, 10);
    EXPECT_EQ(headless::Pixel(P().surface, 10, 10), 0xFF0000u);
    EXPECT_EQ(headless::Pixel(P().surface, 12, 10), 0x808080u);

    // A drag that leaves the surface keeps reporting to it while the button is held.
    P().events.clear();
    headless::MovePointer(105, 55);
    headless::Press();
    headless::MovePointer(500, 500);
    ASSERT_FALSE(P().events.empty());
    EXPECT_EQ(P().events.back().x, 400);
    headless::Release();

    uint32_t before = backend::Current()->Ticks();
    headless::AdvanceClock(250);
    EXPECT_EQ(backend::Current()->Ticks(), before + 250);

    headless::RequestClose(P().surface);
    EXPECT_TRUE(headless::Finished());
    EXPECT_EQ(headless::ExitCode(), 3);
}

TEST(Headless, InstalledWithoutAProgramThreadWaitingNeverBlocks)
{
    backend::Backend* b = headless::Install();
    backend::Event e;
    EXPECT_FALSE(b->WaitEvent(&e, -1, {}));
    int w = 0, h = 0;
    b->ScreenSize(&w, &h);
    EXPECT_EQ(w, headless::SCREEN_WIDTH);
    EXPECT_EQ(h, headless::SCREEN_HEIGHT);
}

TEST(Headless, PngOfASurfaceDecodesToItsPixels)
{
    // A stride wider than the picture: the pixels past each row's end stay out of the file.
    const uint32_t pixels[] = {0xFF0000, 0x00FF00, 0xABCDEF, 0x0000FF, 0x123456, 0xABCDEF};
    std::vector<uint8_t> png = headless::EncodePng(pixels, 2, 2, 3);
    std::vector<uint32_t> decoded;
    int width = 0, height = 0;
    ASSERT_TRUE(pngcodec::Decode(png.data(), png.size(), &decoded, &width, &height));
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(decoded, (std::vector<uint32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0x123456}));
}

}  // namespace
