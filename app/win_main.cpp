// The program's entry: hand over to a running copy, or create the main window and run the
// one message loop.
#include <windows.h>

#include <vector>

#include "app/main_window.h"
#include "resources/resource.h"

namespace {

// Registration and the search for a running copy share this name; if they differed, a second copy
// would never find the first.
constexpr char MAIN_CLASS[] = "CLASS_Zanso";
// The width is that of the client area and gets both side frames added: with a 4-pixel frame, 345
// becomes 353. The height already includes frame, caption and menu.
constexpr int MAIN_CLIENT_WIDTH = 345;
constexpr int MAIN_OUTER_HEIGHT = 400;

// Brings the running copy to the front and hands it the file named on our command line. The
// running copy works in a folder of its own, so a relative name is joined with ours first.
// Should our folder be unknown there is no name to hand over that would mean the same file.
void HandOver(HWND running)
{
    SetForegroundWindow(running);
    if (__argc <= 1) {
        return;
    }
    DWORD size = GetFullPathNameA(__argv[1], 0, nullptr, nullptr);
    if (size == 0) {
        return;
    }
    std::vector<char> path(size);
    DWORD length = GetFullPathNameA(__argv[1], size, path.data(), nullptr);
    if (length == 0 || length >= size) {
        return;
    }
    COPYDATASTRUCT record = {};
    record.dwData = 0;
    record.cbData = length + 1;
    record.lpData = path.data();
    SendMessageA(running, WM_COPYDATA, 0, (LPARAM)&record);
}

void RegisterMainClass(HINSTANCE instance)
{
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_APP));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = MAIN_CLASS;
    RegisterClassExA(&windowClass);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    HWND running = FindWindowA(MAIN_CLASS, nullptr);
    if (running != nullptr) {
        HandOver(running);
        return 0;
    }
    AppInstance = instance;
    RegisterMainClass(instance);
    HMENU menu = LoadMenuA(instance, MAKEINTRESOURCEA(IDR_MAIN_MENU));
    int frame = GetSystemMetrics(SM_CXFRAME);
    // OnCreate runs inside this call, loading any named file and building the child windows. If
    // that load fails, the window is already closed on return and the posted quit message ends the
    // loop below.
    HWND window = CreateWindowExA(0, MAIN_CLASS, "Zanso", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE,
                                  CW_USEDEFAULT, CW_USEDEFAULT, MAIN_CLIENT_WIDTH + 2 * frame,
                                  MAIN_OUTER_HEIGHT, nullptr, menu, instance, nullptr);
    HACCEL accelerators = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(IDR_ACCELERATORS));
    MSG message;
    // Zero means WM_QUIT and -1 an error; both end the loop.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        // A translated key has already been delivered as a command, so dispatching it too would
        // handle it twice.
        if (!TranslateAcceleratorA(window, accelerators, &message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    return (int)message.wParam;
}
