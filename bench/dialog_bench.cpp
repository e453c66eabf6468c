// Opening the map size dialog, with its 393 entries in each list, from the call until it has
// been painted and presented; the run's bound is two paints of the full-HD map view.
#include <benchmark/benchmark.h>

#include "app/main_window.h"
#include "document/map_grid.h"
#include "document/map_size_dialog.h"
#include "platform/backend/headless/headless.h"
#include "resources/resource.h"

namespace {

// The owner ends the dialog the moment its loop first runs idle, which is after the dialog's
// first paint has been presented.
LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ENTERIDLE) {
        EndDialog((HWND)lParam, 1);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void OpenMapSizeDialog(benchmark::State& state)
{
    headless::Install();
    AppInstance = GetModuleHandleA(nullptr);
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = "BenchOwner";
    RegisterClassExA(&wc);
    HWND owner = CreateWindowExA(0, "BenchOwner", "Zanso", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 345, 400,
                                 nullptr, nullptr, AppInstance, nullptr);
    MapWidth = 16;
    MapHeight = 16;
    for (auto _ : state) {
        INT_PTR result =
            DialogBoxParamA(AppInstance, MAKEINTRESOURCEA(IDD_MAP_SIZE), owner, MapSizeDialogProc, 0);
        if (result != 1) {
            state.SkipWithError("the dialog did not open");
            break;
        }
    }
    DestroyWindow(owner);
}
BENCHMARK(OpenMapSizeDialog)
    ->Name("open_map_size_dialog")
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.3)
    ->Repetitions(9);

}  // namespace
