// One step of the view's scroll-bar arrow, end to end: the real program under Xvfb with a
// 400 x 400 map in a 1920 x 1080 window, the down arrow pressed through the X test extension
// a hundred times, each step timed from the press to the damage that covers the whole view
// again, against a memcpy of one 1920 x 1080 24-bit frame measured in the same run (medians
// of nine rounds of a hundred steps). Then the program is left alone with the map open for
// ten seconds, in which it may use no CPU time. Printed beside it: the X server's own share of
// a step, taking a picture of the view's size from shared memory as it does at every present,
// and by turns with the program's rounds the same presses timed on a bare SDL2 window of the
// screen's size that only hands its whole surface to the server again at each press, and on
// one that paints it over in one colour first: what any program that repaints its whole view
// at a step cannot go below on this machine. A program that scrolls by moving what it has drawn
// and paints only the strip that comes into view is held to the first of them (bound 1), and
// its CPU time per step, all threads, to the second's (bound 1).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/program_argument.h"
#include "bench/x11_bench.h"
#include "tests/e2e/x11_harness.h"
#include "tests/support/layout.h"

namespace {

constexpr int WIDTH = 1920;
constexpr int HEIGHT = 1080;
constexpr int ROUNDS = 9;
constexpr int STEPS = 100;
constexpr double STEP_BOUND = 4.0;
constexpr double MOVED_STEP_BOUND = 1.0;  // against the bare window that only presents again
constexpr double STEP_CPU_BOUND = 1.0;    // against the bare window that paints over first
constexpr int STEP_TIMEOUT_MS = 2000;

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
    return bench::Median(runs);
}

// A window whose repaint at a press is timed.
struct Subject {
    explicit Subject(const char* what) : name(what) {}
    const char* name;
    pid_t pid = -1;
    e2e::WindowInfo window;
    int pressX = 0, pressY = 0;                 // where the button is pressed, window pixels
    int backX = -1, backY = -1;                 // where a press undoes a step, or -1 for a window without
    std::unique_ptr<bench::DamageWatch> watch;  // on the benchmark's own connection
    std::vector<double> roundMedians;
    std::vector<double> roundCpu;  // CPU time of all threads per step, microseconds
    int lost = 0;
};

// Starts a program, waits for its window and moves it over the whole screen; false with the
// reason on standard error.
bool Open(e2e::XSession& session, Display* display, const std::string& program,
          const std::vector<std::string>& args, const std::string& title, Subject* subject)
{
    return bench::OpenWindow(session, display, program, args, title, WIDTH, HEIGHT, &subject->pid,
                             &subject->window);
}

// Moves the pointer to a window pixel of the subject and clicks there `times` times (none:
// the pointer is only moved), then waits until the server has taken it all.
void PointAndClick(Display* display, const Subject& subject, int x, int y, int times)
{
    XTestFakeMotionEvent(display, -1, subject.window.x + x, subject.window.y + y, CurrentTime);
    for (int i = 0; i < times; i++) {
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
    }
    XSync(display, False);
}

// One round of presses on a subject brought to the top; the median step goes to its record.
void Round(Display* display, Subject& subject, int round)
{
    XRaiseWindow(display, subject.window.id);
    PointAndClick(display, subject, subject.pressX, subject.pressY, 0);
    // Time for the exposure of the raised window to be drawn, and for the machine to settle.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::vector<double> steps;
    const long long cpuBefore = bench::CpuNs(subject.pid);
    for (int step = 0; step < STEPS; step++) {
        subject.watch->Reset();
        double start = e2e::NowMs();
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XFlush(display);
        if (!subject.watch->WaitCovered(STEP_TIMEOUT_MS)) {
            subject.lost++;
            std::fprintf(stderr, "%s: lost step %d of round %d\n", subject.name, step, round);
            continue;
        }
        steps.push_back((e2e::NowMs() - start) * 1000.0);
    }
    if (!steps.empty()) {
        subject.roundMedians.push_back(bench::Median(steps));
        // What a step does after its pixels have reached the screen counts too.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        subject.roundCpu.push_back(double(bench::CpuNs(subject.pid) - cpuBefore) / 1000.0 /
                                   double(steps.size()));
    }
    if (subject.backX >= 0) {
        // Back to the top for the next round: the map opens there.
        PointAndClick(display, subject, subject.backX, subject.backY, STEPS);
    }
}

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
    Display* display = XOpenDisplay(session.DisplayName().c_str());
    if (display == nullptr) {
        std::fprintf(stderr, "scroll_bench: no second connection to %s\n", session.DisplayName().c_str());
        return 2;
    }
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        std::fprintf(stderr, "scroll_bench: the X server has no test extension\n");
        return 2;
    }
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string bare = exe.substr(0, exe.rfind('/') + 1) + "bare_window";
    const std::string width = std::to_string(WIDTH), height = std::to_string(HEIGHT);

    // The view laid out below a palette of one row.
    namespace layout = support::layout;
    const int viewTop = layout::MENU_BAR_HEIGHT + layout::PaletteHeight(WIDTH) + layout::VIEW_EDGE;
    const int viewRight = WIDTH - layout::VIEW_EDGE - layout::SCROLL_BAR;
    const int viewBottom = HEIGHT - layout::VIEW_EDGE - layout::SCROLL_BAR;
    const bench::Box view{layout::VIEW_EDGE, viewTop, viewRight, viewBottom};
    // The down arrow of the vertical scroll bar, at the bottom of the bar above the corner, and
    // its up arrow.
    const int arrowX = viewRight + layout::SCROLL_BAR / 2;
    Subject zanso("zanso"), barePresent("that only presents it again"),
        bareFill("that paints it over in one colour and presents it");
    zanso.pressX = barePresent.pressX = bareFill.pressX = arrowX;
    zanso.pressY = barePresent.pressY = bareFill.pressY = viewBottom - layout::SCROLL_BAR / 2;
    zanso.backX = arrowX;
    zanso.backY = viewTop + layout::SCROLL_BAR / 2;
    if (!Open(session, display, bare, {width, height, "202020", "present"}, "Bare window (present)",
              &barePresent) ||
        !Open(session, display, bare, {width, height, "202020", "fill"}, "Bare window (fill)", &bareFill) ||
        !Open(session, display, argv[1], {bench::WriteMixedMap("scroll.map")}, "Zanso", &zanso)) {
        return 2;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Subject* subjects[] = {&zanso, &barePresent, &bareFill};
    for (Subject* subject : subjects) {
        subject->watch = std::make_unique<bench::DamageWatch>(display, subject->window.id, view);
        if (!subject->watch->Ok()) {
            std::fprintf(stderr, "scroll_bench: the X server has no damage extension\n");
            return 2;
        }
    }

    std::vector<double> memcpys, serverCopies;
    for (int round = 0; round < ROUNDS; round++) {
        for (Subject* subject : subjects) {
            Round(display, *subject, round);
        }
        // Between rounds, so that all sides meet the same load on the machine.
        memcpys.push_back(bench::MemcpyFrameUs(WIDTH, HEIGHT));
        serverCopies.push_back(ServerCopyUs(display, viewRight - layout::VIEW_EDGE, viewBottom - viewTop));
    }
    int failures = 0;
    if (zanso.roundMedians.empty()) {
        std::fprintf(stderr, "scroll_bench: no step repainted the view within %d ms\n", STEP_TIMEOUT_MS);
        return 1;
    }
    const double step = bench::Median(zanso.roundMedians), copy = bench::Median(memcpys);
    const double ratio = step / copy;
    std::printf("arrow step %.0f us (rounds %.0f ... %.0f us), memcpy of the frame %.0f us, %d steps lost\n",
                step, *std::min_element(zanso.roundMedians.begin(), zanso.roundMedians.end()),
                *std::max_element(zanso.roundMedians.begin(), zanso.roundMedians.end()), copy, zanso.lost);
    std::printf("ratio arrow_step / memcpy_frame = %.2f (bound %.2f) %s\n", ratio, STEP_BOUND,
                ratio <= STEP_BOUND ? "ok" : "TOO SLOW");
    failures += ratio <= STEP_BOUND ? 0 : 1;
    failures += zanso.lost > 0 ? 1 : 0;
    const double server = bench::Median(serverCopies);
    if (server > 0) {
        std::printf(
            "of which the X server's copy of the view alone: %.0f us = %.2f x memcpy; the rest of a step "
            "%.2f x memcpy\n",
            server, server / copy, (step - server) / copy);
    }
    for (const Subject* floor : {&barePresent, &bareFill}) {
        if (floor->roundMedians.empty()) {
            std::printf("%s: no step repainted the window\n", floor->name);
            continue;
        }
        const double us = bench::Median(floor->roundMedians);
        std::printf(
            "the same press on a bare window of the screen's size %s: %.0f us = %.2f x memcpy, %d "
            "steps lost\n",
            floor->name, us, us / copy, floor->lost);
    }
    // A step that moves what is drawn and paints only the strip that comes into view is held to
    // what it takes a window only to hand its whole surface to the server again, and its CPU
    // time, all threads, to what it takes one to paint its surface over and hand it on.
    if (!barePresent.roundMedians.empty()) {
        const double floor = bench::Median(barePresent.roundMedians);
        const double moved = step / floor;
        std::printf("ratio arrow_step / bare_present_step = %.2f (bound %.2f) %s\n", moved, MOVED_STEP_BOUND,
                    moved <= MOVED_STEP_BOUND ? "ok" : "TOO SLOW");
        failures += moved <= MOVED_STEP_BOUND ? 0 : 1;
    }
    if (!zanso.roundCpu.empty() && !bareFill.roundCpu.empty() && !barePresent.roundCpu.empty()) {
        const double cpu = bench::Median(zanso.roundCpu), fillCpu = bench::Median(bareFill.roundCpu);
        std::printf(
            "CPU per step, all threads: %.0f us; bare window that presents again %.0f us, that paints "
            "over and presents %.0f us\n",
            cpu, bench::Median(barePresent.roundCpu), fillCpu);
        std::printf("ratio step_cpu / bare_fill_step_cpu = %.2f (bound %.2f) %s\n", cpu / fillCpu,
                    STEP_CPU_BOUND, cpu <= fillCpu * STEP_CPU_BOUND ? "ok" : "TOO MUCH CPU");
        failures += cpu <= fillCpu * STEP_CPU_BOUND ? 0 : 1;
    }

    // Idle with the map open: not one tick of CPU time in ten seconds.
    XRaiseWindow(display, zanso.window.id);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    long before = bench::CpuTicks(zanso.pid);
    std::this_thread::sleep_for(std::chrono::seconds(10));
    long after = bench::CpuTicks(zanso.pid);
    double percent = 100.0 * double(after - before) / double(sysconf(_SC_CLK_TCK)) / 10.0;
    std::printf("idle for 10 s with the map open: %ld ticks, %.1f %% CPU %s\n", after - before, percent,
                before >= 0 && after == before ? "ok" : "BUSY");
    failures += before >= 0 && after == before ? 0 : 1;

    XCloseDisplay(display);
    for (Subject* subject : subjects) {
        session.RequestClose(subject->window);
        session.WaitExit(subject->pid, 3000);
    }
    return failures == 0 ? 0 : 1;
}
