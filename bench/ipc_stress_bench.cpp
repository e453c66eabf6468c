// Other processes pressing on the running copy, measured on the real program under Xvfb in one
// run. First peers that connect and say nothing: eight of them are kept connected for six
// seconds while the view's down arrow is clicked, and every click must repaint the view within
// 100 ms, beside the same clicks with no such peer. Then a flood: 3000 hand-overs of files that
// do not exist, up to a thousand at a time; afterwards the program must be alive with at most
// one message box, its resident memory within 10 % of before and its descriptors back where
// they were once every request has been answered, and the map must still be there once the
// boxes are closed.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/program_argument.h"
#include "bench/x11_bench.h"
#include "platform/ipc/ipc_internal.h"
#include "tests/e2e/x11_harness.h"
#include "tests/support/layout.h"
#include "tests/support/map_files.h"

namespace {

constexpr int WIDTH = 800, HEIGHT = 600;
constexpr int SILENT_PEERS = 8;
constexpr int SILENT_MS = 6000;
constexpr int CLICK_GAP_MS = 150;
constexpr double CLICK_BOUND_MS = 100;
constexpr int BASELINE_CLICKS = 20;
constexpr int FLOOD_REQUESTS = 3000;
constexpr int FLOOD_AT_ONCE = 1000;
constexpr int FLOOD_REQUEST_TIMEOUT_MS = 15000;
constexpr double RSS_BOUND = 1.10;
constexpr char TITLE[] = "Zanso  <ipc-bench.map>";

long StatusKb(pid_t pid, const char* field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::atol(line.c_str() + strlen(field));
        }
    }
    return -1;
}

int Descriptors(pid_t pid)
{
    std::error_code error;
    int count = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        count++;
    }
    return error ? -1 : count;
}

// User and system time of the process, all threads, in milliseconds.
double CpuMs(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return 0;
    }
    std::vector<std::string> fields;
    size_t at = close + 2;
    while (at < text.size()) {
        size_t space = text.find(' ', at);
        fields.push_back(text.substr(at, space - at));
        at = space == std::string::npos ? text.size() : space + 1;
    }
    // Fields 14 and 15 of the line (utime, stime), counted from the state after the name.
    if (fields.size() < 13) {
        return 0;
    }
    return (std::atof(fields[11].c_str()) + std::atof(fields[12].c_str())) * 1000.0 / sysconf(_SC_CLK_TCK);
}

// Waits for damage to the view's rectangle on a connection of its own.
class DamageWatch {
public:
    DamageWatch(Display* display, Window window, int left, int top, int right, int bottom)
        : display_(display), left_(left), top_(top), right_(right), bottom_(bottom)
    {
        int error = 0;
        if (XDamageQueryExtension(display, &event_, &error)) {
            damage_ = XDamageCreate(display, window, XDamageReportRawRectangles);
        }
        XSync(display, False);
    }
    bool Ok() const { return damage_ != 0; }
    void Reset()
    {
        XSync(display_, False);
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
        }
    }
    // Milliseconds from `start` until the view is damaged, or -1 on a time-out.
    double WaitDamage(double start, int timeoutMs)
    {
        for (;;) {
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == event_ + XDamageNotify) {
                    const XRectangle& a = reinterpret_cast<XDamageNotifyEvent&>(event).area;
                    if (a.x < right_ && a.x + a.width > left_ && a.y < bottom_ && a.y + a.height > top_) {
                        return e2e::NowMs() - start;
                    }
                }
            }
            if (e2e::NowMs() - start > timeoutMs) {
                return -1;
            }
            pollfd p = {ConnectionNumber(display_), POLLIN, 0};
            poll(&p, 1, 2);
        }
    }

private:
    Display* display_;
    int left_, top_, right_, bottom_;
    int event_ = 0;
    Damage damage_ = 0;
};

std::string SocketPath(const std::string& runtime)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(runtime + "/zanso", error)) {
        if (entry.path().extension() == ".sock") {
            return entry.path().string();
        }
    }
    return std::string();
}

// A non-blocking connection to the socket; -1 when it cannot be made right now.
int ConnectTo(const std::string& path)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// True when the other end has closed the connection.
bool Dropped(int fd)
{
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) {
        return false;
    }
    char byte;
    return recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

struct Clicks {
    std::vector<double> ms;
    int lost = 0;
};

void Click(Display* display, DamageWatch& watch, Clicks* clicks)
{
    watch.Reset();
    double start = e2e::NowMs();
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    double ms = watch.WaitDamage(start, 10000);
    if (ms < 0) {
        clicks->lost++;
    } else {
        clicks->ms.push_back(ms);
    }
}

struct Flood {
    int answered = 0, refused = 0, dropped = 0, unanswered = 0;
    double ms = 0;
};

// Sends the requests, up to FLOOD_AT_ONCE connections at a time, and reads every answer.
Flood SendFlood(const std::string& path)
{
    struct Peer {
        int fd;
        double since;
        size_t got;
        uint8_t reply[ipc::REPLY_SIZE];
    };
    Flood flood;
    double start = e2e::NowMs();
    std::vector<Peer> peers;
    int sent = 0;
    while (sent < FLOOD_REQUESTS || !peers.empty()) {
        while (sent < FLOOD_REQUESTS && (int)peers.size() < FLOOD_AT_ONCE) {
            int fd = ConnectTo(path);
            if (fd < 0) {
                break;  // the backlog is full; the running copy takes them as it can
            }
            ipc::Request request;
            request.op = ipc::Op::CopyData;
            std::string name = "/nonexistent/" + std::to_string(sent);
            request.payload.assign(name.begin(), name.end());
            request.payload.push_back(0);
            std::vector<uint8_t> bytes = ipc::EncodeRequest(request);
            if (send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != (ssize_t)bytes.size()) {
                close(fd);
                flood.dropped++;
            } else {
                peers.push_back(Peer{fd, e2e::NowMs(), 0, {}});
            }
            sent++;
        }
        std::vector<pollfd> waits;
        for (const Peer& p : peers) {
            waits.push_back(pollfd{p.fd, POLLIN, 0});
        }
        poll(waits.data(), waits.size(), 5);
        for (size_t i = 0; i < peers.size();) {
            Peer& p = peers[i];
            bool done = false;
            if (waits[i].revents != 0) {
                ssize_t n = recv(p.fd, p.reply + p.got, sizeof(p.reply) - p.got, MSG_DONTWAIT);
                if (n > 0) {
                    p.got += (size_t)n;
                }
                if (p.got == sizeof(p.reply)) {
                    (memcmp(p.reply, "ZWB1", 4) == 0 ? flood.refused : flood.answered)++;
                    done = true;
                } else if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                    flood.dropped++;
                    done = true;
                }
            } else if (e2e::NowMs() - p.since > FLOOD_REQUEST_TIMEOUT_MS) {
                flood.unanswered++;
                done = true;
            }
            if (done) {
                close(p.fd);
                peers[i] = peers.back();
                waits[i] = waits.back();
                peers.pop_back();
                waits.pop_back();
            } else {
                i++;
            }
        }
    }
    flood.ms = e2e::NowMs() - start;
    return flood;
}

// The message boxes the program shows: windows titled exactly "Zanso".
std::vector<e2e::WindowInfo> Boxes(e2e::XSession& session)
{
    std::vector<e2e::WindowInfo> boxes;
    for (const e2e::WindowInfo& w : session.FindWindows("Zanso")) {
        if (w.title == "Zanso" && w.mapped) {
            boxes.push_back(w);
        }
    }
    return boxes;
}

// Closes the message boxes one after another with Enter, as a user would; the number closed.
int CloseBoxes(e2e::XSession& session, int most)
{
    int closed = 0;
    for (double end = e2e::NowMs() + 30000; closed < most && e2e::NowMs() < end;) {
        std::vector<e2e::WindowInfo> boxes = Boxes(session);
        if (boxes.empty()) {
            // The next waiting hand-over may be about to show its box.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (Boxes(session).empty()) {
                break;
            }
            continue;
        }
        session.Focus(boxes.front());
        session.Key("Return");
        for (double gone = e2e::NowMs() + 3000; e2e::NowMs() < gone;) {
            std::vector<e2e::WindowInfo> now = Boxes(session);
            if (now.empty() || now.front().id != boxes.front().id) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        closed++;
    }
    return closed;
}

bool Alive(pid_t pid)
{
    support::Ending ending;
    return !support::Ended(pid, &ending);
}

}  // namespace

int main(int argc, char** argv)
{
    if (int refused = bench::CheckProgramArgument("ipc_stress_bench", argc, argv)) {
        return refused;
    }
    // A thousand connections at once need more descriptors than the usual soft limit.
    rlimit files;
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    e2e::XSession session(1024, 768);
    if (!session.Ok()) {
        std::fprintf(stderr, "ipc_stress_bench: %s\n", session.Error().c_str());
        return 2;
    }
    Display* display = XOpenDisplay(session.DisplayName().c_str());
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (display == nullptr || !XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        std::fprintf(stderr, "ipc_stress_bench: no second connection with the test extension\n");
        return 2;
    }
    char runtime[] = "/tmp/zanso-ipc-bench-XXXXXX";
    if (mkdtemp(runtime) == nullptr) {
        return 2;
    }
    setenv("XDG_RUNTIME_DIR", runtime, 1);
    std::vector<testmap::MapCell> cells;
    for (int i = 0; i < 400; i++) {
        cells.push_back({i, i, 1 + i % 44});
    }
    std::string map = testmap::WriteMap("ipc-bench.map", 400, 400, cells);
    pid_t pid = session.Spawn(argv[1], {map});
    e2e::WindowInfo window;
    if (pid <= 0 || !session.WaitWindow(TITLE, 10000, &window)) {
        std::fprintf(stderr, "ipc_stress_bench: the program's window did not appear\n");
        return 1;
    }
    XMoveResizeWindow(display, window.id, 0, 0, WIDTH, HEIGHT);
    XSync(display, False);
    for (double end = e2e::NowMs() + 5000; e2e::NowMs() < end;) {
        if (session.Refresh(&window) && window.width == WIDTH && window.height == HEIGHT) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::string socketPath = SocketPath(runtime);
    if (socketPath.empty()) {
        std::fprintf(stderr, "ipc_stress_bench: the program published no socket in %s\n", runtime);
        return 1;
    }
    namespace layout = support::layout;
    const int viewTop = layout::MENU_BAR_HEIGHT + layout::PaletteHeight(WIDTH) + layout::VIEW_EDGE;
    const int viewRight = WIDTH - layout::VIEW_EDGE - layout::SCROLL_BAR;
    const int viewBottom = HEIGHT - layout::VIEW_EDGE - layout::SCROLL_BAR;
    DamageWatch watch(display, window.id, layout::VIEW_EDGE, viewTop, viewRight, viewBottom);
    if (!watch.Ok()) {
        std::fprintf(stderr, "ipc_stress_bench: the X server has no damage extension\n");
        return 2;
    }
    // The pointer rests on the vertical scroll bar's down arrow.
    XTestFakeMotionEvent(display, -1, window.x + viewRight + layout::SCROLL_BAR / 2,
                         window.y + viewBottom - layout::SCROLL_BAR / 2, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    // Clicks with no other process about, then with eight silent peers held the whole time.
    Clicks bare, held;
    double cpu = CpuMs(pid);
    for (int i = 0; i < BASELINE_CLICKS; i++) {
        Click(display, watch, &bare);
        std::this_thread::sleep_for(std::chrono::milliseconds(CLICK_GAP_MS));
    }
    double bareCpu = CpuMs(pid) - cpu;
    std::vector<int> silent;
    int reconnects = 0;
    cpu = CpuMs(pid);
    double end = e2e::NowMs() + SILENT_MS;
    while (e2e::NowMs() < end) {
        for (int& fd : silent) {
            if (Dropped(fd)) {
                close(fd);
                fd = ConnectTo(socketPath);
                reconnects++;
            }
        }
        while ((int)silent.size() < SILENT_PEERS) {
            silent.push_back(ConnectTo(socketPath));
        }
        Click(display, watch, &held);
        std::this_thread::sleep_for(std::chrono::milliseconds(CLICK_GAP_MS));
    }
    double heldCpu = CpuMs(pid) - cpu;
    for (int fd : silent) {
        if (fd >= 0) {
            close(fd);
        }
    }
    double worst = held.ms.empty() ? 1e9 : *std::max_element(held.ms.begin(), held.ms.end());
    int failures = 0;
    std::printf(
        "clicks on the down arrow, press to repaint: alone median %.1f ms (%zu clicks, CPU %.0f ms); "
        "beside %d silent peers median %.1f ms, worst %.1f ms (%zu clicks, %d lost, %d reconnects, "
        "CPU %.0f ms)\n",
        bench::Median(bare.ms), bare.ms.size(), bareCpu, SILENT_PEERS, bench::Median(held.ms), worst,
        held.ms.size(), held.lost, reconnects, heldCpu);
    std::printf(
        "ratio worst_click_with_silent_peers / bound = %.2f (bound %.0f ms) %s; median with / alone = %.2f\n",
        worst / CLICK_BOUND_MS, CLICK_BOUND_MS, worst <= CLICK_BOUND_MS && held.lost == 0 ? "ok" : "TOO SLOW",
        bench::Median(held.ms) / std::max(bench::Median(bare.ms), 0.001));
    failures += worst <= CLICK_BOUND_MS && held.lost == 0 ? 0 : 1;

    // The flood. One failed hand-over first, its box closed, so that what the first box loads
    // (its font, its surface) is in the figures of before.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the silent peers' deadlines
    {
        int fd = ConnectTo(socketPath);
        ipc::Request request;
        request.op = ipc::Op::CopyData;
        std::string name = "/nonexistent/warm-up";
        request.payload.assign(name.begin(), name.end());
        request.payload.push_back(0);
        std::vector<uint8_t> bytes = ipc::EncodeRequest(request);
        if (fd >= 0 && send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == (ssize_t)bytes.size()) {
            pollfd p = {fd, POLLIN, 0};
            poll(&p, 1, 5000);
        }
        if (fd >= 0) {
            close(fd);
        }
        for (double wait = e2e::NowMs() + 5000; Boxes(session).empty() && e2e::NowMs() < wait;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        CloseBoxes(session, 1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    long rssBefore = StatusKb(pid, "VmRSS:");
    int fdsBefore = Descriptors(pid);
    cpu = CpuMs(pid);
    Flood flood = SendFlood(socketPath);
    double floodCpu = CpuMs(pid) - cpu;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    bool alive = Alive(pid);
    size_t boxes = Boxes(session).size();
    long rssAfter = StatusKb(pid, "VmRSS:");
    int fdsAfter = Descriptors(pid);
    std::printf(
        "flood of %d hand-overs of missing files: %d answered, %d refused, %d dropped, %d unanswered "
        "in %.0f ms (program CPU %.0f ms)\n",
        FLOOD_REQUESTS, flood.answered, flood.refused, flood.dropped, flood.unanswered, flood.ms, floodCpu);
    double rssRatio = rssBefore > 0 ? (double)rssAfter / rssBefore : 0;
    bool floodOk =
        alive && boxes <= 1 && rssRatio <= RSS_BOUND && fdsAfter == fdsBefore && flood.unanswered == 0;
    std::printf(
        "after it: %s, %zu message box(es) open, RSS %ld kB after / %ld kB before = %.3f (bound %.2f), "
        "descriptors %d after / %d before %s\n",
        alive ? "alive" : "DEAD", boxes, rssAfter, rssBefore, rssRatio, RSS_BOUND, fdsAfter, fdsBefore,
        floodOk ? "ok" : "FAILED");
    failures += floodOk ? 0 : 1;
    // The screen as the user finds it after the flood, to look at.
    if (const char* shot = getenv("IPC_STRESS_SCREENSHOT")) {
        session.CaptureScreen().SavePng(shot);
    }

    // The boxes of the hand-overs that waited their turn, closed one by one; the map stays.
    int closed = CloseBoxes(session, 100);
    e2e::WindowInfo still;
    bool mapKept = Alive(pid) && session.WaitWindow(TITLE, 2000, &still) && still.id == window.id &&
                   session.WaitPixel(still, layout::PAINTED_X, layout::PAINTED_Y, layout::GRID, 2000);
    std::printf("closed %d further box(es) one at a time; the map is %s, descriptors %d\n", closed,
                mapKept ? "still there" : "LOST", Descriptors(pid));
    failures += mapKept ? 0 : 1;

    session.RequestClose(window);
    session.WaitExit(pid, 5000);
    std::filesystem::remove_all(runtime);
    XCloseDisplay(display);
    return failures == 0 ? 0 : 1;
}
