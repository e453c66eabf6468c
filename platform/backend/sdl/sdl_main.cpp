// The real program's entry point: the SDL display under the layer, then the program's WinMain.
#include <windows.h>

#include <cstdio>
#include <string>

#include "kernel_internal.h"
#include "platform/gdi/gdi_internal.h"
#include "sdl_backend.h"

int main(int argc, char** argv)
{
    // Fonts are read while the display is being connected and the first window made, rather
    // than after, when the first frame waits for its text.
    gdi::StartTextWarmUp();
    static backend::SdlBackend display;
    backend::Select(&display);
    std::string reason;
    if (!display.Init(&reason)) {
        std::fprintf(stderr, "zanso: cannot open a display (%s)\n", reason.c_str());
        return 1;
    }
    int code = KernelRunProgram(argc, argv, WinMain);
    display.Shutdown();
    backend::Select(nullptr);
    return code;
}
