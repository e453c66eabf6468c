// The real program's entry point: the SDL display under the layer, then the program's WinMain.
#include <windows.h>

#include <cstdio>
#include <string>

#include "kernel_internal.h"
#include "platform/gdi/gdi_internal.h"
#include "sdl_backend.h"

int main(int argc, char** argv)
{
    static backend::SdlBackend display;
    backend::Select(&display);
    std::string reason;
    if (!display.Init(&reason)) {
        std::fprintf(stderr, "zanso: cannot open a display (%s)\n", reason.c_str());
        return 1;
    }
    // The fonts are read while the first window is made, rather than after, when its first
    // frame would wait for its text. Not sooner: once the process has a second thread, every
    // character the C library reads from a file takes a lock, and the display library reads
    // its compose table, half a megabyte, a character at a time while it is being connected.
    gdi::StartTextWarmUp();
    int code = KernelRunProgram(argc, argv, WinMain);
    display.Shutdown();
    backend::Select(nullptr);
    return code;
}
