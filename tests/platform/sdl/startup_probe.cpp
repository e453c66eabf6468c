// A process that does only what the program does before its main window is first on screen:
// connect, create a 345 × 400 surface, show it and present a frame. It prints how long that
// took and how much memory the process holds, for the start-up test to check.
#include <cstdio>
#include <cstring>
#include <string>

#include <time.h>

#include "sdl_backend.h"

namespace {

double NowMs()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

long StatusKb(const char* field)
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) {
        return -1;
    }
    char line[256];
    long kb = -1;
    size_t length = std::strlen(field);
    while (std::fgets(line, sizeof(line), status) != nullptr) {
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            kb = std::strtol(line + length + 1, nullptr, 10);
        }
    }
    std::fclose(status);
    return kb;
}

}  // namespace

int main()
{
    double start = NowMs();
    backend::SdlBackend sdl;
    std::string error;
    if (!sdl.Init(&error)) {
        std::fprintf(stderr, "startup_probe: %s\n", error.c_str());
        return 1;
    }
    double connected = NowMs();
    backend::SurfaceDesc desc;
    desc.x = 10;
    desc.y = 10;
    desc.width = 345;
    desc.height = 400;
    desc.title = "probe";
    backend::SurfaceId id = sdl.CreateSurface(desc);
    sdl.ShowSurface(id, true);
    backend::Event event;
    while (sdl.WaitEvent(&event, 2000, {}) && event.type != backend::Event::Expose) {
    }
    std::vector<uint32_t> frame((size_t)desc.width * desc.height, 0xF0F0F0);
    sdl.Present(id, frame.data(), desc.width, desc.height, desc.width,
                {backend::Rect{0, 0, desc.width, desc.height}});
    double painted = NowMs();
    std::printf("connect_ms=%.1f paint_ms=%.1f total_ms=%.1f rss_kb=%ld hwm_kb=%ld\n", connected - start,
                painted - connected, painted - start, StatusKb("VmRSS"), StatusKb("VmHWM"));
    std::fflush(stdout);
    sdl.Shutdown();
    return 0;
}
