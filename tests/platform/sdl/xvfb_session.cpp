// Running the X command-line tools against the private server, and reading what they report.
#include "xvfb_session.h"

#include <sys/wait.h>

#include <cstdio>
#include <sstream>

namespace sdltest {

std::string Shell(const std::string& command, int* status)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        if (status != nullptr) {
            *status = -1;
        }
        return output;
    }
    char buffer[4096];
    size_t got;
    // Output is drained to its end before pclose waits, so the command can't stall on a full pipe.
    // Appending by count keeps zero bytes, which raw pixel data contains.
    while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
        output.append(buffer, got);
    }
    int code = pclose(pipe);
    if (status != nullptr) {
        *status = WIFEXITED(code) ? WEXITSTATUS(code) : -1;
    }
    return output;
}

std::string WindowInfoField(unsigned long window, const std::string& field)
{
    std::string info = Shell("xwininfo -id " + std::to_string(window) + " 2>/dev/null");
    std::istringstream lines(info);
    std::string line;
    while (std::getline(lines, line)) {
        size_t at = line.find(field + ":");
        if (at != std::string::npos) {
            std::string value = line.substr(at + field.size() + 1);
            size_t begin = value.find_first_not_of(' ');
            // A value of spaces only comes back empty, the same as a field that isn't found.
            return begin == std::string::npos ? std::string() : value.substr(begin);
        }
    }
    return {};
}

Screenshot CaptureScreen(int width, int height)
{
    Screenshot shot;
    std::string raw = Shell("import -window root -depth 8 rgb:- 2>/dev/null");
    // Three bytes per pixel are expected. A failed capture or another screen size returns an empty
    // shot, so callers must check its width or pixels before using At.
    if (raw.size() != (size_t)width * height * 3) {
        return shot;
    }
    shot.width = width;
    shot.height = height;
    shot.pixels.resize((size_t)width * height);
    for (size_t i = 0; i < shot.pixels.size(); ++i) {
        auto byte = [&](size_t k) {
            // Going through uint8_t stops sign extension where char is signed: a byte of 0xF0
            // would otherwise widen to 0xFFFFFFF0 and overwrite the other channels.
            return (uint32_t)(uint8_t)raw[i * 3 + k];
        };
        shot.pixels[i] = byte(0) << 16 | byte(1) << 8 | byte(2);
    }
    return shot;
}

}  // namespace sdltest
