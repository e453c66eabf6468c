// Start-up of the real program under Xvfb: the time from process start to the painted main
// window, and the resident memory a second later; medians of several runs, with a full
// 400 x 400 map loaded and without a map.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/x11_harness.h"
#include "tests/support/layout.h"
#include "tests/support/map_files.h"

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
    return testmap::WriteMap("startup.map", 400, 400, cells);
}

// One start of the program up to its painted window; false with the reason when the program
// could not be started or its window did not appear.
bool Measure(e2e::XSession& session, const std::string& program, const std::vector<std::string>& args,
             double* ms, double* mb, std::string* error)
{
    using namespace support::layout;
    double start = e2e::NowMs();
    pid_t pid = session.Spawn(program, args);
    if (pid <= 0) {
        *error = session.Error();
        return false;
    }
    e2e::WindowInfo window;
    bool shown = session.WaitWindow("Zanso", 5000, &window) &&
                 session.WaitPixel(window, PAINTED_X, PAINTED_Y, GRID, 5000);
    *ms = e2e::NowMs() - start;
    if (shown) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        *mb = ResidentMb(pid);
        session.RequestClose(window);
    } else {
        *error = "no painted window titled Zanso appeared within 10 s of starting " + program;
    }
    session.WaitExit(pid, 3000);
    return shown;
}

bool IsExecutableFile(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISREG(info.st_mode) && access(path, X_OK) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Scripts hand every benchmark the flags of the Google Benchmark programs; this one takes
    // only the program to measure, and says so in one line rather than taking a flag for it.
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "startup_bench: usage: startup_bench PATH_TO_ZANSO (%s)\n",
                     argc < 2 ? "the program to measure is missing" : "no other argument or flag is taken");
        return 2;
    }
    if (!IsExecutableFile(argv[1])) {
        std::fprintf(stderr, "startup_bench: %s is not an executable file\n", argv[1]);
        return 2;
    }
    e2e::XSession session;
    if (!session.Ok()) {
        std::fprintf(stderr, "startup_bench: %s\n", session.Error().c_str());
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
            std::string error;
            if (!Measure(session, argv[1], args, &ms, &mb, &error)) {
                std::fprintf(stderr, "startup_bench: %s\n", error.c_str());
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
    return failures == 0 ? 0 : 1;
}
