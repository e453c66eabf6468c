// The map size dialog. Each list holds the sizes 8 to 400 in order, so entry i stands for
// the size i + 8. A choice takes effect at once; OK and Cancel only close the dialog.
#include "document/map_size_dialog.h"

#include <cstdio>

#include "app/main_window.h"
#include "document/map_grid.h"
#include "resources/resource.h"
#include "view/map_view.h"

HWND WidthList = nullptr;
HWND HeightList = nullptr;

namespace {

void FillList(HWND list, int size)
{
    char text[16];
    for (int n = MAP_MIN_SIDE; n <= MAP_MAX_SIDE; n++) {
        snprintf(text, sizeof(text), "%d", n);
        SendMessageA(list, CB_ADDSTRING, 0, (LPARAM)text);
    }
    // A size outside the lists (possible after loading a file) selects no entry.
    if (size >= MAP_MIN_SIDE && size <= MAP_MAX_SIDE) {
        SendMessageA(list, CB_SETCURSEL, size - MAP_MIN_SIDE, 0);
    } else {
        SendMessageA(list, CB_SETCURSEL, (WPARAM)-1, 0);
    }
}

// Takes the list's selection into the size; without one the size stays, except that a size
// of 0 or less becomes the smallest.
void TakeSize(HWND list, int* size)
{
    LRESULT index = SendMessageA(list, CB_GETCURSEL, 0, 0);
    if (index >= 0) {
        *size = (int)index + MAP_MIN_SIDE;
    }
    if (*size <= 0) {
        *size = MAP_MIN_SIDE;
    }
    if (ViewWindow != nullptr) {
        SetViewExtent(ViewWindow, MapWidth * CELL_PITCH + 2 * VIEW_MARGIN,
                      MapHeight * CELL_PITCH + 2 * VIEW_MARGIN);
        InvalidateRect(ViewWindow, nullptr, FALSE);
    }
}

INT_PTR OnInitDialog(HWND dialog)
{
    WidthList = GetDlgItem(dialog, IDC_MAP_WIDTH);
    HeightList = GetDlgItem(dialog, IDC_MAP_HEIGHT);
    FillList(WidthList, MapWidth);
    FillList(HeightList, MapHeight);
    return TRUE;
}

INT_PTR OnCommand(HWND dialog, WPARAM wParam)
{
    if (wParam == MAKEWPARAM(IDC_MAP_WIDTH, CBN_SELCHANGE)) {
        TakeSize(WidthList, &MapWidth);
        return TRUE;
    }
    if (wParam == MAKEWPARAM(IDC_MAP_HEIGHT, CBN_SELCHANGE)) {
        TakeSize(HeightList, &MapHeight);
        return TRUE;
    }
    if (wParam == IDOK) {
        EndDialog(dialog, 1);
        return TRUE;
    }
    if (wParam == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

INT_PTR CALLBACK MapSizeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog(dialog);
    case WM_COMMAND:
        return OnCommand(dialog, wParam);
    default:
        return FALSE;
    }
}

void ShowMapSizeDialog()
{
    DialogBoxParamA(AppInstance, MAKEINTRESOURCEA(IDD_MAP_SIZE), MainWindow, MapSizeDialogProc, 0);
}
