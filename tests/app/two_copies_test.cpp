// A second copy of the program started beside the running one: it hands its file over
// through the socket of the running copy's main window and ends.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>

#include "app/main_window.h"
#include "document/map_file.h"
#include "document/map_grid.h"
#include "document/map_size_dialog.h"
#include "platform/ipc/ipc_internal.h"
#include "resources/resource.h"
#include "tests/app/scenario.h"
#include "tests/support/processes.h"
#include "view/map_view.h"

using namespace scenario;

namespace {

std::string MainTitle()
{
    headless::SurfaceInfo info;
    return headless::GetSurface(MainSurface(), &info) ? info.title : "";
}

pid_t StartCopy(const std::vector<std::string>& args)
{
    std::string error;
    support::SpawnOptions options;
    options.quietStdout = false;
    return support::Spawn(SECOND_START_BINARY, args, &error, options);
}

// Lets the test's program serve the other copy until that copy ends; its exit code, or -1
// when it did not end in time (it is then killed).
int FinishCopy(pid_t pid, int timeoutMs = 10000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    support::Ending ending;
    while (!support::Ended(pid, &ending)) {
        if (std::chrono::steady_clock::now() > deadline) {
            support::Wait(pid, 0);  // kills and reaps it
            return -1;
        }
        headless::WaitForOtherProcesses(20);
    }
    return ending.kind == support::Ending::Exited ? ending.code : -1;
}

int SecondStart(const std::vector<std::string>& args)
{
    return FinishCopy(StartCopy(args));
}

// The message box the running copy shows, or null.
HWND MessageBoxShown()
{
    return FindWindowA("#32770", "Zanso");
}

class TwoCopies : public testing::Test {
protected:
    void SetUp() override
    {
        // The socket's name then leaves the display out, so a test can reach it by hand.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
    }
};

TEST_F(TwoCopies, ASecondStartWithoutAFileOnlyRaisesTheRunningCopy)
{
    headless::Start({WriteMap("kept.map", 16, 16, {{0, 0, 3}})});
    backend::SurfaceId main = MainSurface();
    headless::FocusElsewhere();
    ASSERT_EQ(headless::FocusedSurface(), 0u);
    int presents = headless::PresentCount(main);
    EXPECT_EQ(SecondStart({}), 0);
    EXPECT_EQ(headless::FocusedSurface(), main);
    EXPECT_EQ(MapGrid[0], 3);
    EXPECT_EQ(MainTitle(), "Zanso  <kept.map>");
    EXPECT_EQ(headless::PresentCount(main), presents);
    EXPECT_EQ(MessageBoxShown(), nullptr);
}

TEST_F(TwoCopies, OnlyTheFirstArgumentIsHandedOverAndOneOverAnother)
{
    headless::Start({});
    std::string first = WriteMap("first.map", 20, 10, {{1, 1, 7}});
    std::string second = WriteMap("second.map", 12, 30, {{2, 2, 9}});
    std::string third = WriteMap("third.map", 8, 8, {{0, 0, 1}});
    EXPECT_EQ(SecondStart({first, third}), 0);
    EXPECT_EQ(MapWidth, 20);
    EXPECT_EQ(MapGrid[1 * MAP_MAX_SIDE + 1], 7);
    EXPECT_EQ(MainTitle(), "Zanso  <first.map>");
    EXPECT_EQ(SecondStart({second}), 0);
    EXPECT_EQ(MapWidth, 12);
    EXPECT_EQ(MapHeight, 30);
    EXPECT_EQ(MapGrid[1 * MAP_MAX_SIDE + 1], 0);
    EXPECT_EQ(MapGrid[2 * MAP_MAX_SIDE + 2], 9);
    EXPECT_EQ(MainTitle(), "Zanso  <second.map>");
    EXPECT_EQ(MessageBoxShown(), nullptr);
    EXPECT_FALSE(headless::Finished());
}

TEST_F(TwoCopies, AHandOverIsServedInsideTheMapSizeDialog)
{
    headless::Start({WriteMap("kept.map", 16, 16, {})});
    PostMessageA(MainWindow, WM_COMMAND, IDM_MAP_SIZE, 0);
    headless::RunUntilIdle();
    HWND dialog = GetParent(WidthList);
    ASSERT_TRUE(IsWindow(dialog));
    EXPECT_EQ(SecondStart({WriteMap("small.map", 9, 9, {{0, 0, 5}})}), 0);
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_EQ(MapWidth, 9);
    EXPECT_EQ(MapGrid[0], 5);
    EXPECT_EQ(MainTitle(), "Zanso  <small.map>");
    headless::Key(VK_ESCAPE);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_FALSE(headless::Finished());
}

TEST_F(TwoCopies, AHandOverIsServedWhileAScrollBarIsHeld)
{
    headless::Start({WriteMap("large.map", 400, 400, {})});
    // Holding the horizontal scroll bar's thumb keeps the view in the bar's tracking loop.
    int x, y;
    ViewToScreen(SCROLL_BAR + 4, ViewHeight + SCROLL_BAR / 2, &x, &y);
    headless::MovePointer(x, y);
    headless::Press();
    ASSERT_EQ(GetCapture(), ViewWindow);
    EXPECT_EQ(SecondStart({WriteMap("small.map", 9, 9, {{0, 0, 5}})}), 0);
    EXPECT_EQ(GetCapture(), ViewWindow);
    EXPECT_EQ(MapWidth, 9);
    EXPECT_EQ(MapGrid[0], 5);
    headless::Release();
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(TwoCopies, AFileThatCannotBeReadKeepsTheRunningCopyAndItsMap)
{
    std::string kept = WriteMap("kept.map", 16, 16, {{0, 0, 3}});
    headless::Start({kept});
    std::string notAMap = testing::TempDir() + "not-a-map.map";
    FILE* f = fopen(notAMap.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("hello", f);
    fclose(f);
    for (const std::string& bad : {testing::TempDir() + "no-such-file.map", notAMap}) {
        pid_t second = StartCopy({bad});
        // The second start waits while the running copy's message box is up.
        for (int i = 0; i < 500 && MessageBoxShown() == nullptr; i++) {
            headless::WaitForOtherProcesses(10);
        }
        ASSERT_NE(MessageBoxShown(), nullptr) << bad;
        headless::Key(VK_RETURN);
        EXPECT_EQ(FinishCopy(second), 0) << bad;
        EXPECT_EQ(MessageBoxShown(), nullptr);
        EXPECT_FALSE(headless::Finished());
        EXPECT_EQ(MapGrid[0], 3);
        EXPECT_STREQ(CurrentPath, kept.c_str());
        EXPECT_EQ(MainTitle(), "Zanso  <kept.map>");
    }
}

// Connects to the running copy's socket by hand, as a peer that does not play by the rules.
int ConnectRaw(std::string path = ipc::UserDirectory() + "/window-class_zanso.sock")
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

std::vector<uint8_t> CopyDataRequest(const std::string& path)
{
    ipc::Request request;
    request.op = ipc::Op::CopyData;
    request.payload.assign(path.begin(), path.end());
    request.payload.push_back(0);
    return ipc::EncodeRequest(request);
}

TEST_F(TwoCopies, AKilledCopyLeavesASocketThatCountsAsNoWindow)
{
    // The copy started first must share the test's runtime directory, which the headless
    // backend would otherwise make only when the test's own program starts.
    char dir[] = "/tmp/zanso-headless-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    setenv("XDG_RUNTIME_DIR", dir, 1);
    pid_t killed = StartCopy({});
    ASSERT_GT(killed, 0);
    // The copy runs as the first one: wait until its window can be reached, then kill it.
    int fd = -1;
    for (int i = 0; i < 500 && fd < 0; i++) {
        fd = ConnectRaw();
        if (fd < 0) {
            usleep(10000);
        }
    }
    if (fd < 0) {
        support::Signal(killed, SIGKILL);
        support::Wait(killed, 3000);
    }
    ASSERT_GE(fd, 0);
    close(fd);
    support::Signal(killed, SIGKILL);
    support::Wait(killed, 3000);
    ASSERT_TRUE(std::filesystem::exists(ipc::UserDirectory() + "/window-class_zanso.sock"));
    ASSERT_EQ(ConnectRaw(), -1);
    headless::Start({WriteMap("mine.map", 10, 10, {})});
    ASSERT_FALSE(headless::Finished());
    EXPECT_EQ(MainTitle(), "Zanso  <mine.map>");
    EXPECT_EQ(SecondStart({WriteMap("handed.map", 11, 11, {})}), 0);
    EXPECT_EQ(MapWidth, 11);
}

// True once the running copy has closed its end of a connection without answering; false
// while it still holds it. Never waits: the running copy is parked whenever the test runs.
bool ClosedUnanswered(int fd)
{
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) {
        return false;
    }
    uint8_t reply[16];
    return read(fd, reply, sizeof(reply)) == 0;
}

TEST_F(TwoCopies, SilentOrBrokenPeersNeverHoldTheRunningCopy)
{
    headless::Start({WriteMap("kept.map", 16, 16, {{0, 0, 3}})});
    std::vector<uint8_t> half = CopyDataRequest(WriteMap("other.map", 9, 9, {}));
    half.resize(half.size() / 2);
    std::vector<int> held;
    for (const std::vector<uint8_t>& sent : {std::vector<uint8_t>{}, std::vector<uint8_t>{}, half}) {
        for (int i = 0; i < 3; i++) {
            int fd = ConnectRaw();
            ASSERT_GE(fd, 0);
            ASSERT_EQ(write(fd, sent.data(), sent.size()), (ssize_t)sent.size());
            held.push_back(fd);
        }
    }
    int garbage = ConnectRaw();
    ASSERT_EQ(write(garbage, "XYZ", 3), 3);
    // A second start beside them is served at once, not after each has had its second.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SecondStart({WriteMap("after.map", 12, 12, {})}), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
    EXPECT_EQ(MapWidth, 12);
    EXPECT_TRUE(ClosedUnanswered(garbage));
    for (int fd : held) {
        EXPECT_FALSE(ClosedUnanswered(fd));
    }
    // Each gets one second to send its request, and then the connection is closed on it.
    headless::AdvanceClock(1000);
    for (int fd : held) {
        EXPECT_TRUE(ClosedUnanswered(fd));
        close(fd);
    }
    close(garbage);
    EXPECT_EQ(MapWidth, 12);
}

TEST_F(TwoCopies, TooManySilentPeersLoseTheOldestFirst)
{
    headless::Start({WriteMap("kept.map", 16, 16, {})});
    std::vector<int> peers;
    // A few at a time, so that a connection never waits for the running copy to accept it.
    for (int batch = 0; batch < 6; batch++) {
        for (int i = 0; i < 8; i++) {
            peers.push_back(ConnectRaw());
            ASSERT_GE(peers.back(), 0);
        }
        headless::WaitForOtherProcesses(1000);
    }
    std::vector<bool> closed;
    for (int fd : peers) {
        closed.push_back(ClosedUnanswered(fd));
    }
    EXPECT_TRUE(closed.front());
    EXPECT_FALSE(closed.back());
    // The dropped ones are the oldest: no open connection is older than a closed one.
    EXPECT_TRUE(std::is_partitioned(closed.begin(), closed.end(), [](bool c) { return c; }));
    for (int fd : peers) {
        close(fd);
    }
    EXPECT_EQ(SecondStart({WriteMap("after.map", 12, 12, {})}), 0);
    EXPECT_EQ(MapWidth, 12);
}

int OpenDescriptors()
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        count++;
    }
    return count;
}

int VisibleBoxes()
{
    int boxes = 0;
    for (const headless::SurfaceInfo& info : headless::Surfaces()) {
        boxes += info.visible && info.title == "Zanso" ? 1 : 0;
    }
    return boxes;
}

// Hand-overs that come while the message box of a failed one is up wait their turn behind it,
// answered at once, and beyond a few more they are refused: there is never more than one
// box, and no peer waits on the user.
TEST_F(TwoCopies, HandOversDuringAFailedOnesBoxWaitTheirTurn)
{
    std::string kept = WriteMap("kept.map", 16, 16, {{0, 0, 3}});
    headless::Start({kept});
    std::string good = WriteMap("good.map", 11, 11, {{1, 1, 6}});
    // The first box loads its fonts; what stays open after that is the figure to come back to.
    int first = ConnectRaw();
    std::vector<uint8_t> warmUp = CopyDataRequest("/nonexistent/0");
    ASSERT_EQ(write(first, warmUp.data(), warmUp.size()), (ssize_t)warmUp.size());
    ASSERT_TRUE(headless::WaitForOtherProcesses(1000));
    ASSERT_EQ(VisibleBoxes(), 1);
    headless::Key(VK_RETURN);
    close(first);
    ASSERT_EQ(VisibleBoxes(), 0);
    int descriptors = OpenDescriptors();

    std::vector<int> peers;
    for (int i = 1; i <= 14; i++) {
        peers.push_back(ConnectRaw());
        ASSERT_GE(peers.back(), 0);
        std::vector<uint8_t> request = CopyDataRequest(i == 2 ? good : "/nonexistent/" + std::to_string(i));
        ASSERT_EQ(write(peers.back(), request.data(), request.size()), (ssize_t)request.size());
    }
    ASSERT_TRUE(headless::WaitForOtherProcesses(1000));
    EXPECT_EQ(VisibleBoxes(), 1);
    // The good file waits behind the box: the map is still the one kept.
    EXPECT_EQ(MapWidth, 16);
    EXPECT_EQ(MapGrid[0], 3);
    int answered = 0, refused = 0;
    for (int fd : peers) {
        pollfd p = {fd, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 0), 1) << "a peer still waits while the box is up";
        uint8_t reply[ipc::REPLY_SIZE] = {};
        ASSERT_EQ(read(fd, reply, sizeof(reply)), (ssize_t)sizeof(reply));
        answered += memcmp(reply, "ZWA1", 4) == 0 ? 1 : 0;
        refused += memcmp(reply, "ZWB1", 4) == 0 ? 1 : 0;
        close(fd);
    }
    EXPECT_EQ(answered + refused, 14);
    EXPECT_GT(refused, 0);
    // The ones that waited come one at a time: each failed one has a box of its own, after the
    // one before has closed, and the good one loads between them.
    int boxes = 0;
    while (VisibleBoxes() > 0 && boxes < 20) {
        EXPECT_EQ(VisibleBoxes(), 1);
        headless::Key(VK_RETURN);
        boxes++;
    }
    EXPECT_EQ(boxes, answered - 1);
    EXPECT_FALSE(headless::Finished());
    EXPECT_EQ(MapWidth, 11);
    EXPECT_EQ(MapGrid[1 * MAP_MAX_SIDE + 1], 6);
    EXPECT_STREQ(CurrentPath, good.c_str());
    EXPECT_EQ(MainTitle(), "Zanso  <good.map>");
    EXPECT_EQ(OpenDescriptors(), descriptors);
}

TEST_F(TwoCopies, ARelativeNameMeansTheFileInTheSecondStartsFolder)
{
    headless::Start({});
    std::string theirs = support::ProcessScratch().Path("theirs"),
                mine = support::ProcessScratch().Path("mine");
    ASSERT_EQ(mkdir(theirs.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(mine.c_str(), 0700), 0);
    WriteMap("theirs/rel.map", 11, 11, {{0, 0, 5}});
    WriteMap("mine/rel.map", 9, 9, {});
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof(before)), nullptr);
    // The second start begins in its own folder; the running copy works in another.
    ASSERT_EQ(chdir(theirs.c_str()), 0);
    pid_t second = StartCopy({"rel.map"});
    ASSERT_EQ(chdir(mine.c_str()), 0);
    EXPECT_EQ(FinishCopy(second), 0);
    EXPECT_EQ(MapWidth, 11);
    EXPECT_EQ(MapGrid[0], 5);
    EXPECT_EQ(std::string(CurrentPath), theirs + "/rel.map");
    EXPECT_EQ(MainTitle(), "Zanso  <rel.map>");
    EXPECT_EQ(MessageBoxShown(), nullptr);
    ASSERT_EQ(chdir(before), 0);
}

// A per-user directory that is not private to the user turns the single copy off; the program
// says so once rather than quietly starting a second copy.
TEST_F(TwoCopies, AnUnsafeDirectoryIsRefusedAndToldOnce)
{
    char runtime[] = "/tmp/zanso-unsafe-XXXXXX";
    ASSERT_NE(mkdtemp(runtime), nullptr);
    setenv("XDG_RUNTIME_DIR", runtime, 1);
    std::string dir = std::string(runtime) + "/zanso";
    std::string elsewhere = std::string(runtime) + "/elsewhere";
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    struct Case {
        const char* what;
        std::function<bool()> make;
    } cases[] = {
        {"open to others",
         [&] {
             return mkdir(dir.c_str(), 0755) == 0;
         }},
        {"a link",
         [&] {
             return rmdir(dir.c_str()) == 0 && symlink(elsewhere.c_str(), dir.c_str()) == 0;
         }},
        {"owned by another user",
         [&] {
             return unlink(dir.c_str()) == 0 && mkdir(dir.c_str(), 0700) == 0 &&
                    chown(dir.c_str(), 65534, 65534) == 0;
         }},
    };
    testing::internal::CaptureStderr();
    for (Case& c : cases) {
        if (std::string(c.what) == "owned by another user" && geteuid() != 0) {
            continue;  // only root can hand a directory to another user
        }
        ASSERT_TRUE(c.make()) << c.what;
        EXPECT_EQ(ipc::UserDirectory(), "") << c.what;
    }
    std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find(dir + " is not a private directory of this user"), std::string::npos) << told;
    EXPECT_EQ(told.find('\n'), told.size() - 1) << told;
    std::filesystem::remove_all(runtime);
}

TEST_F(TwoCopies, APeerOfAnotherUserIsRefused)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "acting as another user needs root; run as root to test the refusal";
    }
    headless::Start({WriteMap("kept.map", 16, 16, {{0, 0, 3}})});
    std::string other = WriteMap("other.map", 9, 9, {});
    // Open the way to the socket, so that only the check of the peer stands between.
    std::string dir = ipc::UserDirectory();
    ASSERT_EQ(chmod(getenv("XDG_RUNTIME_DIR"), 0755), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    ASSERT_EQ(chmod((dir + "/window-class_zanso.sock").c_str(), 0777), 0);
    std::vector<uint8_t> request = CopyDataRequest(other);
    std::string socketPath = dir + "/window-class_zanso.sock";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A refusal may close the connection before the request is written; that is a write
        // error here, not a signal that ends the child.
        signal(SIGPIPE, SIG_IGN);
        constexpr uid_t NOBODY = 65534;
        if (setresgid(NOBODY, NOBODY, NOBODY) != 0 || setresuid(NOBODY, NOBODY, NOBODY) != 0) {
            _exit(3);
        }
        int fd = ConnectRaw(socketPath);
        if (fd < 0) {
            _exit(4);
        }
        if (write(fd, request.data(), request.size()) != (ssize_t)request.size()) {
            _exit(0);  // refused before the request was read
        }
        uint8_t reply[16];
        _exit(read(fd, reply, sizeof(reply)) > 0 ? 1 : 0);
    }
    int status = -1;
    for (int i = 0; i < 500 && waitpid(child, &status, WNOHANG) != child; i++) {
        headless::WaitForOtherProcesses(10);
    }
    chmod(dir.c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: answered, 3: could not become another user, 4: could not connect";
    EXPECT_EQ(MapWidth, 16);
    EXPECT_EQ(MapGrid[0], 3);
}

}  // namespace
