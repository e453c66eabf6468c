// One step of the view's scroll-bar arrow, end to end: the real program under Xvfb with a
// 400 x 400 map in a 1920 x 1080 window, the down arrow pressed through the X test extension
// a hundred times, each step timed from the press to the damage that covers the whole view
// again, against a memcpy of one 1920 x 1080 24-bit frame measured in the same run (medians
// of nine rounds of a hundred steps). Then the program is left alone with the map open for
// ten seconds, in which it may use no CPU time. The X server's own share of a step, taking a
// picture of the view's size from shared memory as it does at every present, is measured
// beside it and printed too.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/program_argument.h"
#include "tests/e2e/x11_harness.h"
#include "tests/support/layout.h"
#include "tests/support/map_files.h"

namespace {

constexpr int WIDTH = 1920;
constexpr int HEIGHT = 1080;
constexpr int ROUNDS = 9;
constexpr int STEPS = 100;
constexpr double STEP_BOUND = 4.0;
constexpr int STEP_TIMEOUT_MS = 2000;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Microseconds of one copy of the frame, the median of nine runs of many copies.
double MemcpyFrameUs()
{
    std::vector<unsigned char> source(size_t(WIDTH) * HEIGHT * 3, 0x5a), target(source.size(), 0);
    std::vector<double> runs;
    for (int run = 0; run < ROUNDS; run++) {
        constexpr int COPIES = 200;
        double start = e2e::NowMs();
        for (int i = 0; i < COPIES; i++) {
            std::memcpy(target.data(), source.data(), source.size());
            asm volatile("" : : "r"(target.data()) : "memory");
        }
        runs.push_back((e2e::NowMs() - start) * 1000.0 / COPIES);
    }
    return Median(runs);
}

// Microseconds the X server takes to copy a picture of width x height pixels from a shared
// memory image into a pixmap, as it copies the program's frame at every present: the median
// of nine runs of twenty copies, each waited for with a round trip. -1 without MIT-SHM.
double ServerCopyUs(Display* display, int width, int height)
{
    const int screen = DefaultScreen(display);
    if (!XShmQueryExtension(display)) {
        return -1;
    }
    XShmSegmentInfo info{};
    XImage* image = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen),
                                    ZPixmap, nullptr, &info, width, height);
    if (image == nullptr) {
        return -1;
    }
    const size_t bytes = size_t(image->bytes_per_line) * height;
    info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    void* memory = info.shmid < 0 ? reinterpret_cast<void*>(-1) : shmat(info.shmid, nullptr, 0);
    if (memory == reinterpret_cast<void*>(-1)) {
        XDestroyImage(image);
        return -1;
    }
    info.shmaddr = image->data = static_cast<char*>(memory);
    info.readOnly = False;
    XShmAttach(display, &info);
    XSync(display, False);
    // Gone once both sides have detached.
    shmctl(info.shmid, IPC_RMID, nullptr);
    std::memset(memory, 0x5a, bytes);
    Pixmap target =
        XCreatePixmap(display, DefaultRootWindow(display), width, height, DefaultDepth(display, screen));
    GC gc = XCreateGC(display, target, 0, nullptr);
    std::vector<double> runs;
    for (int run = 0; run < ROUNDS; run++) {
        constexpr int COPIES = 20;
        double start = e2e::NowMs();
        for (int i = 0; i < COPIES; i++) {
            XShmPutImage(display, target, gc, image, 0, 0, 0, 0, width, height, False);
            XSync(display, False);
        }
        runs.push_back((e2e::NowMs() - start) * 1000.0 / COPIES);
    }
    XFreeGC(display, gc);
    XFreePixmap(display, target);
    XShmDetach(display, &info);
    XSync(display, False);
    image->data = nullptr;
    XDestroyImage(image);
    shmdt(memory);
    return Median(runs);
}

// A map a user makes: 30 % empty cells, the rest any chip.
std::string WriteMixedMap()
{
    std::mt19937 random(11);
    std::vector<testmap::MapCell> cells;
    for (int row = 0; row < 400; row++) {
        for (int column = 0; column < 400; column++) {
            if (random() % 100 >= 30) {
                cells.push_back({column, row, int(random() % 44) + 1});
            }
        }
    }
    return testmap::WriteMap("scroll.map", 400, 400, cells);
}

// CPU time a process has used, user and system, in clock ticks.
long CpuTicks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return -1;
    }
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int index = 3; fields >> field; index++) {
        if (index == 14) {
            utime = std::stol(field);
        } else if (index == 15) {
            stime = std::stol(field);
            break;
        }
    }
    return utime + stime;
}

// A rectangle of window pixels: [left, right) by [top, bottom).
struct Box {
    int left, top, right, bottom;
};

// Watches the damage of one window on a connection of its own and tells when a rectangle of
// it has been drawn again in full since the last Reset.
class DamageWatch {
public:
    DamageWatch(Display* display, Window window, Box watched)
        : display_(display), watched_(watched), rows_(size_t(watched.bottom - watched.top), 0)
    {
        int error = 0;
        if (!XDamageQueryExtension(display, &event_, &error)) {
            return;
        }
        damage_ = XDamageCreate(display, window, XDamageReportRawRectangles);
        XSync(display, False);
    }
    bool Ok() const { return damage_ != 0; }
    void Reset()
    {
        std::fill(rows_.begin(), rows_.end(), 0);
        covered_ = 0;
    }
    // Waits until every row of the rectangle has been damaged across its whole width; false
    // on a time-out.
    bool WaitCovered(int timeoutMs)
    {
        const double end = e2e::NowMs() + timeoutMs;
        while (covered_ < rows_.size()) {
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == event_ + XDamageNotify) {
                    Take(reinterpret_cast<XDamageNotifyEvent&>(event).area);
                }
            }
            if (covered_ >= rows_.size()) {
                break;
            }
            if (e2e::NowMs() > end) {
                return false;
            }
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(ConnectionNumber(display_), &readable);
            timeval wait{0, 2000};
            select(ConnectionNumber(display_) + 1, &readable, nullptr, nullptr, &wait);
        }
        return true;
    }

private:
    void Take(const XRectangle& area)
    {
        if (area.x > watched_.left || area.x + area.width < watched_.right) {
            return;
        }
        int top = std::max<int>(area.y, watched_.top),
            bottom = std::min<int>(area.y + area.height, watched_.bottom);
        for (int y = top; y < bottom; y++) {
            uint8_t& row = rows_[size_t(y - watched_.top)];
            covered_ += row == 0 ? 1 : 0;
            row = 1;
        }
    }

    Display* display_;
    Box watched_;
    std::vector<uint8_t> rows_;
    size_t covered_ = 0;
    int event_ = 0;
    Damage damage_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    if (int refused = bench::CheckProgramArgument("scroll_bench", argc, argv)) {
        return refused;
    }
    e2e::XSession session(WIDTH, HEIGHT);
    if (!session.Ok()) {
        std::fprintf(stderr, "scroll_bench: %s\n", session.Error().c_str());
        return 2;
    }
    pid_t pid = session.Spawn(argv[1], {WriteMixedMap()});
    e2e::WindowInfo window;
    if (pid <= 0 || !session.WaitWindow("Zanso", 10000, &window)) {
        std::fprintf(stderr, "scroll_bench: no window titled Zanso appeared (%s)\n", session.Error().c_str());
        return 2;
    }
    Display* display = XOpenDisplay(session.DisplayName().c_str());
    if (display == nullptr) {
        std::fprintf(stderr, "scroll_bench: no second connection to %s\n", session.DisplayName().c_str());
        return 2;
    }
    // The whole screen, the view laid out below a palette of one row. A window reaching past
    // the screen's edge would be drawn, and damaged, only in its part on the screen.
    namespace layout = support::layout;
    XMoveResizeWindow(display, window.id, 0, 0, WIDTH, HEIGHT);
    XSync(display, False);
    for (double end = e2e::NowMs() + 5000; e2e::NowMs() < end;) {
        if (session.Refresh(&window) && window.x == 0 && window.y == 0 && window.width == WIDTH &&
            window.height == HEIGHT) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (window.x != 0 || window.y != 0 || window.width != WIDTH || window.height != HEIGHT) {
        std::fprintf(stderr, "scroll_bench: the window did not take the whole screen (%d x %d at %d, %d)\n",
                     window.width, window.height, window.x, window.y);
        return 2;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const int viewTop = layout::MENU_BAR_HEIGHT + layout::PaletteHeight(WIDTH) + layout::VIEW_EDGE;
    const int viewRight = WIDTH - layout::VIEW_EDGE - layout::SCROLL_BAR;
    const int viewBottom = HEIGHT - layout::VIEW_EDGE - layout::SCROLL_BAR;

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        std::fprintf(stderr, "scroll_bench: the X server has no test extension\n");
        return 2;
    }
    DamageWatch damage(display, window.id, Box{layout::VIEW_EDGE, viewTop, viewRight, viewBottom});
    if (!damage.Ok()) {
        std::fprintf(stderr, "scroll_bench: the X server has no damage extension\n");
        return 2;
    }
    // The down arrow of the vertical scroll bar, at the bottom of the bar above the corner.
    XTestFakeMotionEvent(display, -1, window.x + viewRight + layout::SCROLL_BAR / 2,
                         window.y + viewBottom - layout::SCROLL_BAR / 2, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    std::vector<double> roundMedians, memcpys, serverCopies;
    int lost = 0;
    for (int round = 0; round < ROUNDS; round++) {
        std::vector<double> steps;
        for (int step = 0; step < STEPS; step++) {
            damage.Reset();
            double start = e2e::NowMs();
            XTestFakeButtonEvent(display, 1, True, CurrentTime);
            XTestFakeButtonEvent(display, 1, False, CurrentTime);
            XFlush(display);
            if (!damage.WaitCovered(STEP_TIMEOUT_MS)) {
                lost++;
                std::fprintf(stderr, "lost step %d of round %d\n", step, round);
                continue;
            }
            steps.push_back((e2e::NowMs() - start) * 1000.0);
        }
        if (!steps.empty()) {
            roundMedians.push_back(Median(steps));
        }
        // Between rounds, so that both sides meet the same load on the machine.
        memcpys.push_back(MemcpyFrameUs());
        serverCopies.push_back(ServerCopyUs(display, viewRight - layout::VIEW_EDGE, viewBottom - viewTop));
        // Back to the top for the next round: the map opens there.
        XTestFakeMotionEvent(display, -1, window.x + viewRight + layout::SCROLL_BAR / 2,
                             window.y + viewTop + layout::SCROLL_BAR / 2, CurrentTime);
        for (int step = 0; step < STEPS; step++) {
            XTestFakeButtonEvent(display, 1, True, CurrentTime);
            XTestFakeButtonEvent(display, 1, False, CurrentTime);
        }
        XTestFakeMotionEvent(display, -1, window.x + viewRight + layout::SCROLL_BAR / 2,
                             window.y + viewBottom - layout::SCROLL_BAR / 2, CurrentTime);
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
        }
    }
    int failures = 0;
    if (roundMedians.empty()) {
        std::fprintf(stderr, "scroll_bench: no step repainted the view within %d ms\n", STEP_TIMEOUT_MS);
        return 1;
    }
    double step = Median(roundMedians), copy = Median(memcpys);
    double ratio = step / copy;
    std::printf("arrow step %.0f us (rounds %.0f ... %.0f us), memcpy of the frame %.0f us, %d steps lost\n",
                step, *std::min_element(roundMedians.begin(), roundMedians.end()),
                *std::max_element(roundMedians.begin(), roundMedians.end()), copy, lost);
    std::printf("ratio arrow_step / memcpy_frame = %.2f (bound %.2f) %s\n", ratio, STEP_BOUND,
                ratio <= STEP_BOUND ? "ok" : "TOO SLOW");
    failures += ratio <= STEP_BOUND ? 0 : 1;
    failures += lost > 0 ? 1 : 0;
    const double server = Median(serverCopies);
    if (server > 0) {
        std::printf(
            "of which the X server's copy of the view alone: %.0f us = %.2f x memcpy; the rest of a step "
            "%.2f x memcpy\n",
            server, server / copy, (step - server) / copy);
    }

    // Idle with the map open: not one tick of CPU time in ten seconds.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    long before = CpuTicks(pid);
    std::this_thread::sleep_for(std::chrono::seconds(10));
    long after = CpuTicks(pid);
    double percent = 100.0 * double(after - before) / double(sysconf(_SC_CLK_TCK)) / 10.0;
    std::printf("idle for 10 s with the map open: %ld ticks, %.1f %% CPU %s\n", after - before, percent,
                before >= 0 && after == before ? "ok" : "BUSY");
    failures += before >= 0 && after == before ? 0 : 1;

    XCloseDisplay(display);
    session.RequestClose(window);
    session.WaitExit(pid, 3000);
    return failures == 0 ? 0 : 1;
}
