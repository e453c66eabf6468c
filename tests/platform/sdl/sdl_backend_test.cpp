// The SDL backend on a private X server, observed from outside with the X command-line tools
// and driven with synthetic input, as a user's desktop would see and drive it.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <SDL.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sdl_backend.h"
#include "tests/platform/sdl/xvfb_session.h"

namespace {

using backend::Event;
using backend::Rect;
using backend::SurfaceDesc;
using backend::SurfaceId;
using backend::SurfaceKind;
using sdltest::Shell;
using sdltest::WindowInfoField;

// The SDL backend is run against an X server of its own and checked from two sides: the events it
// returns, and what xdotool, xprop and screenshots see of its windows. Most tests Open a surface,
// cause input through Shell or by pushing SDL events, and read the outcome with WaitFor or Drain.
// Both take events off the queue, so the order of the waits matters: an event read by one is gone
// for the next. Other tests start separate probe programs, with and without a display, or run the
// backend at a scale of two.
constexpr int SCREEN_W = 640;
constexpr int SCREEN_H = 480;

// Gives the id in decimal, the form in which xdotool prints window ids, so its output can be
// compared directly.
std::string Id(unsigned long window)
{
    return std::to_string(window);
}

// Gives each test its own server and backend, as googletest builds a new fixture object for every
// test. The list of passed-over events therefore starts empty.
class SdlBackendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        // The backend connects in Init, so the server has to be up first. If either step fails,
        // the test body is skipped but TearDown still runs, so Shutdown and Stop must cope with a
        // start that was not completed.
        ASSERT_TRUE(server_.Start(SCREEN_W, SCREEN_H, &error)) << error;
        // The factor is read at Init; a user's own setting must not change what is measured.
        if (const char* setting = ScaleSetting()) {
            setenv("ZANSO_SCALE", setting, 1);
        } else {
            unsetenv("ZANSO_SCALE");
        }
        ASSERT_TRUE(sdl_.Init(&error)) << error;
    }

    void TearDown() override
    {
        // The backend goes first, while its server still runs; the other way round it would lose
        // the display under an open connection.
        sdl_.Shutdown();
        server_.Stop();
        // The environment belongs to the whole process, so the setting is taken out before another
        // test can inherit it.
        unsetenv("ZANSO_SCALE");
    }

    // The ZANSO_SCALE the backend starts with; none by default.
    virtual const char* ScaleSetting() { return nullptr; }

    // A surface created, shown and exposed, so that what is presented reaches the screen.
    SurfaceId Open(SurfaceKind kind, int x, int y, int width, int height, const std::string& title = "",
                   SurfaceId owner = 0)
    {
        // Fields not set here, such as resizable and list, keep the defaults of SurfaceDesc; a
        // test that needs them fills its own descriptor.
        SurfaceDesc desc;
        desc.kind = kind;
        desc.owner = owner;
        desc.x = x;
        desc.y = y;
        desc.width = width;
        desc.height = height;
        desc.title = title;
        SurfaceId id = sdl_.CreateSurface(desc);
        // ASSERT macros need a function that returns void. This helper returns the id, so it can
        // only record a failure and go on.
        EXPECT_NE(id, 0u);
        sdl_.ShowSurface(id, true);
        // Events that come before the Expose are kept in seen_. The popup test relies on this to
        // find what happened while its popup opened.
        EXPECT_TRUE(WaitFor([id](const Event& e) { return e.type == Event::Expose && e.surface == id; }));
        return id;
    }

    // Gives the surface the keyboard, with the pointer over it as a user's would be.
    void Focus(SurfaceId id, int screenX, int screenY)
    {
        // The coordinates are screen pixels, not surface pixels, so the caller has to pick a point
        // that lies inside the surface.
        Shell("xdotool mousemove " + std::to_string(screenX) + " " + std::to_string(screenY));
        sdl_.Raise(id);
        // A failure here leaves only this helper; the calling test continues with its next line.
        ASSERT_TRUE(WaitFor([id](const Event& e) { return e.type == Event::FocusIn && e.surface == id; }));
        // Takes the remaining pointer and focus events off the queue and empties seen_, so that
        // the test begins with nothing left over.
        Drain(100);
    }

    // The first event that satisfies the test, within the time; the events before it are kept
    // in seen_.
    std::optional<Event> WaitFor(const std::function<bool(const Event&)>& test, int timeoutMs = 3000)
    {
        // The steady clock does not jump when the system time is set, so the timeout stays true.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // The deadline is checked between waits of up to 50 ms, so a call can overrun by about
        // that much: with a timeout of 100, a wait begun at 99 ms may last until 149.
        while (std::chrono::steady_clock::now() < deadline) {
            Event e;
            if (sdl_.WaitEvent(&e, 50, {})) {
                if (test(e)) {
                    return e;
                }
                // The matching event is returned and not stored, so seen_ holds just the events
                // that came before it, in order of arrival.
                seen_.push_back(e);
            }
        }
        return std::nullopt;
    }

    // Every event that arrives within the time.
    std::vector<Event> Drain(int ms)
    {
        std::vector<Event> events;
        // The test accepts no event, so WaitFor runs for its full time and every event it reads is
        // copied into the list on the way.
        WaitFor(
            [&events](const Event& e) {
                events.push_back(e);
                return false;
            },
            ms);
        // As nothing matched, WaitFor has stored the same events in seen_ too. They are dropped
        // here together with older ones, so a test that still needs seen_ must copy it before it
        // drains.
        seen_.clear();
        return events;
    }

    // Members are destroyed in reverse order of declaration, so with the server declared first the
    // backend is destroyed before it.
    sdltest::XvfbSession server_;
    backend::SdlBackend sdl_;
    // The events WaitFor has passed over since the last Drain, oldest first.
    std::vector<Event> seen_;
};

// SDL's id of the window with this title, for events queued as SDL's driver queues them; 0
// when there is none.
Uint32 SdlWindowId(const std::string& title)
{
    // Tries the ids 1 to 15; a window with a higher id is not found. SDL gives null for an id it
    // does not know, and when two windows share a title the lower id wins.
    for (Uint32 candidate = 1; candidate < 16; ++candidate) {
        SDL_Window* window = SDL_GetWindowFromID(candidate);
        if (window != nullptr && title == SDL_GetWindowTitle(window)) {
            return candidate;
        }
    }
    return 0;
}

std::vector<uint32_t> Filled(int width, int height, uint32_t rgb)
{
    // The cast applies before the multiplication, so the product is formed in size_t and not in
    // int. Callers with padded rows pass the stride as the width.
    return std::vector<uint32_t>((size_t)width * height, rgb);
}

// Runs without the fixture, since the point is that no server can be reached. The first case has
// no display named at all; the second names one that nothing listens on, and the reason has to
// repeat that name.
TEST(SdlBackendNoDisplay, InitFailsWithOneLineReason)
{
    struct Case {
        const char* display;  // null: unset
        const char* reasonStart;
    } cases[] = {
        {nullptr, "no X11 or Wayland display is available"},
        {":987", "cannot connect to the display :987"},
    };
    // No Wayland compositor may be found by its default socket name either.
    char runtime[] = "/tmp/zanso-sdl-test-XXXXXX";
    // mkdtemp writes the final name over the six X characters, so the path must be a writable
    // array and not a string literal.
    ASSERT_NE(mkdtemp(runtime), nullptr);
    setenv("XDG_RUNTIME_DIR", runtime, 1);
    unsetenv("WAYLAND_DISPLAY");
    for (const Case& c : cases) {
        if (c.display != nullptr) {
            setenv("DISPLAY", c.display, 1);
        } else {
            unsetenv("DISPLAY");
        }
        backend::SdlBackend sdl;
        std::string reason;
        EXPECT_FALSE(sdl.Init(&reason));
        // rfind with position 0 can match only at the very start, which makes this a prefix test;
        // more text may follow the expected words.
        EXPECT_EQ(reason.rfind(c.reasonStart, 0), 0u) << reason;
        EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
        // Nothing may be used after a failed start; the calls are refused quietly.
        EXPECT_EQ(sdl.CreateSurface(SurfaceDesc{}), 0u);
        // With a timeout of 0 the call must return at once, so a refused backend cannot hang the
        // test here.
        Event e;
        EXPECT_FALSE(sdl.WaitEvent(&e, 0, {}));
    }
    rmdir(runtime);
}

TEST(SdlBackendNoDisplay, ProgramWithoutADisplaySaysSoOnOneLineAndExits)
{
    char runtime[] = "/tmp/zanso-sdl-test-XXXXXX";
    ASSERT_NE(mkdtemp(runtime), nullptr);
    std::string errors = std::string(runtime) + "/stderr";
    int status = 0;
    // env -u removes the two variables for the child alone, so this process keeps its own.
    // Standard error goes to a file, which keeps it apart from the standard output checked below.
    std::string out = Shell(std::string("env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR=") + runtime +
                                " " + SDL_MAIN_PROBE + " 2>" + errors,
                            &status);
    std::string err = Shell("cat " + errors);
    // rmdir removes only an empty directory, so the file has to go first.
    unlink(errors.c_str());
    rmdir(runtime);
    // The probe's WinMain returns 7, so a status of 1 also shows that the entry ended the program
    // by itself.
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, "") << "WinMain must not run";
    EXPECT_EQ(err, "zanso: cannot open a display (no X11 or Wayland display is available)\n");
}

TEST_F(SdlBackendTest, ProgramGetsItsArgumentsAndTheDisplayInWinMain)
{
    int status = 0;
    std::string out = Shell(std::string(SDL_MAIN_PROBE) + " 'two words' x.map", &status);
    EXPECT_EQ(status, 7);
    // The argc of 3 counts the program name, and show=10 is SW_SHOWDEFAULT. The shell strips the
    // single quotes; the command line puts double quotes round the argument with a space and
    // leaves x.map bare.
    EXPECT_EQ(out,
              "instance=1 previous=0 show=10 argc=3 argv1=two words screen=640x480 "
              "line=[\"two words\" x.map]\n");
}

TEST_F(SdlBackendTest, BothEntriesGiveWinMainTheSameArguments)
{
    // What WinMain reports and returns, less the screen size, which differs between displays.
    auto given = [](const char* probe, const std::string& args) {
        int status = 0;
        std::string out = Shell(std::string(probe) + " " + args, &status);
        size_t screen = out.find(" screen=");
        // Cuts from the space before "screen=" up to the next space: "argv1=x.map screen=640x480
        // line=[x.map]" becomes "argv1=x.map line=[x.map]".
        if (screen != std::string::npos) {
            out.erase(screen, out.find(' ', screen + 1) - screen);
        }
        // The exit code is put in front of the output, so one string comparison covers both.
        return std::to_string(status) + ": " + out;
    };
    // The last case joins three arguments that are hard to quote: one with double quotes in it,
    // one with a space and a trailing backslash, and an empty one.
    const char* cases[] = {"", "x.map", "'two words' x.map", "'say \"hi\"' 'my maps\\' ''"};
    for (const char* args : cases) {
        std::string sdl = given(SDL_MAIN_PROBE, args);
        // The output is also held against fixed text, because two probes that failed in the same
        // way would compare equal.
        EXPECT_NE(sdl.find("7: instance=1 previous=0 show=10"), std::string::npos) << sdl;
        EXPECT_EQ(sdl, given(HEADLESS_MAIN_PROBE, args)) << args;
    }
}

TEST_F(SdlBackendTest, ShownSurfaceHasItsTitleSizeAndIcon)
{
    SurfaceDesc desc;
    desc.x = 40;
    desc.y = 30;
    desc.width = 345;
    desc.height = 400;
    desc.title = "無題 - Zanso";
    SurfaceId id = sdl_.CreateSurface(desc);
    ASSERT_NE(id, 0u);
    unsigned long window = sdl_.NativeWindow(id);
    ASSERT_NE(window, 0ul);
    // Creating a surface makes its window but does not map it; mapping is left to ShowSurface.
    EXPECT_EQ(WindowInfoField(window, "Map State"), "IsUnMapped");

    sdl_.ShowSurface(id, true);
    // No event is read between ShowSurface and this question, so the window must already be mapped
    // on the server when the call returns.
    EXPECT_EQ(WindowInfoField(window, "Map State"), "IsViewable");
    // Desktops show the UTF-8 title; the legacy name has only its ASCII part intact.
    EXPECT_EQ(Shell("xprop -id " + Id(window) + " _NET_WM_NAME"),
              "_NET_WM_NAME(UTF8_STRING) = \"無題 - Zanso\"\n");
    // The exact comparison also shows that no second window on this server has a name with that
    // ending.
    EXPECT_EQ(Shell("xdotool search --name ' - Zanso$'"), Id(window) + "\n");
    EXPECT_EQ(WindowInfoField(window, "Width"), "345");
    EXPECT_EQ(WindowInfoField(window, "Height"), "400");
    EXPECT_EQ(WindowInfoField(window, "Absolute upper-left X"), "40");
    EXPECT_EQ(WindowInfoField(window, "Absolute upper-left Y"), "30");

    sdl_.SetTitle(id, "地図.map - Zanso");
    // xprop asks over a connection of its own, so the backend's request must have reached the
    // server first; the short drain gives it time to.
    Drain(50);
    EXPECT_EQ(Shell("xprop -id " + Id(window) + " _NET_WM_NAME"),
              "_NET_WM_NAME(UTF8_STRING) = \"地図.map - Zanso\"\n");

    // The pixels are 0xAARRGGBB: opaque red, half-transparent green, opaque blue and a fully
    // transparent one.
    const uint32_t icon[] = {0xFFFF0000, 0x8000FF00, 0xFF0000FF, 0x00000000};
    sdl_.SetIcon(id, icon, 2, 2);
    Drain(50);
    // The property holds the width, the height and then the pixels as decimal numbers. 0x8000FF00
    // appears as 2147548928, so green stays at full strength and is not multiplied by its alpha.
    EXPECT_EQ(Shell("xprop -id " + Id(window) + " -f _NET_WM_ICON 32c ' = $0+\\n' _NET_WM_ICON"),
              "_NET_WM_ICON(CARDINAL) = 2, 2, 4294901760, 2147548928, 4278190335, 0\n");

    sdl_.ShowSurface(id, false);
    EXPECT_EQ(WindowInfoField(window, "Map State"), "IsUnMapped");
}

TEST_F(SdlBackendTest, PresentBringsOnlyTheDirtyRectanglesToTheScreen)
{
    const int x = 50, y = 60, w = 200, h = 100;
    SurfaceId id = Open(SurfaceKind::Normal, x, y, w, h, "present");

    // A stride wider than the frame, as a DIB with padded rows has.
    const int stride = w + 8;
    // The window is first painted red through one full rectangle. The next frame is blue, so any
    // pixel still red afterwards was not sent again.
    std::vector<uint32_t> frame = Filled(stride, h, 0xFF0000);
    sdl_.Present(id, frame.data(), w, h, stride, {Rect{0, 0, w, h}});
    frame = Filled(stride, h, 0x0000FF);
    // One green pixel at column 120, row 60 tests the stride. Its index is 60 * 208 + 120 = 12600;
    // a copy that took the width of 200 for the stride would show it in another place.
    frame[(size_t)60 * stride + 120] = 0x00FF00;
    // The first rectangle covers columns 100 to 149 and rows 50 to 74. The second runs over the
    // edge and is cut to columns 190 to 199 and rows 90 to 99. The third lies wholly outside the
    // surface and must change nothing.
    sdl_.Present(id, frame.data(), w, h, stride,
                 {Rect{100, 50, 50, 25}, Rect{190, 90, 50, 50}, Rect{-20, -20, 10, 10}});

    sdltest::Screenshot shot = sdltest::CaptureScreen(SCREEN_W, SCREEN_H);
    ASSERT_EQ(shot.width, SCREEN_W) << "import could not read the screen";
    EXPECT_EQ(shot.At(x + 10, y + 10), 0xFF0000u);   // outside every dirty rectangle
    EXPECT_EQ(shot.At(x + 100, y + 50), 0x0000FFu);  // corner of the first rectangle
    EXPECT_EQ(shot.At(x + 120, y + 60), 0x00FF00u);  // the one pixel that differs
    // Column 149, row 74 is the last pixel inside the first rectangle, so with the next check it
    // pins down the exclusive right and bottom edges.
    EXPECT_EQ(shot.At(x + 149, y + 74), 0x0000FFu);
    EXPECT_EQ(shot.At(x + 150, y + 75), 0xFF0000u);  // just past it
    EXPECT_EQ(shot.At(x + 199, y + 99), 0x0000FFu);  // the clipped rectangle
    EXPECT_EQ(shot.At(x + w - 1, y + 10), 0xFF0000u);
}

TEST_F(SdlBackendTest, ACopyMovesTheWindowsPixelsOnTheServerAndWhatWasHiddenIsAskedForAgain)
{
    const int x = 50, y = 60, w = 200, h = 100;
    SurfaceId id = Open(SurfaceKind::Normal, x, y, w, h, "copy");
    // Every pixel tells its place: red its row, blue its column.
    auto place = [](int column, int row) {
        // Columns reach 199 and rows 99, so each fits in its own byte: column 5 of row 3 is
        // 0x030005.
        return (uint32_t)row << 16 | (uint32_t)column;
    };
    std::vector<uint32_t> frame((size_t)w * h);
    for (int row = 0; row < h; row++) {
        for (int column = 0; column < w; column++) {
            frame[(size_t)row * w + column] = place(column, row);
        }
    }
    sdl_.Present(id, frame.data(), w, h, w, {Rect{0, 0, w, h}});
    // Up by 10 pixels: the server moves what it shows, and only the uncovered strip is sent.
    ASSERT_TRUE(sdl_.CopyArea(id, Rect{0, 10, w, h - 10}, 0, -10));
    // This frame is green throughout, so if more than the last ten rows were sent, green would
    // cover the moved pixels and the count below would show it.
    std::vector<uint32_t> strip = Filled(w, h, 0x00FF00);
    sdl_.Present(id, strip.data(), w, h, w, {Rect{0, h - 10, w, 10}});
    sdltest::Screenshot shot = sdltest::CaptureScreen(SCREEN_W, SCREEN_H);
    ASSERT_EQ(shot.width, SCREEN_W) << "import could not read the screen";
    // Differences are counted and checked once, as an expectation for each of the 20000 pixels
    // could flood the log.
    int wrong = 0;
    for (int row = 0; row < h; row++) {
        for (int column = 0; column < w; column++) {
            // Row 0 must now show what row 10 held and row 89 what row 99 held; rows 90 to 99 are
            // the green strip.
            uint32_t expected = row < h - 10 ? place(column, row + 10) : 0x00FF00u;
            wrong += shot.At(x + column, y + row) != expected ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0);

    // A window over the lower half hides the pixels a copy from there would take: the server
    // cannot move them, and the surface is asked to be presented again.
    SurfaceId cover = Open(SurfaceKind::Normal, x, y + 50, w, 60, "cover");
    // Takes away the events from opening the cover, so that the Expose awaited below can only come
    // from the copy.
    Drain(200);
    // The source is rows 60 to 99 and the cover starts at row 50, so all of it is hidden. The call
    // still returns true; the missing pixels are reported later, through the Expose event.
    ASSERT_TRUE(sdl_.CopyArea(id, Rect{0, 60, w, 40}, 0, -60));
    EXPECT_TRUE(WaitFor([id](const Event& e) { return e.type == Event::Expose && e.surface == id; }));
    sdl_.DestroySurface(cover);
}

TEST_F(SdlBackendTest, ResizeByTheUserIsReportedAndTheNewSizePresented)
{
    const int x = 20, y = 20;
    SurfaceId id = Open(SurfaceKind::Normal, x, y, 160, 120, "resize");
    unsigned long window = sdl_.NativeWindow(id);

    // xdotool changes the window over its own connection, so to the backend this looks like a
    // resize made by the user.
    Shell("xdotool windowsize " + Id(window) + " 300 220");
    auto resized = WaitFor([](const Event& e) { return e.type == Event::Resize; });
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->surface, id);
    EXPECT_EQ(resized->width, 300);
    EXPECT_EQ(resized->height, 220);

    std::vector<uint32_t> frame = Filled(300, 220, 0x123456);
    sdl_.Present(id, frame.data(), 300, 220, 300, {Rect{0, 0, 300, 220}});
    sdltest::Screenshot shot = sdltest::CaptureScreen(SCREEN_W, SCREEN_H);
    ASSERT_EQ(shot.width, SCREEN_W);
    // This corner lies outside the original 160 by 120 window, so it has the new colour only if
    // the frame was presented at the new size.
    EXPECT_EQ(shot.At(x + 299, y + 219), 0x123456u);

    // The window manager's own moves and resizes are not reported back to it.
    sdl_.MoveSurface(id, 100, 90, 250, 200);
    // The server announces this change as well. The drain gives those notices time to arrive, and
    // none may come out as a Resize or Moved event.
    for (const Event& e : Drain(300)) {
        EXPECT_NE(e.type, Event::Resize) << e.width << "x" << e.height;
        EXPECT_NE(e.type, Event::Moved) << e.x << "," << e.y;
    }
    EXPECT_EQ(WindowInfoField(window, "Width"), "250");
    EXPECT_EQ(WindowInfoField(window, "Absolute upper-left X"), "100");

    // Directly after the program's own move, one from outside must still be reported, so the
    // backend may not simply ignore every later notice.
    Shell("xdotool windowmove " + Id(window) + " 130 140");
    auto moved = WaitFor([](const Event& e) { return e.type == Event::Moved; });
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->x, 130);
    EXPECT_EQ(moved->y, 140);
}

TEST_F(SdlBackendTest, PointerButtonsAndWheelArriveInSurfaceCoordinates)
{
    const int x = 50, y = 60;
    SurfaceId id = Open(SurfaceKind::Normal, x, y, 200, 150, "pointer");

    // The surface sits at 50, 60 on the screen, so the pointer at 60, 80 is at 10, 20 within it.
    Shell("xdotool mousemove 60 80");
    auto move = WaitFor([](const Event& e) { return e.type == Event::PointerMove; });
    ASSERT_TRUE(move);
    EXPECT_EQ(move->surface, id);
    EXPECT_EQ(move->x, 10);
    EXPECT_EQ(move->y, 20);
    EXPECT_EQ(move->buttons, 0);

    struct Case {
        const char* xdotoolButton;
        int button;
    } buttons[] = {{"1", backend::BUTTON_LEFT}, {"3", backend::BUTTON_RIGHT}, {"2", backend::BUTTON_MIDDLE}};
    // X numbers the buttons 1 for left, 2 for middle and 3 for right, which is why the table pairs
    // 3 with the right button.
    for (const Case& c : buttons) {
        Shell(std::string("xdotool click ") + c.xdotoolButton);
        // Press and release are awaited in the order they occur. Waiting for the release first
        // would take the press off the queue and leave it in seen_.
        auto down = WaitFor([](const Event& e) { return e.type == Event::ButtonDown; });
        auto up = WaitFor([](const Event& e) { return e.type == Event::ButtonUp; });
        ASSERT_TRUE(down && up) << "button " << c.xdotoolButton;
        EXPECT_EQ(down->button, c.button);
        // The buttons field tells what is held after the event: the pressed button itself on a
        // press, and nothing on its release.
        EXPECT_EQ(down->buttons, c.button);
        EXPECT_EQ(up->button, c.button);
        EXPECT_EQ(up->buttons, 0);
        EXPECT_EQ(down->x, 10);
        EXPECT_EQ(down->y, 20);
    }

    // A drag carries the held button, and keeps real coordinates outside the surface: once
    // the press has been read, as a hand moves the pointer only after it.
    Shell("xdotool mousedown 1");
    ASSERT_TRUE(WaitFor([](const Event& e) { return e.type == Event::ButtonDown; }));
    Shell("xdotool mousemove 80 100 mousemove 300 250");
    // The screen point 80, 100 becomes 30, 40. Waiting for exactly this x passes over any other
    // motion.
    auto drag = WaitFor([](const Event& e) { return e.type == Event::PointerMove && e.x == 30; });
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag->y, 40);
    EXPECT_EQ(drag->buttons, backend::BUTTON_LEFT);
    // 300 - 50 gives 250 and 250 - 60 gives 190, both beyond the 200 by 150 surface; the
    // coordinates must not be clamped to its edge.
    auto outside = WaitFor([](const Event& e) { return e.type == Event::PointerMove && e.x == 250; });
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside->y, 190);
    // The pointer goes back to 60, 80 before the release, so that the wheel events below happen
    // over the surface at 10, 20.
    Shell("xdotool mousemove 60 80 mouseup 1");
    ASSERT_TRUE(WaitFor([](const Event& e) { return e.type == Event::ButtonUp; }));

    // X reports a wheel step as a click of button 4 for up and of button 5 for down.
    Shell("xdotool click 4 click 5");
    auto away = WaitFor([](const Event& e) { return e.type == Event::Wheel; });
    auto toward = WaitFor([](const Event& e) { return e.type == Event::Wheel; });
    ASSERT_TRUE(away && toward);
    // One notch is 120, the WHEEL_DELTA of Windows, positive when the wheel turns away from the
    // user.
    EXPECT_EQ(away->wheel, 120);
    EXPECT_EQ(toward->wheel, -120);
    EXPECT_EQ(away->x, 10);
    EXPECT_EQ(away->y, 20);
}

TEST_F(SdlBackendTest, KeysArriveAsVirtualKeys)
{
    SurfaceId id = Open(SurfaceKind::Normal, 50, 60, 200, 150, "keys");
    Focus(id, 100, 100);

    // The first field is the name xdotool knows, the second the Windows code. A virtual key names
    // the key and not the character, so a lower-case a gives 'A', and both sides of Shift or
    // Control give the same general code.
    struct Case {
        const char* keysym;
        int vk;
    } keys[] = {
        {"a", 'A'},
        {"z", 'Z'},
        {"0", '0'},
        {"7", '7'},
        {"space", VK_SPACE},
        {"Return", VK_RETURN},
        {"Escape", VK_ESCAPE},
        {"Tab", VK_TAB},
        {"BackSpace", VK_BACK},
        {"Delete", VK_DELETE},
        {"Insert", VK_INSERT},
        {"Home", VK_HOME},
        {"End", VK_END},
        {"Prior", VK_PRIOR},
        {"Next", VK_NEXT},
        {"Left", VK_LEFT},
        {"Up", VK_UP},
        {"Right", VK_RIGHT},
        {"Down", VK_DOWN},
        {"F1", VK_F1},
        {"F12", VK_F12},
        {"Shift_L", VK_SHIFT},
        {"Shift_R", VK_SHIFT},
        {"Control_L", VK_CONTROL},
        {"Control_R", VK_CONTROL},
        {"Alt_L", VK_MENU},
        {"Menu", VK_APPS},
    };
    // All keys are sent by one command, so the events queue up in the order of the table and the
    // loop below reads them back in that order.
    std::string command = "xdotool key --delay 5";
    for (const Case& c : keys) {
        command += std::string(" ") + c.keysym;
    }
    Shell(command);
    for (const Case& c : keys) {
        // Other events in between, such as text, are passed over. If a key went missing, the next
        // key's press would take its place and the rows after it would fail as well.
        auto down = WaitFor([](const Event& e) { return e.type == Event::KeyDown; });
        auto up = WaitFor([](const Event& e) { return e.type == Event::KeyUp; });
        ASSERT_TRUE(down && up) << c.keysym;
        EXPECT_EQ(down->vk, c.vk) << c.keysym;
        EXPECT_EQ(up->vk, c.vk) << c.keysym;
        EXPECT_EQ(down->surface, id) << c.keysym;
        EXPECT_FALSE(down->repeat) << c.keysym;
    }

    // A key held down repeats, and the repeats say so.
    Shell("xdotool keydown a sleep 0.8 keyup a");
    int downs = 0, repeats = 0;
    for (const Event& e : Drain(200)) {
        if (e.type == Event::KeyDown && e.vk == 'A') {
            ++downs;
            repeats += e.repeat ? 1 : 0;
        }
    }
    EXPECT_GE(downs, 2);
    // Just the first press is new: of five key-downs, four must be marked as repeats.
    EXPECT_EQ(repeats, downs - 1);
}

TEST_F(SdlBackendTest, TextInputFollowsItsSwitch)
{
    SurfaceId id = Open(SurfaceKind::Normal, 50, 60, 200, 150, "text");
    Focus(id, 100, 100);

    sdl_.EnableTextInput(true);
    Shell("xdotool type --delay 5 'aB'");
    auto first = WaitFor([](const Event& e) { return e.type == Event::Text; });
    auto second = WaitFor([](const Event& e) { return e.type == Event::Text; });
    ASSERT_TRUE(first && second);
    // Each character comes as an event of its own; joining the two texts checks their order and
    // the capital made with Shift.
    EXPECT_EQ(first->text + second->text, "aB");
    EXPECT_EQ(first->surface, id);
    // The key-up events of the first typing are still on their way, and removing them leaves the
    // second half of the test with its own events.
    Drain(100);

    sdl_.EnableTextInput(false);
    Shell("xdotool type --delay 5 'c'");
    bool keyDown = false;
    for (const Event& e : Drain(300)) {
        EXPECT_NE(e.type, Event::Text) << e.text;
        // The key press must still arrive while text is off. Otherwise the absence of Text events
        // could just mean that the keyboard had been lost.
        keyDown = keyDown || (e.type == Event::KeyDown && e.vk == 'C');
    }
    EXPECT_TRUE(keyDown);
}

// No input method runs under the test's display server; its composition events are queued as
// SDL's driver queues them, short ones and those too long for the event itself.
TEST_F(SdlBackendTest, TheInputMethodsCompositionArrivesWholeWithItsCursor)
{
    SurfaceId id = Open(SurfaceKind::Normal, 50, 60, 200, 150, "compose");
    Uint32 windowId = SdlWindowId("compose");
    ASSERT_NE(windowId, 0u);
    // The events from opening the surface are removed first, so the later drain is left with what
    // the pushed events cause.
    Drain(100);
    sdl_.SetTextInputArea(id, Rect{20, 30, 1, 14});
    SDL_Event short_ = {};
    short_.type = SDL_TEXTEDITING;
    short_.edit.windowID = windowId;
    // The plain event holds its text in an array inside the event. These two characters take six
    // bytes of UTF-8, yet the start of 2 set below counts characters and puts the cursor after
    // both.
    SDL_strlcpy(short_.edit.text, "まっ", sizeof(short_.edit.text));
    short_.edit.start = 2;
    ASSERT_EQ(SDL_PushEvent(&short_), 1);
    const std::string longText = "とてもながいへんかんちゅうのぶんしょう";
    SDL_Event long_ = {};
    long_.type = SDL_TEXTEDITING_EXT;
    long_.editExt.windowID = windowId;
    // The extended event points to its text, which its receiver releases with SDL_free; hence the
    // copy made by SDL_strdup. The 19 characters take 57 bytes, more than the 32 the plain event
    // has room for.
    long_.editExt.text = SDL_strdup(longText.c_str());
    long_.editExt.start = 5;
    ASSERT_EQ(SDL_PushEvent(&long_), 1);

    std::vector<Event> composed;
    for (const Event& e : Drain(200)) {
        if (e.type == Event::Composition) {
            composed.push_back(e);
        }
    }
    ASSERT_EQ(composed.size(), 2u);
    EXPECT_EQ(composed[0].text, "まっ");
    // A Composition event carries the cursor position in its x field, counted in characters.
    EXPECT_EQ(composed[0].x, 2);
    EXPECT_EQ(composed[1].text, longText);
    EXPECT_EQ(composed[1].x, 5);
}

TEST_F(SdlBackendTest, FocusLossReleasesHeldModifiers)
{
    SurfaceId first = Open(SurfaceKind::Normal, 10, 10, 150, 100, "first");
    SurfaceId second = Open(SurfaceKind::Normal, 300, 10, 150, 100, "second");
    Focus(first, 50, 50);

    Shell("xdotool keydown Control_L");
    ASSERT_TRUE(WaitFor([](const Event& e) { return e.type == Event::KeyDown && e.vk == VK_CONTROL; }));
    // The focus moves away while Control is still down, so the real release will not be seen by
    // the first surface.
    sdl_.Raise(second);
    auto out = WaitFor([first](const Event& e) { return e.type == Event::FocusOut && e.surface == first; });
    // The key is let go before the assertion, which would end the test on failure and leave
    // Control held down on the server.
    Shell("xdotool keyup Control_L");
    ASSERT_TRUE(out);
    bool released = false;
    // WaitFor stopped at the FocusOut and nothing has been read since, so seen_ holds only what
    // came before it. The release must therefore have been made by the backend, and ahead of the
    // focus event.
    for (const Event& e : seen_) {
        released = released || (e.type == Event::KeyUp && e.vk == VK_CONTROL && e.surface == first);
    }
    EXPECT_TRUE(released);
}

TEST_F(SdlBackendTest, APopupLeavesTheKeyboardAndTheHeldKeysWithItsOwner)
{
    // SDL gives every window it shows the focus when no window manager runs, as here; a menu
    // that took it made the owner's held Alt go up and down again and, once closed, left the
    // keyboard with no window.
    SurfaceId owner = Open(SurfaceKind::Normal, 20, 20, 300, 200, "owner");
    Focus(owner, 100, 100);
    Shell("xdotool keydown Alt_L");
    ASSERT_TRUE(WaitFor([](const Event& e) { return e.type == Event::KeyDown && e.vk == VK_MENU; }));
    SurfaceId popup = Open(SurfaceKind::Popup, 60, 60, 80, 60, "", owner);
    // The X server itself is asked who has the keyboard, which shows a change even if the backend
    // reported none.
    EXPECT_EQ(Shell("xdotool getwindowfocus"), Id(sdl_.NativeWindow(owner)) + "\n");
    Shell("xdotool keyup Alt_L key a");
    // Copied before the drain, which clears seen_. The copy has the events passed over while the
    // popup opened, and the drain adds those of the keys.
    std::vector<Event> events = seen_;
    for (const Event& e : Drain(300)) {
        events.push_back(e);
    }
    int altUps = 0;
    bool a = false;
    for (const Event& e : events) {
        EXPECT_FALSE(e.type == Event::FocusOut || e.type == Event::FocusIn) << "surface " << e.surface;
        EXPECT_FALSE(e.type == Event::KeyDown && e.vk == VK_MENU) << "Alt pressed again";
        altUps += e.type == Event::KeyUp && e.vk == VK_MENU ? 1 : 0;
        a = a || (e.type == Event::KeyDown && e.vk == 'A' && e.surface == owner);
    }
    // The one release allowed is the real one. None would leave Alt stuck for the owner, and a
    // second would be the false release described above.
    EXPECT_EQ(altUps, 1);
    EXPECT_TRUE(a) << "the keys went elsewhere while the popup showed";

    // Closing the popup is the second moment at which the keyboard could be lost, so another key
    // is sent afterwards.
    sdl_.DestroySurface(popup);
    Drain(100);
    Shell("xdotool key b");
    EXPECT_TRUE(WaitFor([owner](const Event& e) {
        return e.type == Event::KeyDown && e.vk == 'B' && e.surface == owner;
    })) << "the keys went nowhere once the popup had gone";
}

TEST_F(SdlBackendTest, PopupAndDialogSurfacesSitWhereAskedAboveTheirOwner)
{
    SurfaceId owner = Open(SurfaceKind::Normal, 20, 20, 300, 200, "owner");
    SurfaceId popup = Open(SurfaceKind::Popup, 300, 200, 80, 60, "", owner);
    SurfaceId dialog = Open(SurfaceKind::Dialog, 100, 100, 200, 120, "dialog", owner);
    unsigned long popupWindow = sdl_.NativeWindow(popup);
    unsigned long dialogWindow = sdl_.NativeWindow(dialog);

    EXPECT_EQ(WindowInfoField(popupWindow, "Absolute upper-left X"), "300");
    EXPECT_EQ(WindowInfoField(popupWindow, "Absolute upper-left Y"), "200");
    EXPECT_EQ(WindowInfoField(popupWindow, "Width"), "80");
    // No window manager frames or moves an override-redirect window.
    EXPECT_EQ(WindowInfoField(popupWindow, "Override Redirect State"), "yes");
    // A dialog stays an ordinary window, so a window manager can frame and move it.
    EXPECT_EQ(WindowInfoField(dialogWindow, "Override Redirect State"), "no");

    char ownerHex[32];
    // xprop prints the window in WM_TRANSIENT_FOR in hexadecimal, so the owner's id is put in that
    // form before the search.
    std::snprintf(ownerHex, sizeof(ownerHex), "0x%lx", sdl_.NativeWindow(owner));
    std::string transient = Shell("xprop -id " + Id(dialogWindow) + " WM_TRANSIENT_FOR");
    EXPECT_NE(transient.find(ownerHex), std::string::npos) << transient;

    std::vector<uint32_t> frame = Filled(80, 60, 0xABCDEF);
    sdl_.Present(popup, frame.data(), 80, 60, 80, {Rect{0, 0, 80, 60}});
    sdltest::Screenshot shot = sdltest::CaptureScreen(SCREEN_W, SCREEN_H);
    ASSERT_EQ(shot.width, SCREEN_W);
    // The owner reaches to column 319 and row 219, so this corner of the popup lies over it and
    // shows that the popup is on top. The opposite corner is at 300 + 79 and 200 + 59.
    EXPECT_EQ(shot.At(300, 200), 0xABCDEFu);
    EXPECT_EQ(shot.At(379, 259), 0xABCDEFu);
}

// A property of a window as xprop prints it, without its name: "= A, B" or ": ...".
std::string Property(unsigned long window, const std::string& name)
{
    // With -notype xprop leaves out the type in parentheses, so cutting off the length of the name
    // is enough.
    std::string line = Shell("xprop -notype -id " + Id(window) + " " + name);
    // substr throws when its start lies past the end. The smaller of the two lengths turns an
    // empty or short output into an empty string instead.
    return line.substr(std::min(line.size(), name.size()));
}

std::string Hex(unsigned long window)
{
    char text[32];
    std::snprintf(text, sizeof(text), "0x%lx", window);
    return text;
}

TEST_F(SdlBackendTest, EachSurfaceTellsTheWindowManagerWhatItIs)
{
    SurfaceId main = Open(SurfaceKind::Normal, 20, 20, 300, 200, "main");
    SurfaceDesc desc;
    desc.kind = SurfaceKind::Dialog;
    desc.owner = main;
    desc.x = 60;
    desc.y = 60;
    desc.width = 150;
    desc.height = 100;
    desc.title = "dialog";
    // The same descriptor is changed step by step from here on, so each later surface keeps the
    // owner, place and size set above, and resizable stays on for the menu and the list too.
    SurfaceId dialog = sdl_.CreateSurface(desc);
    desc.resizable = true;
    desc.title = "sizable";
    SurfaceId sizable = sdl_.CreateSurface(desc);
    desc.kind = SurfaceKind::Popup;
    desc.title = "";
    SurfaceId menu = sdl_.CreateSurface(desc);
    desc.list = true;
    SurfaceId list = sdl_.CreateSurface(desc);
    unsigned long mainWindow = sdl_.NativeWindow(main), dialogWindow = sdl_.NativeWindow(dialog);

    // The main window leads its own group and is transient for nothing.
    EXPECT_EQ(Property(mainWindow, "_NET_WM_WINDOW_TYPE"), " = _NET_WM_WINDOW_TYPE_NORMAL\n");
    // The window names itself as group leader; the dialog's hints below must name this same
    // window, which ties the two together.
    EXPECT_NE(Property(mainWindow, "WM_HINTS").find("group leader: " + Hex(mainWindow)), std::string::npos);
    EXPECT_EQ(Property(mainWindow, "WM_TRANSIENT_FOR"), ":  not found.\n");

    EXPECT_EQ(Property(dialogWindow, "_NET_WM_WINDOW_TYPE"), " = _NET_WM_WINDOW_TYPE_DIALOG\n");
    EXPECT_NE(Property(dialogWindow, "WM_HINTS").find("group leader: " + Hex(mainWindow)), std::string::npos);
    EXPECT_NE(Property(dialogWindow, "WM_TRANSIENT_FOR").find(Hex(mainWindow)), std::string::npos);
    // It moves and closes; it neither resizes, minimises nor maximises. A sizable one resizes.
    EXPECT_EQ(Property(dialogWindow, "_MOTIF_WM_HINTS"), " = 0x3, 0x24, 0x1a, 0x0, 0x0\n");
    // The sizable dialog differs from the plain one by one bit in each of two fields: 0x24 becomes
    // 0x26 for the functions, and 0x1a becomes 0x1e for the decorations.
    EXPECT_EQ(Property(sdl_.NativeWindow(sizable), "_MOTIF_WM_HINTS"), " = 0x3, 0x26, 0x1e, 0x0, 0x0\n");
    EXPECT_EQ(Property(sdl_.NativeWindow(menu), "_NET_WM_WINDOW_TYPE"),
              " = _NET_WM_WINDOW_TYPE_POPUP_MENU\n");
    EXPECT_EQ(Property(sdl_.NativeWindow(list), "_NET_WM_WINDOW_TYPE"),
              " = _NET_WM_WINDOW_TYPE_DROPDOWN_MENU\n");

    // Modal while its owner takes no input, shown or not.
    sdl_.EnableSurface(main, false);
    // The dialog is created but not yet shown at this point, so the state must be on the window
    // before it is mapped.
    EXPECT_NE(Property(dialogWindow, "_NET_WM_STATE").find("_NET_WM_STATE_MODAL"), std::string::npos);
    // The dialog is shown before the owner is enabled again, so the state is taken away from a
    // window that is mapped.
    sdl_.ShowSurface(dialog, true);
    sdl_.EnableSurface(main, true);
    EXPECT_EQ(Property(dialogWindow, "_NET_WM_STATE").find("_NET_WM_STATE_MODAL"), std::string::npos);

    // A dialog of an owner the user cannot see stands on its own.
    desc = SurfaceDesc{};
    desc.width = desc.height = 100;
    desc.title = "hidden owner";
    // This surface is created but not shown, which makes it an owner that the user cannot see.
    SurfaceId hidden = sdl_.CreateSurface(desc);
    desc.kind = SurfaceKind::Dialog;
    desc.owner = hidden;
    desc.title = "box";
    SurfaceId box = sdl_.CreateSurface(desc);
    EXPECT_EQ(Property(sdl_.NativeWindow(box), "WM_TRANSIENT_FOR"), ":  not found.\n");
    EXPECT_EQ(Property(sdl_.NativeWindow(box), "_NET_WM_WINDOW_TYPE"), " = _NET_WM_WINDOW_TYPE_DIALOG\n");
}

TEST_F(SdlBackendTest, TheKeyboardFollowsDialogsAndPressesWithoutAWindowManager)
{
    SurfaceId main = Open(SurfaceKind::Normal, 20, 20, 300, 200, "main");
    Focus(main, 100, 100);
    // The pointer stays over the main window throughout, so that the keys cannot reach the
    // dialog by following it.
    SurfaceId dialog = Open(SurfaceKind::Dialog, 200, 150, 150, 100, "dialog", main);
    // No window manager runs here to hand out the focus, so showing the dialog must itself move
    // the keyboard to it.
    EXPECT_EQ(Shell("xdotool getwindowfocus"), Id(sdl_.NativeWindow(dialog)) + "\n");
    Drain(100);
    Shell("xdotool key a");
    EXPECT_TRUE(WaitFor([dialog](const Event& e) {
        return e.type == Event::KeyDown && e.vk == 'A' && e.surface == dialog;
    })) << "the dialog did not get the keys";

    sdl_.ShowSurface(dialog, false);
    // Hiding the dialog must hand the keyboard back to its owner, and the server has to agree
    // before any event is read.
    EXPECT_EQ(Shell("xdotool getwindowfocus"), Id(sdl_.NativeWindow(main)) + "\n");
    Shell("xdotool key b");
    EXPECT_TRUE(WaitFor([main](const Event& e) {
        return e.type == Event::KeyDown && e.vk == 'B' && e.surface == main;
    })) << "the keys did not go back to the owner";

    // A press on a window that lacks the keyboard gives it the keyboard.
    SurfaceId other = Open(SurfaceKind::Normal, 400, 20, 200, 150, "other");
    // Showing another window may have moved the keyboard, so it is put back on the main window;
    // otherwise the click below might have nothing to change.
    Focus(main, 100, 100);
    Shell("xdotool mousemove 450 60 click 1");
    // The backend learns of the press only by reading its events. Waiting for the release makes
    // sure the press has been handled before the server is asked.
    ASSERT_TRUE(WaitFor([other](const Event& e) { return e.type == Event::ButtonUp && e.surface == other; }));
    EXPECT_EQ(Shell("xdotool getwindowfocus"), Id(sdl_.NativeWindow(other)) + "\n");
    Shell("xdotool mousemove 100 100 click 1");
    ASSERT_TRUE(WaitFor([main](const Event& e) { return e.type == Event::ButtonUp && e.surface == main; }));
    EXPECT_EQ(Shell("xdotool getwindowfocus"), Id(sdl_.NativeWindow(main)) + "\n");
}

TEST_F(SdlBackendTest, WaitEventWakesOnADescriptorAndIdlesOtherwise)
{
    Open(SurfaceKind::Normal, 50, 60, 200, 150, "wait");
    Drain(400);  // past the short period of quick polling that follows input
    int pipeFds[2];
    // O_CLOEXEC keeps both ends of the pipe out of the programs this process starts later, such as
    // xdotool.
    ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);

    Event e;
    // User and system time of the whole process in milliseconds: seconds times 1000 plus
    // microseconds divided by 1000. The difference of two readings shows whether a wait slept or
    // spun.
    auto cpuMs = [] {
        rusage usage = {};
        getrusage(RUSAGE_SELF, &usage);
        return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    };
    double cpuBefore = cpuMs();
    auto before = std::chrono::steady_clock::now();
    // Nothing has been written to the pipe yet, so this wait must run for its full second and
    // return false.
    EXPECT_FALSE(sdl_.WaitEvent(&e, 1000, {pipeFds[0]}));
    auto waited = std::chrono::steady_clock::now() - before;
    double cpuUsed = cpuMs() - cpuBefore;
    // Allows for ten milliseconds of rounding in the timers; the upper bound leaves room for a
    // busy machine.
    EXPECT_GE(waited, std::chrono::milliseconds(990));
    EXPECT_LT(waited, std::chrono::milliseconds(1500));
    EXPECT_LT(cpuUsed, 20.0) << "an idle wait must sleep";

    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(write(pipeFds[1], "x", 1), 1);
    });
    before = std::chrono::steady_clock::now();
    // A timeout of -1 waits without limit, so only an event or the byte written by the thread can
    // end the call.
    ASSERT_TRUE(sdl_.WaitEvent(&e, -1, {pipeFds[0]}));
    waited = std::chrono::steady_clock::now() - before;
    writer.join();
    EXPECT_EQ(e.type, Event::Wakeup);
    // A wakeup belongs to no window, hence the surface id 0.
    EXPECT_EQ(e.surface, 0u);
    // The thread starts its 100 ms before the clock is read here, so the measured wait can come
    // out a little shorter.
    EXPECT_GE(waited, std::chrono::milliseconds(90));
    EXPECT_LT(waited, std::chrono::milliseconds(600));

    // A descriptor the caller has not drained yet does not hold back the display's events.
    Shell("xdotool mousemove 70 70");
    bool pointer = false;
    // The byte is still in the pipe, so the descriptor stays readable and any of these waits may
    // report another Wakeup. The pointer event has to get through within 20 of them.
    for (int i = 0; i < 20 && !pointer; ++i) {
        ASSERT_TRUE(sdl_.WaitEvent(&e, 500, {pipeFds[0]}));
        pointer = e.type == Event::PointerMove;
    }
    EXPECT_TRUE(pointer);
    close(pipeFds[0]);
    close(pipeFds[1]);
}

TEST_F(SdlBackendTest, DroppedFilesAndCloseRequestsBecomeOneEventEach)
{
    const int x = 50, y = 60;
    SurfaceId id = Open(SurfaceKind::Normal, x, y, 200, 150, "drop");
    // The drop protocol cannot be played from the command line; SDL's own drop events are
    // queued as its X11 driver queues them.
    Uint32 windowId = SdlWindowId("drop");
    ASSERT_NE(windowId, 0u);
    Shell("xdotool mousemove " + std::to_string(x + 7) + " " + std::to_string(y + 9));
    Drain(100);

    // The file name is copied with SDL_strdup because the receiver of a drop event releases it
    // with SDL_free. The begin and complete events carry no name.
    auto push = [windowId](Uint32 type, const char* file) {
        SDL_Event event = {};
        event.type = type;
        event.drop.windowID = windowId;
        event.drop.file = file != nullptr ? SDL_strdup(file) : nullptr;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    };
    push(SDL_DROPBEGIN, nullptr);
    push(SDL_DROPFILE, "/home/user/マップ/一.map");
    push(SDL_DROPFILE, "/tmp/two words.map");
    push(SDL_DROPCOMPLETE, nullptr);
    SDL_Event close = {};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = windowId;
    SDL_PushEvent(&close);

    std::vector<Event> events = Drain(200);
    // Five events were pushed. The files between begin and complete are gathered into one event,
    // and the close request makes the second.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, Event::DropFiles);
    EXPECT_EQ(events[0].surface, id);
    EXPECT_EQ(events[0].files, (std::vector<std::string>{"/home/user/マップ/一.map", "/tmp/two words.map"}));
    // The pushed events hold no position, so it comes from the pointer: 57 - 50 gives 7 and 69 -
    // 60 gives 9.
    EXPECT_EQ(events[0].x, 7);
    EXPECT_EQ(events[0].y, 9);
    EXPECT_EQ(events[1].type, Event::CloseRequest);
    EXPECT_EQ(events[1].surface, id);
    // The close box only asks; the surface is still there.
    EXPECT_EQ(WindowInfoField(sdl_.NativeWindow(id), "Map State"), "IsViewable");
}

// A window manager's minimise and restore reach SDL as window events, queued here as its X11
// driver queues them; each becomes an event of its own for the surface.
TEST_F(SdlBackendTest, MinimiseAndRestoreBecomeEventsOfTheirOwn)
{
    SurfaceId id = Open(SurfaceKind::Normal, 40, 40, 200, 150, "iconic");
    Uint32 windowId = SdlWindowId("iconic");
    ASSERT_NE(windowId, 0u);
    Drain(100);
    for (Uint8 change : {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED}) {
        SDL_Event event = {};
        event.type = SDL_WINDOWEVENT;
        event.window.event = change;
        event.window.windowID = windowId;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    std::vector<Event> events;
    for (Event& e : Drain(200)) {
        // Repainting and focus changes may accompany a minimise or restore, so they are left out
        // before the exact count is checked.
        if (e.type != Event::Expose && e.type != Event::FocusIn && e.type != Event::FocusOut) {
            events.push_back(std::move(e));
        }
    }
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, Event::Minimized);
    EXPECT_EQ(events[0].surface, id);
    EXPECT_EQ(events[1].type, Event::Restored);
    EXPECT_EQ(events[1].surface, id);
}

TEST_F(SdlBackendTest, CursorsAreMadeOncePerImage)
{
    std::vector<uint32_t> cross(16 * 16, 0xFF000000);
    std::vector<uint32_t> sameCross = cross;
    std::vector<uint32_t> other(16 * 16, 0xFFFFFFFF);
    sdl_.SetCursor(cross.data(), 16, 16, 8, 8);
    sdl_.SetCursor(sameCross.data(), 16, 16, 8, 8);
    // The second call passes equal pixels at another address, so a count of 1 shows that cursors
    // are compared by content and not by pointer.
    EXPECT_EQ(sdl_.CachedCursorCount(), 1u);
    sdl_.SetCursor(cross.data(), 16, 16, 0, 0);  // another hotspot is another cursor
    sdl_.SetCursor(other.data(), 16, 16, 8, 8);
    // The first image, the same image with its hotspot at 0, 0 and the white image make three
    // entries.
    EXPECT_EQ(sdl_.CachedCursorCount(), 3u);
    // A null image adds no entry and does not empty the cache: setting the white cursor again
    // afterwards leaves the count at 3.
    sdl_.SetCursor(nullptr, 0, 0, 0, 0);
    sdl_.SetCursor(other.data(), 16, 16, 8, 8);
    EXPECT_EQ(sdl_.CachedCursorCount(), 3u);
}

TEST_F(SdlBackendTest, ScreenAndPointerAreInScreenPixels)
{
    int width = 0, height = 0;
    sdl_.ScreenSize(&width, &height);
    EXPECT_EQ(width, SCREEN_W);
    EXPECT_EQ(height, SCREEN_H);
    Shell("xdotool mousemove 123 234");
    int px = 0, py = 0;
    sdl_.PointerPosition(&px, &py);
    EXPECT_EQ(px, 123);
    EXPECT_EQ(py, 234);
    uint32_t t0 = sdl_.Ticks();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Unsigned subtraction gives the right difference even if the tick counter wraps round to zero
    // between the two readings.
    EXPECT_GE(sdl_.Ticks() - t0, 20u);
}

// Overrides just the hook that SetUp asks before Init, so the whole fixture runs again with
// ZANSO_SCALE set to 2.
class SdlBackendScaledTest : public SdlBackendTest {
protected:
    const char* ScaleSetting() override { return "2"; }
};

TEST_F(SdlBackendScaledTest, FramesArePresentedInBlocksAndThePointerArrivesInLogicalPixels)
{
    ASSERT_EQ(sdl_.Scale(), 2);
    int screenW = 0, screenH = 0;
    sdl_.ScreenSize(&screenW, &screenH);
    // The backend reports the screen in logical pixels: 640 by 480 physical pixels become 320 by
    // 240.
    EXPECT_EQ(screenW, SCREEN_W / 2);
    EXPECT_EQ(screenH, SCREEN_H / 2);

    // An odd logical size, so that a block lost or doubled at an edge shows.
    const int x = 20, y = 30, w = 101, h = 75;
    SurfaceId id = Open(SurfaceKind::Normal, x, y, w, h, "scaled");
    std::vector<uint32_t> frame((size_t)w * h);
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            // Columns times 2 reach 200 and rows times 3 reach 222, so each colour part stays
            // within its byte and neighbouring pixels differ. A block shifted by one shows as a
            // wrong colour.
            frame[(size_t)j * w + i] =
                (uint32_t)(i * 2) << 16 | (uint32_t)(j * 3) << 8 | (uint32_t)((i + j) & 0xFF);
        }
    }
    sdl_.Present(id, frame.data(), w, h, w, {Rect{0, 0, w, h}});

    sdltest::Screenshot shot = sdltest::CaptureScreen(SCREEN_W, SCREEN_H);
    ASSERT_EQ(shot.width, SCREEN_W) << "import could not read the screen";
    // The four corners, the middle and the two neighbours of the first pixel, where an error at an
    // edge or in the block size would appear.
    const int probes[][2] = {{0, 0}, {1, 0}, {0, 1}, {50, 37}, {w - 1, h - 1}, {w - 1, 0}, {0, h - 1}};
    for (const auto& p : probes) {
        uint32_t expected = frame[(size_t)p[1] * w + p[0]];
        for (int dy = 0; dy < 2; ++dy) {
            for (int dx = 0; dx < 2; ++dx) {
                // The position of the surface is scaled too: logical pixel 1, 0 lies at 21, 30 on
                // the logical screen and fills the physical columns 42 and 43 of rows 60 and 61.
                EXPECT_EQ(shot.At(2 * (x + p[0]) + dx, 2 * (y + p[1]) + dy), expected)
                    << "logical " << p[0] << "," << p[1] << " physical +" << dx << ",+" << dy;
            }
        }
    }

    // The second physical pixel of a block is still the block's logical pixel.
    Shell("xdotool mousemove " + std::to_string(2 * (x + 10) + 1) + " " + std::to_string(2 * (y + 15) + 1));
    auto move = WaitFor([](const Event& e) { return e.type == Event::PointerMove; });
    ASSERT_TRUE(move);
    // The pointer was put at physical 61, 91. Halved and rounded down that is 30, 45, and less the
    // surface's place at 20, 30 it gives 10, 15.
    EXPECT_EQ(move->x, 10);
    EXPECT_EQ(move->y, 15);
    Shell("xdotool click 1");
    auto down = WaitFor([](const Event& e) { return e.type == Event::ButtonDown; });
    ASSERT_TRUE(down);
    EXPECT_EQ(down->surface, id);
    EXPECT_EQ(down->x, 10);
    EXPECT_EQ(down->y, 15);
    int px = 0, py = 0;
    sdl_.PointerPosition(&px, &py);
    // PointerPosition is relative to the screen and not to the surface, but also in logical
    // pixels: 30, 45.
    EXPECT_EQ(px, x + 10);
    EXPECT_EQ(py, y + 15);
}

TEST_F(SdlBackendTest, AWindowIsPaintedSoonAfterStartAndTheProcessStaysSmall)
{
    // Measured from outside: loading the libraries, connecting, and the window's first frame.
    auto before = std::chrono::steady_clock::now();
    FILE* probe = popen(SDL_STARTUP_PROBE, "r");
    ASSERT_NE(probe, nullptr);
    char line[256] = {};
    // The clock is read once the probe's line has arrived, so the time includes starting the
    // process.
    bool read = std::fgets(line, sizeof(line), probe) != nullptr;
    double wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
    // pclose waits for the child and returns its status, where 0 means a normal exit with code 0.
    // It runs before the assertions, so a failed one does not leave the child behind.
    int status = pclose(probe);
    ASSERT_TRUE(read) << "the probe printed nothing";
    ASSERT_EQ(status, 0) << line;
    double connectMs = 0, paintMs = 0, totalMs = 0;
    long rssKb = 0, hwmKb = 0;
    // sscanf returns the number of values it converted, so anything but 5 means that the line had
    // another form.
    ASSERT_EQ(std::sscanf(line, "connect_ms=%lf paint_ms=%lf total_ms=%lf rss_kb=%ld hwm_kb=%ld", &connectMs,
                          &paintMs, &totalMs, &rssKb, &hwmKb),
              5)
        << line;
    std::printf(
        "start to painted window: %.1f ms from outside (connect %.1f ms, create, show "
        "and present %.1f ms); resident %ld kB, peak %ld kB\n",
        wallMs, connectMs, paintMs, rssKb, hwmKb);
    // The figures also go into googletest's report as whole numbers, with the fraction of a
    // millisecond dropped.
    RecordProperty("wall_ms", (int)wallMs);
    RecordProperty("rss_kb", (int)rssKb);
    // The framebuffer path keeps the process small; the GL path would be several times this.
    EXPECT_LT(hwmKb, 30 * 1024);
    // Generous against a loaded machine; the figure itself is printed above.
    EXPECT_LT(wallMs, 1000.0);
}

}  // namespace
