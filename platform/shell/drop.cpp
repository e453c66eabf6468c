// The shell's calls on a drop that WM_DROPFILES carries: DragQueryFileA and DragFinish.
#include <shellapi.h>

#include <cstring>

#include "platform/user/drop_internal.h"

UINT WINAPI DragQueryFileA(HDROP drop, UINT file, LPSTR buffer, UINT size)
{
    const std::vector<std::string>* paths = user::DropPaths(drop);
    if (paths == nullptr) {
        return 0;
    }
    // This index asks for the count, so it must be tested before the range check, which would
    // return 0 for it.
    if (file == 0xFFFFFFFFu) {
        return static_cast<UINT>(paths->size());
    }
    if (file >= paths->size()) {
        return 0;
    }
    const std::string& path = (*paths)[file];
    // The length leaves out the terminator; a caller allocates one byte more.
    if (buffer == nullptr) {
        return static_cast<UINT>(path.size());
    }
    // Without this, size - 1 would wrap around below.
    if (size == 0) {
        return 0;
    }
    // Size 4 and a five-byte path copy 3 bytes plus the terminator, and return 3.
    size_t n = path.size() < size - 1 ? path.size() : size - 1;
    memcpy(buffer, path.data(), n);
    buffer[n] = '\0';
    return static_cast<UINT>(n);
}

void WINAPI DragFinish(HDROP drop)
{
    user::ReleaseDrop(drop);
}
