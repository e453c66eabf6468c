// The map view as a user meets it, end to end: the real program under Xvfb with a 400 x 400
// map in a 1920 x 1080 window, beside bare SDL2 windows of the same size measured by turns in
// the same run. Three things are timed:
//  - the scroll-bar arrow step, from the press to the damage that covers the view again, and
//    the CPU time it costs, against a bare window that only presents its whole surface again
//    at a press (the step's bound) and one that paints it over first (the CPU time's bound);
//  - a drag of the vertical thumb at about 1 000 and about 3 500 pointer moves a second for
//    two seconds: how many frames cover the view a second, the longest wait between two, and
//    the CPU time of the drag;
//  - a resize of the window, from the request to the damage that covers the view, against the
//    bare window that paints itself over when its size changes.
// Each is run with the programs free to use every core, pinned to one core and pinned to two.
// CPU times are the whole process's, all its threads, read from /proc.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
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
// The resize alternates between the full size and this much less in each direction.
constexpr int RESIZE_STEP = 40;
constexpr int ROUNDS = 9;
constexpr int STEPS = 60;
constexpr int RESIZES = 20;
constexpr int TIMEOUT_MS = 2000;
constexpr double DRAG_SECONDS = 2.0;

constexpr double ARROW_BOUND = 1.0;        // x the bare present-only window's step
constexpr double DRAG_FRAMES_BOUND = 0.8;  // x the pointer moves a second, at the fast drag
constexpr double DRAG_GAP_BOUND_MS = 10;
constexpr double DRAG_CPU_BOUND_MS = 1000;  // for the fast drag of two seconds
constexpr double RESIZE_BOUND = 1.2;        // x the bare fill window's resize

namespace layout = support::layout;

// The view's place in the window and the scroll bar's parts, for a window of the given size
// with a palette of one row.
struct ViewGeometry {
    explicit ViewGeometry(int width, int height)
    {
        top = layout::MENU_BAR_HEIGHT + layout::PaletteHeight(width) + layout::VIEW_EDGE;
        right = width - layout::VIEW_EDGE - layout::SCROLL_BAR;
        bottom = height - layout::VIEW_EDGE - layout::SCROLL_BAR;
        arrowX = right + layout::SCROLL_BAR / 2;
    }
    bench::Box Box() const { return bench::Box{layout::VIEW_EDGE, top, right, bottom}; }
    int top, right, bottom, arrowX;
};

// A program on the display, started by the benchmark.
struct Subject {
    pid_t pid = -1;
    e2e::WindowInfo window;
    std::unique_ptr<bench::DamageWatch> watch;
};

// What one setting of cores gave.
struct Figures {
    std::string cores;
    std::vector<double> zansoSteps, presentSteps, fillSteps;  // medians of rounds, microseconds
    double zansoStepCpuUs = 0, fillStepCpuUs = 0, presentStepCpuUs = 0;
    int lostSteps = 0;
    struct Drag {
        double movesPerSecond = 0, framesPerSecond = 0, longestGapMs = 0, cpuMs = 0;
    } slow, fast;
    double zansoResizeUs = 0, fillResizeUs = 0;
    int lostResizes = 0;
};

class Bench {
public:
    Bench(e2e::XSession& session, Display* display, std::string zanso, std::string bare)
        : session_(session), display_(display), zanso_(std::move(zanso)), bare_(std::move(bare))
    {}

    bool Run(const std::string& cores, const std::string& map, Figures* figures)
    {
        figures->cores = cores;
        Subject zanso, present, fill;
        const std::string width = std::to_string(WIDTH), height = std::to_string(HEIGHT);
        if (!Start(cores, bare_, {width, height, "202020", "present"}, "Bare window (present)", &present) ||
            !Start(cores, bare_, {width, height, "202020", "fill"}, "Bare window (fill)", &fill) ||
            !Start(cores, zanso_, {map}, "Zanso", &zanso)) {
            Stop({&zanso, &present, &fill});
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const ViewGeometry full(WIDTH, HEIGHT);
        for (Subject* s : {&zanso, &present, &fill}) {
            s->watch = std::make_unique<bench::DamageWatch>(display_, s->window.id, full.Box());
        }
        ArrowSteps(full, zanso, present, fill, figures);
        figures->slow = Drag(full, zanso, 1000);
        figures->fast = Drag(full, zanso, 3500);
        Resizes(zanso, fill, figures);
        Stop({&zanso, &present, &fill});
        return true;
    }

private:
    bool Start(const std::string& cores, const std::string& program, const std::vector<std::string>& args,
               const std::string& title, Subject* subject)
    {
        std::string path = program;
        std::vector<std::string> all = args;
        if (!cores.empty()) {
            all.insert(all.begin(), {"-c", cores, program});
            path = "/usr/bin/taskset";
        }
        return bench::OpenWindow(session_, display_, path, all, title, WIDTH, HEIGHT, &subject->pid,
                                 &subject->window);
    }

    void Stop(std::initializer_list<Subject*> subjects)
    {
        for (Subject* s : subjects) {
            s->watch.reset();
            if (s->pid > 0) {
                session_.RequestClose(s->window);
                session_.WaitExit(s->pid, 3000);
                s->pid = -1;
            }
        }
    }

    void Press(int x, int y)
    {
        XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XFlush(display_);
    }

    // One round of arrow presses on a subject brought to the top; returns the median step and
    // adds the CPU ticks the round cost.
    double ArrowRound(const ViewGeometry& g, Subject& s, bool back, int* lost, long* ticks)
    {
        XRaiseWindow(display_, s.window.id);
        XTestFakeMotionEvent(display_, -1, g.arrowX, g.bottom - layout::SCROLL_BAR / 2, CurrentTime);
        XSync(display_, False);
        // Time for the exposure of the raised window to be drawn, and for the machine to settle.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        s.watch->Reset();
        long before = bench::CpuTicks(s.pid);
        std::vector<double> steps;
        for (int step = 0; step < STEPS; step++) {
            s.watch->Reset();
            double start = e2e::NowMs();
            Press(g.arrowX, g.bottom - layout::SCROLL_BAR / 2);
            if (!s.watch->WaitCovered(TIMEOUT_MS)) {
                (*lost)++;
                continue;
            }
            steps.push_back((e2e::NowMs() - start) * 1000.0);
        }
        *ticks += bench::CpuTicks(s.pid) - before;
        if (back) {
            // Back to the top for the next round: the map opens there.
            XTestFakeMotionEvent(display_, -1, g.arrowX, g.top + layout::SCROLL_BAR / 2, CurrentTime);
            for (int i = 0; i < STEPS; i++) {
                XTestFakeButtonEvent(display_, 1, True, CurrentTime);
                XTestFakeButtonEvent(display_, 1, False, CurrentTime);
            }
            XSync(display_, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return bench::Median(steps);
    }

    void ArrowSteps(const ViewGeometry& g, Subject& zanso, Subject& present, Subject& fill, Figures* f)
    {
        long zansoTicks = 0, presentTicks = 0, fillTicks = 0;
        int ignored = 0;
        for (int round = 0; round < ROUNDS; round++) {
            f->zansoSteps.push_back(ArrowRound(g, zanso, true, &f->lostSteps, &zansoTicks));
            f->presentSteps.push_back(ArrowRound(g, present, false, &ignored, &presentTicks));
            f->fillSteps.push_back(ArrowRound(g, fill, false, &ignored, &fillTicks));
        }
        const double steps = double(ROUNDS) * STEPS;
        f->zansoStepCpuUs = bench::TicksToMs(zansoTicks) * 1000.0 / steps;
        f->presentStepCpuUs = bench::TicksToMs(presentTicks) * 1000.0 / steps;
        f->fillStepCpuUs = bench::TicksToMs(fillTicks) * 1000.0 / steps;
    }

    // Drags the vertical thumb up and down by one pixel a move, at the given moves a second,
    // for two seconds.
    Figures::Drag Drag(const ViewGeometry& g, Subject& s, double movesPerSecond)
    {
        XRaiseWindow(display_, s.window.id);
        // The thumb stands at the top of the track: the arrow steps' rounds ended there.
        const int x = g.arrowX, top = g.top + layout::SCROLL_BAR + 4;
        const int travel = (g.bottom - g.top - 2 * layout::SCROLL_BAR) / 2;
        XTestFakeMotionEvent(display_, -1, x, top, CurrentTime);
        XSync(display_, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XSync(display_, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        s.watch->Reset();
        const long before = bench::CpuTicks(s.pid);
        const int moves = int(movesPerSecond * DRAG_SECONDS);
        const double start = e2e::NowMs(), interval = 1000.0 / movesPerSecond;
        double last = start, longest = 0;
        int frames = 0, sent = 0, offset = 0, direction = 1;
        while (sent < moves) {
            const double now = e2e::NowMs();
            while (sent < moves && start + sent * interval <= now) {
                offset += direction;
                if (offset == travel || offset == 0) {
                    direction = -direction;
                }
                XTestFakeMotionEvent(display_, -1, x, top + offset, CurrentTime);
                sent++;
            }
            XFlush(display_);
            double at = 0;
            if (int covered = s.watch->Poll(&at)) {
                frames += covered;
                longest = std::max(longest, at - last);
                last = at;
            }
            const double next = start + sent * interval - e2e::NowMs();
            s.watch->WaitReadable(std::max(0L, std::min(1000L, long(next * 1000.0))));
        }
        const double end = e2e::NowMs();
        longest = std::max(longest, end - last);
        // The frames of the last moves, and the CPU time they take, still count.
        for (double settle = end + 100; e2e::NowMs() < settle;) {
            double at = 0;
            frames += s.watch->Poll(&at);
            s.watch->WaitReadable(1000);
        }
        const long ticks = bench::CpuTicks(s.pid) - before;
        // The thumb goes back where it began, for the next drag.
        XTestFakeMotionEvent(display_, -1, x, top, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XSync(display_, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const double seconds = (end - start) / 1000.0;
        return Figures::Drag{moves / seconds, frames / seconds, longest, bench::TicksToMs(ticks)};
    }

    // Resizes a window to the other of its two sizes and times it until its view, the part
    // that both sizes show, has been drawn again; -1 on a time-out.
    double ResizeOnce(Subject& s, bool smaller)
    {
        s.watch->Reset();
        const int w = smaller ? WIDTH - RESIZE_STEP : WIDTH, h = smaller ? HEIGHT - RESIZE_STEP : HEIGHT;
        double start = e2e::NowMs();
        XResizeWindow(display_, s.window.id, w, h);
        XFlush(display_);
        if (!s.watch->WaitCovered(TIMEOUT_MS)) {
            return -1;
        }
        return (e2e::NowMs() - start) * 1000.0;
    }

    void Resizes(Subject& zanso, Subject& fill, Figures* f)
    {
        const ViewGeometry small(WIDTH - RESIZE_STEP, HEIGHT - RESIZE_STEP);
        std::vector<double> zansoTimes, fillTimes;
        for (Subject* s : {&zanso, &fill}) {
            XRaiseWindow(display_, s->window.id);
            XSync(display_, False);
            s->watch = std::make_unique<bench::DamageWatch>(display_, s->window.id, small.Box());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (int i = 0; i < RESIZES; i++) {
            for (Subject* s : {&zanso, &fill}) {
                XRaiseWindow(display_, s->window.id);
                XSync(display_, False);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                double us = ResizeOnce(*s, i % 2 == 0);
                if (us < 0) {
                    f->lostResizes += s == &zanso ? 1 : 0;
                    continue;
                }
                (s == &zanso ? zansoTimes : fillTimes).push_back(us);
            }
        }
        f->zansoResizeUs = bench::Median(zansoTimes);
        f->fillResizeUs = bench::Median(fillTimes);
        for (Subject* s : {&zanso, &fill}) {
            XResizeWindow(display_, s->window.id, WIDTH, HEIGHT);
        }
        XSync(display_, False);
    }

    e2e::XSession& session_;
    Display* display_;
    std::string zanso_, bare_;
};

// Prints one setting's figures and counts the bounds it misses.
int Report(const Figures& f, double memcpyUs)
{
    int failures = 0;
    auto verdict = [&failures](bool ok) {
        failures += ok ? 0 : 1;
        return ok ? "ok" : "MISSED";
    };
    const char* cores = f.cores.empty() ? "every core" : f.cores == "0" ? "one core" : "two cores";
    std::printf("== pinned to %s%s%s\n", cores, f.cores.empty() ? "" : ": taskset -c ", f.cores.c_str());
    const double step = bench::Median(f.zansoSteps), present = bench::Median(f.presentSteps),
                 fill = bench::Median(f.fillSteps);
    std::printf("arrow step %.0f us = %.2f x memcpy; bare present-only %.0f us, bare fill %.0f us; %d lost\n",
                step, step / memcpyUs, present, fill, f.lostSteps);
    std::printf("ratio arrow_step / bare_present_step = %.2f (bound %.2f) %s\n", step / present, ARROW_BOUND,
                verdict(step <= ARROW_BOUND * present && f.lostSteps == 0));
    std::printf(
        "CPU per arrow step %.0f us; bare present-only %.0f us, bare fill %.0f us: ratio to fill = %.2f "
        "(bound 1.00) %s\n",
        f.zansoStepCpuUs, f.presentStepCpuUs, f.fillStepCpuUs,
        f.fillStepCpuUs > 0 ? f.zansoStepCpuUs / f.fillStepCpuUs : 0.0,
        verdict(f.zansoStepCpuUs <= f.fillStepCpuUs));
    for (const Figures::Drag* d : {&f.slow, &f.fast}) {
        const bool bounded = d == &f.fast;
        const double ratio = d->framesPerSecond / d->movesPerSecond;
        std::printf(
            "thumb drag at %.0f moves/s: %.0f view frames/s = %.2f x the moves, longest gap %.1f ms, "
            "CPU %.0f ms for %.0f s%s",
            d->movesPerSecond, d->framesPerSecond, ratio, d->longestGapMs, d->cpuMs, DRAG_SECONDS,
            bounded ? "" : "\n");
        if (bounded) {
            std::printf(" (bounds %.2f x, %.0f ms, %.0f ms) %s\n", DRAG_FRAMES_BOUND, DRAG_GAP_BOUND_MS,
                        DRAG_CPU_BOUND_MS,
                        verdict(ratio >= DRAG_FRAMES_BOUND && d->longestGapMs <= DRAG_GAP_BOUND_MS &&
                                d->cpuMs <= DRAG_CPU_BOUND_MS));
        }
    }
    std::printf(
        "resize to presented %.0f us, bare fill window %.0f us: ratio = %.2f (bound %.2f) %s; %d lost\n",
        f.zansoResizeUs, f.fillResizeUs, f.fillResizeUs > 0 ? f.zansoResizeUs / f.fillResizeUs : 0.0,
        RESIZE_BOUND, verdict(f.zansoResizeUs <= RESIZE_BOUND * f.fillResizeUs && f.lostResizes == 0),
        f.lostResizes);
    return failures;
}

}  // namespace

int main(int argc, char** argv)
{
    if (int refused = bench::CheckProgramArgument("view_bench", argc, argv)) {
        return refused;
    }
    e2e::XSession session(WIDTH, HEIGHT);
    if (!session.Ok()) {
        std::fprintf(stderr, "view_bench: %s\n", session.Error().c_str());
        return 2;
    }
    Display* display = XOpenDisplay(session.DisplayName().c_str());
    if (display == nullptr) {
        std::fprintf(stderr, "view_bench: no second connection to %s\n", session.DisplayName().c_str());
        return 2;
    }
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        std::fprintf(stderr, "view_bench: the X server has no test extension\n");
        return 2;
    }
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string bare = exe.substr(0, exe.rfind('/') + 1) + "bare_window";
    const std::string map = bench::WriteMixedMap("view.map");
    Bench run(session, display, argv[1], bare);
    int failures = 0;
    for (const char* cores : {"", "0", "0,1"}) {
        Figures figures;
        if (!run.Run(cores, map, &figures)) {
            return 2;
        }
        failures += Report(figures, bench::MemcpyFrameUs(WIDTH, HEIGHT));
        std::fflush(stdout);
    }
    XCloseDisplay(display);
    return failures == 0 ? 0 : 1;
}
