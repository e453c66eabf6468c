// The real program's entry point: the SDL display under the layer, then the program's WinMain.
#include <windows.h>

#include <cstdio>
#include <string>

#include "kernel_internal.h"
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
    int code = KernelRunProgram(argc, argv, WinMain);
    display.Shutdown();
    backend::Select(nullptr);
    return code;
}
