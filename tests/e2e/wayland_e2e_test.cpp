// The real program on the Wayland driver: a weston of its own in a private runtime folder, the
// program driven by its self-test script, and the trace it writes read back for the surfaces
// of the menu and the dialog. Also the fallback to X11 when the Wayland display cannot be used.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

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

// A compositor of the test's own. The SDL of this system fails to start its Wayland driver on
// a compositor without a seat, and weston's headless back end offers none, so weston runs
// nested on a private X server, which gives it a keyboard and a pointer; the program is shown
// only the Wayland socket.
class Weston {
public:
    ~Weston()
    {
        if (pid_ > 0) {
            support::Stop(pid_, 3000);
        }
    }

    // Nested on its own X server, or headless (no seat) when `headless` is set; the X server
    // is started either way, for the program to fall back to.
    bool Start(const std::string& runtime, bool headless, std::string* why)
    {
        if (!xvfb_.Start(1024, 768, why)) {
            return false;
        }
        std::string error;
        pid_ = support::Spawn(
            "env",
            {"XDG_RUNTIME_DIR=" + runtime, "weston",
             headless ? "--backend=headless-backend.so" : "--backend=x11-backend.so", "--no-config",
             "--socket=" + std::string(SOCKET), "--width=1024", "--height=768", "--idle-time=0"},
            &error, support::SpawnOptions{true, true});
        if (pid_ < 0) {
            *why = "weston cannot be started: " + error;
            return false;
        }
        std::string socket = runtime + "/" + SOCKET;
        for (int waited = 0; waited < 10000; waited += 50) {
            struct stat info;
            if (stat(socket.c_str(), &info) == 0) {
                return true;
            }
            usleep(50 * 1000);
        }
        *why = "weston did not open its socket within 10 s (is it installed with its X11 back end?)";
        return false;
    }

    const std::string& XDisplay() const { return xvfb_.Display(); }

private:
    support::Xvfb xvfb_;
    pid_t pid_ = -1;
};

int RunProgram(const std::vector<std::string>& environment)
{
    std::vector<std::string> args = environment;
    args.push_back(ZANSO_BINARY);
    std::string error;
    pid_t pid = support::Spawn("env", args, &error, support::SpawnOptions{true, true});
    if (pid < 0) {
        ADD_FAILURE() << error;
        return -1;
    }
    return support::WaitExit(pid, 60000);
}

TEST(WaylandE2e, RunsOnWaylandOpensMenuAndDialogAndExitsOnClose)
{
    support::ScratchFolder runtime("zanso-wayland");
    ASSERT_TRUE(runtime.Ok());
    ASSERT_EQ(chmod(runtime.Path().c_str(), 0700), 0);
    Weston weston;
    std::string why;
    if (!weston.Start(runtime.Path(), false, &why)) {
        GTEST_SKIP() << "no weston to run on: " << why;
    }
    std::string trace = runtime.Path("trace");
    int code = RunProgram({"-u", "DISPLAY", "XDG_RUNTIME_DIR=" + runtime.Path(),
                           "WAYLAND_DISPLAY=" + std::string(SOCKET), "ZANSO_TRACE=" + trace,
                           "ZANSO_SELFTEST=menu,dialog,close"});
    EXPECT_EQ(code, 0);

    std::vector<Line> lines = ReadTrace(trace);
    ASSERT_FALSE(lines.empty()) << "no trace written";
    EXPECT_EQ(lines[0].what, "driver");
    EXPECT_EQ(lines[0].detail, "wayland");

    unsigned main = Created(lines, "normal");
    unsigned popup = Created(lines, "popup");
    unsigned dialog = Created(lines, "dialog");
    ASSERT_NE(main, 0u);
    ASSERT_NE(popup, 0u) << "the Edit menu never opened";
    ASSERT_NE(dialog, 0u) << "the dialog never opened";
    int firstFrame = Find(lines, "present", main);
    ASSERT_GE(firstFrame, 0) << "the main window never presented a frame";
    // The menu opens after the first frame, shows a frame of its own and goes; the dialog
    // then does the same, and the main window goes last.
    int popupFrame = Find(lines, "present", popup, firstFrame);
    int popupGone = Find(lines, "destroy", popup, popupFrame);
    EXPECT_GE(popupFrame, 0);
    EXPECT_GT(popupGone, popupFrame);
    int dialogFrame = Find(lines, "present", dialog, popupGone);
    int dialogGone = Find(lines, "destroy", dialog, dialogFrame);
    EXPECT_GT(dialogFrame, popupGone);
    EXPECT_GT(dialogGone, dialogFrame);
    EXPECT_GT(Find(lines, "destroy", main, dialogGone), dialogGone);
}

TEST(WaylandE2e, FallsBackToX11OnACompositorWithoutASeat)
{
    support::ScratchFolder runtime("zanso-wayland");
    ASSERT_TRUE(runtime.Ok());
    ASSERT_EQ(chmod(runtime.Path().c_str(), 0700), 0);
    Weston weston;
    std::string why;
    if (!weston.Start(runtime.Path(), true, &why)) {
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
