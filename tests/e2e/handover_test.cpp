// Copies of the real program on one X display: a second start hands its file to the running
// copy, and copies started at the same moment end with one main window.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/x11_harness.h"
#include "tests/support/map_files.h"

namespace {

constexpr int COPIES = 10;

std::string WriteMap(const std::string& name, int width, int height)
{
    return testmap::WriteMap(name, width, height, {});
}

// Waits until exactly `count` windows carry the title prefix; false on a time-out.
bool WaitWindowCount(e2e::XSession& session, const std::string& prefix, size_t count, int timeoutMs)
{
    double end = e2e::NowMs() + timeoutMs;
    while (e2e::NowMs() < end) {
        size_t mapped = 0;
        for (const e2e::WindowInfo& w : session.FindWindows(prefix)) {
            mapped += w.mapped ? 1 : 0;
        }
        if (mapped == count) {
            return true;
        }
        usleep(20000);
    }
    return false;
}

TEST(HandOverOnADisplay, ASecondStartHandsItsFileToTheRunningCopy)
{
    e2e::XSession session;
    ASSERT_TRUE(session.Ok()) << "Xvfb did not start (is the xvfb package installed?)";
    pid_t first = session.Spawn(ZANSO_BINARY, {WriteMap("first.map", 20, 20)});
    ASSERT_GT(first, 0);
    e2e::WindowInfo window;
    ASSERT_TRUE(session.WaitWindow("Zanso  <first.map>", 10000, &window));
    pid_t second = session.Spawn(ZANSO_BINARY, {WriteMap("second.map", 30, 8)});
    EXPECT_EQ(session.WaitExit(second, 10000), 0);
    e2e::WindowInfo handed;
    EXPECT_TRUE(session.WaitWindow("Zanso  <second.map>", 5000, &handed));
    EXPECT_EQ(handed.id, window.id);
    EXPECT_TRUE(WaitWindowCount(session, "Zanso", 1, 1000));
    session.RequestClose(window);
    EXPECT_EQ(session.WaitExit(first, 5000), 0);
}

TEST(HandOverOnADisplay, TenCopiesStartedAtOnceEndWithOneWindow)
{
    e2e::XSession session;
    ASSERT_TRUE(session.Ok()) << "Xvfb did not start (is the xvfb package installed?)";
    std::vector<pid_t> copies;
    for (int i = 0; i < COPIES; i++) {
        pid_t pid = session.Spawn(ZANSO_BINARY, {});
        ASSERT_GT(pid, 0);
        copies.push_back(pid);
    }
    // All but one hand over and end; the one left is the running copy, and the only window.
    EXPECT_TRUE(WaitWindowCount(session, "Zanso", 1, 10000));
    usleep(500000);
    std::vector<e2e::WindowInfo> windows = session.FindWindows("Zanso");
    EXPECT_EQ(windows.size(), 1u);
    for (const e2e::WindowInfo& w : windows) {
        session.RequestClose(w);
    }
    for (pid_t pid : copies) {
        EXPECT_EQ(session.WaitExit(pid, 10000), 0);
    }
}

// The sockets of running copies in a runtime directory.
size_t Sockets(const std::string& runtime)
{
    size_t count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(runtime + "/zanso", error)) {
        count += entry.path().extension() == ".sock" ? 1 : 0;
    }
    return count;
}

// Ended from outside, the program asks nothing, exits with 0 and leaves no socket behind.
TEST(HandOverOnADisplay, TermAndInterruptEndTheProgramAndRemoveItsSocket)
{
    e2e::XSession session;
    ASSERT_TRUE(session.Ok()) << "Xvfb did not start (is the xvfb package installed?)";
    char runtime[] = "/tmp/zanso-signal-XXXXXX";
    ASSERT_NE(mkdtemp(runtime), nullptr);
    setenv("XDG_RUNTIME_DIR", runtime, 1);
    for (int signal : {SIGTERM, SIGINT}) {
        pid_t pid = session.Spawn(ZANSO_BINARY, {WriteMap("first.map", 20, 20)});
        ASSERT_GT(pid, 0);
        e2e::WindowInfo window;
        ASSERT_TRUE(session.WaitWindow("Zanso  <first.map>", 10000, &window)) << signal;
        ASSERT_EQ(Sockets(runtime), 1u) << signal;
        ASSERT_TRUE(support::Signal(pid, signal));
        EXPECT_EQ(session.WaitExit(pid, 5000), 0) << signal;
        EXPECT_EQ(Sockets(runtime), 0u) << signal;
    }
    std::filesystem::remove_all(runtime);
}

}  // namespace
