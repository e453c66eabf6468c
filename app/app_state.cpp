// The handles that live from start-up to exit, which every subsystem of the program names.
#include "app/main_window.h"

HINSTANCE AppInstance = nullptr;
HWND MainWindow = nullptr;
HWND PaletteWindow = nullptr;
POINT ContextPoint = {-1, -1};
