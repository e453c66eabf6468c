// A private X server for the tests and benchmarks that need a display: the server picks a free
// display itself (-displayfd), so parallel tests and other users' servers never collide, and a
// server that does not come up is given up on within seconds.
#pragma once

#include <sys/types.h>

#include <string>

namespace support {

class Xvfb {
public:
    Xvfb() = default;
    ~Xvfb() { Stop(); }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // Starts the server with one screen of the size and points DISPLAY at it; false with one
    // line saying why. Once a server has failed to come up in this process, later starts fail
    // at once with the same reason, so that a broken set-up costs one wait, not one a test.
    bool Start(int width, int height, std::string* error, int timeoutMs = 10000);
    // Ends the server; also done by the destructor, and by the kernel should the process die.
    void Stop();

    bool Running() const { return pid_ > 0; }
    // The display name, such as ":3".
    const std::string& Display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace support
