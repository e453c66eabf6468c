// Copies of the real program on one X display: a second start hands its file to the running
// copy, and copies started at the same moment end with one main window.
#include <gtest/gtest.h>

#include <unistd.h>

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

}  // namespace
