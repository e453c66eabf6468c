// The trace of the SDL backend's surfaces and frames, written to the file named by ZANSO_TRACE.
#include "sdl_trace.h"

#include <cstdlib>

namespace backend {

SdlTrace::SdlTrace()
{
    const char* path = std::getenv("ZANSO_TRACE");
    if (path != nullptr && *path != '\0') {
        // A trace that cannot be written is no reason to keep the program from running.
        file_ = std::fopen(path, "w");
    }
}

SdlTrace::~SdlTrace()
{
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

void SdlTrace::Line(const char* what, SurfaceId id, const char* detail)
{
    if (file_ == nullptr) {
        return;
    }
    if (detail != nullptr) {
        std::fprintf(file_, "%s %u %s\n", what, static_cast<unsigned>(id), detail);
    } else {
        std::fprintf(file_, "%s %u\n", what, static_cast<unsigned>(id));
    }
    std::fflush(file_);
}

}  // namespace backend
