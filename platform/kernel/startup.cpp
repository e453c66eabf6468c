// The start-up path that every backend's entry takes into the program, so that the program
// sees the same __argv and command line whichever display it runs on.
#include <windows.h>

#include <string>

#include "kernel_internal.h"

namespace {

void AppendQuoted(std::string* line, const std::string& arg)
{
    line->push_back('"');
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            backslashes++;
            continue;
        }
        // Backslashes are literal unless a quote follows them; before a quote each one is
        // doubled and the quote itself escaped.
        if (c == '"') {
            line->append(backslashes * 2 + 1, '\\');
        } else {
            line->append(backslashes, '\\');
        }
        backslashes = 0;
        line->push_back(c);
    }
    // The closing quote follows too, so trailing backslashes are doubled as well.
    line->append(backslashes * 2, '\\');
    line->push_back('"');
}

}  // namespace

std::string KernelCommandLine(int argc, char** argv)
{
    std::string line;
    for (int i = 1; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
        if (i > 1) {
            line.push_back(' ');
        }
        std::string arg = argv[i];
        if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
            line += arg;
        } else {
            AppendQuoted(&line, arg);
        }
    }
    return line;
}

int KernelRunProgram(int argc, char** argv, ProgramEntry entry)
{
    KernelSetArguments(argc, argv);
    // WinMain may keep its command line for the program's whole life, and the headless
    // backend's program thread can outlive main, so the string is never destroyed.
    static std::string* commandLine = new std::string;
    *commandLine = KernelCommandLine(argc, argv);
    return entry(GetModuleHandleA(nullptr), nullptr, commandLine->data(), SW_SHOWDEFAULT);
}
