// The module handle and the start-up code's argument vector.
#include "errors_internal.h"
#include "kernel_internal.h"

int __argc = 0;
char** __argv = nullptr;

namespace {

// The program is its one module; its handle only has to be a stable, non-null value that
// the resource calls recognise.
HINSTANCE__ ProgramModule;

char* NoArguments[] = {nullptr};

}  // namespace

void KernelSetArguments(int argc, char** argv)
{
    if (argc <= 0 || argv == nullptr) {
        __argc = 0;
        __argv = NoArguments;
        return;
    }
    __argc = argc;
    __argv = argv;
}

HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName)
{
    // No other module is loaded, so any name but the program's own (given as null) is
    // unknown.
    if (moduleName != nullptr && moduleName[0] != '\0') {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return &ProgramModule;
}
