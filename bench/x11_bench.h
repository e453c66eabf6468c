// What the benchmarks of the real program under Xvfb share: the map they open, the programs
// they start by turns, the damage that tells when a window has been drawn again, the CPU
// time a process has used and the memcpy of a frame that their bounds are measured against.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/x11_harness.h"
#include "tests/support/map_files.h"

namespace bench {

inline double Median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Microseconds of one copy of a width x height frame of 24-bit pixels, the median of nine runs
// of many copies.
inline double MemcpyFrameUs(int width, int height)
{
    std::vector<unsigned char> source(size_t(width) * height * 3, 0x5a), target(source.size(), 0);
    std::vector<double> runs;
    for (int run = 0; run < 9; run++) {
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

// A map a user makes: 400 x 400 cells, 30 % of them empty, the rest any chip.
inline std::string WriteMixedMap(const std::string& name)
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
    return testmap::WriteMap(name, 400, 400, cells);
}

// CPU time a process has used, user and system of all its threads, in clock ticks; -1 when
// it cannot be read.
inline long CpuTicks(pid_t pid)
{
    if (pid <= 0) {
        return -1;
    }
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

// CPU time all threads of a process have used so far, in nanoseconds, from the scheduler's
// own accounts, which are exact where the clock-tick counts are too coarse for a step.
inline long long CpuNs(pid_t pid)
{
    long long total = 0;
    std::error_code error;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        long long running = 0;
        if (schedstat >> running) {
            total += running;
        }
    }
    return total;
}

inline double TicksToMs(long ticks)
{
    return 1000.0 * double(ticks) / double(sysconf(_SC_CLK_TCK));
}

// A rectangle of window pixels: [left, right) by [top, bottom).
struct Box {
    int left, top, right, bottom;
};

// Watches the damage of one window on the benchmark's connection and tells when a rectangle
// of it has been drawn again in full: every row of it damaged across its whole width, by one
// rectangle or by several (a copy inside the window and the strip beside it). The damage
// object lives as long as the connection, which frees it when it closes; a watch may outlive
// the connection.
class DamageWatch {
public:
    DamageWatch(Display* display, Window window, Box watched)
        : display_(display), watched_(watched), rows_(size_t(std::max(0, watched.bottom - watched.top)), 0)
    {
        int error = 0;
        if (!XDamageQueryExtension(display, &event_, &error)) {
            return;
        }
        damage_ = XDamageCreate(display, window, XDamageReportRawRectangles);
        XSync(display, False);
    }
    DamageWatch(const DamageWatch&) = delete;
    DamageWatch& operator=(const DamageWatch&) = delete;

    bool Ok() const { return damage_ != 0; }
    // Forgets the damage reported so far, also what is still on the way.
    void Reset()
    {
        XSync(display_, False);
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
        }
        Restart();
    }
    // Takes the damage that has arrived, without waiting; returns how many times the
    // rectangle was covered in full, each time starting over, and the time of the last.
    int Poll(double* lastCoveredMs)
    {
        int covered = 0;
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == event_ + XDamageNotify &&
                Take(reinterpret_cast<XDamageNotifyEvent&>(event).area)) {
                covered++;
                *lastCoveredMs = e2e::NowMs();
                Restart();
            }
        }
        return covered;
    }
    // Waits until the rectangle has been covered once since the last Reset; false on a
    // time-out.
    bool WaitCovered(int timeoutMs)
    {
        const double end = e2e::NowMs() + timeoutMs;
        double at = 0;
        while (Poll(&at) == 0) {
            if (e2e::NowMs() > end) {
                return false;
            }
            WaitReadable(2000);
        }
        return true;
    }
    // Waits up to the given microseconds for the connection to bring something.
    void WaitReadable(long microseconds)
    {
        if (XPending(display_) > 0) {
            return;
        }
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(ConnectionNumber(display_), &readable);
        timeval wait{microseconds / 1000000, microseconds % 1000000};
        select(ConnectionNumber(display_) + 1, &readable, nullptr, nullptr, &wait);
    }

private:
    void Restart()
    {
        std::fill(rows_.begin(), rows_.end(), 0);
        coveredRows_ = 0;
    }
    // Notes one damaged rectangle; true once every row has been covered.
    bool Take(const XRectangle& area)
    {
        if (area.x > watched_.left || area.x + area.width < watched_.right) {
            return false;
        }
        int top = std::max<int>(area.y, watched_.top),
            bottom = std::min<int>(area.y + area.height, watched_.bottom);
        for (int y = top; y < bottom; y++) {
            uint8_t& row = rows_[size_t(y - watched_.top)];
            coveredRows_ += row == 0 ? 1 : 0;
            row = 1;
        }
        return !rows_.empty() && coveredRows_ >= rows_.size();
    }

    Display* display_;
    Box watched_;
    std::vector<uint8_t> rows_;
    size_t coveredRows_ = 0;
    int event_ = 0;
    Damage damage_ = 0;
};

// Starts a program, waits for its window and moves it over the given part of the screen;
// false with the reason on standard error.
inline bool OpenWindow(e2e::XSession& session, Display* display, const std::string& program,
                       const std::vector<std::string>& args, const std::string& title, int width, int height,
                       pid_t* pid, e2e::WindowInfo* window)
{
    *pid = session.Spawn(program, args);
    if (*pid <= 0 || !session.WaitWindow(title, 10000, window)) {
        std::fprintf(stderr, "no window titled %s appeared (%s)\n", title.c_str(), session.Error().c_str());
        return false;
    }
    // A window reaching past the screen's edge would be drawn, and damaged, only in its part on
    // the screen.
    XMoveResizeWindow(display, window->id, 0, 0, width, height);
    XSync(display, False);
    for (double end = e2e::NowMs() + 5000; e2e::NowMs() < end;) {
        if (session.Refresh(window) && window->x == 0 && window->y == 0 && window->width == width &&
            window->height == height) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::fprintf(stderr, "%s did not take %d x %d at the screen's corner (%d x %d at %d, %d)\n",
                 title.c_str(), width, height, window->width, window->height, window->x, window->y);
    return false;
}

}  // namespace bench
