// Start-up of the Windows program under Wine against the Linux program under the same Xvfb,
// run by turns: the time from process start to the main window with its map drawn, with a
// full 400 x 400 map, and the CPU time that took (all threads of the program, and under Wine
// also the prefix's server); medians of nine runs each. Wine is not Windows: the figures are
// for the record, and no bound is held.
//
//   build/bench/wine_startup_bench build/zanso build-windows/zanso.exe
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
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

// The user and system time a process has used so far, all its threads, in milliseconds.
double CpuMs(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t end = text.rfind(')');
    if (pid <= 0 || end == std::string::npos) {
        return 0;
    }
    // After the command's closing parenthesis: state, then fields 4 to 13, then utime and stime.
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    double ticks = 0;
    for (int k = 3; k <= 15 && fields >> field; k++) {
        if (k >= 14) {
            ticks += std::stod(field);
        }
    }
    return ticks * 1000.0 / sysconf(_SC_CLK_TCK);
}

// One start up to the drawn map; the milliseconds, or a negative number when the window or
// its map did not appear within 30 s, and the CPU time of the program and of `helper`.
double Measure(e2e::XSession& session, const std::function<pid_t()>& startProgram, const std::string& title,
               pid_t helper, double* cpuMs)
{
    double helperBefore = helper > 0 ? CpuMs(helper) : 0;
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
        *cpuMs = CpuMs(pid) + (helper > 0 ? CpuMs(helper) - helperBefore : 0);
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
    std::vector<double> native, wine, nativeCpu, wineCpu;
    support::SpawnOptions quiet;
    quiet.quietStderr = true;
    for (int run = 0; run < RUNS; run++) {
        double lc = 0, wc = 0;
        auto startNative = [&] {
            return session.Spawn(argv[1], {map}, quiet);
        };
        auto startWine = [&] {
            return prefix.Spawn({argv[2], winetest::WindowsPath(map)});
        };
        double l = Measure(session, startNative, title, -1, &lc);
        double w = Measure(session, startWine, title, prefix.Server(), &wc);
        if (l < 0 || w < 0) {
            std::fprintf(stderr, "wine_startup_bench: run %d: no drawn map within 30 s (%s)\n", run,
                         l < 0 ? "Linux" : "Wine");
            return 1;
        }
        native.push_back(l);
        wine.push_back(w);
        nativeCpu.push_back(lc);
        wineCpu.push_back(wc);
    }
    double l = Median(native), w = Median(wine), lc = Median(nativeCpu), wc = Median(wineCpu);
    std::printf("400 x 400 map, start to drawn map: Wine %.1f ms, Linux %.1f ms, ratio %.2f\n", w, l, w / l);
    std::printf("CPU time up to then: Wine %.1f ms (program and server), Linux %.1f ms, ratio %.2f\n", wc, lc,
                lc > 0 ? wc / lc : 0.0);
    return 0;
}
