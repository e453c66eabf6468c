// The handles that live from start-up to exit. They are kept apart from the window
// procedure so that the document core can name the main window without pulling in the shell.
#include "app/main_window.h"

HINSTANCE AppInstance = nullptr;
HWND MainWindow = nullptr;
HWND PaletteWindow = nullptr;
