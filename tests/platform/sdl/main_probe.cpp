// A stand-in for the program under the real entry point: it shows what WinMain was given.
#include <windows.h>

#include <cstdio>

#include "backend.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand)
{
    int width = 0, height = 0;
    if (backend::Current() != nullptr) {
        backend::Current()->ScreenSize(&width, &height);
    }
    std::printf("instance=%d previous=%d show=%d argc=%d argv1=%s screen=%dx%d line=[%s]\n",
                instance != nullptr, previous != nullptr, showCommand, __argc, __argc > 1 ? __argv[1] : "-",
                width, height, commandLine);
    return 7;
}
