// The main window: building its contents in order, laying them out, receiving a handed-over
// file and closing down.
#include "app/main_window.h"

#include <cstring>

#include "app/commands.h"
#include "app/menus.h"
#include "document/file_commands.h"
#include "document/map_file.h"
#include "document/undo_journal.h"
#include "palette/chip_bitmaps.h"
#include "palette/chip_palette.h"
#include "view/map_render.h"
#include "view/map_view.h"

int ChildWindowCount = 0;

namespace {

constexpr char VIEW_CLASS[] = "CLASS_CHILD_ZANSO";
constexpr char LOAD_FAILED_TEXT[] = "ファイルを読み込めません";
constexpr char APP_CAPTION[] = "Zanso";

void ShowLoadFailed()
{
    MessageBoxA(MainWindow, LOAD_FAILED_TEXT, APP_CAPTION, MB_OK);
}

// Tells the user that the file cannot be read and ends the program.
void CloseAfterFailedLoad()
{
    ShowLoadFailed();
    SendMessageA(MainWindow, WM_CLOSE, 0, 0);
}

// Copies a path into CurrentPath. A path too long for it is refused rather than cut short,
// because a shortened path would name another file; so is one whose terminating zero is not
// within the limit, since the bytes after it belong to no one.
bool SetCurrentPath(const char* path, size_t limit)
{
    size_t length = strnlen(path, limit < sizeof(CurrentPath) ? limit : sizeof(CurrentPath));
    if (length >= limit || length >= sizeof(CurrentPath)) {
        return false;
    }
    memcpy(CurrentPath, path, length);
    CurrentPath[length] = '\0';
    return true;
}

LRESULT OnCreate(HWND window)
{
    MainWindow = window;
    if (__argc > 1) {
        if (!SetCurrentPath(__argv[1], sizeof(CurrentPath)) || !LoadMapFile()) {
            CloseAfterFailedLoad();
            return 0;
        }
    }
    RegisterChildClass(VIEW_CLASS, MapViewProc);
    ViewWindow = CreateChildWindow(MainWindow, VIEW_CLASS, 0, 0, WS_EX_CLIENTEDGE | WS_EX_ACCEPTFILES);
    InitCommonControls();
    PaletteWindow = CreatePalette(MainWindow);
    LoadPalette();
    SendMessageA(PaletteWindow, TB_CHECKBUTTON, PALETTE_FIRST_ID, TRUE);
    InitUndoJournal();
    return 0;
}

void OnSize(LPARAM lParam)
{
    int width = LOWORD(lParam);
    int height = HIWORD(lParam);
    int top = 0;
    if (PaletteWindow != nullptr) {
        SendMessageA(PaletteWindow, WM_SIZE, 0, 0);
        RECT palette;
        GetWindowRect(PaletteWindow, &palette);
        top = palette.bottom - palette.top;
    }
    int viewHeight = height - top;
    if (viewHeight < 0) {
        viewHeight = 0;
    }
    MoveWindow(ViewWindow, 0, top, width, viewHeight, TRUE);
}

void OnClose()
{
    if (OffscreenBitmap != nullptr) {
        DeleteObject(OffscreenBitmap);
        OffscreenBitmap = nullptr;
    }
    ReleaseChipBitmaps();
    ReleasePaletteImages();
    DestroyWindow(MainWindow);
    PostQuitMessage(0);
}

// A handed-over file replaces the map. One that cannot be read costs the user nothing: the
// running copy keeps its map, as after a failed Open or drop.
void OnCopyData(const COPYDATASTRUCT* data)
{
    if (data == nullptr || data->cbData == 0 || data->lpData == nullptr) {
        return;
    }
    LoadMapFromPath(static_cast<const char*>(data->lpData), data->cbData, MissingFile::Refuse);
}

}  // namespace

void RegisterChildClass(const char* className, WNDPROC procedure)
{
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = className;
    RegisterClassExA(&windowClass);
}

HWND CreateChildWindow(HWND parent, const char* className, int width, int height, DWORD exStyle)
{
    HMENU id = (HMENU)(INT_PTR)(VIEW_CONTROL_ID + 4 * ChildWindowCount);
    HWND child = CreateWindowExA(exStyle, className, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                 width, height, parent, id, GetModuleHandleA(nullptr), nullptr);
    ChildWindowCount++;
    return child;
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        return OnCreate(window);
    case WM_SIZE:
        OnSize(lParam);
        return 0;
    case WM_CLOSE:
        OnClose();
        return 0;
    case WM_COPYDATA:
        OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
        return 0;
    case WM_CONTEXTMENU:
        ShowContextMenu(MainWindow);
        return 0;
    case WM_COMMAND:
        // A palette click has changed the checked button already; there is nothing more to do.
        if (LOWORD(wParam) < PALETTE_FIRST_ID || LOWORD(wParam) >= PALETTE_FIRST_ID + CHIP_COUNT) {
            RunCommand(LOWORD(wParam));
        }
        return 0;
    case WM_MENUSELECT:
        OnMenuSelect(wParam, lParam);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}
