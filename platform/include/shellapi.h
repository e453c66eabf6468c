// The layer's shell calls: files dropped on a window that accepts them (WS_EX_ACCEPTFILES)
// arrive as WM_DROPFILES with an HDROP, which these calls read and release.
#pragma once
#include "windows.h"

// With file 0xFFFFFFFF: the number of dropped files. With a null buffer: the length of the
// file's path in characters, without its end. Otherwise copies the path, cut to size - 1
// characters and always ended, and returns the characters copied. 0 for a bad handle or
// index.
UINT WINAPI DragQueryFileA(HDROP drop, UINT file, LPSTR buffer, UINT size);
// Releases the drop handle; a later use of it is refused.
void WINAPI DragFinish(HDROP drop);
