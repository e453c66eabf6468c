// The table of open files behind the HANDLE values that CreateFileA hands out.
#pragma once

#include <windows.h>

#include <dirent.h>

#include <cstdint>
#include <string>

namespace kernel {

struct OpenFile {
    int descriptor = -1;
    DWORD access = 0;  // GENERIC_READ and GENERIC_WRITE as requested; 0 for a query handle
    // A file made without a name, and the name CloseHandle gives it; empty for all others.
    std::string pendingName;
    // A folder listing of FindFirstFileA and the pattern its names must match.
    DIR* listing = nullptr;
    std::string pattern;
};

// Stores an open descriptor and returns its handle, or INVALID_HANDLE_VALUE (with
// ERROR_TOO_MANY_OPEN_FILES) when the table is full; the descriptor is then closed.
HANDLE AddOpenFile(OpenFile file);

// Copies the entry of a live handle into `file`. A null, stale, closed or foreign handle
// (INVALID_HANDLE_VALUE included) yields false and ERROR_INVALID_HANDLE.
bool FindOpenFile(HANDLE handle, OpenFile* file);

// Takes a live handle out of the table, so that every later use of it is refused, and
// returns its entry; false and ERROR_INVALID_HANDLE as for FindOpenFile.
bool RemoveOpenFile(HANDLE handle, OpenFile* file);

}  // namespace kernel
