// The last-error value and the translation of system errors into Win32 error codes.
#pragma once

#include <windows.h>

namespace kernel {

// Sets the last error from a POSIX errno value. `path` names the file the failing call was
// about, so that a missing file can be told apart from a missing folder; it may be null.
void SetErrorFromErrno(int error, const char* path);

// Returns FALSE after setting the last error to `error`, for the common early exits.
BOOL Fail(DWORD error);

}  // namespace kernel
