// The drops behind WM_DROPFILES: files dropped on a window that accepts them are kept under a
// handle until the program releases it (platform/shell reads them). Layer-internal.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace user {

// Keeps the paths of a drop that name a file and returns its handle; 0 when none does or
// there is no room for another.
WPARAM MakeDrop(const std::vector<std::string>& paths);
// The paths of a live drop, or null for a handle that is not one.
const std::vector<std::string>* DropPaths(HDROP drop);
// Releases a drop; its handle is refused from then on.
void ReleaseDrop(HDROP drop);

}  // namespace user
