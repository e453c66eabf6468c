// The real program's entry point: the SDL display under the layer, then the program's WinMain.
#include <windows.h>

#include <cstdio>
#include <string>

#include "kernel_internal.h"
#include "sdl_backend.h"

namespace {

// The command line as WinMain receives it: the arguments after the program's name, an
// argument with spaces or quotes written in quotes so that it reads back as one.
std::string CommandLineFrom(int argc, char** argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (!line.empty()) {
            line += ' ';
        }
        std::string arg = argv[i];
        if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) {
            line += arg;
            continue;
        }
        line += '"';
        for (char c : arg) {
            if (c == '"') {
                line += '\\';
            }
            line += c;
        }
        line += '"';
    }
    return line;
}

}  // namespace

int main(int argc, char** argv)
{
    KernelSetArguments(argc, argv);
    static backend::SdlBackend display;
    backend::Select(&display);
    std::string reason;
    if (!display.Init(&reason)) {
        std::fprintf(stderr, "zanso: cannot open a display (%s)\n", reason.c_str());
        return 1;
    }
    std::string commandLine = CommandLineFrom(argc, argv);
    int code = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWDEFAULT);
    display.Shutdown();
    backend::Select(nullptr);
    return code;
}
