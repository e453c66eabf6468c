// Start-up of the real program under Xvfb: the time from process start to the painted main
// window, and the resident memory a second later; medians of several runs, with a full
// 400 x 400 map loaded and without a map. Each is judged against a bare SDL2 program that opens
// a window of the same size through the same window surface and paints it once, run by turns
// with the editor so that both meet the same load on the machine.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/program_argument.h"
#include "tests/e2e/x11_harness.h"
#include "tests/support/layout.h"
#include "tests/support/map_files.h"

namespace {

constexpr double TIME_BOUND = 1.5;
constexpr double MEMORY_BOUND = 2.0;
constexpr int RUNS = 9;
constexpr char BARE_TITLE[] = "Bare window";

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
    return testmap::WriteMap("startup.map", 400, 400, cells);
}

// One start of a program up to its painted window; false with the reason when the program
// could not be started or its window did not appear. The bare window is all grid-coloured.
bool Measure(e2e::XSession& session, const std::string& program, const std::vector<std::string>& args,
             const std::string& title, double* ms, double* mb, std::string* error)
{
    using namespace support::layout;
    double start = e2e::NowMs();
    // What the measured programs print (an X error as a window goes away, say) is not the
    // benchmark's to report: it says in one line of its own what went wrong.
    support::SpawnOptions quiet;
    quiet.quietStderr = true;
    pid_t pid = session.Spawn(program, args, quiet);
    if (pid <= 0) {
        *error = session.Error();
        return false;
    }
    e2e::WindowInfo window;
    bool shown = session.WaitWindow(title, 5000, &window) &&
                 session.WaitPixel(window, PAINTED_X, PAINTED_Y, GRID, 5000);
    *ms = e2e::NowMs() - start;
    if (shown) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        *mb = ResidentMb(pid);
        session.RequestClose(window);
    } else {
        *error = "no painted window titled " + title + " appeared within 10 s of starting " + program;
    }
    session.WaitExit(pid, 3000);
    return shown;
}

}  // namespace

int main(int argc, char** argv)
{
    if (int refused = bench::CheckProgramArgument("startup_bench", argc, argv)) {
        return refused;
    }
    e2e::XSession session;
    if (!session.Ok()) {
        std::fprintf(stderr, "startup_bench: %s\n", session.Error().c_str());
        return 2;
    }
    std::string map = WriteFullMap();
    std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string bare = exe.substr(0, exe.rfind('/') + 1) + "bare_window";
    const std::vector<std::string> bareArgs = {"345", "400", "646400"};
    int failures = 0;
    for (bool withMap : {false, true}) {
        std::vector<double> times, sizes, bareTimes, bareSizes;
        for (int run = 0; run < RUNS; run++) {
            double ms = 0, mb = 0, bareMs = 0, bareMb = 0;
            std::vector<std::string> args;
            if (withMap) {
                args.push_back(map);
            }
            std::string error;
            if (!Measure(session, bare, bareArgs, BARE_TITLE, &bareMs, &bareMb, &error) ||
                !Measure(session, argv[1], args, "Zanso", &ms, &mb, &error)) {
                std::fprintf(stderr, "startup_bench: %s\n", error.c_str());
                return 1;
            }
            times.push_back(ms);
            sizes.push_back(mb);
            bareTimes.push_back(bareMs);
            bareSizes.push_back(bareMb);
        }
        double ms = Median(times), mb = Median(sizes);
        double bareMs = Median(bareTimes), bareMb = Median(bareSizes);
        std::printf(
            "%-22s painted window %6.1f ms (bare %.1f, ratio %.2f, bound %.1f)  resident %5.1f MB (bare "
            "%.1f, "
            "ratio %.2f, bound %.1f)\n",
            withMap ? "400 x 400 map loaded:" : "no map:", ms, bareMs, ms / bareMs, TIME_BOUND, mb, bareMb,
            mb / bareMb, MEMORY_BOUND);
        failures += (ms > TIME_BOUND * bareMs || mb > MEMORY_BOUND * bareMb) ? 1 : 0;
    }
    return failures == 0 ? 0 : 1;
}
