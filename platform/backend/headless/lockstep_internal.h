// The lockstep between the test thread and the program thread, as the headless backend and
// its test API use it. The test side's calls (RunUntilIdle, Finished, ExitCode) are in
// headless.h.
#pragma once

#include <functional>

namespace headless {

// Starts entry on the program thread and returns once it first parks (or has returned).
void RunOnProgramThread(std::function<int()> entry);

// Called by the backend's WaitEvent when the program has nothing left to do: hands the turn
// to the test and returns once the test hands it back. Returns false at once when the caller
// is not the program thread, as in unit tests that drive the layer from the test thread.
bool ParkProgramThread();

}  // namespace headless
