// Start-up of the real program under Xvfb: the time from process start to the painted main
// window, and the resident memory a second later; medians of several runs, with a full
// 400 x 400 map loaded and without a map.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/x11_harness.h"
#include "tests/map_bytes.h"

namespace {

constexpr double TARGET_MS = 80.0;
constexpr double TARGET_MB = 30.0;
constexpr int RUNS = 9;

double ResidentMb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return -1;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string WriteFullMap()
{
    std::vector<testmap::MapCell> cells;
    for (int row = 0; row < 400; row++) {
        for (int column = 0; column < 400; column++) {
            cells.push_back({column, row, (row * 400 + column) % 44 + 1});
        }
    }
    return testmap::WriteMap("/tmp/", "startup.map", 400, 400, cells);
}

bool Measure(e2e::XSession& session, const std::string& program, const std::vector<std::string>& args,
             double* ms, double* mb)
{
    double start = e2e::NowMs();
    pid_t pid = session.Spawn(program, args);
    e2e::WindowInfo window;
    // Painted: the first column's grid-coloured outline in the view has reached the screen.
    bool shown = pid > 0 && session.WaitWindow("Zanso", 5000, &window) &&
                 session.WaitPixel(window, 2 + 3, 22 + 10, 0x646400, 5000);
    *ms = e2e::NowMs() - start;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    *mb = ResidentMb(pid);
    if (shown) {
        session.RequestClose(window);
    }
    session.WaitExit(pid, 3000);
    return shown;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PATH_TO_ZANSO\n", argv[0]);
        return 2;
    }
    e2e::XSession session;
    if (!session.Ok()) {
        std::fprintf(stderr, "startup_bench: Xvfb did not start\n");
        return 2;
    }
    std::string map = WriteFullMap();
    int failures = 0;
    for (bool withMap : {false, true}) {
        std::vector<double> times, sizes;
        for (int run = 0; run < RUNS; run++) {
            double ms = 0, mb = 0;
            std::vector<std::string> args;
            if (withMap) {
                args.push_back(map);
            }
            if (!Measure(session, argv[1], args, &ms, &mb)) {
                std::fprintf(stderr, "startup_bench: the window did not appear\n");
                return 1;
            }
            times.push_back(ms);
            sizes.push_back(mb);
        }
        double ms = Median(times), mb = Median(sizes);
        std::printf(
            "%-22s painted window %6.1f ms (target %.0f, ratio %.2f)  resident %5.1f MB (target %.0f, ratio "
            "%.2f)\n",
            withMap ? "400 x 400 map loaded:" : "no map:", ms, TARGET_MS, ms / TARGET_MS, mb, TARGET_MB,
            mb / TARGET_MB);
        failures += (ms > TARGET_MS || mb > TARGET_MB) ? 1 : 0;
    }
    unlink(map.c_str());
    return failures == 0 ? 0 : 1;
}
