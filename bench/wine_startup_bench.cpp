// Start-up of the Windows program under Wine against the Linux program under the same Xvfb,
// run by turns: the time from process start to the main window with its map drawn, with a
// full 400 x 400 map; medians of nine runs each. Wine is not Windows: the figure is for the
// record, and no bound is held.
//
//   build/bench/wine_startup_bench build/zanso build-windows/zanso.exe
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/x11_harness.h"
#include "tests/support/map_files.h"
#include "tests/wine/wine_prefix.h"

namespace {

constexpr int RUNS = 9;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One start up to the drawn map; the milliseconds, or a negative number when the window or
// its map did not appear within 30 s.
double Measure(e2e::XSession& session, const std::function<pid_t()>& startProgram, const std::string& title)
{
    double start = e2e::NowMs();
    pid_t pid = startProgram();
    double ms = -1;
    e2e::WindowInfo window;
    if (pid > 0 && session.WaitWindow(title, 30000, &window)) {
        int x = 0, y = 0;
        while (e2e::NowMs() - start < 30000) {
            if (winetest::FindMapGrid(session.Capture(window), &x, &y)) {
                ms = e2e::NowMs() - start;
                break;
            }
            usleep(2000);
        }
        session.RequestClose(window);
    }
    if (pid > 0 && session.WaitExit(pid, 10000) != 0) {
        ms = -1;
    }
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: wine_startup_bench LINUX_PROGRAM WINDOWS_PROGRAM\n");
        return 2;
    }
    e2e::XSession session;
    if (!session.Ok()) {
        std::fprintf(stderr, "wine_startup_bench: %s\n", session.Error().c_str());
        return 2;
    }
    winetest::WinePrefix prefix;
    std::string error;
    if (!prefix.Start(session, &error)) {
        std::fprintf(stderr, "wine_startup_bench: %s\n", error.c_str());
        return 2;
    }
    std::vector<testmap::MapCell> cells;
    for (int row = 0; row < 400; row++) {
        for (int column = 0; column < 400; column++) {
            cells.push_back({column, row, (row * 400 + column) % 44 + 1});
        }
    }
    std::string map = testmap::WriteMap("startup.map", 400, 400, cells);
    const std::string title = "Zanso  <startup.map>";
    std::vector<double> native, wine;
    support::SpawnOptions quiet;
    quiet.quietStderr = true;
    for (int run = 0; run < RUNS; run++) {
        double l = Measure(
            session, [&] { return session.Spawn(argv[1], {map}, quiet); }, title);
        double w = Measure(
            session,
            [&] {
                return prefix.Spawn({argv[2], winetest::WindowsPath(map)});
            },
            title);
        if (l < 0 || w < 0) {
            std::fprintf(stderr, "wine_startup_bench: run %d: no drawn map within 30 s (%s)\n", run,
                         l < 0 ? "Linux" : "Wine");
            return 1;
        }
        native.push_back(l);
        wine.push_back(w);
    }
    double l = Median(native), w = Median(wine);
    std::printf("400 x 400 map, start to drawn map: Wine %.1f ms, Linux %.1f ms, ratio %.2f\n", w, l, w / l);
    return 0;
}
