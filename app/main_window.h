// The main window and the handles that live from start-up to exit.
#pragma once

#include <windows.h>

extern HINSTANCE AppInstance;
extern HWND MainWindow;
extern HWND PaletteWindow;
extern int ChildWindowCount;
// The screen point where the last context menu opened; an x of -1 means there is none.
extern POINT ContextPoint;

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void RegisterChildClass(const char* className, WNDPROC procedure);
HWND CreateChildWindow(HWND parent, const char* className, int width, int height, DWORD exStyle);
