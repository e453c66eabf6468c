// A second start that hands a file to the running copy, against a first start with the same
// file, both under Xvfb and interleaved in one run: the time from starting the process to
// the map being on the screen, medians of nine. The hand-over must take at most 1.2 times
// the first start.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/x11_harness.h"
#include "tests/support/layout.h"
#include "tests/support/map_files.h"

namespace {

constexpr double BOUND = 1.2;
constexpr int RUNS = 9;
// The centre of the cell in column 10 of the top row, in window pixels: an empty cell of the
// 20-column map, and the bare view beside the 8-column one.
constexpr int PROBE_X = support::layout::VIEW_LEFT + 3 + 16 * 10 + 8;
constexpr int PROBE_Y = support::layout::VIEW_TOP + 3 + 8;
using support::layout::CELL_GREY;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Each kind of start gets a runtime directory of its own, so a first start does not find
// the copy that the hand-overs go to.
std::string MakeRuntimeDir()
{
    char name[] = "/tmp/zanso-bench-XXXXXX";
    return mkdtemp(name) != nullptr ? name : "";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PATH_TO_ZANSO\n", argv[0]);
        return 2;
    }
    std::string program = argv[1];
    e2e::XSession session;
    if (!session.Ok()) {
        std::fprintf(stderr, "handover_bench: Xvfb did not start\n");
        return 2;
    }
    std::string small = testmap::WriteMap("handover-small.map", 8, 8, {});
    std::string large = testmap::WriteMap("handover-large.map", 20, 20, {});
    std::string firstDir = MakeRuntimeDir(), handDir = MakeRuntimeDir();

    setenv("XDG_RUNTIME_DIR", handDir.c_str(), 1);
    pid_t running = session.Spawn(program, {small});
    e2e::WindowInfo window;
    if (running <= 0 || !session.WaitWindow("Zanso  <handover-small.map>", 5000, &window) ||
        !session.WaitPixel(window, support::layout::PAINTED_X, support::layout::PAINTED_Y,
                           support::layout::GRID, 5000)) {
        std::fprintf(stderr, "handover_bench: the running copy did not appear\n");
        return 1;
    }
    uint32_t bare = session.Capture(window).At(PROBE_X, PROBE_Y);

    std::vector<double> firsts, handovers;
    for (int run = 0; run < RUNS; run++) {
        setenv("XDG_RUNTIME_DIR", firstDir.c_str(), 1);
        double start = e2e::NowMs();
        pid_t pid = session.Spawn(program, {large});
        e2e::WindowInfo shown;
        if (pid <= 0 || !session.WaitWindow("Zanso  <handover-large.map>", 5000, &shown) ||
            !session.WaitPixel(shown, PROBE_X, PROBE_Y, CELL_GREY, 5000)) {
            std::fprintf(stderr, "handover_bench: the first start did not show its map\n");
            return 1;
        }
        firsts.push_back(e2e::NowMs() - start);
        session.RequestClose(shown);
        session.WaitExit(pid, 3000);

        setenv("XDG_RUNTIME_DIR", handDir.c_str(), 1);
        start = e2e::NowMs();
        pid = session.Spawn(program, {large});
        if (pid <= 0 || !session.WaitPixel(window, PROBE_X, PROBE_Y, CELL_GREY, 5000)) {
            std::fprintf(stderr, "handover_bench: the hand-over did not reach the running copy\n");
            return 1;
        }
        handovers.push_back(e2e::NowMs() - start);
        session.WaitExit(pid, 3000);
        // Back to the small map for the next round; not timed.
        pid = session.Spawn(program, {small});
        session.WaitPixel(window, PROBE_X, PROBE_Y, bare, 5000);
        session.WaitExit(pid, 3000);
    }
    session.RequestClose(window);
    session.WaitExit(running, 3000);
    rmdir((firstDir + "/zanso").c_str());
    rmdir((handDir + "/zanso").c_str());
    rmdir(firstDir.c_str());
    rmdir(handDir.c_str());

    double first = Median(firsts), handover = Median(handovers);
    double ratio = handover / first;
    std::printf(
        "first start with the map %6.1f ms, hand-over of the same map %6.1f ms: ratio %.2f (bound %.1f)\n",
        first, handover, ratio, BOUND);
    return ratio <= BOUND ? 0 : 1;
}
