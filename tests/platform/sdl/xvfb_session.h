// A private X server for the tests of the SDL backend, and the command-line tools that look at
// it from outside as a user's desktop would.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/xvfb.h"

namespace sdltest {

class XvfbSession {
public:
    // Starts Xvfb on a display of its own and points DISPLAY at it; false with the reason.
    bool Start(int width, int height, std::string* error) { return server_.Start(width, height, error); }
    // Stops the server; also done by the destructor, and by the kernel should the test die.
    void Stop() { server_.Stop(); }
    const std::string& Display() const { return server_.Display(); }

private:
    support::Xvfb server_;
};

// Runs a shell command under the session's DISPLAY; its standard output, and its exit code in
// *status when given.
std::string Shell(const std::string& command, int* status = nullptr);

// A field of `xwininfo -id` for the window, e.g. "Absolute upper-left X"; empty when missing.
std::string WindowInfoField(unsigned long window, const std::string& field);

// The root window's pixels as 0x00RRGGBB, rows top-down.
struct Screenshot {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[(size_t)y * width + x]; }
};
Screenshot CaptureScreen(int width, int height);

}  // namespace sdltest
