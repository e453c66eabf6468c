// The real program on the Wayland driver under a headless weston of its own, in a private
// runtime folder: a module of the test's gives the compositor a seat whose keyboard and pointer
// the test drives, and tells what the compositor sees of the program's windows and cursor. The
// program opens the Edit menu and the size dialog from compositor keys, draws its menus and
// drop-down lists into their owner's buffer where the window manager puts them, shows its
// cursors, takes a file dragged from another client, fills a scale-2 output with whole pixels
// and exits 0 when the compositor closes its window. Also the fallback to X11 when the Wayland display
// has no seat or is not there.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "png/png_codec.h"
#include "tests/support/processes.h"
#include "tests/support/scratch.h"
#include "tests/support/xvfb.h"

namespace {

constexpr const char* SOCKET = "zanso-wayland";

struct Line {
    std::string what;
    unsigned id = 0;
    std::string detail;
};

std::vector<Line> ReadTrace(const std::string& path)
{
    std::vector<Line> lines;
    std::istringstream in(support::GetFile(path));
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream fields(text);
        Line line;
        fields >> line.what >> line.id >> line.detail;
        lines.push_back(line);
    }
    return lines;
}

// The index of the first line from `from` on that matches, or -1.
int Find(const std::vector<Line>& lines, const std::string& what, unsigned id, int from = 0)
{
    for (int i = std::max(0, from); i < (int)lines.size(); ++i) {
        if (lines[i].what == what && lines[i].id == id) {
            return i;
        }
    }
    return -1;
}

// The first surface of the kind the trace shows created, 0 when there is none.
unsigned Created(const std::vector<Line>& lines, const std::string& kind)
{
    for (const Line& line : lines) {
        if (line.what == "create" && line.detail == kind) {
            return line.id;
        }
    }
    return 0;
}

// Waits up to the time for the condition, looking every 20 ms.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

// Key codes of the compositor's input (evdev).
constexpr int KEY_ESCAPE = 1, KEY_LETTER_E = 18, KEY_LETTER_Z = 44, KEY_ALT = 56, KEY_F4 = 62;

// A window as the compositor sees it: its place and size in the desktop's logical pixels.
struct Window {
    int x = 0, y = 0, width = 0, height = 0, bufferScale = 0;
    std::string appId, title;
};

// The test's line to the compositor's module (tests/support/weston/weston_control.c).
class Control {
public:
    ~Control()
    {
        if (fd_ >= 0) {
            close(fd_);
        }
    }

    bool Connect(const std::string& path)
    {
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (fd_ < 0 || path.size() >= sizeof address.sun_path) {
            return false;
        }
        std::strcpy(address.sun_path, path.c_str());
        return connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }

    // Sends the command and returns the lines of its answer before "ok"; fails the test on
    // an error or a lost line.
    std::vector<std::string> Run(const std::string& command)
    {
        std::string line = command + "\n";
        std::vector<std::string> lines;
        if (write(fd_, line.data(), line.size()) != (ssize_t)line.size()) {
            ADD_FAILURE() << "the compositor's module took no command";
            return lines;
        }
        for (;;) {
            std::string answer;
            if (!ReadLine(&answer)) {
                ADD_FAILURE() << "the compositor's module did not answer " << command;
                return lines;
            }
            if (answer == "ok") {
                return lines;
            }
            if (answer.rfind("error", 0) == 0) {
                ADD_FAILURE() << command << ": " << answer;
                return lines;
            }
            lines.push_back(answer);
        }
    }

    void Key(int code)
    {
        Run("key " + std::to_string(code) + " down"), Run("key " + std::to_string(code) + " up");
    }
    void Chord(int modifier, int code)
    {
        Run("key " + std::to_string(modifier) + " down");
        Key(code);
        Run("key " + std::to_string(modifier) + " up");
    }
    void Move(int x, int y) { Run("move " + std::to_string(x) + " " + std::to_string(y)); }

    std::vector<Window> Windows()
    {
        std::vector<Window> windows;
        for (const std::string& line : Run("windows")) {
            std::istringstream in(line);
            std::string word;
            Window w;
            in >> word >> w.x >> w.y >> w.width >> w.height >> w.bufferScale >> w.appId;
            std::getline(in >> std::ws, w.title);
            windows.push_back(w);
        }
        return windows;
    }

    // The first window of the application whose title holds the text.
    bool FindWindow(const std::string& appId, const std::string& title, Window* found)
    {
        for (const Window& w : Windows()) {
            if (w.appId == appId && w.title.find(title) != std::string::npos) {
                *found = w;
                return true;
            }
        }
        return false;
    }

private:
    bool ReadLine(std::string* line)
    {
        line->clear();
        char c;
        while (read(fd_, &c, 1) == 1) {
            if (c == '\n') {
                return true;
            }
            *line += c;
        }
        return false;
    }

    int fd_ = -1;
};

// A screenshot of the compositor's output: its file and its pixels, 0x00RRGGBB.
struct Picture {
    std::string bytes;
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;

    uint32_t At(int x, int y) const { return pixels[(size_t)y * width + x] & 0xFFFFFF; }
    bool Holds(int x, int y, int w, int h) const
    {
        return x >= 0 && y >= 0 && x + w <= width && y + h <= height;
    }
};

// A rectangle of the screen.
struct Box {
    int x = 0, y = 0, width = 0, height = 0;

    bool Contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

// How many pixels of the area differ between two shots, leaving out the rectangle `except`.
int Changed(const Picture& a, const Picture& b, const Box& area, const Box& except = Box{})
{
    int count = 0;
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
            count += !except.Contains(x, y) && a.At(x, y) != b.At(x, y);
        }
    }
    return count;
}

// How many pixels of the rectangle's left column and of its top row (and its bottom row
// unless the rectangle is cut there), up to `rowWidth`, are not of the colour.
int OutlineOtherThan(const Picture& shot, const Box& box, int rowWidth, uint32_t colour, bool cut = false)
{
    int count = 0;
    for (int y = box.y; y < box.y + box.height; ++y) {
        count += shot.At(box.x, y) != colour;
    }
    for (int x = box.x; x < box.x + rowWidth; ++x) {
        count += shot.At(x, box.y) != colour;
        count += !cut && shot.At(x, box.y + box.height - 1) != colour;
    }
    return count;
}

// A popup as the trace tells its place: in its owner's pixels.
struct Placed {
    unsigned id = 0, owner = 0;
    int x = 0, y = 0, width = 0, height = 0;
};

struct WestonOptions {
    bool withSeat = true;  // load the module that gives the compositor a seat
    int scale = 1;
};

// A headless weston of the test's own; with the seat module unless told otherwise. The X
// server beside it is there for the program to fall back to.
class Weston {
public:
    ~Weston()
    {
        if (pid_ > 0) {
            support::Stop(pid_, 3000);
        }
    }

    bool Start(const std::string& runtime, const WestonOptions& options, std::string* why)
    {
#ifndef WESTON_CONTROL_MODULE
        if (options.withSeat) {
            *why = "the weston module was not built (libweston's development files are missing)";
            return false;
        }
#endif
        if (!xvfb_.Start(1024, 768, why)) {
            return false;
        }
        // The desktop fades in from black at its start, so slowly that two screenshots in a row
        // can be equal while it still brightens every pixel a little; it starts lit instead.
        const std::string config = runtime + "/weston.ini";
        support::PutFile(config, "[shell]\nstartup-animation=none\n");
        std::vector<std::string> args = {
            "XDG_RUNTIME_DIR=" + runtime, "weston", "--backend=headless-backend.so", "--use-pixman",
            "--config=" + config, "--socket=" + std::string(SOCKET), "--width=1280", "--height=960",
            "--scale=" + std::to_string(options.scale), "--idle-time=0",
            // For weston-screenshooter alone.
            "--debug"};
        std::string control = runtime + "/control";
#ifdef WESTON_CONTROL_MODULE
        if (options.withSeat) {
            args.insert(args.begin(), "ZANSO_WESTON_CONTROL=" + control);
            args.push_back("--modules=" WESTON_CONTROL_MODULE);
        }
#endif
        std::string error;
        pid_ = support::Spawn("env", args, &error, support::SpawnOptions{true, true});
        if (pid_ < 0) {
            *why = "weston cannot be started: " + error;
            return false;
        }
        std::string socket = runtime + "/" + SOCKET;
        struct stat info;
        if (!WaitFor([&] { return stat(socket.c_str(), &info) == 0; })) {
            *why = "weston did not open its socket within 10 s (is it installed?)";
            return false;
        }
        if (options.withSeat && !control_.Connect(control)) {
            *why = "weston's test module did not listen on " + control;
            return false;
        }
        return true;
    }

    const std::string& XDisplay() const
    {
        return xvfb_.Display();
    }
    Control& Input()
    {
        return control_;
    }

private:
    support::Xvfb xvfb_;
    pid_t pid_ = -1;
    Control control_;
};

// A program run through env: the variables to set or unset, the program and its arguments.
class Program {
public:
    ~Program()
    {
        if (pid_ > 0) {
            support::Stop(pid_, 3000);
        }
    }

    bool Start(const std::vector<std::string>& args)
    {
        std::string error;
        pid_ = support::Spawn("env", args, &error, support::SpawnOptions{true, true});
        if (pid_ < 0) {
            ADD_FAILURE() << error;
        }
        return pid_ > 0;
    }

    int Wait(int timeoutMs = 60000)
    {
        int code = support::WaitExit(pid_, timeoutMs);
        pid_ = -1;
        return code;
    }

private:
    pid_t pid_ = -1;
};

int RunProgram(std::vector<std::string> environment)
{
    environment.push_back(ZANSO_BINARY);
    Program program;
    return program.Start(environment) ? program.Wait() : -1;
}

// The names in a folder.
std::vector<std::string> FolderNames(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* folder = opendir(path.c_str())) {
        while (dirent* entry = readdir(folder)) {
            names.push_back(entry->d_name);
        }
        closedir(folder);
    }
    return names;
}

// The program on a weston of the test's, with its trace.
class WaylandProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime_.Ok());
        ASSERT_EQ(chmod(runtime_.Path().c_str(), 0700), 0);
    }

    // Starts weston and the program and waits for the main window's first frame.
    void Launch(const WestonOptions& options)
    {
        std::string why;
        if (!weston_.Start(runtime_.Path(), options, &why)) {
            GTEST_SKIP() << "no weston to run on: " << why;
        }
        trace_ = runtime_.Path("trace");
        std::vector<std::string> args = {"-u", "DISPLAY", "XDG_RUNTIME_DIR=" + runtime_.Path(),
                                         "WAYLAND_DISPLAY=" + std::string(SOCKET), "ZANSO_TRACE=" + trace_};
        // In the sanitizer build the graphics driver that SDL loads for a window on the
        // compositor, and unloads again before the leak check, leaves allocations that the
        // check can no longer name or tell apart; the program's own leaks are looked for on
        // X11 and on the headless backend instead.
        if (const char* sanitizer = std::getenv("ASAN_OPTIONS")) {
            args.push_back("ASAN_OPTIONS=" + std::string(sanitizer) + ":detect_leaks=0");
        }
        args.push_back(ZANSO_BINARY);
        ASSERT_TRUE(program_.Start(args));
        ASSERT_TRUE(WaitFor([&] { return Trace(); })) << "no trace written";
        ASSERT_EQ(lines_[0].detail, "wayland");
        main_ = Created(lines_, "normal");
        ASSERT_TRUE(WaitFor([&] { return Trace() && main_ != 0 && Find(lines_, "present", main_) >= 0; }))
            << "the main window never presented a frame";
        ASSERT_TRUE(WaitFor([&] { return Input().FindWindow("zanso", "Zanso", &window_); }))
            << "the compositor shows no window of the program";
    }

    // Reads the trace again; true when it has lines.
    bool Trace()
    {
        lines_ = ReadTrace(trace_);
        if (main_ == 0) {
            main_ = Created(lines_, "normal");
        }
        return !lines_.empty();
    }

    // Waits for a line of the trace from `from` on; its index, or -1.
    int AwaitLine(const std::string& what, unsigned id, int from = 0)
    {
        int at = -1;
        WaitFor([&] {
            Trace();
            at = Find(lines_, what, id, from);
            return at >= 0;
        });
        return at;
    }

    // Waits for a surface of the kind, newer than `after`, to show a frame; its id, or 0.
    unsigned AwaitShown(const std::string& kind, unsigned after = 0)
    {
        unsigned shown = 0;
        WaitFor([&] {
            Trace();
            for (const Line& line : lines_) {
                if (line.what == "create" && line.detail == kind && line.id > after &&
                    Find(lines_, "present", line.id) >= 0) {
                    shown = line.id;
                }
            }
            return shown != 0;
        });
        return shown;
    }

    // The last cursor the trace tells of.
    std::string LastCursor()
    {
        Trace();
        std::string last;
        for (const Line& line : lines_) {
            if (line.what == "cursor") {
                last = line.detail;
            }
        }
        return last;
    }

    Control& Input() { return weston_.Input(); }

    // The compositor's own screenshot of its output, decoded; false when none was taken.
    bool Shoot(Picture* shot)
    {
        for (const std::string& name : FolderNames(runtime_.Path())) {
            if (name.rfind("wayland-screenshot", 0) == 0) {
                unlink(runtime_.Path(name).c_str());
            }
        }
        Program shooter;
        if (!shooter.Start({"-C", runtime_.Path(), "XDG_RUNTIME_DIR=" + runtime_.Path(),
                            "WAYLAND_DISPLAY=" + std::string(SOCKET), "weston-screenshooter"}) ||
            shooter.Wait(20000) != 0) {
            return false;
        }
        for (const std::string& name : FolderNames(runtime_.Path())) {
            if (name.rfind("wayland-screenshot", 0) == 0) {
                shot->bytes = support::GetFile(runtime_.Path(name));
            }
        }
        return pngcodec::Decode(reinterpret_cast<const uint8_t*>(shot->bytes.data()), shot->bytes.size(),
                                &shot->pixels, &shot->width, &shot->height);
    }

    // Waits for the trace to place a popup of the program's, newer than `after`, and show a
    // frame of it; its id and place in its owner, or id 0.
    Placed AwaitPlaced(unsigned after)
    {
        Placed placed;
        WaitFor([&] {
            Trace();
            for (const Line& line : lines_) {
                if (line.what == "place" && line.id > after && Find(lines_, "present", line.id) >= 0 &&
                    std::sscanf(line.detail.c_str(), "%u:%d,%d,%dx%d", &placed.owner, &placed.x, &placed.y,
                                &placed.width, &placed.height) == 5) {
                    placed.id = line.id;
                }
            }
            return placed.id != 0;
        });
        return placed;
    }

    // A screenshot taken again until the area looks the same twice running: drawn and still.
    bool Settled(const Box& area, Picture* shot)
    {
        Picture last;
        return WaitFor([&] {
            bool same = Shoot(shot) && shot->Holds(area.x, area.y, area.width, area.height) &&
                        last.Holds(area.x, area.y, area.width, area.height) &&
                        Changed(last, *shot, area) == 0;
            last = *shot;
            return same;
        });
    }

    // How many windows of the program the compositor shows.
    int ProgramWindows()
    {
        int count = 0;
        for (const Window& w : Input().Windows()) {
            count += w.appId == "zanso";
        }
        return count;
    }

    // This weston gives the keyboard to nobody when a window of the program's own (a dialog,
    // a toplevel with the main window as parent) goes away, and offers no activation protocol
    // through which the program could hand it back, so the user clicks the main window again:
    // on the empty end of its menu bar, where a click does nothing.
    void Refocus()
    {
        Input().Move(window_.x + window_.width - 10, window_.y + 8);
        Input().Run("button down");
        Input().Run("button up");
    }

    // Escape closes the surface just shown, after its first frame; then the main window is
    // given the keyboard back.
    void CloseByEscape(unsigned id, const char* what)
    {
        int frame = Find(lines_, "present", id);
        Input().Key(KEY_ESCAPE);
        int gone = AwaitLine("destroy", id, frame);
        ASSERT_GT(gone, frame) << what << " did not close";
        Refocus();
    }

    support::ScratchFolder runtime_{"zanso-wayland"};
    Weston weston_;
    Program program_;
    std::string trace_;
    std::vector<Line> lines_;
    unsigned main_ = 0;
    Window window_;
};

TEST_F(WaylandProgram, OpensMenuAndDialogFromCompositorKeysAndExitsWhenTheCompositorClosesIt)
{
    Launch({});
    if (HasFatalFailure() || IsSkipped()) {
        return;
    }
    // The compositor finds the program's desktop entry, and so its icon, by the application id.
    EXPECT_EQ(window_.appId, "zanso");

    // Alt+E opens the Edit menu, Escape closes it.
    Input().Chord(KEY_ALT, KEY_LETTER_E);
    unsigned popup = AwaitShown("popup");
    ASSERT_NE(popup, 0u) << "the Edit menu never opened";
    ASSERT_NO_FATAL_FAILURE(CloseByEscape(popup, "the Edit menu"));

    // Alt+E, Z opens the size dialog, Escape cancels it.
    Input().Chord(KEY_ALT, KEY_LETTER_E);
    ASSERT_NE(AwaitShown("popup", popup), 0u) << "the Edit menu did not open again";
    Input().Key(KEY_LETTER_Z);
    unsigned dialog = AwaitShown("dialog");
    ASSERT_NE(dialog, 0u) << "the size dialog never opened";
    // It comes up with the keyboard, kept with the main window as its parent.
    EXPECT_TRUE(WaitFor([&] {
        return Input().Run("focus") == std::vector<std::string>{"focus マップサイズの設定"};
    })) << "the size dialog came up without the keyboard";
    ASSERT_NO_FATAL_FAILURE(CloseByEscape(dialog, "the size dialog"));

    // Over the map the edit mode's cursor, over the menu bar the arrow; the compositor shows
    // the image the program gave, with its hotspot.
    Input().Move(window_.x + 60, window_.y + 200);
    ASSERT_TRUE(WaitFor([&] { return LastCursor() != "" && LastCursor() != "arrow"; }))
        << "no cursor of the edit mode over the map";
    std::string editCursor = LastCursor();
    std::vector<std::string> shown;
    ASSERT_TRUE(WaitFor([&] {
        shown = Input().Run("cursor");
        int w = 0, h = 0, hx = 0, hy = 0;
        return shown.size() == 1 &&
               std::sscanf(shown[0].c_str(), "cursor %d %d %d %d", &w, &h, &hx, &hy) == 4 &&
               editCursor == std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(hx) + "+" +
                                 std::to_string(hy);
    })) << "the program set "
        << editCursor << ", the compositor shows " << (shown.empty() ? "" : shown[0]);
    Input().Move(window_.x + 30, window_.y + 8);
    EXPECT_TRUE(WaitFor([&] { return LastCursor() == "arrow"; })) << LastCursor();

    // A click paints a cell: the map has changed, and closing asks nothing all the same.
    Input().Move(window_.x + 60, window_.y + 200);
    Input().Run("button down");
    Input().Run("button up");
    Trace();
    int beforeClose = (int)lines_.size();
    Input().Run("close Zanso");
    EXPECT_EQ(program_.Wait(), 0);
    Trace();
    EXPECT_GE(Find(lines_, "destroy", main_, beforeClose), 0);
    for (int i = beforeClose; i < (int)lines_.size(); ++i) {
        EXPECT_NE(lines_[i].what, "create") << "a window opened on closing: " << lines_[i].detail;
    }
}

TEST_F(WaylandProgram, OpensAFileDraggedFromAnotherClient)
{
#ifndef DRAG_SOURCE
    GTEST_SKIP() << "the drag source client was not built (the Wayland client files are missing)";
#else
    Launch({});
    if (HasFatalFailure() || IsSkipped()) {
        return;
    }
    std::vector<unsigned char> map = {'Z', 'A', 'N', 'S', 'O', 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 2, 3, 4, 5, 6};
    std::string path = runtime_.Path("dropped.map");
    ASSERT_TRUE(support::PutFile(path, std::string(map.begin(), map.end())));
    Program source;
    ASSERT_TRUE(source.Start({"XDG_RUNTIME_DIR=" + runtime_.Path(), "WAYLAND_DISPLAY=" + std::string(SOCKET),
                              DRAG_SOURCE, "file://" + path}));
    Window from;
    ASSERT_TRUE(WaitFor([&] { return Input().FindWindow("zanso-drag-source", "drag source", &from); }))
        << "the drag source never showed";
    Input().Move(from.x + from.width / 2, from.y + from.height / 2);
    Input().Run("button down");
    for (int step = 1; step <= 4; ++step) {
        Input().Move(from.x + (window_.x + 100 - from.x) * step / 4,
                     from.y + (window_.y + 200 - from.y) * step / 4);
    }
    // The program accepts the offer when the drag enters; a button let go before that would
    // drop on a window that has not said it takes files.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Input().Run("button up");
    EXPECT_GE(AwaitLine("drop", main_), 0) << "the program saw no drop";
    Window after;
    EXPECT_TRUE(WaitFor([&] { return Input().FindWindow("zanso", "dropped.map", &after); }))
        << "the dropped map was not opened";
    Input().Run("close Zanso");
    EXPECT_EQ(program_.Wait(), 0);
#endif
}

TEST_F(WaylandProgram, FillsAScaleTwoOutputWithWholePixels)
{
    Launch({true, 2});
    if (HasFatalFailure() || IsSkipped()) {
        return;
    }
    EXPECT_EQ(window_.bufferScale, 2);
    // The buffer has the output's pixels: twice the window's logical size.
    std::string expected = std::to_string(window_.width * 2) + "x" + std::to_string(window_.height * 2);
    bool found = false;
    for (const Line& line : lines_) {
        found = found || (line.what == "pixels" && line.id == main_ && line.detail == expected);
    }
    EXPECT_TRUE(found) << "no buffer of " << expected;

    // The compositor's own screenshot shows every logical pixel of the window as a 2 × 2 block.
    // It is taken again until the compositor has drawn the window: a picture of one colour
    // would pass the block test as well.
    Picture shot;
    std::vector<uint32_t>& pixels = shot.pixels;
    int& width = shot.width;
    int& height = shot.height;
    int x0 = window_.x * 2, y0 = window_.y * 2;
    auto differing = [&] {
        int count = 0;
        uint32_t first = pixels[(size_t)y0 * width + x0];
        for (int y = y0; y < y0 + window_.height * 2; ++y) {
            for (int x = x0; x < x0 + window_.width * 2; ++x) {
                count += pixels[(size_t)y * width + x] != first;
            }
        }
        return count;
    };
    bool drawn = WaitFor([&] {
        return Shoot(&shot) && shot.Holds(x0, y0, window_.width * 2, window_.height * 2) &&
               differing() > window_.width * window_.height / 4;
    });
    ASSERT_TRUE(drawn) << "no screenshot shows the window (" << width << " x " << height << ")";
    int blocks = 0, broken = 0;
    for (int y = y0; y < y0 + window_.height * 2; y += 2) {
        for (int x = x0; x < x0 + window_.width * 2; x += 2) {
            uint32_t p = pixels[(size_t)y * width + x];
            blocks++;
            if (pixels[(size_t)y * width + x + 1] != p || pixels[(size_t)(y + 1) * width + x] != p ||
                pixels[(size_t)(y + 1) * width + x + 1] != p) {
                broken++;
            }
        }
    }
    EXPECT_EQ(broken, 0) << "of " << blocks << " blocks";
    if (const char* keep = std::getenv("ZANSO_KEEP_SHOT")) {
        support::PutFile(keep, shot.bytes);
    }
    Input().Run("close Zanso");
    EXPECT_EQ(program_.Wait(), 0);
}

// The menu's border, and the drop-down list's.
constexpr uint32_t MENU_BORDER = 0x979797, LIST_FRAME = 0x646464;
// The menu's frame around its items, and the height of an item, in pixels.
constexpr int MENU_FRAME = 3, MENU_ITEM_HEIGHT = 22;

TEST_F(WaylandProgram, DrawsMenusAndDropDownListsIntoTheirOwnerWhereTheWindowManagerPutsThem)
{
    Launch({});
    if (HasFatalFailure() || IsSkipped()) {
        return;
    }
    // The pointer stays off the window, so that no cursor lies in the pictures.
    Input().Move(window_.x + window_.width + 20 < 1280 ? 1275 : 2, 955);
    Box whole{window_.x, window_.y, window_.width, window_.height};
    Picture before;
    ASSERT_TRUE(Settled(whole, &before)) << "no screenshot shows the window";

    // The Edit menu is no window of its own: the main window's buffer shows it, with its border
    // on its outermost pixels at the place the trace gives, and nothing else of the window
    // below the menu bar changes.
    Input().Chord(KEY_ALT, KEY_LETTER_E);
    Placed menu = AwaitPlaced(0);
    ASSERT_NE(menu.id, 0u) << "the Edit menu was never placed";
    EXPECT_EQ(menu.owner, main_);
    EXPECT_EQ(Created(lines_, "popup"), menu.id);
    EXPECT_EQ(ProgramWindows(), 1) << "the menu became a window of its own";
    Box onScreen{window_.x + menu.x, window_.y + menu.y, menu.width, menu.height};
    ASSERT_GT(menu.y, 0);
    Box below{window_.x, onScreen.y, window_.width, window_.height - menu.y};
    Picture open;
    ASSERT_TRUE(WaitFor([&] {
        return Shoot(&open) && open.Holds(whole.x, whole.y, whole.width, whole.height) &&
               OutlineOtherThan(open, onScreen, onScreen.width, MENU_BORDER) == 0;
    })) << "the window does not show the menu at "
        << menu.x << "," << menu.y;
    EXPECT_GT(Changed(before, open, onScreen), menu.width * menu.height / 4);
    EXPECT_EQ(Changed(before, open, below, onScreen), 0);

    // Closed, the menu leaves the window's own pixels behind; the menu bar keeps its title
    // marked for the keyboard until a second Escape.
    Input().Key(KEY_ESCAPE);
    ASSERT_GE(AwaitLine("destroy", menu.id), 0) << "the Edit menu did not close";
    Picture closed;
    EXPECT_TRUE(WaitFor([&] { return Shoot(&closed) && Changed(before, closed, below) == 0; }))
        << Changed(before, closed, below) << " pixels differ from before the menu";
    Input().Key(KEY_ESCAPE);
    EXPECT_TRUE(WaitFor([&] { return Shoot(&closed) && Changed(before, closed, whole) == 0; }))
        << Changed(before, closed, whole) << " pixels of the window differ from before the menu";

    // A click on the menu's last item, where the window shows it, runs the item: the size dialog.
    Input().Chord(KEY_ALT, KEY_LETTER_E);
    Placed again = AwaitPlaced(menu.id);
    ASSERT_NE(again.id, 0u) << "the Edit menu did not open again";
    Input().Move(window_.x + again.x + again.width / 2,
                 window_.y + again.y + again.height - MENU_FRAME - MENU_ITEM_HEIGHT / 2);
    Input().Run("button down");
    Input().Run("button up");
    unsigned dialog = AwaitShown("dialog");
    ASSERT_NE(dialog, 0u) << "the click on the menu's item opened no dialog";
    EXPECT_GE(Find(lines_, "destroy", again.id), 0);
    Window owner;
    ASSERT_TRUE(WaitFor([&] { return Input().FindWindow("zanso", "マップサイズの設定", &owner); }))
        << "the compositor shows no size dialog";
    Input().Move(owner.x + owner.width + 20 < 1280 ? 1275 : 2, 955);
    Box dialogBox{owner.x, owner.y, owner.width, owner.height};
    Picture dialogBefore;
    ASSERT_TRUE(Settled(dialogBox, &dialogBefore));

    // A click on the width's field drops its list; the field lies at dialog units 33, 24 to
    // 71, 36 of the dialog's 151 x 93. Drawn into the dialog, the list can be seen only there,
    // so the window manager gives it the rows that fit below the field: the dialog shows it
    // whole at that place, and nothing of it lies below the dialog.
    Input().Move(owner.x + owner.width * 52 / 151, owner.y + owner.height * 30 / 93);
    Input().Run("button down");
    Input().Run("button up");
    Placed list = AwaitPlaced(again.id);
    ASSERT_NE(list.id, 0u) << "the drop-down list was never placed";
    EXPECT_EQ(list.owner, dialog);
    EXPECT_EQ(ProgramWindows(), 2) << "the list became a window of its own";
    EXPECT_GT(list.y, owner.height * 24 / 93);
    ASSERT_LT(list.y, owner.height);
    EXPECT_LE(list.y + list.height, owner.height) << "the list reaches past the dialog's edge";
    Input().Move(owner.x + owner.width + 20 < 1280 ? 1275 : 2, 955);
    Box listBox{owner.x + list.x, owner.y + list.y, list.width, list.height};
    auto showsList = [&](Picture* shot) {
        return WaitFor([&] {
            return Shoot(shot) &&
                   shot->Holds(dialogBox.x, dialogBox.y, dialogBox.width, dialogBox.height + 20) &&
                   OutlineOtherThan(*shot, listBox, list.width / 2, LIST_FRAME) == 0;
        });
    };
    Picture dropped;
    EXPECT_TRUE(showsList(&dropped)) << "the dialog at " << owner.x << "," << owner.y
                                     << " does not show the list at " << list.x << "," << list.y;
    Box belowDialog{listBox.x, dialogBox.y + dialogBox.height, listBox.width, 20};
    EXPECT_EQ(Changed(dialogBefore, dropped, belowDialog), 0);

    // Closed and dropped again from the keyboard, the list leaves the dialog as it was with
    // the field focused and no list.
    Input().Key(KEY_ESCAPE);
    ASSERT_GE(AwaitLine("destroy", list.id), 0) << "the list did not close";
    Picture focused;
    ASSERT_TRUE(Settled(dialogBox, &focused));
    Input().Key(KEY_F4);
    Placed second = AwaitPlaced(list.id);
    ASSERT_NE(second.id, 0u) << "F4 did not drop the list";
    EXPECT_EQ(second.y, list.y);
    EXPECT_TRUE(showsList(&dropped));
    Box beside{dialogBox.x, listBox.y, dialogBox.width, listBox.height};
    EXPECT_EQ(Changed(focused, dropped, beside, listBox), 0);
    Input().Key(KEY_ESCAPE);
    ASSERT_GE(AwaitLine("destroy", second.id), 0) << "the list did not close again";
    EXPECT_TRUE(WaitFor([&] { return Shoot(&closed) && Changed(focused, closed, dialogBox) == 0; }))
        << Changed(focused, closed, dialogBox) << " pixels of the dialog differ from before the list";
    Input().Key(KEY_ESCAPE);
    EXPECT_GE(AwaitLine("destroy", dialog), 0) << "the size dialog did not close";
    Input().Run("close Zanso");
    EXPECT_EQ(program_.Wait(), 0);
}

TEST(WaylandE2e, FallsBackToX11OnACompositorWithoutASeat)
{
    support::ScratchFolder runtime("zanso-wayland");
    ASSERT_TRUE(runtime.Ok());
    ASSERT_EQ(chmod(runtime.Path().c_str(), 0700), 0);
    Weston weston;
    std::string why;
    if (!weston.Start(runtime.Path(), WestonOptions{false, 1}, &why)) {
        GTEST_SKIP() << "no headless weston to run on: " << why;
    }
    std::string trace = runtime.Path("trace");
    int code =
        RunProgram({"XDG_RUNTIME_DIR=" + runtime.Path(), "WAYLAND_DISPLAY=" + std::string(SOCKET),
                    "DISPLAY=" + weston.XDisplay(), "ZANSO_TRACE=" + trace, "ZANSO_SELFTEST=menu,close"});
    EXPECT_EQ(code, 0);
    std::vector<Line> lines = ReadTrace(trace);
    ASSERT_FALSE(lines.empty()) << "no trace written";
    EXPECT_EQ(lines[0].detail, "x11");
    unsigned popup = Created(lines, "popup");
    ASSERT_NE(popup, 0u) << "the Edit menu never opened";
    EXPECT_GE(Find(lines, "destroy", popup), 0);
}

TEST(WaylandE2e, FallsBackToX11WhenTheWaylandDisplayIsNotThere)
{
    support::ScratchFolder runtime("zanso-wayland");
    ASSERT_TRUE(runtime.Ok());
    ASSERT_EQ(chmod(runtime.Path().c_str(), 0700), 0);
    support::Xvfb xvfb;
    std::string why;
    if (!xvfb.Start(800, 600, &why)) {
        GTEST_SKIP() << "no X server: " << why;
    }
    std::string trace = runtime.Path("trace");
    int code = RunProgram({"XDG_RUNTIME_DIR=" + runtime.Path(), "WAYLAND_DISPLAY=no-such-compositor",
                           "ZANSO_TRACE=" + trace, "ZANSO_SELFTEST=close"});
    EXPECT_EQ(code, 0);
    std::vector<Line> lines = ReadTrace(trace);
    ASSERT_FALSE(lines.empty()) << "no trace written";
    EXPECT_EQ(lines[0].detail, "x11");
    unsigned main = Created(lines, "normal");
    ASSERT_NE(main, 0u);
    EXPECT_GE(Find(lines, "present", main), 0);
}

}  // namespace
