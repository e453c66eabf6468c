// The headless backend's entry around the same WinMain as sdl_main_probe, so that a test can
// compare what the program is given on each display.
#include <string>
#include <vector>

#include "headless.h"

int main(int argc, char** argv)
{
    headless::Start(std::vector<std::string>(argv + 1, argv + argc));
    return headless::Finished() ? headless::ExitCode() : 1;
}
