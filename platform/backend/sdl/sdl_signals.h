// The signals that ask the program to end (SIGTERM and SIGINT), as something the event wait
// can sleep on. Layer-internal.
#pragma once

namespace backend {

// The read end of a pipe that becomes readable when such a signal has arrived; the handlers
// are installed on the first call. -1 when the pipe could not be made.
int QuitSignalDescriptor();
// True, once for each batch of signals, when one has arrived since the last call.
bool TakeQuitSignal();

}  // namespace backend
