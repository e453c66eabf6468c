// The real program as a process of its own on the headless backend, started by the tests as
// a further copy beside the test's program. It never waits for input: as a second start it
// hands over and ends, and as a first start it runs until it is killed.
#include <windows.h>

#include "kernel_internal.h"
#include "platform/backend/headless/headless.h"

int main(int argc, char** argv)
{
    headless::Install();
    return KernelRunProgram(argc, argv, WinMain);
}
