// The fixture of the end-to-end tests that start the real program: a private X server, the
// program on it with its main window found and painted, and the program asked to close at
// the end. ZANSO_BINARY, the program's path, comes from the test's build.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/e2e/x11_harness.h"
#include "tests/support/layout.h"

namespace e2e {

// Each test starts the program with Start, as ASSERT_NO_FATAL_FAILURE(Start(...)), so that a
// program that does not come up ends the test there.
class ProgramTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(session_.Ok()) << session_.Error(); }

    void Start(const std::vector<std::string>& args)
    {
        using namespace support::layout;
        pid_ = session_.Spawn(ZANSO_BINARY, args);
        ASSERT_GT(pid_, 0) << session_.Error();
        ASSERT_TRUE(session_.WaitWindow("Zanso", 10000, &window_)) << "no window titled Zanso appeared";
        ASSERT_TRUE(session_.WaitPixel(window_, PAINTED_X, PAINTED_Y, GRID, 5000))
            << "the view was not painted";
    }

    void TearDown() override
    {
        if (pid_ > 0) {
            // A program whose window never appeared is ended by the wait's time-out.
            session_.RequestClose(window_);
            session_.WaitExit(pid_, 3000);
        }
    }

    XSession session_;
    WindowInfo window_;
    pid_t pid_ = -1;
};

}  // namespace e2e
