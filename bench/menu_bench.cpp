// Opening the Edit popup of the program's menu bar through TrackPopupMenu, on the headless
// backend: the layout of its items, its surface, its first paint and present, and closing it
// again once the menu loop runs idle, with the program's refresh of its states before each
// opening.
#include <benchmark/benchmark.h>

#include <windows.h>

#include "app/menus.h"
#include "platform/backend/headless/headless.h"
#include "resources/resource.h"

namespace {

LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The popup is painted and presented once the loop first runs out of work.
    if (message == WM_ENTERIDLE && wParam == MSGF_MENU) {
        EndMenu();
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void OpenEditPopup(benchmark::State& state)
{
    headless::Install();
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = OwnerProc;
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = "MenuBenchOwner";
    RegisterClassExA(&wc);
    HMENU bar = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAIN_MENU));
    HWND owner = CreateWindowExA(0, "MenuBenchOwner", "Zanso", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                                 345, 400, nullptr, bar, nullptr, nullptr);
    HMENU edit = GetSubMenu(bar, 1);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&m);
    }
    for (auto _ : state) {
        UpdateMenuBarState(edit, 1);
        TrackPopupMenu(edit, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD, 200, 150, 0, owner, nullptr);
    }
    DestroyWindow(owner);
}
BENCHMARK(OpenEditPopup)
    ->Name("open_edit_popup")
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.3)
    ->Repetitions(9);

}  // namespace
