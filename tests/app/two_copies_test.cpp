// A second copy of the program started beside the running one: it hands its file over
// through the socket of the running copy's main window and ends.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>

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

TEST_F(TwoCopies, ASilentOrBrokenPeerHoldsTheRunningCopyAtMostASecond)
{
    headless::Start({WriteMap("kept.map", 16, 16, {{0, 0, 3}})});
    std::vector<uint8_t> half = CopyDataRequest(WriteMap("other.map", 9, 9, {}));
    half.resize(half.size() / 2);
    for (const std::vector<uint8_t>& sent :
         {std::vector<uint8_t>{}, half, std::vector<uint8_t>{'X', 'Y', 'Z'}}) {
        int fd = ConnectRaw();
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, sent.data(), sent.size()), (ssize_t)sent.size());
        auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(headless::WaitForOtherProcesses(1000));
        auto held = std::chrono::steady_clock::now() - start;
        EXPECT_LT(held, std::chrono::milliseconds(1500)) << sent.size() << " bytes sent";
        // The peer got no answer: the connection was closed on it.
        uint8_t reply[16];
        EXPECT_LE(read(fd, reply, sizeof(reply)), 0);
        close(fd);
    }
    EXPECT_EQ(MapWidth, 16);
    EXPECT_EQ(SecondStart({WriteMap("after.map", 12, 12, {})}), 0);
    EXPECT_EQ(MapWidth, 12);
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
